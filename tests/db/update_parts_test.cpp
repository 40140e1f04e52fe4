// Reading the parts of an update statement.

#include "db/update_parts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One parsing case: the statement text and, for a plain update, the parts expected from it.
struct Case {
    const char* name;
    const char* sql;
    const char* table;      // null: not a plain update
    const char* condition;
    const char* assignments;  // "column<-param" joined by "|", "column<-" for any other value
};

// gtest prints a parameter through PrintTo, so failures show the case's name instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateParts : public ::testing::TestWithParam<Case> {};

TEST_P(UpdateParts, AreRead)
{
    const Case& c = GetParam();
    // parseUpdate gives no value for any statement it does not take as a plain update.
    const auto parts = db::parseUpdate(QString::fromUtf8(c.sql));
    if (!c.table) {
        EXPECT_FALSE(parts.has_value());
        return;
    }
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->table, QString::fromUtf8(c.table));
    EXPECT_EQ(parts->condition, QString::fromUtf8(c.condition));
    QStringList got;
    for (const auto& a : parts->assignments)
        got << a.column + QStringLiteral("<-") + a.param;
    EXPECT_EQ(got.join(u'|'), QString::fromUtf8(c.assignments));
}

// The cases show that quoted text and a line comment holding commas or WHERE do not end the set
// list, the table keeps its alias, a trailing semicolon is left out of the condition, a parameter
// may be named WHERE, and an update without WHERE or with RETURNING is refused.
INSTANTIATE_TEST_SUITE_P(
    Statements, UpdateParts,
    ::testing::Values(
        Case{"plain", "update CITIES set ID = :ID, NAME = :name where ID = :OLD_ID", "CITIES", "ID = :OLD_ID",
             "ID<-ID|NAME<-NAME"},
        Case{"expressions, parentheses and quotes",
             "UPDATE \"Rfq\" r\n SET r.A = coalesce(:A, 0), B = 'x, WHERE y = z', C=:C, D = (select 1 from X where Q = 1) "
             "-- where in a comment\n WHERE r.ID = :OLD_ID and r.K = ';'",
             "\"Rfq\" r", "r.ID = :OLD_ID and r.K = ';'", "r.A<-|B<-|C<-C|D<-"},
        Case{"parameter named like a keyword", "update T set A = :WHERE where ID = :OLD_ID;", "T", "ID = :OLD_ID",
             "A<-WHERE"},
        Case{"no condition", "update T set A = :A", nullptr, nullptr, nullptr},
        Case{"returning", "update T set A = :A where ID = :ID returning A", nullptr, nullptr, nullptr},
        Case{"not an update", "update or insert into T (A) values (:A) matching (A)", nullptr, nullptr, nullptr},
        Case{"a select", "select * from T where A = :A", nullptr, nullptr, nullptr}));

}  // namespace
