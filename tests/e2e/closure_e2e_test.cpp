// The deal closure in the real program, end to end: from "Сделки" a request
// with two deals linked to confirmations is invoiced and paid on both sides
// and completed by the administrator; someone who is not an administrator
// sees the client side only and cannot complete. Screenshots are kept under
// the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;
using testsupport::Value;

namespace {

// Keys to whichever window has the keyboard (a pop-up menu or list too).
void Keys(const XServer &x, const QStringList &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")};
    args << keys;
    RunTool(QStringLiteral("xdotool"), args, x.clientEnvironment());
    QThread::msleep(300);
}

// A click inside a window, at a point of its own.
void ClickIn(const XServer &x, unsigned long window, int px, int py, int button = 1, int repeat = 1)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat),
             QString::number(button)},
            x.clientEnvironment());
    QThread::msleep(600);
}

// A click at a point of the screen. Without a window manager the closure
// always opens at the same place over the deals window, so its grids and
// buttons are found at fixed points.
void ClickAt(const XServer &x, int sx, int sy, int repeat = 1)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(sx), QString::number(sy), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(600);
}

// The window's width, as the X server has it.
int WidthOf(const XServer &x, unsigned long window)
{
    const ToolResult r = RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)},
                                 x.clientEnvironment());
    for (const QByteArray &line : r.out.split('\n'))
        if (line.startsWith("WIDTH="))
            return line.mid(6).toInt();
    return -1;
}

void Shot(const XServer &x, const char *name)
{
    x.screenshot(ArtefactDir() + QStringLiteral("/closure_") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The keys of a text (a point is "period").
QStringList Typed(const QString &text)
{
    QStringList keys = Letters(text);
    for (QString &k : keys)
        if (k == QLatin1String("."))
            k = QStringLiteral("period");
    return keys;
}

// Closes the main window and answers its question; the program ends well.
void Quit(const XServer &x, unsigned long mainWindow, Program &p)
{
    ASSERT_TRUE(x.closeWindow(mainWindow));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

// A request (carrier freight 1000 leva with VAT) with two deals, each linked
// to a confirmation (client freight 1500 leva with VAT); the first deal's
// expected client entry is there, not yet confirmed.
void Seed(const QString &db)
{
    const char *const rows[] = {
        "update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = (select KEY_ID from APP_CONFIG_KEYS where NAME = "
        "'AUTH_MODE')",
        "update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = (select min(ID) from USERS where USER_TYPE = 1)",
        "insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (50, 'ivan', 'Иван', 'ivanpw', 2)",
        "insert into USER_RIGHTS values (50, 1, 1)",
        "insert into USER_RIGHTS values (50, 19, 1)",
        "insert into CLIENTS (ID, NAME) values (901, 'Клиент ООД')",
        "insert into KARVONELS (ID, NAME) values (901, 'Превозвач ЕООД')",
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS, PRICE, WITH_VAT, "
        "INVOICED) values (901, 125, '2026-03-01', 901, 901, 901, 1, 1000, 1, 0)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, PRICE, WITH_VAT) "
        "values (901, 901, 501, '2026-03-02', 0, 1, '125-01', 1500, 1)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, PRICE, WITH_VAT) "
        "values (902, 901, 502, '2026-03-02', 0, 1, '125-02', 700, 0)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, INVOICED, LOAD_CODE, UNLOAD_CODE) "
        "values (901, 901, 901, 0, '125-01', 1, 0, 'SOF', 'MUC')",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, INVOICED, LOAD_CODE, UNLOAD_CODE) "
        "values (902, 901, 902, 0, '125-02', 1, 0, 'SOF', 'VIE')",
        "insert into RFQ_INVOICES (ID, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY, DUE_AMOUNT, PAID_AMOUNT, RFQ_ID, "
        "RFQ_LOADS_ID, IO_TYPE) values (9901, 1500, 1500, 300, 1800, (select ID from CURRENCIES where TYPE = 'BGN'), "
        "1800, 0, 0, 901, 1)",
    };
    for (const char *sql : rows)
        Exec(db, QString::fromUtf8(sql));
}

const QString kDeals = QStringLiteral("Сделки");
const QString kFirst = QStringLiteral("Приключване на сделка  № 125-01");
const QString kSecond = QStringLiteral("Приключване на сделка  № 125-02");

TEST(ClosureE2E, AdministratorInvoicesPaysAndCompletesBothDeals)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder.database());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.clickAt(431, 30));
    const unsigned long deals = x.waitForWindow(kDeals);
    ASSERT_NE(deals, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    Shot(x, "deals");

    // The first deal's status button opens its closure.
    ClickIn(x, deals, 857, 352);
    const unsigned long first = x.waitForWindow(kFirst);
    ASSERT_NE(first, 0u) << p.standardError().toStdString();
    QThread::msleep(600);
    Shot(x, "first_open");
    // The expected client entry confirmed with its number and date.
    const QString invoiceTitle = QStringLiteral("Регистрация на фактура");
    const QString paymentTitle = QStringLiteral("Регистрация на плащане");
    ClickAt(x, 313, 146, 2);
    const unsigned long entry = x.waitForWindow(invoiceTitle);
    ASSERT_NE(entry, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ASSERT_TRUE(x.sendKeys(entry, Letters(QStringLiteral("1001")) << QStringLiteral("Tab")
                                                                  << Typed(QStringLiteral("5.3.2026")) << QStringLiteral("Tab")));
    Shot(x, "invoice_entry");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(invoiceTitle)) << p.standardError().toStdString();
    Shot(x, "client_confirmed");
    // The first payment: 1000 leva of the 1800, in cash.
    const QStringList pickFirst{QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")};
    ClickAt(x, 115, 534);
    const unsigned long pay1 = x.waitForWindow(paymentTitle);
    ASSERT_NE(pay1, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ASSERT_TRUE(x.sendKeys(pay1, pickFirst));
    QThread::msleep(400);
    Keys(x, QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")}
                << Letters(QStringLiteral("1000")) << QStringLiteral("Tab") << QStringLiteral("Tab")
                << QStringLiteral("ctrl+a") << Letters(QStringLiteral("1000")) << QStringLiteral("Tab")
                << QStringLiteral("Down"));
    Shot(x, "payment_entry");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(paymentTitle)) << p.standardError().toStdString();
    // The second: what is left, set off.
    ClickAt(x, 115, 534);
    const unsigned long pay2 = x.waitForWindow(paymentTitle);
    ASSERT_NE(pay2, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ASSERT_TRUE(x.sendKeys(pay2, pickFirst));
    QThread::msleep(400);
    Keys(x, QStringList(5, QStringLiteral("Tab")) << QStringLiteral("Down") << QStringLiteral("Down"));
    Shot(x, "payment_rest");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(paymentTitle)) << p.standardError().toStdString();
    Shot(x, "client_paid");

    // The carrier's invoice: 1000 leva net with VAT, paid in full.
    ClickAt(x, 657, 341);
    const unsigned long karvEntry = x.waitForWindow(invoiceTitle);
    ASSERT_NE(karvEntry, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ASSERT_TRUE(x.sendKeys(karvEntry, Letters(QStringLiteral("7001"))
                                          << QStringLiteral("Tab") << Typed(QStringLiteral("6.3.2026"))
                                          << QStringLiteral("Tab") << Letters(QStringLiteral("1000"))
                                          << QStringLiteral("Tab") << pickFirst));
    QThread::msleep(400);
    Keys(x, QStringList{QStringLiteral("Tab")} << Letters(QStringLiteral("1000")) << QStringLiteral("Tab"));
    Shot(x, "carrier_invoice");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(invoiceTitle)) << p.standardError().toStdString();
    ClickAt(x, 657, 534);
    const unsigned long pay3 = x.waitForWindow(paymentTitle);
    ASSERT_NE(pay3, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ASSERT_TRUE(x.sendKeys(pay3, pickFirst));
    QThread::msleep(400);
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(paymentTitle)) << p.standardError().toStdString();
    Shot(x, "carrier_paid");

    // Both sides marked invoiced, then opened again for changes.
    ClickAt(x, 531, 341);
    ClickAt(x, 1113, 341);
    Shot(x, "invoiced");
    ClickAt(x, 531, 341);
    ClickAt(x, 1113, 341);
    Shot(x, "reopened");

    // The first deal completed: its request still has the second open.
    ClickAt(x, 162, 682);
    const unsigned long q1 = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q1, 0u) << p.standardError().toStdString();
    Shot(x, "complete_question");
    ASSERT_TRUE(x.sendKeys(q1, {QStringLiteral("Return")}));
    QThread::msleep(600);
    Shot(x, "first_completed");
    ClickAt(x, 1144, 682);
    ASSERT_TRUE(x.waitForWindowGone(kFirst)) << p.standardError().toStdString();
    ASSERT_TRUE(x.closeWindow(deals));
    ASSERT_TRUE(x.waitForWindowGone(kDeals));
    Quit(x, w, p);
    // The first deal done; its request waits for the second.
    const QString db = folder.database();
    auto one = [&db](const char *sql) {
        return Value(db, QString::fromUtf8(sql)).value_or(QStringLiteral("<none>")).toStdString();
    };
    EXPECT_EQ(one("select list(STATUS) from (select STATUS from RFQ_LOADS where RFQ_ID = 901 order by ID)"), "2,1");
    EXPECT_EQ(one("select STATUS from RFQ where ID = 901"), "1");

    // The second deal from its status button, completed too.
    Program p2(folder, x);
    ASSERT_TRUE(p2.start());
    // The log-in offers the user of the last run: the password is enough.
    const unsigned long login = x.waitForWindow(QStringLiteral("Идентификация"));
    ASSERT_NE(login, 0u) << p2.standardError().toStdString();
    ASSERT_TRUE(x.sendKeys(login, Letters(QStringLiteral("epass")) << QStringLiteral("Return")));
    if (!x.waitForWindowGone(QStringLiteral("Идентификация"), 1500))
        x.sendKeys(login, {QStringLiteral("Return")});
    const unsigned long w2 = x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
    ASSERT_NE(w2, 0u) << p2.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.clickAt(431, 30));
    const unsigned long deals2 = x.waitForWindow(kDeals);
    ASSERT_NE(deals2, 0u) << p2.standardError().toStdString();
    QThread::msleep(800);
    ClickIn(x, deals2, 857, 372);
    const unsigned long second = x.waitForWindow(kSecond);
    ASSERT_NE(second, 0u) << p2.standardError().toStdString();
    QThread::msleep(600);
    Shot(x, "second_open");
    ClickAt(x, 162, 682);
    const unsigned long q2 = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q2, 0u) << p2.standardError().toStdString();
    ASSERT_TRUE(x.sendKeys(q2, {QStringLiteral("Return")}));
    QThread::msleep(600);
    Shot(x, "second_completed");
    ClickAt(x, 1144, 682);
    ASSERT_TRUE(x.waitForWindowGone(kSecond)) << p2.standardError().toStdString();
    QThread::msleep(500);
    Shot(x, "deals_after");
    ASSERT_TRUE(x.closeWindow(deals2));
    ASSERT_TRUE(x.waitForWindowGone(kDeals));
    Quit(x, w2, p2);

    // The expected entry confirmed and paid by its two payments.
    EXPECT_EQ(one("select INVOICE_NO || '/' || INVOICE_DATE || '/' || iif(PDATE is null, 'open', 'confirmed') || '/' || "
                  "cast(PAID_AMOUNT as numeric(18,2)) || '/' || cast(DUE_AMOUNT as numeric(18,2)) || '/' || "
                  "coalesce(PAID, -1) from RFQ_INVOICES where ID = 9901"),
              "1001/2026-03-05/confirmed/1800.00/0.00/1");
    EXPECT_EQ(one("select list(cast(AMT_BG as numeric(18,2)) || ' ' || coalesce(trim(PAYMENT_TYPE), '-'), '; ') from "
                  "(select AMT_BG, PAYMENT_TYPE from RFQ_PAYMENTS where INVOICE_ID = 9901 order by AMT_BG desc)"),
              "1000.00 КАСА; 800.00 Прихващане");
    // The carrier's invoice on the request, with its VAT, paid.
    EXPECT_EQ(one("select list(INVOICE_NO || '/' || cast(AMT_BG as numeric(18,2)) || '/' || cast(VAT as numeric(18,2)) "
                  "|| '/' || cast(AMT_TOTAL as numeric(18,2)) || '/' || cast(PAID_AMOUNT as numeric(18,2)) || '/' || "
                  "coalesce(PAID, -1)) from RFQ_INVOICES where IO_TYPE = 2 and RFQ_ID = 901"),
              "7001/1000.00/200.00/1200.00/1200.00/1");
    // Marked invoiced (by the administrator) and opened again.
    EXPECT_EQ(one("select l.INVOICED || '/' || r.INVOICED || '/' || iif(l.INVOICED_BY = r.INVOICED_BY and "
                  "l.INVOICED_BY = (select min(ID) from USERS where USER_TYPE = 1), 'admin', 'other') from "
                  "RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID where l.ID = 901"),
              "0/0/admin");
    // Both deals, their confirmations and the request completed.
    EXPECT_EQ(one("select list(STATUS) from (select STATUS from RFQ_LOADS where RFQ_ID = 901 order by ID)"), "2,2");
    EXPECT_EQ(one("select list(STATUS) from (select STATUS from RFQ_CONFIRM where ID in (901, 902) order by ID)"), "2,2");
    EXPECT_EQ(one("select STATUS from RFQ where ID = 901"), "2");
}

TEST(ClosureE2E, NonAdministratorSeesTheClientSideWithoutCompletion)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder.database());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("ivan"), QStringLiteral("ivanpw"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.clickAt(431, 30));
    const unsigned long deals = x.waitForWindow(kDeals);
    ASSERT_NE(deals, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    ClickIn(x, deals, 857, 352);
    const unsigned long first = x.waitForWindow(kFirst);
    ASSERT_NE(first, 0u) << p.standardError().toStdString();
    QThread::msleep(600);
    Shot(x, "user_open");
    // The client side only, as wide as the administrator's client side.
    EXPECT_EQ(WidthOf(x, first), 543);
    // "Приключване на сделката" does nothing for this user: no question.
    ClickIn(x, first, 94, 682);
    EXPECT_EQ(x.waitForWindow(QStringLiteral("Потвърждение"), 2000), 0u);
    ClickIn(x, first, 500, 682);
    ASSERT_TRUE(x.waitForWindowGone(kFirst)) << p.standardError().toStdString();
    ASSERT_TRUE(x.closeWindow(deals));
    ASSERT_TRUE(x.waitForWindowGone(kDeals));

    Quit(x, w, p);
    EXPECT_EQ(Value(folder.database(), QStringLiteral("select STATUS from RFQ_LOADS where ID = 901")),
              std::optional<QString>(QStringLiteral("1")));
}

}  // namespace
