// The request list on a working office's data.
//
//   bench_requests_list [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with 1 000 carriers, N requests (10 000 by default) over five years of every
// status and document type, and two loads per request; then measures the list
// opened on "Всички" with its first screen painted (target 1 s; the best of
// three, in wall and in processor time), the "Висящи" tab, a carrier and
// month filter, a title sort, a pending request deleted with its loads
// (guard, question, cascade and the shared request list re-read), and the
// shared request list following one saved request. Beside each figure
// stands the raw fetch of the statements it read, with the same values
// (bench/raw_dataset.h).

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/request_list.h"
#include "orders/request_list_rules.h"
#include "orders/request_dataset.h"
#include "support/db/test_database.h"

#include <QTabBar>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The figure beside the raw fetch of the list's select as it stands now.
void report(const char *what, double ms, double target, TDataSet &read)
{
    bench::ReportWithLimit(what, ms, bench::RawFetchOf(read), target);
}

// The figure beside the raw fetches of every read the recorder took down
// (then forgotten, for the next figure).
void report(const char *what, double ms, double target, bench::ReadRecorder &reads)
{
    bench::ReportWithLimit(what, ms, reads.Raw(), target);
    std::printf("  statements read: %zu\n", reads.Reads().size());
    reads.Clear();
}

// The processor time of the whole process (the embedded engine's threads
// included), in milliseconds: on a busy machine the wall time also counts
// the waits for a processor.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const int rows = bench::RowsArgument(app.arguments(), 10000);
    const int carriers = 1000;
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    FixedClock clock(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    {
        bench::Timer t;
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 2; begin "
            "while (i <= %1) do begin "
            "insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE) values "
            "(:i, 'Превозвач ' || :i, 1 + mod(:i, 2), 1 + mod(:i, 2), 1 + mod(:i, 2)); "
            "i = i + 1; end end")
                     .arg(carriers));
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1; declare d date; declare s integer; begin "
            "while (i <= %1) do begin "
            "d = dateadd(-1826 + (i * 1826 / %1) day to date '2026-06-15'); "
            "s = case when :i > %1 - 300 then 0 when mod(:i, 11) = 0 then 4 when mod(:i, 7) = 0 then 1 else 2 end; "
            "insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, DOC_TYPE, IS_DISABLED, KARVONEL_ID, "
            "OWNER_CLIENT_ID, RECV_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, DEADLINE, "
            "PRICE, WITH_VAT, RFQ_CREATOR_ID, LOAD_DESCRIPTION, NOTES, TRUCK_REGISTRATION) values "
            "(:i, :i, :i, :d, :s, mod(:i, 3), 0, 1 + mod(:i, %2), -5, -5, 1 + mod(:i, 2), 2 - mod(:i, 2), "
            "iif(mod(:i, 2) = 0, 'BG', 'DE'), iif(mod(:i, 2) = 0, 'DE', 'BG'), dateadd(4 day to :d), "
            "800 + mod(:i, 900), mod(:i, 2), 1, 'Палети с резервни части', 'Разтоварване до 16 ч.', 'CA' || :i); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO, STATUS) values (:i * 2, :i, 0, :i || '-1', :s); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO, STATUS) values (:i * 2 + 1, :i, 0, :i || '-2', :s); "
            "i = i + 1; end end")
                     .arg(rows)
                     .arg(carriers));
        std::printf("carriers: %d, requests: %d, loads: %d (generated in %.0f ms)\n", carriers, rows, rows * 2,
                    t.ms());
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.CurrentUserId = 1;
    dm.CurrentUserName = QStringLiteral("Администратор");
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;

    {
        // What the statement alone costs, for comparison.
        TDataSet q;
        SetupRequestDataSet(q, dm);
        bench::Timer t;
        q.Open();
        report("  (the list's dataset opened alone)", t.ms(), 1000, q);
        TDataSet raw;
        raw.SetTransaction(&dm.IBTransaction);
        raw.SetSelectSQL(RequestSelectSQL);
        bench::Timer t2;
        raw.Open();
        report("  (its select without fields of the list)", t2.ms(), 1000, raw);
    }
    TfrmBaseForm root;
    TfrmQuerys *list = nullptr;
    // Opened three times; the best of them counts (the first also reads the
    // database's pages from the disk).
    double best = 1e9, bestCpu = 1e9;
    for (int run = 0; run < 3; ++run) {
        delete list;
        const double cpu = CpuMs();
        bench::Timer t;
        list = root.CreateChildForm<TfrmQuerys>(dm);
        list->resize(1100, 640);
        list->show();
        app.processEvents();
        list->repaint();
        best = std::min(best, t.ms());
        bestCpu = std::min(bestCpu, CpuMs() - cpu);
    }
    {
        const bench::RawFetchResult raw = bench::RawFetchOf(list->qRFQ);
        bench::ReportWithLimit("list opened on \"Всички\", first screen painted", best, raw, 1000);
        bench::ReportWithLimit("  the same in processor time", bestCpu, {raw.cpuMs, raw.cpuMs, raw.rows}, 1000);
    }
    std::printf("  rows: %d, caption: %s\n", list->qRFQ.RecordCount(), qPrintable(list->windowTitle()));
    // From here on every read of the list and of the shared request list is
    // taken down and fetched raw beside its figure.
    bench::ReadRecorder reads{&list->qRFQ, &dm.qRFQ};
    {
        bench::Timer t;
        list->tsDocuments->setCurrentIndex(rtPending);
        app.processEvents();
        list->repaint();
        report("\"Висящи\" tab, painted", t.ms(), 1000, reads);
        std::printf("  rows: %d\n", list->qRFQ.RecordCount());
    }
    {
        bench::Timer t;
        list->tsDocuments->setCurrentIndex(rtAll);
        list->cbKarvonel->SetKeyValue(7);
        list->DateShortcut(int(RequestPeriod::ThisMonth));
        app.processEvents();
        list->repaint();
        report("back to all, carrier and month filter, painted", t.ms(), 1000, reads);
        std::printf("  rows: %d\n", list->qRFQ.RecordCount());
        list->RemoveFilter();
        list->eDatefrom->SetDate(QDate());
        list->eDateto->SetDate(QDate());
        list->RefreshList();
        reads.Clear();
    }
    {
        bench::Timer t;
        list->Grid->SetSortMarker(list->Grid->FindColumn(QStringLiteral("KARVONEL_D")), 1);
        list->RefreshList();
        app.processEvents();
        list->repaint();
        report("sorted by carrier on the server, painted", t.ms(), 1000, reads);
    }
    {
        list->qRFQ.Locate(QStringLiteral("ID"), rows - 10);
        TMessageRecorder messages;
        messages.Answer(mrYes);
        bench::Timer t;
        list->actnDelete->trigger();
        app.processEvents();
        report("pending request deleted with its loads", t.ms(), 1000, reads);
        std::printf("  loads left of it: %d, rows: %d\n",
                    dm.QueryInteger(QStringLiteral("select count(*) from RFQ_LOADS where RFQ_ID = %1").arg(rows - 10)),
                    list->qRFQ.RecordCount());
    }
    {
        // The shared list follows a saved request only while it is open.
        if (!dm.qRFQ.Active())
            dm.RefreshDataSet(dm.qRFQ, QStringLiteral("ID"));
        reads.Clear();
        bench::Timer t;
        RefreshSharedRequest(dm, rows - 20);
        const double ms = t.ms();
        // Its read: the row's refresh statement with the request's key.
        const bench::RawRead row{&dm.IBTransaction, dm.qRFQ.RefreshSQL(), {{QStringLiteral("ID"), rows - 20}}};
        bench::ReportWithLimit("a saved request's row of the shared request list", ms, bench::RawFetchOf(row), 100);
        bench::Timer t2;
        dm.RefreshDataSet(dm.qRFQ, QStringLiteral("ID"));
        report("the shared request list re-read whole (new, deleted)", t2.ms(), 1000, reads);
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
