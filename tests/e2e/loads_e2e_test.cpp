// The loads of a request in the real program, end to end: the administrator
// opens a request from "Заявки", enters two loads on "Приложение 1" (the
// countries from their lists, a city that is not stored yet added on the
// way, a stored one chosen), saves, and finds the deal numbers on the
// pages; screenshots are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QDate>
#include <QPoint>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;
using testsupport::Value;

namespace {

// The first visible window whose title starts with prefix (0: none in time).
unsigned long WaitForTitleStart(const XServer &x, const QString &prefix, int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        const ToolResult r = RunTool(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                      QStringLiteral("^") + prefix},
                                     x.clientEnvironment(), 5000);
        bool ok = false;
        const unsigned long id = r.out.trimmed().split('\n').first().trimmed().toULong(&ok);
        if (r.exitCode == 0 && ok && id != 0)
            return id;
        QThread::msleep(200);
    }
    return 0;
}

void ClickIn(const XServer &x, unsigned long window, int px, int py)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(400);
}

void Shot(const XServer &x, const QString &name)
{
    QThread::msleep(400);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/") + name + QStringLiteral(".png")));
}

TEST(LoadsE2E, TwoLoadsAreEnteredWithANewCityAndNumbered)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    const QString db = folder.database();
    Exec(db, QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                            "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(db, QStringLiteral("update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = "
                            "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(db, QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9001, 'BG', 'България', 'Bulgaria')"));
    Exec(db, QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9002, 'DE', 'Германия', 'Germany')"));
    Exec(db, QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) "
                            "values (9001, 9002, 'Мюнхен', 'Munich', '80331')"));
    Exec(db, QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
                            "values (9001, 'Trans', 9001, 1, 1)"));
    // A one-way request with its annex, without loads yet.
    Exec(db, QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, DOC_TYPE, IS_DISABLED, "
                            "KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE) values (9001, 77, '77', '%1', 0, 1, 0, "
                            "9001, -5, -5, 1000)")
                 .arg(QDate::currentDate().toString(Qt::ISODate)));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Заявки", the fourth button of the toolbar; the request opened.
    ClickIn(x, w, 372, 30);
    const unsigned long list = x.waitForWindow(QStringLiteral("Заявки [всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Return")}));
    const unsigned long editor = WaitForTitleStart(x, QStringLiteral("Заявка"));
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    Shot(x, QStringLiteral("loads_editor"));

    // Where the boxes of the detail page lie in the editor.
    const QPoint newLoad(41, 120), allLoads(164, 330), details(67, 330);
    const QPoint loadCountry(345, 382), loadCity(267, 412), unloadCountry(847, 382), unloadCity(770, 412);
    auto click = [&](QPoint at) { ClickIn(x, editor, at.x(), at.y()); };
    // A row of a box's list: the list drops down and the row is taken.
    auto choose = [&](QPoint box, int row) {
        click(box);
        QStringList keys{QStringLiteral("Down")};
        for (int i = 0; i < row; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        ASSERT_TRUE(x.sendKeys(editor, keys));
        QThread::msleep(300);
    };

    // "Приложение 1", then "Нов": the first load, from Bulgaria to Germany.
    ClickIn(x, editor, 155, 88);
    click(newLoad);
    choose(loadCountry, 1);  // the list is in code order: BG, DE
    // A city that is not stored: added in the load's country.
    click(loadCity);
    ASSERT_TRUE(x.sendKeys(editor, Letters(QStringLiteral("Plovdiv")) << QStringLiteral("Tab")));
    Shot(x, QStringLiteral("loads_city_typed"));
    // The first Tab may only close the list that typing dropped down.
    unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"), 1500);
    if (question == 0) {
        ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("Tab")}));
        question = x.waitForWindow(QStringLiteral("Потвърждение"), 5000);
    }
    ASSERT_NE(question, 0u) << p.standardError().toStdString();
    Shot(x, QStringLiteral("loads_city_question"));
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Return")}));
    const unsigned long cityDialog = x.waitForWindow(QStringLiteral("Въвеждане на град"));
    ASSERT_NE(cityDialog, 0u) << p.standardError().toStdString();
    // The post code, and the English name the dialog asks for as well.
    ASSERT_TRUE(x.sendKeys(cityDialog, Letters(QStringLiteral("4000")) << QStringLiteral("Tab") << QStringLiteral("Tab")
                                           << Letters(QStringLiteral("Plovdiv"))));
    Shot(x, QStringLiteral("loads_city_dialog"));
    ASSERT_TRUE(x.sendKeys(cityDialog, {QStringLiteral("Tab"), QStringLiteral("space")}));  // "Запис"
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Въвеждане на град")));
    choose(unloadCountry, 2);
    choose(unloadCity, 1);  // Мюнхен
    Shot(x, QStringLiteral("loads_first"));

    // The second load, back: Germany to Bulgaria, the new city chosen.
    click(newLoad);
    choose(loadCountry, 2);
    choose(loadCity, 1);
    choose(unloadCountry, 1);
    choose(unloadCity, 1);  // Plovdiv, the only city of Bulgaria
    Shot(x, QStringLiteral("loads_second"));
    click(allLoads);
    Shot(x, QStringLiteral("loads_all_before_save"));

    // Saved; opened again, the deal numbers on "Всички Адреси".
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("ctrl+Return")}));
    QThread::msleep(1500);
    ASSERT_EQ(WaitForTitleStart(x, QStringLiteral("Заявка"), 1000), 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Return")}));
    const unsigned long again = WaitForTitleStart(x, QStringLiteral("Заявка"));
    ASSERT_NE(again, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    ClickIn(x, again, 155, 88);
    ClickIn(x, again, allLoads.x(), allLoads.y());
    Shot(x, QStringLiteral("loads_all_saved"));
    ClickIn(x, again, details.x(), details.y());
    Shot(x, QStringLiteral("loads_details_saved"));
    ASSERT_TRUE(x.sendKeys(again, {QStringLiteral("Escape")}));
    QThread::msleep(700);
    ASSERT_EQ(WaitForTitleStart(x, QStringLiteral("Заявка"), 1000), 0u) << p.standardError().toStdString();

    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Заявки [всички]")));
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    EXPECT_EQ(Value(db, QStringLiteral("select list(LOAD_NUMBER || ':' || DEAL_NO || ':' || DEAL_NO_I || ':' || "
                                       "LOAD_CODE || '-' || UNLOAD_CODE, ' ') from (select * from RFQ_LOADS "
                                       "where RFQ_ID = 9001 order by LOAD_NUMBER)")),
              std::optional<QString>(QStringLiteral("1:77-01:7701:BG-DE 2:77-02:7702:DE-BG")));
    // The city added on the way: in the load's country, on both loads.
    EXPECT_EQ(Value(db, QStringLiteral("select NAME || ':' || NAME_ENG || ':' || COUNTRY_ID || ':' || POST_CODE "
                                       "from CITIES where ID <> 9001")),
              std::optional<QString>(QStringLiteral("Plovdiv:Plovdiv:9001:4000")));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from RFQ_LOADS l join CITIES c on c.ID = l.LOAD_CITY "
                                       "where l.LOAD_NUMBER = 1 and c.NAME = 'Plovdiv' and l.UNLOAD_CITY = 9001")),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from RFQ_LOADS l join CITIES c on c.ID = l.UNLOAD_CITY "
                                       "where l.LOAD_NUMBER = 2 and c.NAME = 'Plovdiv' and l.LOAD_CITY = 9001")),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(Value(db, QStringLiteral("select LOAD_CODE || '-' || coalesce(UNLOAD_CODE, '') from RFQ where ID = 9001")),
              std::optional<QString>(QStringLiteral("BG-BG")));
}

}  // namespace
