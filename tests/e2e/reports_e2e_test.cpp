// The reports in the real program, end to end: from the "Справки" menu the
// balance of the current month with its summary, then the unpaid clients'
// report over the whole period, whose paid column opens the deal's closure.
// Screenshots are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QDate>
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
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, INVOICED) "
        "values (901, 901, 901, 0, '125-01', 1, 0)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, INVOICED) "
        "values (902, 901, 902, 0, '125-02', 1, 0)",
        "insert into RFQ_INVOICES (ID, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY, DUE_AMOUNT, PAID_AMOUNT, RFQ_ID, "
        "RFQ_LOADS_ID, IO_TYPE, INVOICE_NO, PDATE) values (9901, 1500, 1500, 300, 1800, "
        "(select ID from CURRENCIES where TYPE = 'BGN'), 1800, 0, 0, 901, 1, '1001', current_date)",
        "insert into RFQ_INVOICES (ID, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY, DUE_AMOUNT, PAID_AMOUNT, RFQ_ID, "
        "RFQ_LOADS_ID, IO_TYPE, INVOICE_NO, PDATE) values (9902, 1000, 1000, 200, 1200, "
        "(select ID from CURRENCIES where TYPE = 'BGN'), 1200, 0, 901, 0, 2, 'K-7', current_date)",
    };
    for (const char *sql : rows)
        Exec(db, QString::fromUtf8(sql));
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
    const QString unpaidTitle = QStringLiteral("Клиенти неплатени - лева - цялостен");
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
