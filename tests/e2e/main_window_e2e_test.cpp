// The main window of the real program after a log-in, end to end: its
// screenshot is kept under the build folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

TEST(MainWindowE2E, AdministratorLogsInAndSeesTheToolbar)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    // User-based rights: the run starts with the log-in. The administrator
    // gets a known (clear-text, as older databases kept it) password.
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(800); // let the icons paint
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/main_window_after_login.png")));

    ASSERT_TRUE(x.closeWindow(w)); // the close box, as a window manager sends it
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

// A database whose keys were raised behind the counters' backs (an import,
// a restore from another installation): the start raises every counter above
// its keys, so the next city and clause take free keys.
TEST(MainWindowE2E, StartRaisesTheCountersAboveKeysWrittenBehindTheirBacks)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '0' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME) values (900, 1, 'Варна')"));
    Exec(folder.database(), QStringLiteral("insert into REPORT_CLAUSES (ID) values (700)"));
    Exec(folder.database(), QStringLiteral("update COUNTERS set VAL = 1 where ID in (9, 200)"));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select VAL from COUNTERS where ID = 9")),
              QStringLiteral("901"));
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select VAL from COUNTERS where ID = 200")),
              QStringLiteral("701"));
}

} // namespace
