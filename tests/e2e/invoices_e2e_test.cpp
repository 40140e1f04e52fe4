// The invoices in the real program, end to end: the administrator opens
// "Инвойси" from the "Фактури" menu, makes a foreign-currency invoice for a
// request with the keyboard (the request and its loader chosen from their
// lists fill the client, currency and amounts), pays it in full, looks at
// its printed form, deletes another invoice
// with its payment, opens "Нов инвойс" straight into a new invoice and the
// issued invoices' list; screenshots are kept under the build folder.

#include "e2e/harness.h"
#include "framework/text/national_currency.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// "Фактури" on the toolbar opens its menu; Up from the top reaches its last
// items ("Инвойси", then "Нов инвойс"), Down its first ones.
void OpenInvoiceMenu(const XServer &x, unsigned long main, const QStringList &keys)
{
    ASSERT_TRUE(x.clickAt(684, 30));
    QThread::msleep(700);
    QStringList all = keys;
    all << QStringLiteral("Return");
    RunTool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                   QStringLiteral("150")} + all,
            x.clientEnvironment());
    (void)main;
}

// A click at a point of a window.
void ClickIn(const XServer &x, unsigned long window, int px, int py)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    QThread::msleep(300);
}

TEST(InvoicesE2E, AdministratorMakesAForeignInvoiceAndDeletesAnother)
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
    // A foreign client, a request to one of its loaders, and an older invoice
    // with a payment.
    for (const char *sql : {
             "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9001, 'BG', 'България', 'Bulgaria')",
             "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9002, 'DE', 'Германия', 'Germany')",
             "insert into CLIENTS (ID, NAME, COUNTRY, ADDRESS, IDENT_NUM, CLIENT_BGINT_TYPE, CLIENT_TYPE) "
             "values (9002, 'Kunde GmbH', 9002, 'Hauptstr. 1', 'DE123', 2, 0)",
             "insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
             "values (9001, 'Превозвач ЕООД', 9001, 1, 1)",
             "insert into RFQ (ID, RFQ_NO, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, DEADLINE, "
             "TRUCK_REGISTRATION, TRAILER_REGISTRATION) values (9001, 501, 9001, 9002, 9002, '2026-03-20', "
             "'CA1234AB', 'CA5678EE')",
             "insert into RFQ_ADDRESSES (ID, RFQ_ID, OWNER_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, BGN_PRICE, "
             "CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, TERM_DAYS) values (9001, 9001, 9002, 9001, 9002, "
             "1760.25, (select ID from CURRENCIES where TYPE = 'EUR'), 1.95583, 900, 45)",
             "insert into INT_INVOICE (ID, INUMBER, IDATE, CUSTOMER_ID, CURRENCY_TYPE, CURRENCY_VALUE, BGN_PRICE, "
             "ACTUAL_PRICE, NOTES) values (1, 7, '2025-12-30', 9002, (select ID from CURRENCIES where TYPE = "
             "'EUR'), 100, 195.58, 50, 'An older invoice')",
             "insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PDATE, PRICE) values (9100, 1, '2026-01-05', 50)",
         })
        Exec(db, QString::fromUtf8(sql));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    OpenInvoiceMenu(x, w, {QStringLiteral("Up")});
    const unsigned long list = x.waitForWindow(QStringLiteral("Инвойси"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/int_invoices_list.png")));

    // A new invoice: our reference, the request and its loader from their
    // lists, the two places; saved with Ctrl+Enter.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long editor = x.waitForWindow(QStringLiteral("Инвойс [добавяне]"));
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    QStringList keys{QStringLiteral("Tab"), QStringLiteral("Tab")};
    keys << Letters(QStringLiteral("12")) << QStringLiteral("Tab") << Letters(QStringLiteral("05"))
         << QStringLiteral("period") << Letters(QStringLiteral("03")) << QStringLiteral("period")
         << Letters(QStringLiteral("2026"));
    keys << QStringLiteral("Tab") << QStringLiteral("F4") << QStringLiteral("Down") << QStringLiteral("Return");
    keys << QStringLiteral("Tab") << QStringLiteral("F4") << QStringLiteral("Down") << QStringLiteral("Return");
    keys << QStringLiteral("Tab") << QStringLiteral("Tab") << QStringLiteral("Tab") << Letters(QStringLiteral("Sofia"));
    keys << QStringLiteral("Tab") << Letters(QStringLiteral("Munich"));
    ASSERT_TRUE(x.sendKeys(editor, keys));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/int_invoice_editor_new.png")));

    // "Ново плащане" stores the invoice and proposes what is left: all of it.
    ClickIn(x, editor, 449, 496);
    const unsigned long payment = x.waitForWindow(QStringLiteral("Плащане към INVOICE [добавяне]"));
    ASSERT_NE(payment, 0u) << p.standardError().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/int_invoice_payment.png")));
    ASSERT_TRUE(x.sendKeys(payment, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Плащане към INVOICE [добавяне]")));
    const unsigned long edited = x.waitForWindow(QStringLiteral("Инвойс [редакция]"));
    ASSERT_NE(edited, 0u);

    // "Преглед": the printed invoice in the preview.
    ClickIn(x, edited, 57, 735);
    const unsigned long preview = x.waitForWindow(QStringLiteral("Преглед преди печат"));
    ASSERT_NE(preview, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/int_invoice_preview.png")));
    ASSERT_TRUE(x.sendKeys(preview, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Преглед преди печат")));
    ASSERT_TRUE(x.sendKeys(edited, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Инвойс [редакция]"))) << p.standardError().toStdString();
    ASSERT_FALSE(x.hasWindow(QStringLiteral("Инвойс [добавяне]")));
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/int_invoices_list_after_save.png")));

    // The older invoice (the first row by key) goes with its payment.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Return")}));
    QThread::msleep(500);
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Инвойси")));

    // "Нов инвойс" opens the list straight into a new invoice.
    OpenInvoiceMenu(x, w, {QStringLiteral("Up"), QStringLiteral("Up")});
    const unsigned long direct = x.waitForWindow(QStringLiteral("Инвойс [добавяне]"));
    ASSERT_NE(direct, 0u) << p.standardError().toStdString();
    QThread::msleep(300);
    ASSERT_TRUE(x.sendKeys(direct, {QStringLiteral("Escape")}));
    if (const unsigned long ask = x.waitForWindow(QStringLiteral("Потвърждение"), 2000))
        ASSERT_TRUE(x.sendKeys(ask, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Инвойс [добавяне]")));
    const unsigned long list2 = x.waitForWindow(QStringLiteral("Инвойси"));
    ASSERT_NE(list2, 0u);
    ASSERT_TRUE(x.closeWindow(list2));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Инвойси")));

    // The issued invoices' list, the second item of the menu.
    OpenInvoiceMenu(x, w, {QStringLiteral("Down"), QStringLiteral("Down")});
    const unsigned long leva = x.waitForWindow(QStringLiteral("Фактури"));
    ASSERT_NE(leva, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/invoices_list.png")));
    ASSERT_TRUE(x.closeWindow(leva));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Фактури")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    // The new invoice took the next number and the loader's client and
    // amounts; the older one left with its payment.
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select count(*) from INT_INVOICE")),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select INUMBER || '/' || CUSTOMER_ID || '/' || RFQ_ADDRESS_ID "
                                                    "|| '/' || LOAD_PLACE || '/' || UNLOAD_PLACE || '/' || "
                                                    "TERMS_OF_PMT || '/' || OUR_REF_NO from INT_INVOICE")),
              std::optional<QString>(QStringLiteral("8/9002/9001/Sofia/Munich/45/12")));
    // Its payment is all of it, in the national currency of today: the 900
    // euro themselves from the changeover, 1760.25 leva before it; the older
    // one left with its payment.
    const QString all = NationalCurrency(QDate::currentDate()).euro ? QStringLiteral("1/900.00/900.00")
                                                                    : QStringLiteral("1/1760.25/1760.25");
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select count(*) || '/' || cast(sum(p.PRICE) as numeric(15, 2)) "
                                                    "|| '/' || cast(max(i.ACTUAL_PRICE) as numeric(15, 2)) from INT_INVOICE_PMTS p join INT_INVOICE i "
                                                    "on i.ID = p.INT_INVOICE_ID")),
              std::optional<QString>(all));
}

// An issued invoice in leva for a request made in this program (its load
// linked to a client confirmation): the place, the request and the loader
// (which bring the client and the lines), the receiver; paid in full from
// the payments page, looked at in the preview, saved.
TEST(InvoicesE2E, AccountantInvoicesANewDealInLevaAndPaysIt)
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
    for (const char *sql : {
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5001, 'BG_VAT')",
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5002, 'DOCSIZE')",
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5003, 'INVOICECOPIES')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5001, '20')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5002, '1')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5003, '1')",
             "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9001, 'BG', 'България', 'Bulgaria')",
             "insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (9001, 9001, 'Sofia', 'Sofia', "
             "'1000')",
             "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, IDENT_NUM, IDENT_NUM_LAW, CLIENT_BGINT_TYPE, "
             "CLIENT_TYPE) values (9001, 'Client Ltd', 9001, 9001, 'Street 1', '121212121', 'BG121212121', 1, 0)",
             "insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
             "values (9001, 'Превозвач ЕООД', 9001, 1, 1)",
             "insert into RFQ (ID, RFQ_NO, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID) values (9002, 502, 9001, "
             "9001, 9001)",
             "insert into RFQ_CONFIRM (ID, CLIENT_ID, PRICE, PRICE_DAYS, PRICE_PCS, LOAD_COUNTRY, UNLOAD_COUNTRY) "
             "values (9003, 9001, 1500, 15, 1, 9001, 9001)",
             "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
             "values (9004, 9002, 9003, 9001, 9001, 20000)",
         })
        Exec(db, QString::fromUtf8(sql));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    OpenInvoiceMenu(x, w, {QStringLiteral("Down"), QStringLiteral("Down")});
    const unsigned long list = x.waitForWindow(QStringLiteral("Фактури"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long ed = x.waitForWindow(QStringLiteral("Фактура [добавяне]"));
    ASSERT_NE(ed, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    ClickIn(x, ed, 575, 62);  // "гр./с."
    ASSERT_TRUE(x.sendKeys(ed, Letters(QStringLiteral("Sofia"))));
    ClickIn(x, ed, 230, 121);  // "Заявка"
    ASSERT_TRUE(x.sendKeys(ed, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ClickIn(x, ed, 760, 121);  // "Товародател"
    ASSERT_TRUE(x.sendKeys(ed, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")}));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/invoice_editor_new.png")));
    ClickIn(x, ed, 161, 30);  // "Получател и ДДС"
    ClickIn(x, ed, 200, 62);  // "Получил"
    ASSERT_TRUE(x.sendKeys(ed, Letters(QStringLiteral("Petar"))));

    // "Ново плащане" stores the invoice and proposes the whole total.
    ClickIn(x, ed, 275, 30);  // "Плащания"
    ClickIn(x, ed, 77, 62);   // "Ново плащане"
    const unsigned long saved = x.waitForWindow(QStringLiteral("Фактура [редакция]"));
    if (saved == 0)
        x.screenshot(ArtefactDir() + QStringLiteral("/invoice_not_saved.png"));
    ASSERT_NE(saved, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.sendKeys(saved, {QStringLiteral("Tab"), QStringLiteral("space")}));  // "Запис"
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/invoice_payments.png")));

    ClickIn(x, saved, 57, 630);  // "Преглед"
    const unsigned long preview = x.waitForWindow(QStringLiteral("Преглед преди печат"));
    ASSERT_NE(preview, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/invoice_preview.png")));
    ASSERT_TRUE(x.sendKeys(preview, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Преглед преди печат")));
    ASSERT_TRUE(x.sendKeys(saved, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Фактура [редакция]"))) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/invoices_list_after_save.png")));
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Фактури")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    // Number 1, the client copied, the load's line and the freight, paid in
    // full: 1500 + 20 %.
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select NUMBER || '/' || COMPANY || '/' || PLACE || '/' || "
                                                    "RECIEVER || '/' || cast(PAYSUM as numeric(15, 2)) from INVOICES")),
              std::optional<QString>(QStringLiteral("1/Client Ltd/Sofia/Petar/1800.00")));
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select count(*) from INVOICE_DETAILS")),
              std::optional<QString>(QStringLiteral("2")));
    EXPECT_EQ(testsupport::Value(db, QStringLiteral("select count(*) from INVOICE_PAYMENTS")),
              std::optional<QString>(QStringLiteral("1")));
}

} // namespace
