/*
 * Builds the insert, update, delete and refresh statements of a dataset over one table from the
 * table's column list. TableColumns reads that list from the database's system tables. The three
 * statement builders turn it into parameterised text, and AssignTableStatements hands the results
 * to the dataset.
 */
#include "masterdata/table_statements.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/format.h"

// Joins each column of the table to its domain and keeps only those whose domain has no computed
// expression (RDB$COMPUTED_BLR null), in the column order of the table.
QStringList TableColumns(TBaseDM &dm, const QString &table)
{
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral(
        "select rf.RDB$FIELD_NAME from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on (f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE) "
        "where rf.RDB$RELATION_NAME = :T and f.RDB$COMPUTED_BLR is null "
        "order by rf.RDB$FIELD_POSITION"));
    // Upper-cased because the system tables hold unquoted names in upper case, so a call with
    // "clients" finds the same columns as one with "CLIENTS".
    q.ParamByName(QStringLiteral("T")).SetAsString(table.toUpper());
    q.Open();
    QStringList columns;
    for (q.First(); !q.Eof(); q.Next())
        columns << q.Fields(0).AsString().trimmed();
    q.Close();
    return columns;
}

QString InsertStatement(const QString &table, const QStringList &columns)
{
    QStringList params;
    for (const QString &c : columns)
        params << u':' + c;
    return Format("insert into %s (%s) values (%s)", table, columns.join(QStringLiteral(", ")),
                  params.join(QStringLiteral(", ")));
}

QString ModifyStatement(const QString &table, const QStringList &columns, const QString &keyField)
{
    QStringList sets;
    for (const QString &c : columns)
        sets << Format("%s = :%s", c, c);
    // The key is matched through the OLD_ parameter, so the row is found by the key it had when
    // read, even when the key column is among those being set.
    return Format("update %s set %s where %s = :OLD_%s", table, sets.join(QStringLiteral(", ")), keyField,
                  keyField);
}

QString DeleteStatement(const QString &table, const QString &keyField)
{
    return Format("delete from %s where %s = :OLD_%s", table, keyField, keyField);
}

void AssignTableStatements(TBaseDM &dm, TDataSet &dataSet, const QString &table, const QString &refreshSQL,
                           const QString &keyField)
{
    AssignTableStatements(dataSet, table, TableColumns(dm, table), refreshSQL, keyField);
}

void AssignTableStatements(TDataSet &dataSet, const QString &table, const QStringList &columns,
                           const QString &refreshSQL, const QString &keyField)
{
    // An empty list means the lookup matched no table. Throwing here keeps the dataset from
    // getting statements such as "insert into T () values ()".
    if (columns.isEmpty())
        throw EDataSetError(Format("Table \"%s\" not found", table));
    dataSet.SetInsertSQL(InsertStatement(table, columns));
    dataSet.SetModifySQL(ModifyStatement(table, columns, keyField));
    dataSet.SetDeleteSQL(DeleteStatement(table, keyField));
    // The default refresh matches the key through :ID, not :OLD_ID, so after an insert the row is
    // re-read under its new key.
    dataSet.SetRefreshSQL(refreshSQL.isEmpty()
                              ? Format("select * from %s where %s = :%s", table, keyField, keyField)
                              : refreshSQL);
}
