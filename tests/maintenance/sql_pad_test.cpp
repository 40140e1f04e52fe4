// The SQL pad on a fresh database: statements and queries, a table edited
// through its key, the status line, and the window from the main window.

#include "framework/data/basedm.h"
#include "framework/forms/messagerecorder.h"
#include "maintenance/sql_pad.h"
#include "maintenance/sql_pad_rules.h"
#include "support/db/test_database.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class SqlPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.ConnectPauseMs = 0;
        dm.IBDatabase.Params = tdb.params();
        ASSERT_TRUE(dm.Connect());
        pad = new TfrmMaintenance(dm);
    }
    void TearDown() override { delete pad.data(); }

    testsupport::TestDatabase tdb{testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows};
    TBaseDM dm;
    TMessageRecorder messages;
    QPointer<TfrmMaintenance> pad;
};

TEST(SqlPadRules, SelectTestStatusAndTableStatements)
{
    EXPECT_TRUE(sqlpad::IsSelectText(QStringLiteral("  \n SELECT * from X")));
    EXPECT_FALSE(sqlpad::IsSelectText(QStringLiteral("/* c */ select 1 from RDB$DATABASE")));
    EXPECT_EQ(sqlpad::StatusText(0, 0), QStringLiteral(" No records found!"));
    EXPECT_EQ(sqlpad::StatusText(2, 7), QStringLiteral(" Record: 2 / 7"));
    const auto s = sqlpad::BuildTableStatements(QStringLiteral("T"), {QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("C")},
                                                {QStringLiteral("ID"), QStringLiteral("N")}, {QStringLiteral("ID")});
    EXPECT_EQ(s.modify, QStringLiteral("update \"T\" set \"ID\" = :ID, \"N\" = :N where \"ID\" = :OLD_ID"));
    EXPECT_EQ(s.remove, QStringLiteral("delete from \"T\" where \"ID\" = :OLD_ID"));
    EXPECT_TRUE(sqlpad::BuildTableStatements(QStringLiteral("T"), {QStringLiteral("A")}, {QStringLiteral("A")}, {})
                    .ReadOnly());
    EXPECT_EQ(sqlpad::IndentOf(QStringLiteral("    where X")), QStringLiteral("    "));
}

TEST_F(SqlPad, ExecuteRunsStatementsAndOpensQueries)
{
    const struct {
        const char *text;
        const char *message;  // the message shown, empty: none
        const char *status;   // the status line afterwards, empty: no query shown
    } cases[] = {
        {"  \n  SELECT CODE from COUNTRIES order by CODE", "", " Record: 1 / 2"},
        {"/* first a comment */ select 1 from RDB$DATABASE", "Done.", ""},
        {"update CITIES set POST_CODE = '1001' where ID = 1", "Done.", ""},
        {"select * from COUNTRIES where 1 = 0", "", " No records found!"},
        {"update NO_SUCH_TABLE set X = 1", "*", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        messages.Clear();
        pad->aCloseExecute();
        pad->SynEdit1->setPlainText(QString::fromUtf8(c.text));
        ASSERT_TRUE(pad->aExecute->isEnabled());
        pad->aExecute->trigger();
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty()) {
            EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(u'|').toStdString();
        } else if (message == QLatin1String("*")) {
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_EQ(messages.Last().Type, mtError);
            EXPECT_TRUE(messages.Last().Text.contains(QStringLiteral("NO_SUCH_TABLE"))) << messages.Last().Text.toStdString();
        } else {
            EXPECT_EQ(messages.Texts(), QStringList{message});
        }
        EXPECT_EQ(pad->lStatus->text(), QString::fromUtf8(c.status));
    }
    dm.ProcessIdle();
    EXPECT_EQ(tdb.value(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), QStringLiteral("1001"));
}

TEST_F(SqlPad, UserTablesOnlyAndAnOpenedTableIsEditedThroughItsKey)
{
    EXPECT_GE(pad->cbTable->findText(QStringLiteral("CITIES")), 0);
    EXPECT_LT(pad->cbTable->findText(QStringLiteral("RDB$RELATIONS")), 0);
    EXPECT_FALSE(pad->aOpen->isEnabled());
    pad->cbTable->setCurrentIndex(pad->cbTable->findText(QStringLiteral("CITIES")));
    ASSERT_TRUE(pad->aOpen->isEnabled());
    pad->aOpen->trigger();
    ASSERT_TRUE(pad->Table1.Active());
    EXPECT_EQ(pad->DataSource1, &pad->Table1);
    EXPECT_FALSE(pad->aOpen->isEnabled());
    EXPECT_EQ(pad->lStatus->text(), QStringLiteral(" Record: 1 / 2"));
    ASSERT_TRUE(pad->Table1.Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(pad->lStatus->text(), QStringLiteral(" Record: 2 / 2"));

    pad->DBNavigator1->btnEdit->click();
    pad->Table1.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("Мюнхен-град"));
    pad->DBNavigator1->btnPost->click();
    dm.ProcessIdle();
    EXPECT_EQ(tdb.value(QStringLiteral("select NAME from CITIES where ID = 2")).toString(), QStringLiteral("Мюнхен-град"));

    pad->aClose->trigger();
    EXPECT_FALSE(pad->Table1.Active());
    EXPECT_TRUE(pad->aOpen->isEnabled());
}

TEST_F(SqlPad, EnterKeepsTheIndentationAndTabsAreSpaces)
{
    pad->show();
    pad->SynEdit1->setFocus();
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("select *"));
    QTest::keyClick(pad->SynEdit1, Qt::Key_Return);
    QTest::keyClick(pad->SynEdit1, Qt::Key_Tab);
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("from X   "));
    QTest::keyClick(pad->SynEdit1, Qt::Key_Return);
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("where"));
    EXPECT_EQ(pad->SynEdit1->toPlainText(), QStringLiteral("select *\n  from X\n  where"));
}

}  // namespace
