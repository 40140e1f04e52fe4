#pragma once
// The rules of the SQL pad, without widgets.

#include <QString>
#include <QStringList>

namespace sqlpad {

// Whether the pad opens the text as a query: its first six characters, once
// trimmed and in lower case, are "select".
bool IsSelectText(const QString &text);
// " No records found!" or " Record: %d / %d".
QString StatusText(int recNo, int recordCount);

// The statements of an open table: every column read; insert, modify and
// delete by the primary key with bound parameters. Without a key the
// writing statements stay empty (the table is read-only).
struct TTableStatements {
    QString select, insert, modify, remove, refresh;
    bool ReadOnly() const { return modify.isEmpty(); }
};
// columns: the stored columns in order; writable: those a statement may set
// (not computed); key: the primary key's columns.
TTableStatements BuildTableStatements(const QString &table, const QStringList &columns,
                                      const QStringList &writable, const QStringList &key);

// The database's user tables (no system tables, no views), by name.
extern const QString UserTablesSql;
// The stored columns of :TABLE in order, whether computed, and the key.
extern const QString TableColumnsSql;
extern const QString PrimaryKeySql;

// The blanks a new line starts with after Enter on line.
QString IndentOf(const QString &line);

}  // namespace sqlpad
