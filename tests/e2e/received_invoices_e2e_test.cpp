// The carrier and expense invoices in the real program, end to end: from the
// toolbar's "Фактури" menu a carrier invoice for a request entered in this
// program (a foreign carrier, EUR, a working-day term) is paid in two
// payments; an expense invoice gets a line on a new deal and one on a
// legacy load and is paid; each list deletes a stored document with
// everything under it. Screenshots are kept under the build folder.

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
void ClickIn(const XServer &x, unsigned long window, int px, int py)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(500);
}

void Shot(const XServer &x, const char *name)
{
    x.screenshot(ArtefactDir() + QStringLiteral("/received_") + QString::fromLatin1(name) + QStringLiteral(".png"));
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

QStringList Repeat(const QString &key, int n) { return QStringList(n, key); }

void Seed(const QString &db)
{
    const char *const rows[] = {
        "update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = (select KEY_ID from APP_CONFIG_KEYS where NAME = "
        "'AUTH_MODE')",
        "update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = (select min(ID) from USERS where USER_TYPE = 1)",
        "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9001, 'BG', 'България', 'Bulgaria')",
        "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9002, 'DE', 'Германия', 'Germany')",
        "insert into CLIENTS (ID, NAME, COUNTRY, CLIENT_BGINT_TYPE, CLIENT_TYPE) values (9001, 'Клиент ООД', 9001, 1, 0)",
        "insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
        "values (9001, 'Spedition GmbH', 9002, 2, 1)",
        // The legacy request: its loader in RFQ_ADDRESSES, charges in LOAD_CHARGES.
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS) "
        "values (9010, 110, '2026-03-02', 9001, 9001, 9001, 2000, 1)",
        "insert into RFQ_ADDRESSES (ID, RFQ_ID, OWNER_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, BGN_PRICE) "
        "values (9201, 9010, 9001, 9002, 9001, 2000)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_NUMBER, LOAD_COUNTRY, UNLOAD_COUNTRY, "
        "LOAD_GROSS_WEIGHT) values (9100, 9010, 9201, 1, 9002, 9001, 12000)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_NUMBER, LOAD_COUNTRY, UNLOAD_COUNTRY, "
        "LOAD_GROSS_WEIGHT) values (9102, 9010, 9201, 2, 9002, 9001, 5000)",
        "insert into LOAD_CHARGES (ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, MO, STORAGE) "
        "values (9001, 9010, 9201, 9100, 100, 80.5)",
        // The request entered in this program: a confirmation, deal expenses.
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, STATUS) "
        "values (9020, 120, '2026-03-03', 9001, 9001, 9001, 1500, 1)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, PRICE, LOAD_COUNTRY, UNLOAD_COUNTRY) values (9200, 9001, 1800, 9001, "
        "9002)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_NUMBER, LOAD_COUNTRY, UNLOAD_COUNTRY, "
        "LOAD_GROSS_WEIGHT) values (9101, 9020, 9200, 1, 9001, 9002, 20000)",
        "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
        "values (9001, 9101, 1, 1, 120, 1, 120)",
        "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
        "values (9002, 9101, 2, 1, 30.25, 1, 30.25)",
        // Documents stored before, to be deleted with what they hold.
        "insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, INVOICE_NO, CHARGE_PRICE, ACTUAL_PRICE) "
        "values (9500, 9010, 9001, '900', 2000, 500)",
        "insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, INVOICE_DATE, PAY_PRICE) "
        "values (9501, 9500, '2026-03-04', 500)",
        "insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
        "values (9600, '900', '2026-03-04', 0, 0)",
        "insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, CHARGE_DATE, CHARGE_PRICE) "
        "values (9601, 9600, 9010, 9201, 9102, '2026-03-04', 10)",
        "insert into CRGINV_PMTS (ID, CRGINV_ID, PDATE, PRICE) values (9602, 9600, '2026-03-05', 10)",
        "insert into HOLIDAYS (THE_DAY) values ('2026-03-10')",
    };
    for (const char *sql : rows)
        Exec(db, QString::fromUtf8(sql));
}

TEST(ReceivedInvoicesE2E, CarrierAndExpenseInvoicesPaidAndDeleted)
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

    // "Фактури" > "Ново плащане към заявка": the list opens a new record.
    ASSERT_TRUE(x.clickAt(684, 30));
    QThread::msleep(700);
    Shot(x, "menu");
    Keys(x, Repeat(QStringLiteral("Down"), 5) << QStringLiteral("Return"));
    const unsigned long carrier = x.waitForWindow(QStringLiteral("Плащане към сделка [добавяне]"));
    ASSERT_NE(carrier, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // The request of the new deal (second in the list): carrier and due follow.
    Keys(x, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    // Number, dates, a term of 3 working days (over the weekend and the
    // holiday of the 10th), then EUR: in 2026 the national currency, its
    // rate fixed at 1 and passed over.
    QStringList keys{QStringLiteral("Tab"), QStringLiteral("Tab")};
    keys << Letters(QStringLiteral("555")) << QStringLiteral("Tab") << Typed(QStringLiteral("5.3.2026"))
         << QStringLiteral("Tab") << QStringLiteral("Tab") << Typed(QStringLiteral("6.3.2026")) << QStringLiteral("Tab")
         << QStringLiteral("Down") << QStringLiteral("Down") << QStringLiteral("Tab") << Letters(QStringLiteral("3"))
         << QStringLiteral("Tab") << QStringLiteral("Tab") << QStringLiteral("Tab");
    Keys(x, keys);
    Shot(x, "carrier_typed");
    Keys(x, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    Keys(x, QStringList{QStringLiteral("Tab")} << Letters(QStringLiteral("800")) << QStringLiteral("Tab"));
    // The due replaced by the amount in euro.
    const unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"), 5000);
    ASSERT_NE(question, 0u);
    Shot(x, "carrier_question");
    Keys(x, {QStringLiteral("Return")});
    Shot(x, "carrier_filled");
    // Two payments: 500, then what is left.
    ClickIn(x, carrier, 77, 346);
    QThread::msleep(700);
    Shot(x, "carrier_payment");
    Keys(x, QStringList{QStringLiteral("ctrl+a")} << Letters(QStringLiteral("500")) << QStringLiteral("ctrl+Return"));
    QThread::msleep(500);
    ClickIn(x, carrier, 77, 346);
    QThread::msleep(700);
    Keys(x, {QStringLiteral("ctrl+Return")});
    QThread::msleep(500);
    Shot(x, "carrier_paid");
    ASSERT_TRUE(x.sendKeys(carrier, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Плащане към сделка [редакция]")))
        << p.standardError().toStdString();

    // The list deletes the invoice stored before, with its payment.
    const unsigned long carriers = x.waitForWindow(QStringLiteral("Плащания към сделки"));
    ASSERT_NE(carriers, 0u);
    // Stored before, it is the first row (keys grow past the stored ones).
    ASSERT_TRUE(x.sendKeys(carriers, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long confirm = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(confirm, 0u);
    Shot(x, "carriers_delete");
    ASSERT_TRUE(x.sendKeys(confirm, {QStringLiteral("Return")}));
    QThread::msleep(500);
    Shot(x, "carriers_list");
    ASSERT_TRUE(x.closeWindow(carriers));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Плащания към сделки")));

    // "Фактури" > "Нова разходна фактура": number and date, then the lines.
    ASSERT_TRUE(x.clickAt(684, 30));
    QThread::msleep(700);
    Keys(x, Repeat(QStringLiteral("Down"), 3) << QStringLiteral("Return"));
    const unsigned long charge = x.waitForWindow(QStringLiteral("Разходна фактура [добавяне]"));
    ASSERT_NE(charge, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    Keys(x, Letters(QStringLiteral("4711")) << QStringLiteral("Tab") << Typed(QStringLiteral("10.3.2026"))
                                            << QStringLiteral("Tab"));
    Shot(x, "charge_new");
    // A line on the new deal: request 120, its confirmation, its load.
    const QString lineTitle = QStringLiteral("Разход към разходна фактура [добавяне]");
    const QStringList pickSecond{QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Down"),
                                 QStringLiteral("Return")};
    const QStringList pickFirst{QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")};
    ClickIn(x, charge, 641, 61);
    ASSERT_NE(x.waitForWindow(lineTitle), 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    Keys(x, QStringList(pickSecond) << QStringLiteral("Tab") << pickFirst << QStringLiteral("Tab") << pickFirst);
    Shot(x, "charge_line_new_deal");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(lineTitle)) << p.standardError().toStdString();
    // A line on the legacy load of request 110 (its other load is on a
    // stored document).
    ClickIn(x, charge, 641, 61);
    ASSERT_NE(x.waitForWindow(lineTitle), 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    Keys(x, QStringList(pickFirst) << QStringLiteral("Tab") << pickFirst << QStringLiteral("Tab") << pickFirst);
    Shot(x, "charge_line_legacy");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(lineTitle)) << p.standardError().toStdString();
    // Paid in one payment of what is due.
    const unsigned long chargeEdit = x.waitForWindow(QStringLiteral("Разходна фактура [редакция]"));
    ASSERT_NE(chargeEdit, 0u);
    ClickIn(x, chargeEdit, 630, 687);
    ASSERT_NE(x.waitForWindow(QStringLiteral("Плащане към разходна фактура [добавяне]")), 0u);
    QThread::msleep(500);
    Shot(x, "charge_payment");
    Keys(x, {QStringLiteral("ctrl+Return")});
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Плащане към разходна фактура [добавяне]")));
    Shot(x, "charge_paid");
    ASSERT_TRUE(x.sendKeys(chargeEdit, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Разходна фактура [редакция]"))) << p.standardError().toStdString();

    // The list deletes the document stored before, its line and payment.
    const unsigned long charges = x.waitForWindow(QStringLiteral("Разходни фактури"));
    ASSERT_NE(charges, 0u);
    ASSERT_TRUE(x.sendKeys(charges, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long confirm2 = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(confirm2, 0u);
    ASSERT_TRUE(x.sendKeys(confirm2, {QStringLiteral("Return")}));
    QThread::msleep(500);
    Shot(x, "charges_list");
    ASSERT_TRUE(x.closeWindow(charges));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Разходни фактури")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    const QString db = folder.database();
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from KARVONEL_INVOICES")), std::optional<QString>("1"));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from KARVONEL_INVOICE_DETAILS")), std::optional<QString>("2"));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from KARVONEL_INVOICES where RFQ_ID = 9020 and KARVONEL_ID = "
                                       "9001 and INVOICE_NO = '555' and abs(CHARGE_PRICE - 800) < 0.001 and "
                                       "abs(ACTUAL_PRICE - 800) < 0.001 and CURRENCY_CHARGE_PRICE = 800 and "
                                       "CURRENCY_VALUE = 1 and TERM_DAYS_TYPE = 2 and TERMDATE = '2026-03-12'")),
              std::optional<QString>("1"));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from CHARGE_INVOICES where INVOICE_NO = '4711' and "
                                       "abs(PAY_DUE - 330.75) < 0.001 and abs(PRICE - 330.75) < 0.001")),
              std::optional<QString>("1"));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from CHARGE_INVOICES")), std::optional<QString>("1"));
    EXPECT_EQ(Value(db, QStringLiteral("select list(RFQ_LOAD_ID) from (select RFQ_LOAD_ID from CRGINV_DETAILS "
                                       "order by RFQ_LOAD_ID)")),
              std::optional<QString>("9100,9101"));
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from CRGINV_PMTS")), std::optional<QString>("1"));
}

}  // namespace
