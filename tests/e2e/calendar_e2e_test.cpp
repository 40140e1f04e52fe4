// The holiday calendar in the real program, end to end: the user opens
// "Календар" from the "Картотеки" menu, marks a day with the mouse, and the
// day is stored once the window is closed; screenshots are kept under the
// build folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QDate>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

TEST(CalendarE2E, UserMarksAHolidayWithTheMouse)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("delete from HOLIDAYS"));
    // Two holidays of this month, neither of them the 15th.
    const QDate today = QDate::currentDate();
    for (int day : {1, 2})
        Exec(folder.database(), QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('%1')")
                                    .arg(QDate(today.year(), today.month(), day).toString(Qt::ISODate)));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Картотеки", the sixth button of the toolbar, opens its menu.
    ASSERT_TRUE(x.clickAt(531, 30));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/calendar_menu.png")));
    // "Календар", the last item of the menu.
    ASSERT_TRUE(x.clickAt(548, 220));
    const unsigned long cal = x.waitForWindow(QStringLiteral("Календар на празниците"));
    ASSERT_NE(cal, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // The 15th of this month: its column counts from Sunday, its week row
    // from the month's first day; cells of 70 x 45 under the buttons.
    const QDate first(today.year(), today.month(), 1);
    const int offset = first.dayOfWeek() % 7 - 1;
    const int column = QDate(today.year(), today.month(), 15).dayOfWeek() % 7;
    const int row = (15 + offset + 7) / 7;
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(cal),
             QString::number(11 + 70 * column + 35), QString::number(40 + 45 * row + 22), QStringLiteral("click"),
             QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/calendar_marked.png")));
    ASSERT_TRUE(x.sendKeys(cal, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Календар на празниците")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    const QString day = QDate(today.year(), today.month(), 15).toString(Qt::ISODate);
    EXPECT_EQ(testsupport::Value(folder.database(),
                                 QStringLiteral("select count(*) from HOLIDAYS where THE_DAY = '%1'").arg(day)),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select count(*) from HOLIDAYS")),
              std::optional<QString>(QStringLiteral("3")));
}

} // namespace
