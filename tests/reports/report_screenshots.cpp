// Draws the balance, the four unpaid reports and both payment registers into
// PNG files (the folder given as the first argument), over two requests of
// three deals with invoices, payments and a holiday.
//
//   report_screenshots <folder> [DB.fdb]
//
// With a database (a generated one, opened through the embedded engine and
// only read) the reports show its data instead, and each refresh is timed,
// for the last full year and for the whole period, with the rows and the
// statements it ran.

#include "closure_fixture.h"
#include "db/statement.h"
#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "reports/deal_reports.h"
#include "reports/detailed_report.h"
#include "reports/payment_registers.h"
#include "reports/register_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <memory>

namespace {

// Renders each payment report form into a PNG in the folder given as the first argument, or the
// current folder when none is given. Without a second argument main builds a test database with
// sample rows, seeds it through ClosureFixture::Seed plus two requests of three deals with
// invoices, payments and a holiday, shoots seven reports at the pinned clock's default periods and
// then three more over a December-to-January period. With a database path it connects to that file
// and hands over to Measure, which times each report's refresh and paint for the previous full
// year and for the whole period and prints one line per run. Settle pumps the event loop five
// times between show and grab so pending layout and paint events are handled before the image is
// taken.
void Settle(TApplication &app)
{
    for (int i = 0; i < 5; ++i)
        app.processEvents();
}

// Maps 0 to 6 onto the seven reports that Measure loops over; any other index also gives the
// carrier register.
TfrmBaseGridReport *Make(int i, TMasterDataDM &dm)
{
    switch (i) {
    case 0: return new TfrmPaymentsReport(nullptr, dm);
    case 1: return new TfrmClientPaymentsReportBGN(nullptr, dm);
    case 2: return new TfrmClientPaymentsReportEUR(nullptr, dm);
    case 3: return new TfrmTransPaymentsReportBGN(nullptr, dm);
    case 4: return new TfrmTransPaymentsReportEUR(nullptr, dm);
    case 5: return new TfrmPaymentsReportClient(nullptr, dm);
    default: return new TfrmPaymentsReportTrans(nullptr, dm);
    }
}

// Each report over the last full year and over every year: the refresh from
// the command to rows, computed columns and footers, then the first paint.
int Measure(TApplication &app, TMasterDataDM &dm, const QString &out)
{
    // Today comes from the clock that main pins.
    const QDate today = Clock::today();
    // The previous calendar year, first to last day.
    const reports::DatePeriod year{QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31)};
    for (int i = 0; i < 7; ++i) {
        // Each form is deleted at the end of its iteration, before the next one is built.
        std::unique_ptr<TfrmBaseGridReport> f(Make(i, dm));
        f->resize(1280, 480);
        for (bool whole : {false, true}) {
            // An empty period makes the refresh cover every year.
            f->SetPeriod(whole ? reports::DatePeriod{} : year);
            QElapsedTimer t;
            t.start();
            const auto before = db::executedStatementCount();
            f->RefreshReport();
            const qint64 refresh = t.elapsed();
            const auto statements = db::executedStatementCount() - before;
            f->show();
            // Paints at once, so the painted time includes the first paint.
            f->repaint();
            // The painted time uses the same timer as the refresh, so it includes the refresh time
            // too.
            std::printf("%-28s %-10s rows %6d  refresh %6lld ms  painted %6lld ms  statements %llu\n",
                        qPrintable(f->objectName()), whole ? "all years" : "one year",
                        f->ReportDataSet()->RecordCount(), static_cast<long long>(refresh),
                        static_cast<long long>(t.elapsed()), static_cast<unsigned long long>(statements));
            std::fflush(stdout);
        }
        // The image is taken after the second pass, so it shows the whole period.
        Settle(app);
        f->grab().save(out + QStringLiteral("/generated_%1.png").arg(f->objectName()));
    }
    // main returns Measure's result directly, so the connection and settings are closed here.
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString database = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Pins today to December 2026, so the forms' default periods cover the seeded December
    // requests.
    FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    // Declared before dm, so the test database is destroyed after the data module that uses it.
    std::unique_ptr<testsupport::TestDatabase> tdb;
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    if (database.isEmpty()) {
        tdb = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Version::Current,
                                                          testsupport::TestDatabase::Content::SampleRows);
        // The generated database's connection parameters replace any path.
        dm.IBDatabase.Params = tdb->params();
    } else {
        dm.IBDatabase.Params.database = database;
    }
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    // Without a connection or lookups no report can be drawn, so the program exits with 1.
    if (!dm.Connect() || !dm.OpenLookups())
        return 1;
    if (!database.isEmpty())
        return Measure(app, dm, out);
    ClosureFixture::Seed(dm);
    // Deals 100 and 101 get a route from country 1 to 2 and deal 102 the reverse, so the
    // destination column is filled on every row.
    const char *const rows[] = {
        "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, CLIENT_BGINT_TYPE, CLIENT_TYPE) "
        "values (2, 'Kunde GmbH', 2, 2, 'Str. 1', 2, 0)",
        "insert into KARVONELS (ID, NAME, COUNTRY, CITY, ADDRESS, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
        "values (2, 'Spedition AG', 2, 2, 'Str. 2', 2, 1)",
        "update RFQ set RFQ_DATE = '2026-12-03' where ID = 10",
        "update RFQ_LOADS set LOAD_COUNTRY = 1, UNLOAD_COUNTRY = 2 where ID in (100, 101)",
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, "
        "WITH_VAT, PRICE_DAYS, PRICE_PCS, INVOICED) values (11, '11', '2026-12-07', 1, 2, 2, 2, 1955.83, 0, 5, 2, 0)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
        "PRICE_PCS) values (202, 2, '202', 1, 0, 2347, 0, 10, 1)",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED, LOAD_COUNTRY, UNLOAD_COUNTRY) "
        "values (102, 11, 202, 1, '0000000110', 0, 2, 1)",
        "insert into HOLIDAYS (THE_DAY) values ('2026-12-24')",
    };
    for (const char *sql : rows)
        dm.ExecSQL(QString::fromUtf8(sql));
    RefreshClientInvoiceEntry(dm, 102);
    RefreshCarrierInvoiceEntry(dm, 11);
    // Gives each invoice entry a number and dates; the carrier invoice of request 11 is switched
    // to currency 2.
    const char *const invoices[] = {
        "update RFQ_INVOICES set PDATE = '2026-12-04', INVOICE_NO = '0000000501', INVOICE_DATE = '2026-12-04', "
        "SEND_DATE = '2026-12-04' where IO_TYPE = 1 and RFQ_LOADS_ID = 100",
        "update RFQ_INVOICES set PDATE = '2026-12-05', INVOICE_NO = '0000000502', INVOICE_DATE = '2026-12-05', "
        "SEND_DATE = '2026-12-07' where IO_TYPE = 1 and RFQ_LOADS_ID = 101",
        "update RFQ_INVOICES set PDATE = '2026-12-08', INVOICE_NO = 'F-2291', INVOICE_DATE = '2026-12-08', "
        "SEND_DATE = '2026-12-09', CURRENCY = 2, AMT = 1000 where IO_TYPE = 2 and RFQ_ID = 11",
        "update RFQ_INVOICES set PDATE = '2026-12-06', INVOICE_NO = 'K-77', INVOICE_DATE = '2026-12-06', "
        "SEND_DATE = '2026-12-06' where IO_TYPE = 2 and RFQ_ID = 10",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE, NOTES) select 1, 1, 0, 100, ID, '2026-12-10', 1000, 1, 1000, 'Банков превод', 'първа вноска' "
        "from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 100",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) select 2, 2, 10, 0, ID, '2026-12-11', 600, 1, 600, 'КАСА' "
        "from RFQ_INVOICES where IO_TYPE = 2 and RFQ_ID = 10",
    };
    for (const char *sql : invoices)
        dm.ExecSQL(QString::fromUtf8(sql));
    // Recalculates the received amount of the two entries that got payments, each found by its
    // owner condition.
    for (const char *owner : {"IO_TYPE = 1 and RFQ_LOADS_ID = 100", "IO_TYPE = 2 and RFQ_ID = 10"})
        closure::RecalcRegisterPaid(dm, dm.QueryInteger(QStringLiteral("select ID from RFQ_INVOICES where %1").arg(QLatin1String(owner))));
    dm.IBTransaction.CommitRetaining();

    // Takes ownership of the form and deletes it once its image is saved; the form keeps the
    // period it opens with.
    auto shoot = [&](TfrmBaseGridReport *f, const char *file) {
        std::unique_ptr<TfrmBaseGridReport> owned(f);
        f->resize(1280, 480);
        f->show();
        Settle(app);
        f->grab().save(out + QLatin1Char('/') + QLatin1String(file));
    };
    shoot(new TfrmPaymentsReport(nullptr, dm), "report_balance.png");
    shoot(new TfrmClientPaymentsReportBGN(nullptr, dm), "report_unpaid_clients_bgn.png");
    shoot(new TfrmClientPaymentsReportEUR(nullptr, dm), "report_unpaid_clients_eur.png");
    shoot(new TfrmTransPaymentsReportBGN(nullptr, dm), "report_unpaid_carriers_bgn.png");
    shoot(new TfrmTransPaymentsReportEUR(nullptr, dm), "report_unpaid_carriers_eur.png");
    shoot(new TfrmPaymentsReportClient(nullptr, dm), "report_payments_clients.png");
    shoot(new TfrmPaymentsReportTrans(nullptr, dm), "report_payments_carriers.png");

    // A request of December 2025 invoiced and paid on both sides of the day,
    // over December and January: the figures in euro, the caption says so.
    const char *const across[] = {
        "insert into RFQ (ID, RFQ_NO, RFQ_DATE, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, "
        "WITH_VAT, PRICE_DAYS, PRICE_PCS, INVOICED) values (12, '12', '2025-12-15', 1, 1, 1, 1, 1000, 1, 30, 1, 0)",
        "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
        "PRICE_PCS, CONF_DATE) values (204, 1, '204', 1, 0, 1300, 1, 15, 2, '2025-12-15')",
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED, LOAD_COUNTRY, UNLOAD_COUNTRY) "
        "values (105, 12, 204, 1, '0000000120', 0, 1, 2)",
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, SEND_DATE, PDATE, AMT, "
        "CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT) values (950, 1, 0, 105, '0000000490', "
        "'2025-12-20', '2025-12-20', '2025-12-20', 1000, 1, 1000, 200, 1200, 0, 1200)",
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, SEND_DATE, PDATE, AMT, "
        "CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT) values (951, 1, 0, 105, '0000000003', "
        "'2026-01-10', '2026-01-10', '2026-01-10', 300, 2, 300, 60, 360, 0, 360)",
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, SEND_DATE, PDATE, AMT, "
        "CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT) values (952, 2, 12, 0, 'K-12', "
        "'2025-12-22', '2025-12-23', '2025-12-22', 1000, 1, 1000, 200, 1200, 0, 1200)",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (10, 1, 0, 105, 950, '2025-12-28', 600, 1, 600, 'Банков превод')",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (11, 1, 0, 105, 950, '2026-01-15', 200, 2, 200, 'Банков превод')",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (12, 1, 0, 105, 951, '2026-01-20', 360, 2, 360, 'КАСА')",
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE) values (13, 2, 12, 0, 952, '2026-01-25', 613.55, 2, 613.55, 'Банков превод')",
    };
    for (const char *sql : across)
        dm.ExecSQL(QString::fromUtf8(sql));
    // The entries of request 12 were inserted with paid amounts of 0, so each is recalculated from
    // its payments.
    for (int id : {950, 951, 952})
        closure::RecalcRegisterPaid(dm, id);
    dm.IBTransaction.CommitRetaining();
    // Covers every invoice and payment date of request 12.
    const reports::DatePeriod winter{QDate(2025, 12, 1), QDate(2026, 1, 31)};
    auto shootOver = [&](TfrmBaseGridReport *f, const char *file) {
        f->SetPeriod(winter);
        shoot(f, file);
    };
    shootOver(new TfrmPaymentsReport(nullptr, dm), "report_balance_across_day.png");
    shootOver(new TfrmPaymentsReportClient(nullptr, dm), "report_payments_clients_across_day.png");
    // The detailed report appears only in this period.
    shootOver(new TfrmDetailedReport(nullptr, dm), "report_detailed_across_day.png");
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
