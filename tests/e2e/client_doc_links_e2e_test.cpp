// The client document of a deal picked from its list in the real program,
// end to end: from "Сделки", a pending deal is linked through "Избор на
// потвърждение" to a confirmation chosen in the list; from the request
// editor, one load to a confirmation and another to a contract, both picked
// from their lists. Screenshots are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// Sets up the program's database: authentication mode 1, the first user of type 1 logging in as
// euser/epass, one client and carrier, request 901 with two loads, a pending confirmation 911 and
// a contract 921 of that client.
void Seed(const ProgramFolder &folder)
{
    auto exec = [&](const QString &sql) { Exec(folder.database(), sql); };
    exec(QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                        "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    exec(QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                        "(select min(ID) from USERS where USER_TYPE = 1)"));
    exec(QStringLiteral("insert into CLIENTS (ID, NAME) values (901, 'Клиент ООД')"));
    exec(QStringLiteral("insert into KARVONELS (ID, NAME) values (901, 'Превозвач ЕООД')"));
    exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, KARVONEL_ID, OWNER_CLIENT_ID, "
                        "RECV_CLIENT_ID, STATUS, PRICE) values (901, 125, '125', '2024-03-01', 1, 901, 901, 901, 0, "
                        "1000)"));
    // %1 is the load ID and %2, used twice, its number; for k = 2: ID 902, load 2, deal 125-02.
    for (int k = 1; k <= 2; ++k)
        exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DIRECTION, LOAD_NUMBER, "
                            "DEAL_NO, DEAL_DATE, STATUS, LOAD_CODE, UNLOAD_CODE, LOAD_GROSS_WEIGHT) values (%1, 901, 0, "
                            "0, 0, %2, '125-0%2', '2024-03-01', 0, 'SOF', 'MUC', 24000)")
                 .arg(900 + k)
                 .arg(k));
    // A free confirmation and a contract of the client.
    exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE) "
                        "values (911, 901, 501, '2024-03-02', 0, 0, 1500)"));
    exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, "
                        "TOTAL_DEALS, TOTAL_WEIGHT) values (921, 901, 7, '2024-01-02', 1, 0, 1500, 10, 240)"));
}

// Reads one value from the program's database, for the checks after the program has exited.
std::optional<QString> Stored(const ProgramFolder &folder, const QString &sql)
{
    return testsupport::Value(folder.database(), sql);
}

// Moves the pointer to screen coordinates, with no window given, and clicks the left button the
// given number of times, 80 ms apart.
void Click(const XServer &x, int px, int py, int times = 1)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(px), QString::number(py), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")},
            x.clientEnvironment());
}

// Sends the keys to whichever window has the focus, 120 ms apart, unlike x.sendKeys, which names
// its window.
void Keys(const XServer &x, const QStringList &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")};
    args += keys;
    RunTool(QStringLiteral("xdotool"), args, x.clientEnvironment());
}

TEST(ClientDocLinksE2E, DealLinkedToAConfirmationPickedFromTheDealsWindow)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder);

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Сделки", the fifth button of the toolbar.
    ASSERT_TRUE(x.clickAt(431, 30));
    // A zero handle means the window never appeared.
    const unsigned long deals = x.waitForWindow(QStringLiteral("Сделки"));
    ASSERT_NE(deals, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    // The client button of the second deal (125-02), then "Избор на потвърждение".
    Click(x, 516, 372);
    QThread::msleep(400);
    // Down then Return picks the second item of the document menu.
    Keys(x, {QStringLiteral("Down"), QStringLiteral("Return")});
    const unsigned long picker = x.waitForWindow(QStringLiteral("Потвърждения [Висящи] [избор]"));
    ASSERT_NE(picker, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_deal_picker.png")));
    // "Избери" on the pending confirmation П-501.
    Click(x, 672, 27);
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждения [Висящи] [избор]")));
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_deal_linked.png")));
    ASSERT_TRUE(x.closeWindow(deals));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Сделки")));

    // Closing the main window asks for confirmation; Return accepts, and the program must exit
    // with code 0 before the database is read.
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    // Load 902 now has status 1 and holds the confirmation's ID 911 in RFQ_ADDRESS_ID.
    EXPECT_EQ(Stored(folder, QStringLiteral("select STATUS || '/' || RFQ_ADDRESS_ID from RFQ_LOADS where ID = 902")),
              std::optional<QString>(QStringLiteral("1/911")));
    // The confirmation has status 1 and carries the deal number of the linked load.
    EXPECT_EQ(Stored(folder, QStringLiteral("select STATUS || '/' || DEAL_NO from RFQ_CONFIRM where ID = 911")),
              std::optional<QString>(QStringLiteral("1/125-02")));
    // The request itself is marked with status 1 as well.
    EXPECT_EQ(Stored(folder, QStringLiteral("select STATUS from RFQ where ID = 901")),
              std::optional<QString>(QStringLiteral("1")));
}

TEST(ClientDocLinksE2E, LoadsLinkedToAConfirmationAndAContractFromTheRequestEditor)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder);

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Заявки", the fourth button of the toolbar; the request in its editor.
    ASSERT_TRUE(x.clickAt(372, 30));
    const unsigned long list = x.waitForWindow(QStringLiteral("Заявки [всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    // ctrl+Home selects the first request and ctrl+Return opens it in the editor.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Return")}));
    const unsigned long editor = x.waitForWindow(QStringLiteral("Заявка [редакция]"));
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    // "Приложение 1", then its first load's document button: "Избор на потвърждение".
    Click(x, 260, 88);
    QThread::msleep(500);
    Click(x, 1058, 120);
    QThread::msleep(400);
    // Two Downs pick the third item of this menu.
    Keys(x, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_NE(x.waitForWindow(QStringLiteral("Потвърждения [Висящи] [избор]")), 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_editor_picker.png")));
    Click(x, 549, 120);  // "Избери": П-501
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждения [Висящи] [избор]")));
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_editor_confirmation.png")));

    // "Следващ", then "Връзка към Договор" for the second load.
    Click(x, 435, 120);
    QThread::msleep(500);
    Click(x, 1058, 120);
    QThread::msleep(400);
    // Three Downs pick the fourth item.
    Keys(x, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_NE(x.waitForWindow(QStringLiteral("Договори [Всички] [избор]")), 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_editor_contracts.png")));
    Click(x, 526, 120);  // "Избери": Д-7
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Договори [Всички] [избор]")));
    QThread::msleep(800);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/links_editor_contract.png")));

    // "Запис" (Ctrl+Enter) closes the editor.
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Заявка [редакция]"))) << p.standardError().toStdString();
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Заявки [всички]")));
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    // list() joins the loads in ID order: load 901 linked to confirmation 911, load 902 to
    // contract 921.
    EXPECT_EQ(Stored(folder, QStringLiteral("select list(ID || ':' || STATUS || '/' || RFQ_ADDRESS_ID, ' ') from "
                                            "(select * from RFQ_LOADS where RFQ_ID = 901 order by ID)")),
              std::optional<QString>(QStringLiteral("901:1/911 902:1/921")));
    EXPECT_EQ(Stored(folder, QStringLiteral("select STATUS || '/' || DEAL_NO from RFQ_CONFIRM where ID = 911")),
              std::optional<QString>(QStringLiteral("1/125-01")));
    // The contract counts one deal, and the load's 24000 gross weight appears as 24.00, a
    // thousandth of it; these are different columns from the seeded TOTAL_DEALS and TOTAL_WEIGHT.
    EXPECT_EQ(Stored(folder, QStringLiteral("select COUNT_DEALS || '/' || cast(COUNT_WEIGHT as numeric(9, 2)) from "
                                            "RFQ_CONFIRM where ID = 921")),
              std::optional<QString>(QStringLiteral("1/24.00")));
    EXPECT_EQ(Stored(folder, QStringLiteral("select STATUS from RFQ where ID = 901")),
              std::optional<QString>(QStringLiteral("1")));
}

}  // namespace
