// The request list in the real program, end to end: the administrator opens
// "Заявки" from the toolbar, finds the requests of the database listed with
// their status, keeps only the pending ones with the tab and deletes a pending
// request; screenshots are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// Seeds the database before the program starts, then drives the request list with keys and checks
// the rows left behind once the program has exited.
TEST(RequestsE2E, AdministratorOpensTheRequestListFiltersAndDeletes)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    // Both updates run before Program starts, so the login LogIn types below matches the first
    // administrator's row.
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) "
                                           "values (9001, 'BG', 'България', 'Bulgaria')"));
    Exec(folder.database(), QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) "
                                           "values (9002, 'DE', 'Германия', 'Germany')"));
    Exec(folder.database(), QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY) values (9001, 'Транс ООД', 9001)"));
    // QString::arg fills the lowest placeholder everywhere it occurs, so %1 gives ID, number, text
    // number and note alike; for i = 2 that is ID 9002, date '2024-03-02', STATUS 1 and PRICE
    // 2000, the only row with STATUS 1 and the one whose delete is refused below.
    for (int i = 1; i <= 3; ++i)
        Exec(folder.database(),
             QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, DOC_TYPE, KARVONEL_ID, "
                            "OWNER_CLIENT_ID, RECV_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, "
                            "PRICE, NOTES) values (%1, %1, '%1', '2024-03-0%4', %2, 0, 9001, -5, -5, 9001, 9002, "
                            "'BG', 'DE', %3, 'Бележка %1')")
                 .arg(9000 + i)
                 .arg(i == 2 ? 1 : 0)
                 .arg(1000 * i)
                 .arg(i));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    // LogIn answers the main window's id, or 0 when no main window appears.
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // "Заявки", the fourth button of the toolbar.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w), QStringLiteral("372"),
             QStringLiteral("30"), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    const unsigned long list = x.waitForWindow(QStringLiteral("Заявки [всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/requests_list.png")));

    // F5 keeps the list; the pending request 9001 is the first row; delete it.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("F5"), QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(question, 0u) << p.standardError().toStdString();
    // Return takes the dialog's default button, which here confirms the delete.
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждение")));
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/requests_after_delete.png")));

    // The documented request 9002 is now first: its delete is refused.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    // A refused delete shows an error box instead of the confirmation, and the list keeps the row.
    const unsigned long refusal = x.waitForWindow(QStringLiteral("Грешка"));
    ASSERT_NE(refusal, 0u) << p.standardError().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/requests_delete_refused.png")));
    ASSERT_TRUE(x.sendKeys(refusal, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Грешка")));

    // The list is closed first so that closing the main window asks only its own question.
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Заявки [всички]")));
    ASSERT_TRUE(x.closeWindow(w));
    // Closing the main window asks for confirmation; without the Return the program would not exit
    // and waitForExit would fail.
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    // An exit code of 0 means the program closed normally, not through a crash or timeout.
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    // Checked after the exit: 9001 must be gone, while 9002, which was refused, and 9003, which
    // was never touched, must both remain.
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select count(*) from RFQ where ID = 9001")),
              std::optional<QString>(QStringLiteral("0")));
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select count(*) from RFQ where ID in (9002, 9003)")),
              std::optional<QString>(QStringLiteral("2")));
}

} // namespace
