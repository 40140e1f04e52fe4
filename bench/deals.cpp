// The deals window on a generated database.
//
//   bench_deals [--rows N] [--db FILE]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N requests (10 000 by default), two loads (deals) each, N client
// documents linked to the first load of each request and 3 N expenses, or
// works on a copy of FILE (a database made by karvonel-gen); then measures
// the window opened with both lists filled and painted (target 1 s) and the
// filter refreshes of the deal list (0.5 s): a number and a tab, the same
// again on its row, the month, a year back, and the document list's month,
// each filter beside the raw fetch of its statement. Each figure is given for the first
// run and as the best of three (the machine is shared), with the process's
// processor time (the embedded engine works in the process) beside it; then
// each list's statement alone and fetched raw (bench/raw_fetch.h).

#include "bench_support.h"
#include "raw_fetch.h"
#include "framework/forms/application.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_frames.h"
#include "orders/deals_form.h"
#include "support/db/test_database.h"

#include <QLineEdit>
#include <QTabBar>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void report(const char *what, double ms, double target)
{
    std::printf("%-48s %10.2f ms   (target %.0f ms)\n", what, ms, target);
}

// Processor time of the whole process (user and system), in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Runs prepare (untimed) and then action (timed) three times: the first
// run, the best run and the processor time of the best.
void measure(const char *what, double target, const std::function<void()> &prepare,
             const std::function<void()> &action)
{
    double first = 0, best = 1e18, bestCpu = 0;
    for (int run = 0; run < 3; ++run) {
        prepare();
        const double c0 = cpuMs();
        bench::Timer t;
        action();
        const double ms = t.ms();
        const double cpu = cpuMs() - c0;
        if (run == 0)
            first = ms;
        if (ms < best) {
            best = ms;
            bestCpu = cpu;
        }
    }
    report(what, best, target);
    std::printf("  first run %.2f ms; processor time of the best %.2f ms\n", first, bestCpu);
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const int rows = bench::RowsArgument(app.arguments(), 10000);
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    db::ConnectionParams params = tdb.params();
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--db")); at >= 0 && at + 1 < args.size()) {
        params.database = dir.filePath(QStringLiteral("given.fdb"));
        if (!QFile::copy(args[at + 1], params.database)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(args[at + 1]));
            return 1;
        }
        std::printf("database: a copy of %s\n", qPrintable(args[at + 1]));
    } else {
        bench::Timer t;
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1; declare d date; begin "
            "while (i <= %1) do begin "
            "d = dateadd(-1826 + (i * 1826 / %1) day to date '2026-06-15'); "
            "insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, STATUS, PRICE, "
            "TRUCK_REGISTRATION, TRAILER_REGISTRATION) values (:i, :i, :d, 1, 1, 1, mod(:i, 2), 1000, 'CA1234AB', "
            "'CA5678EE'); "
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, DEAL_DATE, PRICE, "
            "LOAD_DESCRIPTION) values (:i, 1, :i, :d, 0, mod(:i, 2), iif(mod(:i, 2) = 1, :i || '-01', null), :d, "
            "1500, 'Плодове'); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, LOAD_CODE, "
            "UNLOAD_CODE, LOAD_GROSS_WEIGHT) values (:i * 2, :i, iif(mod(:i, 2) = 1, :i, 0), 0, :i || '-01', :d, "
            "mod(:i, 2), 'SOF', 'MUC', 12000); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, LOAD_CODE, "
            "UNLOAD_CODE, LOAD_GROSS_WEIGHT) values (:i * 2 + 1, :i, 0, 0, :i || '-02', :d, 0, 'SOF', 'BER', 8000); "
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
            "HAS_VAT) values (:i * 3, :i * 2, 1, 1, 10, 1, 10, 2, 12, 1); "
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
            "HAS_VAT) values (:i * 3 + 1, :i * 2, 2, 1, 10, 1, 10, 0, 10, 0); "
            "insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, "
            "HAS_VAT) values (:i * 3 + 2, :i * 2 + 1, 3, 1, 10, 1, 10, 0, 10, 0); "
            "i = i + 1; end end")
                     .arg(rows));
        std::printf("requests: %d, loads: %d, documents: %d, expenses: %d (generated in %.0f ms)\n", rows, rows * 2,
                    rows, rows * 3, t.ms());
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = params;
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;

    TfrmBaseForm root;
    TfrmDeals *form = nullptr;
    measure(
        "window opened, both lists filled and painted", 1000,
        [&] {
            delete form;
            form = nullptr;
        },
        [&] {
            form = root.CreateChildForm<TfrmDeals>(dm);
            form->resize(1200, 760);
            form->show();
            app.processEvents();
            form->repaint();
        });
    std::printf("  documents: %d, deals: %d\n", form->frameConf->qList.RecordCount(),
                form->frameCargo->qList.RecordCount());
    TframeDealsCargoList *cargo = form->frameCargo;
    // A list's statement as it stands now, fetched raw: the floor of its
    // refresh (the best of three, by the clock and in processor time).
    const auto rawOf = [&](const char *what, TDealListFrame *f) {
        QVariantMap values;
        for (int i = 0; i < f->qList.ParamCount(); ++i)
            values.insert(f->qList.Param(i).Name(), f->qList.Param(i).Value);
        const bench::RawFetchResult raw = bench::BestRawFetch(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(),
                                                              f->qList.SelectSQL(), 3, values);
        std::printf("%-48s %10.2f ms   (%lld rows; processor time %.2f ms)\n", what, raw.ms, raw.rows, raw.cpuMs);
    };
    measure(
        "deal list filtered (number, tab) and painted", 500,
        [&] {
            cargo->eNoFrom->clear();
            cargo->tsDocuments->setCurrentIndex(0);  // refreshes
            app.processEvents();
        },
        [&] {
            cargo->eNoFrom->setText(QStringLiteral("5000"));
            cargo->tsDocuments->setCurrentIndex(1);  // refreshes
            app.processEvents();
            cargo->repaint();
        });
    std::printf("  deals: %d\n", cargo->qList.RecordCount());
    rawOf("  the same statement, raw fetch", cargo);
    measure("deal list refreshed on its row", 500, [] {}, [&] {
        cargo->aRefresh->trigger();
        app.processEvents();
        cargo->repaint();
    });
    // The period shortcuts: the requests of the month (June 2026) and of a
    // from-date a year back, then the carrier alone.
    measure(
        "deal list of the month (\"Месец\") and painted", 500,
        [&] {
            cargo->eNoFrom->clear();
            cargo->tsDocuments->setCurrentIndex(0);
            cargo->eDateFrom->SetDate(QDate());
            cargo->eDateTo->SetDate(QDate());
            cargo->aRefresh->trigger();
            app.processEvents();
        },
        [&] {
            cargo->aDataMesec->trigger();
            app.processEvents();
            cargo->repaint();
        });
    std::printf("  deals: %d\n", cargo->qList.RecordCount());
    rawOf("  the same statement, raw fetch", cargo);
    cargo->eDateTo->SetDate(QDate());
    cargo->eDateFrom->SetDate(QDate(2025, 6, 15));
    measure("deal list from a date a year back", 500, [] {}, [&] {
        cargo->aRefresh->trigger();
        app.processEvents();
        cargo->repaint();
    });
    std::printf("  deals: %d\n", cargo->qList.RecordCount());
    rawOf("  the same statement, raw fetch", cargo);
    cargo->eDateFrom->SetDate(QDate());
    {
        TframeDealsConfList *conf = form->frameConf;
        measure("document list of the month and painted", 500, [] {}, [&] {
            conf->aDataMesec->trigger();
            app.processEvents();
            conf->repaint();
        });
        std::printf("  documents: %d\n", conf->qList.RecordCount());
        rawOf("  the same statement, raw fetch", conf);
        conf->eDateFrom->SetDate(QDate());
        conf->eDateTo->SetDate(QDate());
    }
    // Where the time goes, on the lists as the window opens them: each
    // statement through the dataset (no paint), then fetched raw.
    cargo->eNoFrom->clear();
    cargo->tsDocuments->setCurrentIndex(0);
    cargo->aRefresh->trigger();
    form->frameConf->aRefresh->trigger();
    app.processEvents();
    for (TDealListFrame *f : std::initializer_list<TDealListFrame *>{form->frameCargo, form->frameConf}) {
        const bool deals = f == form->frameCargo;
        measure(deals ? "  deal list reopened (no paint)" : "  document list reopened (no paint)", 0, [] {}, [&] {
            f->qList.Close();
            f->qList.Open();
        });
        QVariantMap params;
        for (int i = 0; i < f->qList.ParamCount(); ++i)
            params.insert(f->qList.Param(i).Name(), f->qList.Param(i).Value);
        const double c0 = cpuMs();
        const bench::RawFetchResult raw = bench::BestRawFetch(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(),
                                                              f->qList.SelectSQL(), 3, params);
        std::printf("  %-46s %10.2f ms   (%lld rows; processor time of three %.2f ms)\n",
                    deals ? "deal list, raw fetch" : "document list, raw fetch", raw.ms, raw.rows, cpuMs() - c0);
    }
    delete form;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
