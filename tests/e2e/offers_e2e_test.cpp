// The offer boards in the real program, end to end: both boards open at the
// start as the last session left them, a transport offer is typed in and
// kept, the cargo board is opened from it filtered to the neighbourhood, and
// the offer is deleted with its trucks; a free truck is picked into a new
// request from the request editor. Screenshots are kept under the build
// folder.

#include "e2e/harness.h"

#include "framework/settings/settings.h"
#include "support/db/test_database.h"
#include "support/settings_file.h"

#include <QDate>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;
using testsupport::SettingOnDisk;
using testsupport::Value;

namespace {

QStringList Typed(const QString &text)
{
    QStringList keys;
    for (QChar c : text)
        keys << (c == QLatin1Char('.') ? QStringLiteral("period") : QString(c));
    return keys;
}

QString Day(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

TEST(OffersE2E, AnOfferIsKeptCrossFilteredAndDeleted)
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
    Exec(db, QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9002, 'RO', 'Румъния', 'Romania')"));
    Exec(db, QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9003, 'FR', 'Франция', 'France')"));
    Exec(db, QStringLiteral("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (9001, 9002, 9001, 1)"));
    Exec(db, QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) "
                            "values (9001, 9001, 'София', 'Sofia', '1000')"));
    Exec(db, QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
                            "values (9001, 'Trans', 9001, 9001, 1, 1)"));
    Exec(db, QStringLiteral("insert into TRUCK_TYPES (ID, NAME, NAME_ENG) values (9001, 'Композиция', 'Truck')"));
    Exec(db, QStringLiteral("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, PRIMARY_H, "
                            "PRIMARY_L) values (9001, 9001, (select min(ID) from TRUCK_TYPES), 2, 2.4, 2.6, 13.6)"));
    Exec(db, QStringLiteral("insert into CLIENTS (ID, NAME, COUNTRY, CITY) values (9001, 'Cargo', 9001, 9001)"));
    const QDate today = QDate::currentDate();
    for (const auto &[id, country] : {std::pair{9001, 9002}, std::pair{9002, 9003}})
        Exec(db, QStringLiteral("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOADING_DATE, IS_ACTIVE, CREATOR_ID) "
                                "values (%1, 9001, %2, '%3', 1, (select min(ID) from USERS where USER_TYPE = 1))")
                     .arg(id)
                     .arg(country)
                     .arg(today.toString(Qt::ISODate)));
    // The last session left both boards open.
    {
        TXMLSettings &store = CreateAppSettings(folder.settingsFile());
        store.WriteBool(QStringLiteral("ShowWares"), true);
        store.WriteBool(QStringLiteral("ShowTrucks"), true);
        store.Flush();
        DestroyAppSettings();
    }

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    const QString period = QStringLiteral(" обяви от %1 до %2").arg(Day(QDate(today.year(), today.month(), 1)), Day(today));
    const QString trucksTitle = QStringLiteral("Превоз [Активни") + period + QStringLiteral("]");
    const QString waresTitle = QStringLiteral("Товари [Активни обяви в периода от %1 до %2]")
                                   .arg(Day(QDate(today.year(), today.month(), 1)), Day(today));
    const unsigned long trucks = x.waitForWindow(trucksTitle);
    ASSERT_NE(trucks, 0u) << p.standardError().toStdString();
    ASSERT_NE(x.waitForWindow(waresTitle), 0u);
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_boards.png")));

    // A new transport offer: carrier, valid from today, from BG / 1000, saved.
    ASSERT_TRUE(x.sendKeys(trucks, {QStringLiteral("ctrl+n")}));
    const QString editorTitle = QStringLiteral("Данни за предлаган превоз [добавяне]");
    const unsigned long editor = x.waitForWindow(editorTitle);
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    // A lookup box drops its list down as it is typed in: the first Tab
    // takes the row, the second moves on.
    QStringList keys = Letters(QStringLiteral("Trans"));
    keys << QStringLiteral("Tab") << QStringLiteral("Tab") << Typed(today.toString(QStringLiteral("d.M.yyyy")));
    keys << QStringLiteral("Tab") << QStringLiteral("Tab") << QStringLiteral("Tab");
    keys << Letters(QStringLiteral("BG")) << QStringLiteral("Tab") << QStringLiteral("Tab") << QStringLiteral("Tab");
    keys << Letters(QStringLiteral("1000")) << QStringLiteral("Tab");
    ASSERT_TRUE(x.sendKeys(editor, keys));
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_transport_new.png")));
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(editorTitle)) << p.standardError().toStdString();
    // (The database is the program's while it runs: what was stored is read
    // after it ends. The cross filter and the delete's question below need
    // the row in the list.)

    // "Заявки за транспорт" > "В околни държави 1": the cargo board shows
    // the cargo loaded in Romania, not the one in France.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(trucks), QStringLiteral("150"),
             QStringLiteral("18"), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(500);
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
             QStringLiteral("Return")},
            x.clientEnvironment());
    const unsigned long filtered = x.waitForWindow(
        waresTitle.left(waresTitle.size() - 1) + QStringLiteral(" в България и близка околност]"));
    EXPECT_NE(filtered, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_cross_filter.png")));

    // The offer deleted with its question answered Yes.
    ASSERT_TRUE(x.sendKeys(trucks, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Return")}));
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_after_delete.png")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from TRANSPORT")), std::optional<QString>(QStringLiteral("0")));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from TRANSPORT_TRUCKS")),
              std::optional<QString>(QStringLiteral("0")));
    // Both boards were open at the end: they open again at the next start.
    EXPECT_EQ(SettingOnDisk(folder.settingsFile(), QStringLiteral("ShowTrucks")), std::optional<QString>("1"));
}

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
}

// A new request takes its carrier, truck and contact person from a free
// truck picked on the offers' picker, and keeps them when saved.
TEST(OffersE2E, AFreeTruckIsPickedIntoANewRequest)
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
    Exec(db, QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE, ADDRESS) "
                            "values (9001, 'Trans', 9001, 1, 1, 'гр. Русе')"));
    Exec(db, QStringLiteral("insert into TRUCK_TYPES (ID, NAME, NAME_ENG) values (9001, 'Композиция', 'Truck')"));
    Exec(db, QStringLiteral("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, REGISTRATION, "
                            "REGISTRATION2) values (9001, 9001, 9001, 1, 'P 1000 AA', 'P 2000 BB')"));
    Exec(db, QStringLiteral("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (9001, 9001, 'Петър')"));
    const QDate today = QDate::currentDate();
    Exec(db, QStringLiteral("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, ACTIVE_FROM, IS_ACTIVE, CREATOR_ID) "
                            "values (9001, 9001, 9001, '%1', 1, (select min(ID) from USERS where USER_TYPE = 1))")
                 .arg(today.toString(Qt::ISODate)));
    Exec(db, QStringLiteral("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT) "
                            "values (9001, 9001, 9001, 1)"));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Заявки", the fourth button of the toolbar; a new request.
    ClickIn(x, w, 372, 30);
    const unsigned long list = x.waitForWindow(QStringLiteral("Заявки [всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long editor = x.waitForWindow(QStringLiteral("Заявка [добавяне]"));
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_request_new.png")));

    // "Изберете транспорт", at the right end of the carrier row.
    ClickIn(x, editor, 880, 151);
    const unsigned long picker = WaitForTitleStart(x, QStringLiteral("Изберете транспорт"));
    ASSERT_NE(picker, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_request_picker.png")));
    // The offer's row (the picker lies at the top of the screen), double-clicked.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("164"), QStringLiteral("click"),
             QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_request_picked.png")));
    ASSERT_EQ(WaitForTitleStart(x, QStringLiteral("Изберете транспорт"), 2000), 0u);

    // Saved with the record key; the program ends.
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("ctrl+Return")}));
    QThread::msleep(1000);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/offers_request_saved.png")));
    EXPECT_TRUE(x.waitForWindowGone(QStringLiteral("Заявка [добавяне]")));
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    EXPECT_EQ(Value(db, QStringLiteral("select KARVONEL_ID || '|' || TRUCK_TYPE_ID || '|' || TRUCK_REGISTRATION || '|' || "
                                       "TRAILER_REGISTRATION || '|' || KARVONEL_CONTACTOR_ID || '|' || KARVONEL_ADDR2 "
                                       "from RFQ")),
              std::optional<QString>(QStringLiteral("9001|9001|P 1000 AA|P 2000 BB|9001|гр. Русе")));
}

} // namespace
