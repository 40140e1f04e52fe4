/*
 * Provides the Firebird catalog queries the pad runs and the plain helpers it calls. The queries
 * list the user tables, a table's columns with a computed flag, and its primary key columns. The
 * helpers decide whether text is a select, format the status line, build a table's editing
 * statements and read a line's indentation.
 */
#include "maintenance/sql_pad_rules.h"

namespace sqlpad {

// Excludes system relations (flag 0 or null) and views (those with view BLR). trim drops the
// padding of the fixed-width name columns.
const QString UserTablesSql = QStringLiteral(
    "select trim(RDB$RELATION_NAME) as NAME from RDB$RELATIONS "
    "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null order by RDB$RELATION_NAME");
// COMPUTED is 1 for computed-by columns; the rows come in the table's column order.
const QString TableColumnsSql = QStringLiteral(
    "select trim(rf.RDB$FIELD_NAME) as NAME, iif(f.RDB$COMPUTED_BLR is null, 0, 1) as COMPUTED "
    "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "where rf.RDB$RELATION_NAME = :TABLE order by rf.RDB$FIELD_POSITION");
// Returns the key columns in the order of the key index's segments.
const QString PrimaryKeySql = QStringLiteral(
    "select trim(s.RDB$FIELD_NAME) as NAME from RDB$RELATION_CONSTRAINTS c "
    "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
    "where c.RDB$RELATION_NAME = :TABLE and c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
    "order by s.RDB$FIELD_POSITION");

bool IsSelectText(const QString &text)
{
    // Compares the first six characters, lowercased. " SELECT 1" is true, but text starting with
    // "with" is false and goes to direct execution.
    return text.trimmed().left(6).toLower() == QLatin1String("select");
}

QString StatusText(int recNo, int recordCount)
{
    if (recordCount <= 0)
        return QStringLiteral(" No records found!");
    return QStringLiteral(" Record: %1 / %2").arg(recNo).arg(recordCount);
}

static QString Quoted(const QString &name)
{
    // Doubles inner quotes and wraps the name, so a"b becomes "a""b". Names keep their exact case.
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

TTableStatements BuildTableStatements(const QString &table, const QStringList &columns,
                                      const QStringList &writable, const QStringList &key)
{
    TTableStatements s;
    QStringList selected;
    for (const QString &c : columns)
        selected << Quoted(c);
    s.select = QStringLiteral("select %1 from %2").arg(selected.join(QStringLiteral(", ")), Quoted(table));
    // Without a key or a writable column, only the select is filled in.
    if (key.isEmpty() || writable.isEmpty())
        return s;
    QStringList where;
    QStringList newWhere;
    for (const QString &k : key) {
        where << QStringLiteral("%1 = :OLD_%2").arg(Quoted(k), k);
        newWhere << QStringLiteral("%1 = :%2").arg(Quoted(k), k);
    }
    QStringList names;
    QStringList values;
    QStringList sets;
    for (const QString &c : writable) {
        names << Quoted(c);
        values << u':' + c;
        sets << QStringLiteral("%1 = :%2").arg(Quoted(c), c);
    }
    const QString and_ = QStringLiteral(" and ");
    // For table T with writable ID and NAME: insert into "T" ("ID", "NAME") values (:ID, :NAME).
    s.insert = QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(Quoted(table), names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    s.modify = QStringLiteral("update %1 set %2 where %3").arg(Quoted(table), sets.join(QStringLiteral(", ")), where.join(and_));
    s.remove = QStringLiteral("delete from %1 where %2").arg(Quoted(table), where.join(and_));
    // For example: select "ID", "NAME" from "T" where "ID" = :ID.
    s.refresh = s.select + QStringLiteral(" where ") + newWhere.join(and_);
    return s;
}

QString IndentOf(const QString &line)
{
    // Counts leading spaces and tabs: "  \tx" gives "  \t", and an all-blank line is returned
    // whole.
    int n = 0;
    while (n < line.size() && (line.at(n) == u' ' || line.at(n) == u'\t'))
        ++n;
    return line.left(n);
}

}  // namespace sqlpad
