// The lists of confirmations and contracts on a working office's data.
//
//   bench_client_doc_lists [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database (embedded engine) with N confirmations (10 000 by
// default), N / 5 contracts with their own cargo rows and 2 N request loads,
// 200 of them linked to one contract as its deals and 20 to another; then
// measures the confirmation list opened on "Всички" with its first screen
// painted (target 1 s, the best of three), the contract list the same way,
// and the contract with 200 deals saved from its list with the entries of
// its deals made again (target 1 s), beside the contract with 20 deals (the
// statements are as many for 200 deals as for 20). Each figure is given with
// the process's processor time beside it (the embedded engine works in the
// process; the machine may be shared), and beside it the raw fetch of every
// select it ran, with the same values (bench/raw_dataset.h).

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "support/db/test_database.h"

#include <QLabel>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// The figure beside the raw fetches of every read the recorder took down.
void report(const char *what, double ms, double target, const bench::ReadRecorder &reads)
{
    bench::ReportWithLimit(what, ms, reads.Raw(), target);
    std::printf("  statements read: %zu\n", reads.Reads().size());
}

// Processor time of the whole process (user and system), in milliseconds.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

template <class List>
List *OpenBest(TfrmBaseForm &root, TMasterDataDM &dm, QApplication &app, const char *what)
{
    List *list = nullptr;
    double best = 1e9, bestCpu = 0;
    for (int run = 0; run < 3; ++run) {
        delete list;
        const double c0 = cpuMs();
        bench::Timer t;
        list = root.CreateChildForm<List>(dm);
        list->resize(1200, 640);
        list->show();
        app.processEvents();
        list->repaint();
        if (t.ms() < best) {
            best = t.ms();
            bestCpu = cpuMs() - c0;
        }
    }
    // The list's select with the values it opened with, fetched raw.
    const bench::RawFetchResult raw = bench::RawFetchOf(list->qDocs);
    bench::ReportWithLimit(what, best, raw, 1000);
    bench::ReportWithLimit("  processor time", bestCpu, {raw.cpuMs, raw.cpuMs, raw.rows});
    std::printf("  rows: %d, caption: %s\n", list->qDocs.RecordCount(), qPrintable(list->windowTitle()));
    return list;
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const int rows = bench::RowsArgument(app.arguments(), 10000);
    const int contracts = rows / 5;
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    {
        bench::Timer t;
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1; declare d date; begin "
            "while (i <= %1) do begin "
            "d = dateadd(-1826 + (i * 1826 / %1) day to date '2026-06-15'); "
            "insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, DOC_TYPE, KARVONEL_ID, OWNER_CLIENT_ID, "
            "RECV_CLIENT_ID, PRICE) values (:i, :i, :i, :d, 1, 1, 1, -5, -5, 900); "
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, WITH_VAT, "
            "LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, DEADLINE, DEAL_NO, LOAD_DESCRIPTION, NOTES, "
            "LOAD_WEIGHT, RFQ_CREATOR_ID) values (:i, 1, :i, :d, 0, mod(:i, 3), 1000 + mod(:i, 700), mod(:i, 2), "
            "1 + mod(:i, 2), 2 - mod(:i, 2), iif(mod(:i, 2) = 0, 'BG', 'DE'), iif(mod(:i, 2) = 0, 'DE', 'BG'), "
            "dateadd(4 day to :d), iif(mod(:i, 3) = 0, null, :i || '-1'), 'Палети', 'Бележка', 20, 1); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS, LOAD_GROSS_WEIGHT) values "
            "(:i * 2, :i, iif(:i <= 200, %1 + 1, iif(:i <= 220, %1 + 2, 0)), 0, :i || '-1', 1, 24000); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, STATUS) values "
            "(:i * 2 + 1, :i, 0, 0, :i || '-2', 0); "
            "if (i <= %2) then begin "
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, WITH_VAT, "
            "LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, START_DATE, END_DATE, TOTAL_DEALS, COUNT_DEALS, "
            "TOTAL_WEIGHT, COUNT_WEIGHT, RFQ_CREATOR_ID) values (%1 + :i, 1, :i, :d, 1, 0, 1500, 0, 1, 2, 'BG', "
            "'DE', :d, dateadd(6 month to :d), 300, iif(:i = 1, 200, 0), 7200, iif(:i = 1, 4800, 0), 1); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, UNLOAD_CITY) values "
            "(%3 + :i, 0, %1 + :i, 1, 0, 1); end "
            "i = i + 1; end end")
                     .arg(rows)
                     .arg(contracts)
                     .arg(rows * 3));
        std::printf("confirmations: %d, contracts: %d, loads: %d (generated in %.0f ms)\n", rows, contracts,
                    rows * 2 + contracts, t.ms());
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.CurrentUserId = 1;
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;

    TfrmBaseForm root;
    TfrmRFQConfList *conf = OpenBest<TfrmRFQConfList>(root, dm, app, "confirmations on \"Всички\", first screen painted");
    delete conf;
    TfrmRFQContractsList *list =
        OpenBest<TfrmRFQContractsList>(root, dm, app, "contracts on \"Всички\", first screen painted");
    // Each contract saved three times at a new price (the best counts).
    for (const int deals : {200, 20}) {
        const int contract = rows + (deals == 200 ? 1 : 2);
        double best = 1e9, bestCpu = 0;
        for (int run = 0; run < 3; ++run) {
            list->qDocs.Locate(QStringLiteral("ID"), contract);
            bench::ReadRecorder reads{&list->qDocs};
            const double c0 = cpuMs();
            bench::Timer t;
            list->qDocs.Edit();
            list->qDocs.FieldByName(QStringLiteral("PRICE")).SetAsFloat(1650 + run);
            list->qDocs.Post();
            if (t.ms() < best) {
                best = t.ms();
                bestCpu = cpuMs() - c0;
            }
            if (run == 2)  // the best of the three beside the reads of one save
                report(deals == 200 ? "contract of 200 deals saved, entries made again"
                                    : "contract of 20 deals saved, entries made again",
                       best, 1000, reads);
        }
        std::printf("  processor time %.2f ms; entries at the new price: %d\n", bestCpu,
                    dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES i join RFQ_LOADS l on "
                                                   "(l.ID = i.RFQ_LOADS_ID) where i.IO_TYPE = 1 and i.AMT = 1652 "
                                                   "and l.RFQ_ADDRESS_ID = %1")
                                        .arg(contract)));
    }
    {
        // The same contract through its editor: opened with its 200 deals and
        // their summary, then saved at another price.
        list->qDocs.Locate(QStringLiteral("ID"), rows + 1);
        list->qDocs.Edit();
        TfrmEditRFQContract editor(list, dm);
        editor.SetDataSet(&list->qDocs);
        bench::ReadRecorder reads{&editor.qList, &editor.qLoads, &editor.qClientContactors};
        bench::Timer open;
        editor.FormShow();
        const double ms = open.ms();
        report("contract editor opened on 200 deals, summary made", ms, 1000, reads);
        std::printf("  deals listed: %d, runs used: %s\n", editor.qList.RecordCount(),
                    editor.lblRunsUsed->text().toUtf8().constData());
        list->qDocs.FieldByName(QStringLiteral("PRICE")).SetAsFloat(1700);
        bench::ReadRecorder saveReads{&list->qDocs, &editor.qList, &editor.qLoads, &editor.qClientContactors};
        bench::Timer t;
        const bool saved = editor.SaveFirst();
        const double saveMs = t.ms();
        report("contract of 200 deals saved through its editor, entries made again", saveMs, 1000, saveReads);
        std::printf("  saved: %s, entries at the new price: %d\n", saved ? "yes" : "no",
                    dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and AMT = 1700")));
        list->qDocs.Cancel();
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
