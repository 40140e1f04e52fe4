// The reports in the real program, end to end: from the "Справки" menu the
// balance of the current month with its summary, then the unpaid clients'
// report over the whole period, whose paid column opens the deal's closure;
// the payment registers by payment type, one exported to CSV and one printed;
// the expenses of one kind; the detailed report opening a deal's expenses;
// the commission of every user for an administrator and of his own for a
// dispatcher. Screenshots of every window are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include "framework/text/win1251.h"

#include <QDate>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

void Keys(const XServer &x, const QStringList &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    args << keys;
    RunTool(QStringLiteral("xdotool"), args, x.clientEnvironment());
    QThread::msleep(400);
}

void Shot(const XServer &x, const char *name)
{
    x.screenshot(ArtefactDir() + QStringLiteral("/reports_") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// A request with two deals of a Bulgarian client, dated in the current month;
// the first deal's client invoice of 1800.00 is unpaid.
void Seed(const QString &db)
{
    const char *const rows[] = {
        "update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = (select KEY_ID from APP_CONFIG_KEYS where NAME = "
        "'AUTH_MODE')",
        "update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = (select min(ID) from USERS where USER_TYPE = 1)",
        "insert into CLIENTS (ID, NAME, CLIENT_BGINT_TYPE) values (901, 'Клиент ООД', 1)",
        "insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE) values (901, 'Превозвач ЕООД', 1)",
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS, PRICE, WITH_VAT, "
        "INVOICED) values (901, 125, current_date, 901, 901, 901, 1, 1000, 1, 0)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, PRICE, WITH_VAT) "
        "values (901, 901, 501, current_date, 0, 1, '125-01', 1500, 1)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, PRICE, WITH_VAT) "
        "values (902, 901, 502, current_date, 0, 1, '125-02', 700, 0)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, INVOICED) "
        "values (901, 901, 901, 0, '125-01', current_date, 1, 0)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, INVOICED) "
        "values (902, 901, 902, 0, '125-02', current_date, 1, 0)",
        "insert into RFQ_INVOICES (ID, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY, DUE_AMOUNT, PAID_AMOUNT, RFQ_ID, "
        "RFQ_LOADS_ID, IO_TYPE, INVOICE_NO, PDATE) values (9901, 1500, 1500, 300, 1800, "
        "(select ID from CURRENCIES where TYPE = 'BGN'), 1800, 0, 0, 901, 1, '1001', current_date)",
        "insert into RFQ_INVOICES (ID, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY, DUE_AMOUNT, PAID_AMOUNT, RFQ_ID, "
        "RFQ_LOADS_ID, IO_TYPE, INVOICE_NO, PDATE) values (9902, 1000, 1000, 200, 1200, "
        "(select ID from CURRENCIES where TYPE = 'BGN'), 1200, 0, 901, 0, 2, 'K-7', current_date)",
        // Two payments of the client's invoice by different means (it stays
        // unpaid), the carrier's paid in full.
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (9911, 1, 0, 901, 9901, current_date, 300, (select ID from CURRENCIES where TYPE = "
        "'BGN'), 300, 'Банков превод')",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (9912, 1, 0, 901, 9901, current_date, 200, (select ID from CURRENCIES where TYPE = "
        "'BGN'), 200, 'КАСА')",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (9913, 2, 901, 0, 9902, current_date, 1200, (select ID from CURRENCIES where TYPE = "
        "'BGN'), 1200, 'Банков превод')",
        // The company's own costs of both deals, of two kinds.
        "insert into LOAD_CHARGE_TYPES (ID, NAME) values (901, 'Митница')",
        "insert into LOAD_CHARGE_TYPES (ID, NAME) values (902, 'Престой')",
        "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
        "HAS_VAT) values (9921, 901, 2, 901, 'Митническо обслужване', 100, (select ID from CURRENCIES where TYPE = "
        "'BGN'), 100, 20, 120, 1)",
        "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
        "HAS_VAT) values (9922, 902, 2, 902, 'Престой два дни', 50, (select ID from CURRENCIES where TYPE = 'BGN'), "
        "50, 0, 50, 0)",
        // A dispatcher who is not an administrator (allowed into the program)
        // made the second deal, the administrator the first: a commission each.
        "insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (902, 'edisp', 'Мария Петрова', 'dpass', 2)",
        "insert into USER_RIGHTS values (902, 1, 1)",
        "update RFQ_LOADS set LOAD_CREATOR_ID = (select min(ID) from USERS where USER_TYPE = 1) where ID = 901",
        "update RFQ_LOADS set LOAD_CREATOR_ID = 902 where ID = 902",
        "update RFQ_INVOICES set INVOICE_DATE = current_date where ID in (9901, 9902)",
        "update RFQ_INVOICES set PAID_AMOUNT = 500, DUE_AMOUNT = 1300 where ID = 9901",
        "update RFQ_INVOICES set PAID_AMOUNT = 1200, DUE_AMOUNT = 0 where ID = 9902",
    };
    for (const char *sql : rows)
        Exec(db, QString::fromUtf8(sql));
}

// The "Справки" menu's items, from the top: the menu opens under its toolbar
// button at fixed points of the screen.
constexpr int kCommissionItem = 64, kDetailedItem = 88, kBalanceItem = 110, kDueINTClientsItem = 154, kDueBGCarriersItem = 176,
              kDueINTCarriersItem = 198, kExpensesItem = 222, kClientPaymentsItem = 246, kCarrierPaymentsItem = 268;

// Opens a report from the "Справки" menu and answers its window, 0 when no
// window with that caption appears.
unsigned long OpenReport(const XServer &x, int itemY, const QString &title)
{
    if (!x.clickAt(610, 30))
        return 0;
    QThread::msleep(600);
    if (!x.clickAt(650, itemY))
        return 0;
    const unsigned long w = x.waitForWindow(title);
    QThread::msleep(800);
    return w;
}

bool CloseReport(const XServer &x, unsigned long w, const QString &title)
{
    return x.closeWindow(w) && x.waitForWindowGone(title);
}

// " от dd/mm/yyyy до dd/mm/yyyy" of the current month, as the captions write it.
// What the caption of a report over a period reaching back before 1 January
// 2026 adds.
const QString kEuroNote = QStringLiteral(" (в евро; сумите преди 01.01.2026 са преизчислени по курс 1.95583)");

QString ThisMonth()
{
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    return QStringLiteral(" от %1 до %2").arg(first.toString(QStringLiteral("dd/MM/yyyy")),
                                             first.addMonths(1).addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
}

// Without a window manager the main window's toolbar and its menu stand at
// fixed points of the screen.
TEST(ReportsE2E, BalanceAndUnpaidClientsOpenFromTheReportsMenu)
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
    Shot(x, "main");
    // "Справки", then "Баланс": the current month with its summary.
    ASSERT_TRUE(x.clickAt(610, 30));
    QThread::msleep(600);
    Shot(x, "menu");
    ASSERT_TRUE(x.clickAt(625, 110));
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const QString balanceTitle = QStringLiteral("Справка баланс от %1 до %2")
                                     .arg(first.toString(QStringLiteral("dd/MM/yyyy")),
                                          first.addMonths(1).addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
    const unsigned long balance = x.waitForWindow(balanceTitle);
    ASSERT_NE(balance, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    Shot(x, "balance");
    ASSERT_TRUE(x.closeWindow(balance));
    ASSERT_TRUE(x.waitForWindowGone(balanceTitle));

    // "Клиенти - неплатени лева": the whole period, the unpaid deal.
    ASSERT_TRUE(x.clickAt(610, 30));
    QThread::msleep(600);
    ASSERT_TRUE(x.clickAt(685, 132));
    // The whole period reaches back before 1 January 2026: the figures in euro.
    const QString unpaidTitle = QStringLiteral("Клиенти неплатени - лева - цялостен") + kEuroNote;
    const unsigned long unpaid = x.waitForWindow(unpaidTitle);
    ASSERT_NE(unpaid, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    Shot(x, "unpaid");
    // The last columns in view: the paid one carries the closure button.
    ASSERT_TRUE(x.clickAt(520, 114));
    Keys(x, {QStringLiteral("End")});
    Shot(x, "unpaid_end");
    ASSERT_TRUE(x.clickAt(1023, 115));
    const QString closureTitle = QStringLiteral("Приключване на сделка  № 125-01");
    const unsigned long closure = x.waitForWindow(closureTitle);
    ASSERT_NE(closure, 0u) << p.standardError().toStdString();
    QThread::msleep(600);
    Shot(x, "closure");
    ASSERT_TRUE(x.closeWindow(closure));
    ASSERT_TRUE(x.waitForWindowGone(closureTitle)) << p.standardError().toStdString();
    // Back in the refreshed report.
    EXPECT_TRUE(x.hasWindow(unpaidTitle));
    Shot(x, "unpaid_after_closure");
}

}  // namespace

namespace {

// The visible windows with exactly this caption (a report and its print
// preview share one).
QStringList WindowsTitled(const XServer &x, const QString &title)
{
    QString pattern = QStringLiteral("^");
    for (QChar c : title) {
        if (QStringLiteral(".[]{}()\\*+?^$|").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('$');
    const ToolResult r = RunTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern},
                                 x.clientEnvironment());
    return QString::fromLatin1(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Types a text as a keyboard would, Cyrillic included.
void Type(const XServer &x, const QString &text)
{
    RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text},
            x.clientEnvironment());
    QThread::msleep(400);
}

// Whether the machine has a printer for the program: printing goes through
// CUPS, whose lpstat lists its destinations.
bool PrinterInstalled()
{
    const ToolResult r = RunTool(QStringLiteral("lpstat"), {QStringLiteral("-e")}, QProcessEnvironment::systemEnvironment());
    return r.started && r.exitCode == 0 && !r.out.trimmed().isEmpty();
}

// The exported file's lines, read as the Windows-1251 it is written in.
QStringList CsvLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return FromWin1251(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The other eight reports, tried by an administrator: the registers by
// payment type (one printed to its preview, one exported), expenses by type,
// the detailed report opening a deal's expenses, the commission of every user.
TEST(ReportsE2E, RegistersExpensesDetailedAndCommissionForTheAdministrator)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder.database());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    ASSERT_NE(LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass")), 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // The client payments in cash: the box's second item, then F5.
    const QString clientPayments = QStringLiteral("Справка плащания - Клиенти") + ThisMonth();
    unsigned long w = OpenReport(x, kClientPaymentsItem, clientPayments);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.clickAt(1087, 49));
    Keys(x, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("F5")});
    const QString cash = QStringLiteral("Справка плащания - Клиенти КАСА") + ThisMonth();
    w = x.waitForWindow(cash);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    Shot(x, "client_payments");
    // Exported: the file name typed into the save dialog, the question
    // answered "Не".
    ASSERT_TRUE(x.clickAt(172, 18));
    const unsigned long save = x.waitForWindow(QStringLiteral("Път и име на файла за запис"));
    ASSERT_NE(save, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    Shot(x, "export_dialog");
    const QString csv = folder.file(QStringLiteral("cash.csv"));
    Keys(x, {QStringLiteral("ctrl+a")});
    Type(x, csv);
    Keys(x, {QStringLiteral("Return")});
    const unsigned long question = x.waitForWindow(QStringLiteral("Съобщение"));
    ASSERT_NE(question, 0u) << p.standardError().toStdString();
    Shot(x, "export_question");
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Tab"), QStringLiteral("space")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Съобщение")));
    const QStringList lines = CsvLines(csv);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    // The titles of the columns, a band's before its own; the cash payment alone.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"Сделка|№\";\"Сделка|Дата\";\"Дата на плащане\";"
                                                   "\"Начин на плащане\";")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"125-01\";"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(";\"КАСА\";\"Клиент ООД\";\"1001\";"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(";200;\"BGN\";200;"))) << lines[1].toStdString();
    ASSERT_TRUE(CloseReport(x, w, cash));

    // The carrier payments by bank transfer, printed to the preview.
    const QString carrierPayments = QStringLiteral("Справка плащания - Превозвачи") + ThisMonth();
    w = OpenReport(x, kCarrierPaymentsItem, carrierPayments);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    Shot(x, "carrier_payments_all");
    ASSERT_TRUE(x.clickAt(1087, 49));
    Keys(x, {QStringLiteral("Down"), QStringLiteral("F5")});
    const QString bank = QStringLiteral("Справка плащания - Превозвачи Банков превод") + ThisMonth();
    w = x.waitForWindow(bank);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    Shot(x, "carrier_payments");
    // Ctrl+P: the preview, captioned as the report; on a machine without a
    // printer the report says so instead and stays as it was.
    ASSERT_TRUE(x.sendKeys(w, {QStringLiteral("ctrl+p")}));
    if (PrinterInstalled()) {
        QStringList both;
        for (int i = 0; i < 50 && both.size() < 2; ++i) {
            QThread::msleep(200);
            both = WindowsTitled(x, bank);
        }
        ASSERT_EQ(both.size(), 2) << p.standardError().toStdString();
        QThread::msleep(800);
        Shot(x, "print_preview");
        const unsigned long preview = (both[0].toULong() == w ? both[1] : both[0]).toULong();
        ASSERT_TRUE(x.closeWindow(preview));
        for (int i = 0; i < 50 && WindowsTitled(x, bank).size() != 1; ++i)
            QThread::msleep(200);
    } else {
        const unsigned long error = x.waitForWindow(QStringLiteral("Грешка"));
        ASSERT_NE(error, 0u) << p.standardError().toStdString();
        Shot(x, "print_no_printer");
        ASSERT_TRUE(x.sendKeys(error, {QStringLiteral("Return")}));
        ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Грешка")));
    }
    ASSERT_EQ(WindowsTitled(x, bank).size(), 1);
    ASSERT_TRUE(CloseReport(x, w, bank));

    // The expenses of one kind.
    const QString expenses = QStringLiteral("Справка разходи") + ThisMonth();
    w = OpenReport(x, kExpensesItem, expenses);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.clickAt(1155, 49));
    Type(x, QStringLiteral("Престой"));
    Keys(x, {QStringLiteral("Tab"), QStringLiteral("F5")});
    const QString stays = QStringLiteral("Справка разходи Престой") + ThisMonth();
    w = x.waitForWindow(stays);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    Shot(x, "expenses");
    ASSERT_TRUE(CloseReport(x, w, stays));

    // The detailed report, its last columns in view.
    const QString detailed = QStringLiteral("Подробна справка за период") + ThisMonth();
    w = OpenReport(x, kDetailedItem, detailed);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    Shot(x, "detailed");
    ASSERT_TRUE(x.clickAt(200, 114));
    Keys(x, {QStringLiteral("End")});
    Shot(x, "detailed_end");
    // The first deal's expenses from the button of its cell: read-only, over
    // the report.
    ASSERT_TRUE(x.clickAt(1073, 115));
    const QString dealExpenses = QStringLiteral("Допълнителни разходи по сделка  № 125-01");
    const unsigned long expensesForm = x.waitForWindow(dealExpenses);
    ASSERT_NE(expensesForm, 0u) << p.standardError().toStdString();
    QThread::msleep(600);
    Shot(x, "detailed_expenses");
    ASSERT_TRUE(x.closeWindow(expensesForm));
    ASSERT_TRUE(x.waitForWindowGone(dealExpenses)) << p.standardError().toStdString();
    EXPECT_TRUE(x.hasWindow(detailed));
    ASSERT_TRUE(CloseReport(x, w, detailed));

    // Every user's commission, and the unpaid reports not tried above.
    const struct {
        int item;
        QString title;
        const char *shot;
    } reports[] = {
        {kCommissionItem, QStringLiteral("Справка комисионни карвонели") + ThisMonth(), "commission"},
        // The whole period reaches back before 1 January 2026: in euro, and said so.
        {kDueINTClientsItem, QStringLiteral("Клиенти неплатени - валута - цялостен") + kEuroNote, "unpaid_clients_eur"},
        {kDueBGCarriersItem, QStringLiteral("Превозващи неплатени - лева - цялостен") + kEuroNote, "unpaid_carriers_bgn"},
        {kDueINTCarriersItem, QStringLiteral("Превозващи неплатени - валута - цялостен") + kEuroNote,
         "unpaid_carriers_eur"},
    };
    for (const auto &r : reports) {
        SCOPED_TRACE(r.shot);
        w = OpenReport(x, r.item, r.title);
        ASSERT_NE(w, 0u) << p.standardError().toStdString();
        Shot(x, r.shot);
        ASSERT_TRUE(CloseReport(x, w, r.title));
    }
}

// A dispatcher who is not an administrator: the administrator's reports stay
// shut, the commission report shows only his own deal.
TEST(ReportsE2E, AnotherUserSeesOnlyHisOwnCommission)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Seed(folder.database());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long mainWindow = LogIn(x, QStringLiteral("edisp"), QStringLiteral("dpass"));
    if (mainWindow == 0)
        Shot(x, "login_dispatcher");
    ASSERT_NE(mainWindow, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.clickAt(610, 30));
    QThread::msleep(600);
    Shot(x, "menu_dispatcher");
    // "Баланс" is disabled: the click leaves the menu open, no report appears.
    ASSERT_TRUE(x.clickAt(650, kBalanceItem));
    EXPECT_EQ(x.waitForWindow(QStringLiteral("Справка баланс") + ThisMonth(), 2000), 0u);
    ASSERT_TRUE(x.clickAt(650, kCommissionItem));
    const QString own = QStringLiteral("Справка комисионни карвонели") + ThisMonth() + QStringLiteral(" за Мария Петрова");
    const unsigned long w = x.waitForWindow(own);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    Shot(x, "commission_dispatcher");
    ASSERT_TRUE(CloseReport(x, w, own));
}

}  // namespace
