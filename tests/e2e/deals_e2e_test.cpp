// The deals window in the real program, end to end: the user opens "Сделки"
// from the toolbar over a database with a request, its two deals and a
// confirmation, and sees both lists; screenshots are kept under the build
// folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// Seeds one request 901 with its client and carrier as owner, receiver and carrier, one
// confirmation with deal number "125-01", and two loads. It asserts only that the window opens and
// closes and that the program ends with status 0. The lists themselves are judged from the
// screenshots.
TEST(DealsE2E, UserOpensTheDealsFromTheToolbar)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    // Turns on AUTH_MODE and gives the first user of type 1 the login that LogIn types below.
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("insert into CLIENTS (ID, NAME) values (901, 'Клиент ООД')"));
    Exec(folder.database(), QStringLiteral("insert into KARVONELS (ID, NAME) values (901, 'Превозвач ЕООД')"));
    Exec(folder.database(), QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, "
                                           "RECV_CLIENT_ID, STATUS, PRICE) values (901, 125, '2024-03-01', 901, 901, "
                                           "901, 1, 1000)"));
    Exec(folder.database(), QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, "
                                           "STATUS, DEAL_NO, PRICE) values (901, 901, 501, '2024-03-02', 0, 1, "
                                           "'125-01', 1500)"));
    // For k = 1 the load has ID 901, RFQ_ADDRESS_ID 901 (the confirmation), DEAL_NO "125-01" and
    // STATUS 1. For k = 2 it has ID 902, address 0, "125-02" and STATUS 0. So only the first load
    // refers to the confirmation.
    for (int k = 1; k <= 2; ++k)
        Exec(folder.database(), QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, "
                                               "LOAD_CODE, UNLOAD_CODE) values (%1, 901, %2, 0, '125-0%3', %4, 'SOF', "
                                               "'MUC')")
                                    .arg(900 + k)
                                    .arg(k == 1 ? 901 : 0)
                                    .arg(k)
                                    .arg(k == 1 ? 1 : 0));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // Screenshot results are checked with EXPECT, so a failed screenshot is reported without
    // stopping the test.
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/deals_main.png")));
    // "Сделки", the fifth button of the toolbar.
    ASSERT_TRUE(x.clickAt(431, 30));
    const unsigned long deals = x.waitForWindow(QStringLiteral("Сделки"));
    ASSERT_NE(deals, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/deals_window.png")));
    ASSERT_TRUE(x.closeWindow(deals));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Сделки")));

    // Closing the main window asks for confirmation, and Return accepts it.
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

}  // namespace
