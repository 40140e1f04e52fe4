// The confirmations in the real program, end to end: the user opens
// "Потвърждения" from the toolbar over a database with a pending and a
// linked confirmation and a contract, and sees the list; screenshots are
// kept under the build folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

TEST(ClientDocsE2E, UserOpensTheConfirmationsFromTheToolbar)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("insert into CLIENTS (ID, NAME) values (901, 'Клиент ООД')"));
    const char *const docs[] = {
        "(901, 901, 501, '2024-03-02', 0, 1, '125-01', 1500, 'SOF', 'MUC', 'Палети')",
        "(902, 901, 502, '2024-03-04', 0, 0, NULL, 1250.5, 'VAR', 'HAM', 'Машини')",
        "(903, 901, 1, '2024-03-05', 1, 0, NULL, 1800, 'SOF', 'BER', 'Зърно')",
    };
    for (const char *d : docs)
        Exec(folder.database(), QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, "
                                               "IS_CONTRACT, STATUS, DEAL_NO, PRICE, LOAD_CODE, UNLOAD_CODE, "
                                               "LOAD_DESCRIPTION) values ") +
                                    QString::fromUtf8(d));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Потвърждения", the second button of the toolbar.
    ASSERT_TRUE(x.clickAt(178, 30));
    const unsigned long list = x.waitForWindow(QStringLiteral("Потвърждения [Всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/confirmations_window.png")));
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждения [Всички]")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

}  // namespace
