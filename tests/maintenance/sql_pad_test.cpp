// The SQL pad on a fresh database: statements and queries, a table edited
// through its key, the status line, and the window from the main window.

#include "framework/data/basedm.h"
#include "framework/forms/searchact.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/grid_header.h"
#include "framework/forms/messagerecorder.h"
#include "maintenance/sql_pad.h"
#include "maintenance/sql_pad_rules.h"
#include "support/db/test_database.h"

#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTreeWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The pad with its find dialog answered: the text and the fields to look in.
class TAnsweredPad : public TfrmMaintenance
{
public:
    using TfrmMaintenance::TfrmMaintenance;
    // Text is typed as the criteria. Fields lists the field names to check, matched against column
    // 1 of the field list. Asked counts the dialogs.
    QString Text;
    QStringList Fields;
    int Asked = 0;

protected:
    // Fills the dialog without showing it: it sets the criteria, unchecks every field, checks each
    // field named in Fields, and returns true as if OK were pressed.
    bool ExecSearchDialog(TfrmSearchAct *dialog) override
    {
        ++Asked;
        dialog->cbCriteria->setCurrentText(Text);
        dialog->CheckAll(false);
        for (int i = 0; i < dialog->FieldCount(); ++i)
            if (Fields.contains(dialog->lvFields->topLevelItem(i)->text(1)))
                dialog->SetFieldChecked(i, true);
        return true;
    }
};

class SqlPad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.ConnectPauseMs = 0;
        dm.IBDatabase.Params = tdb.params();
        ASSERT_TRUE(dm.Connect());
        // pad and answered point at the same window. pad is a QPointer, so it becomes null if the
        // window is deleted elsewhere.
        pad = answered = new TAnsweredPad(dm);
    }
    // data() is null once the window is gone, and deleting null does nothing.
    void TearDown() override { delete pad.data(); }

    testsupport::TestDatabase tdb{testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows};
    TBaseDM dm;
    TMessageRecorder messages;
    QPointer<TfrmMaintenance> pad;
    TAnsweredPad *answered = nullptr;
};

TEST(SqlPadRules, SelectTestStatusAndTableStatements)
{
    // Leading whitespace and letter case do not matter, but a leading comment makes the text not
    // count as a select.
    EXPECT_TRUE(sqlpad::IsSelectText(QStringLiteral("  \n SELECT * from X")));
    EXPECT_FALSE(sqlpad::IsSelectText(QStringLiteral("/* c */ select 1 from RDB$DATABASE")));
    // With no rows, the status says none were found; otherwise it shows " Record: current /
    // total", with a leading space.
    EXPECT_EQ(sqlpad::StatusText(0, 0), QStringLiteral(" No records found!"));
    EXPECT_EQ(sqlpad::StatusText(2, 7), QStringLiteral(" Record: 2 / 7"));
    // Columns are ID, N and C; ID and N can be updated; ID is the key. The update sets only ID and
    // N and matches on :OLD_ID. With no key, the statements are read-only.
    const auto s = sqlpad::BuildTableStatements(QStringLiteral("T"), {QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("C")},
                                                {QStringLiteral("ID"), QStringLiteral("N")}, {QStringLiteral("ID")});
    EXPECT_EQ(s.modify, QStringLiteral("update \"T\" set \"ID\" = :ID, \"N\" = :N where \"ID\" = :OLD_ID"));
    EXPECT_EQ(s.remove, QStringLiteral("delete from \"T\" where \"ID\" = :OLD_ID"));
    EXPECT_TRUE(sqlpad::BuildTableStatements(QStringLiteral("T"), {QStringLiteral("A")}, {QStringLiteral("A")}, {})
                    .ReadOnly());
    // Returns the leading spaces of the line.
    EXPECT_EQ(sqlpad::IndentOf(QStringLiteral("    where X")), QStringLiteral("    "));
}

TEST_F(SqlPad, ExecuteRunsStatementsAndOpensQueries)
{
    const struct {
        const char *text;
        // An "*" as the message means one error naming the table in the statement.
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
        // The previous query is closed first, so a statement run alone leaves the status empty.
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
    // After ProcessIdle, a read through the test database sees the pad's update of the post code
    // to 1001.
    dm.ProcessIdle();
    EXPECT_EQ(tdb.value(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), QStringLiteral("1001"));
}

TEST_F(SqlPad, UserTablesOnlyAndAnOpenedTableIsEditedThroughItsKey)
{
    // Only user tables are offered. Open stays disabled until a table is chosen.
    EXPECT_GE(pad->cbTable->findText(QStringLiteral("CITIES")), 0);
    EXPECT_LT(pad->cbTable->findText(QStringLiteral("RDB$RELATIONS")), 0);
    EXPECT_FALSE(pad->aOpen->isEnabled());
    pad->cbTable->setCurrentIndex(pad->cbTable->findText(QStringLiteral("CITIES")));
    ASSERT_TRUE(pad->aOpen->isEnabled());
    pad->aOpen->trigger();
    ASSERT_TRUE(pad->Table1.Active());
    // Opening a table switches the data source to Table1 and disables Open.
    EXPECT_EQ(pad->DataSource1, &pad->Table1);
    EXPECT_FALSE(pad->aOpen->isEnabled());
    EXPECT_EQ(pad->lStatus->text(), QStringLiteral(" Record: 1 / 2"));
    // Moving to the second of two rows updates the status line to 2 / 2.
    ASSERT_TRUE(pad->Table1.Locate(QStringLiteral("ID"), 2));
    EXPECT_EQ(pad->lStatus->text(), QStringLiteral(" Record: 2 / 2"));

    // The edit is made and posted through the navigator, then read back from the database.
    pad->DBNavigator1->btnEdit->click();
    pad->Table1.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("Мюнхен-град"));
    pad->DBNavigator1->btnPost->click();
    dm.ProcessIdle();
    EXPECT_EQ(tdb.value(QStringLiteral("select NAME from CITIES where ID = 2")).toString(), QStringLiteral("Мюнхен-град"));

    // Closing the table enables Open again.
    pad->aClose->trigger();
    EXPECT_FALSE(pad->Table1.Active());
    EXPECT_TRUE(pad->aOpen->isEnabled());
}

// The rows of a query: four towns, in an order that is neither by name nor by
// number.
static const char *kTowns =
    "select cast('Варна' as varchar(20)) as NAME, 2 as N from RDB$DATABASE union all "
    "select 'Бургас', 1 from RDB$DATABASE union all "
    "select 'Берлин', 3 from RDB$DATABASE union all "
    "select 'Бяла', 4 from RDB$DATABASE";

TEST_F(SqlPad, QueryGridSortsOnTitlesAndSearchesAsTyped)
{
    pad->show();
    pad->SynEdit1->setPlainText(QString::fromUtf8(kTowns));
    pad->aExecute->trigger();
    ASSERT_TRUE(pad->Query1.Active());
    TDataGrid *grid = pad->DBGridEh1;
    // shown reads column 0 in view order; current reads the dataset's current row.
    const auto shown = [grid] {
        QStringList names;
        for (int v = 0; v < grid->Model()->RowCount(); ++v)
            names << grid->Model()->CellText(v, 0);
        return names.join(u',');
    };
    const auto current = [this] { return pad->Query1.FieldByName(QStringLiteral("NAME")).AsString(); };

    // A title click sorts in memory, a second one the other way.
    emit grid->Header()->sectionClicked(1);
    EXPECT_EQ(shown(), QStringLiteral("Бургас,Варна,Берлин,Бяла"));
    emit grid->Header()->sectionClicked(1);
    EXPECT_EQ(shown(), QStringLiteral("Бяла,Берлин,Варна,Бургас"));
    emit grid->Header()->sectionClicked(0);
    EXPECT_EQ(shown(), QStringLiteral("Берлин,Бургас,Бяла,Варна"));

    // Typed letters look in the current column from the current row on.
    grid->setFocus();
    // Row 3 of the name-sorted view is Варна.
    grid->setCurrentIndex(grid->Model()->index(3, 0));   // Варна
    // From Варна, "б" finds nothing below, so there is no search. "в" matches the current row. Esc
    // clears the search, and Ctrl+Home goes to Берлин. "бУ" finds Бургас regardless of case. "x"
    // finds nothing and is dropped. Backspace leaves "б". Ctrl+Return moves to Бяла, then has
    // nothing further to find.
    const struct {
        QString keys;       // letters typed, or a named key
        QString name;       // the current row afterwards
        QString searched;   // the search text afterwards
    } steps[] = {
        {QStringLiteral("б"), QStringLiteral("Варна"), QString()},   // nothing below: beep, no search
        {QStringLiteral("в"), QStringLiteral("Варна"), QStringLiteral("в")},
        {QStringLiteral("<esc>"), QStringLiteral("Варна"), QString()},
        {QStringLiteral("<home>"), QStringLiteral("Берлин"), QString()},
        {QStringLiteral("бУ"), QStringLiteral("Бургас"), QStringLiteral("бУ")},
        {QStringLiteral("x"), QStringLiteral("Бургас"), QStringLiteral("бУ")},
        {QStringLiteral("<bs>"), QStringLiteral("Бургас"), QStringLiteral("б")},
        {QStringLiteral("<next>"), QStringLiteral("Бяла"), QStringLiteral("б")},
        {QStringLiteral("<next>"), QStringLiteral("Бяла"), QStringLiteral("б")},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.keys.toStdString());
        // The named keys map to Qt keys: Escape, Ctrl+Home, Backspace and Ctrl+Return.
        if (step.keys == QLatin1String("<esc>"))
            QTest::keyClick(grid, Qt::Key_Escape);
        else if (step.keys == QLatin1String("<home>"))
            QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        else if (step.keys == QLatin1String("<bs>"))
            QTest::keyClick(grid, Qt::Key_Backspace);
        else if (step.keys == QLatin1String("<next>"))
            QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        else
            for (const QChar ch : step.keys) {
                // typed text outside Latin letters, as a keyboard layout sends it
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                // Each letter is sent as text only, with an unknown key code.
                QApplication::sendEvent(grid, &press);
            }
        EXPECT_EQ(current(), step.name);
        EXPECT_EQ(grid->IncSearchText(), step.searched);
        // While a search is running, the status line shows "Търсене: " followed by the search
        // text.
        EXPECT_EQ(pad->lStatus->text().contains(QStringLiteral("Търсене: ") + step.searched), !step.searched.isEmpty());
    }

    // The find dialog looks in the chosen fields of the sorted rows; find
    // next goes on below the current row.
    answered->Text = QStringLiteral("р");
    answered->Fields = {QStringLiteral("NAME")};
    ASSERT_TRUE(pad->aFind->isEnabled());
    // With "р" in NAME over the name-sorted rows, the search finds Берлин, then Бургас, then
    // Варна, then reports no more and stays on Варна.
    EXPECT_TRUE(pad->aFindExecute());
    EXPECT_EQ(current(), QStringLiteral("Берлин"));
    EXPECT_TRUE(pad->aFindNext->isEnabled());
    EXPECT_TRUE(pad->aFindNextExecute());
    EXPECT_EQ(current(), QStringLiteral("Бургас"));
    EXPECT_TRUE(pad->aFindNextExecute());
    EXPECT_EQ(current(), QStringLiteral("Варна"));
    EXPECT_FALSE(pad->aFindNextExecute());
    EXPECT_EQ(current(), QStringLiteral("Варна"));
    answered->Fields = {QStringLiteral("N")};
    answered->Text = QStringLiteral("4");
    EXPECT_TRUE(pad->aFindExecute());
    EXPECT_EQ(current(), QStringLiteral("Бяла"));
    // The found row's position in the view matches the grid's current row, so the dataset and the
    // grid stay in step.
    EXPECT_EQ(grid->Model()->ViewRow(pad->Query1.CurrentRow()), grid->currentIndex().row());
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(u'|').toStdString();
}

TEST_F(SqlPad, EnterKeepsTheIndentationAndTabsAreSpaces)
{
    pad->show();
    pad->SynEdit1->setFocus();
    // Return copies the previous line's indentation and drops trailing spaces ("from X   " becomes
    // "from X"). Tab inserts two spaces.
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("select *"));
    QTest::keyClick(pad->SynEdit1, Qt::Key_Return);
    QTest::keyClick(pad->SynEdit1, Qt::Key_Tab);
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("from X   "));
    QTest::keyClick(pad->SynEdit1, Qt::Key_Return);
    QTest::keyClicks(pad->SynEdit1, QStringLiteral("where"));
    EXPECT_EQ(pad->SynEdit1->toPlainText(), QStringLiteral("select *\n  from X\n  where"));
}

}  // namespace
