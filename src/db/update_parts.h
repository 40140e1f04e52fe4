#pragma once
// The parts of a plain update statement, so that a statement reading the same
// row can be made from it:
//
//   update CITIES set NAME = :NAME, POST_CODE = :POST_CODE where ID = :OLD_ID
//   -> table "CITIES", assignments NAME <- NAME, POST_CODE <- POST_CODE,
//      condition "ID = :OLD_ID"

#include <QString>

#include <optional>
#include <vector>

namespace db {

struct UpdateParts {
    struct Assignment {
        QString column;  // as written (a qualified or quoted name keeps its form)
        QString param;   // upper case, when the value is exactly one :NAME parameter; else empty
    };
    QString table;       // the table with its alias, as written
    std::vector<Assignment> assignments;
    QString condition;   // the text after WHERE
};

// The parts of "UPDATE table [alias] SET column = value, ... WHERE condition";
// nothing for any other statement, an update without a condition, or one
// with PLAN, ORDER BY, ROWS or RETURNING.
std::optional<UpdateParts> parseUpdate(const QString& sql);

}  // namespace db
