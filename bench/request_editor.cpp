// The request editor on a generated database.
//
//   bench_request_editor [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with 1 000 carriers, N requests (10 000 by default) and two loads each,
// and one request with 5 loads; then measures the editor opened on that
// request (its loads, the carrier's lists, the language, the locks) and the
// request saved (renumbering, the deadline walk, the post, the carrier's
// expected entry and the touch of the loads): together within 0.5 s.
//
// With 30 000 cities over 30 countries (6 000 in Bulgaria, 4 000 in Germany)
// and 20 customs offices in each, it then walks the "Детайли" page of a
// request of 8 loads whose four places lie in four countries that change
// from one load to the next, so that every move reads again the city lists
// of the four places and the two customs-office lists: each move within
// 0.1 s. The processor time of a move is shown beside the time on the clock,
// which a busy machine stretches. Beside each figure stands the raw fetch of
// every select it ran, with the same values (bench/raw_dataset.h).

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/baseform.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_pages.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"
#include "support/db/test_database.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

void report(const char *what, double ms, double target, const bench::RawFetchResult &raw = {})
{
    bench::ReportWithLimit(what, ms, raw, target);
}

// The lists of a block of loads: the cities and customs offices of its places.
void WatchBlock(bench::ReadRecorder &reads, TLoadBlock *b)
{
    if (!b)
        return;
    for (TDataSet *ds : {&b->qLoadCities, &b->qUnloadCities, &b->qLoadDouaneCities, &b->qUnloadDouaneCities,
                         &b->qLoadDouanes, &b->qUnloadDouanes})
        reads.Watch(*ds);
}

// Every dataset the editor reads: its loads, the carrier's lists and the
// lists of each block of loads.
void WatchEditor(bench::ReadRecorder &reads, TfrmEditQuery2 &ed)
{
    for (TDataSet *ds : {&ed.qLoads, &ed.qLoadsR, &ed.qLoadsCopy, &ed.qKarvonelContactInfo, &ed.qKarvonelTrucks,
                         &ed.qKarvonelContactors})
        reads.Watch(*ds);
    if (TLoadPages *pages = ed.LoadPages)
        for (TLoadBlock *b : {pages->DocumentBlock, pages->Annex1Block, pages->Annex2Block})
            WatchBlock(reads, b);
}

// The processor time of the whole process so far.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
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
    const int target = rows + 1;  // the request with 5 loads
    {
        bench::Timer t;
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 2; begin "
            "while (i <= 1000) do begin "
            "insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE, ADDRESS) values (:i, 'Carrier ' || :i, "
            "1 + mod(:i, 2), 'Street ' || :i); "
            "insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (:i, :i, 1, '0888' || :i); "
            "i = i + 1; end end"));
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, IS_DISABLED, KARVONEL_ID, "
            "OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, WITH_VAT, TRUCK_REGISTRATION) values (:i, :i, :i, "
            "dateadd(-mod(:i, 1800) day to date '2026-06-15'), 1, mod(:i, 2), 0, 1 + mod(:i, 1000), -5, -5, 1000, 1, "
            "'CA' || :i); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, LOAD_NUMBER, DEAL_NO, STATUS, DEADLINE) "
            "values (:i * 2, :i, 0, 0, 1, :i || '-01', 0, date '2026-06-20'); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, LOAD_NUMBER, DEAL_NO, STATUS) "
            "values (:i * 2 + 1, :i, 0, 0, 2, :i || '-02', 0); "
            "i = i + 1; end end")
                     .arg(rows));
        tdb.exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, IS_DISABLED, "
                                "KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, WITH_VAT) values (%1, %1, '%1', "
                                "'2026-06-15', 1, 1, 0, 7, -5, -5, 1500, 1)")
                     .arg(target));
        for (int k = 1; k <= 5; ++k)
            tdb.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, LOAD_NUMBER, "
                                    "STATUS, DEADLINE, LOAD_COUNTRY, UNLOAD_COUNTRY) values (%1, %2, 0, 0, %3, 0, "
                                    "date '2026-06-%4', 1, 2)")
                         .arg(rows * 2 + 10 + k)
                         .arg(target)
                         .arg(k)
                         .arg(15 + k));
        tdb.exec(QStringLiteral("update COUNTERS set VAL = %1 where ID in (15, 31, 46, 49)").arg(rows * 3 + 100));
        std::printf("requests: %d, loads: %d, carriers: 1000 (generated in %.0f ms)\n", rows + 1, rows * 2 + 5, t.ms());
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    if (!dm.Connect())
        return 1;
    dm.CurrentUserId = 1;
    dm.IsAdmin = true;
    TDataSet qRFQ;
    SetupRequestDataSet(qRFQ, dm);
    qRFQ.AfterPost = [&dm](TDataSet &q) { AfterRequestPosted(dm, q.FieldByName(QStringLiteral("ID")).AsInteger()); };
    qRFQ.SetSelectSQL(RequestRefreshSQL);
    qRFQ.ParamByName(QStringLiteral("ID")).Value = target;
    qRFQ.Open();

    double open = 0, save = 0;
    bench::RawFetchResult rawOpen, rawSave;
    std::size_t openReads = 0, saveReads = 0;
    for (int round = 0; round < 3; ++round) {
        qRFQ.Edit();
        TfrmEditQuery2 ed(nullptr, dm);
        ed.SetDataSet(&qRFQ);
        bench::ReadRecorder reads{&qRFQ};
        WatchEditor(reads, ed);
        bench::Timer t1;
        ed.FormShow();
        app.processEvents();
        open = t1.ms();
        rawOpen = reads.Raw();
        openReads = reads.Reads().size();
        reads.Clear();
        qRFQ.FieldByName(QStringLiteral("RFQ_NO2")).SetValue(round % 2 ? QStringLiteral("B") : QStringLiteral("A"));
        qRFQ.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).SetValue(QStringLiteral("CB %1").arg(round));
        bench::Timer t2;
        if (!ed.Save())
            return 2;
        save = t2.ms();
        rawSave = reads.Raw();
        saveReads = reads.Reads().size();
    }
    report("editor opened on a request with 5 loads", open, 250, rawOpen);
    std::printf("  statements read: %zu\n", openReads);
    report("request saved (renumber, entry, touch)", save, 250, rawSave);
    std::printf("  statements read: %zu\n", saveReads);
    report("together", open + save, 500,
           {rawOpen.ms + rawSave.ms, rawOpen.cpuMs + rawSave.cpuMs, rawOpen.rows + rawSave.rows});

    {
        bench::Timer t;
        // 30 000 cities over 30 countries (6 000 in Bulgaria, 4 000 in
        // Germany, about 700 in each of 28 more) with 20 customs offices
        // each; a request whose loads change the country of every place
        // from one load to the next.
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 0; begin "
            "while (i < 28) do begin "
            "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (100 + :i, 'C' || :i, 'Държава ' || :i, "
            "'Country ' || :i); i = i + 1; end "
            "i = 1; while (i <= 30000) do begin "
            "insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (1000 + :i, "
            "iif(:i <= 6000, 1, iif(:i <= 10000, 2, 100 + mod(:i, 28))), 'Град ' || :i, 'Town ' || :i, "
            "lpad(mod(:i, 100000), 5, '0')); "
            "i = i + 1; end "
            "i = 1; while (i <= 600) do begin "
            "insert into DOUANES (ID, COUNTRY_ID, CITY_ID, DOUANE_INFO) values (:i, "
            "iif(mod(:i, 30) = 0, 1, iif(mod(:i, 30) = 1, 2, 100 + mod(:i, 30) - 2)), 1000 + :i, "
            "'Митница ' || :i); i = i + 1; end end"));
        tdb.exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, IS_DISABLED, "
                                "KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, WITH_VAT) values (%1, %1, '%1', "
                                "'2026-06-15', 1, 0, 0, 7, -5, -5, 1500, 1)")
                     .arg(target + 1));
        for (int k = 1; k <= 8; ++k) {
            // Pick-up in Bulgaria and Germany by turns; drop-off and both
            // customs places in three other countries, new on every load.
            const int from = 1 + k % 2, to = 100 + k, out = 110 + k, in = 120 + (k % 8);
            // The first generated city of a country above 100 (i = 10001 ...).
            auto firstCity = [](int country) { return 10001 + ((country - 100) - 10001 % 28 + 56) % 28; };
            tdb.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, LOAD_NUMBER, "
                                    "STATUS, DEAL_NO, LOAD_COUNTRY, LOAD_CITY, UNLOAD_COUNTRY, UNLOAD_CITY, "
                                    "LOAD_DOUANNE_COUNTRY, LOAD_DOUANNE_CITY, UNLOAD_DOUANNE_COUTRY, UNLOAD_DOUANNE_CITY) "
                                    "values (%1, %2, 0, 0, %3, 0, '%2-0%3', %4, %5, %6, %7, %8, %9, %10, %11)")
                         .arg(rows * 2 + 20 + k)
                         .arg(target + 1)
                         .arg(k)
                         .arg(from)
                         .arg(from == 1 ? 1001 : 7001)
                         .arg(to)
                         .arg(1000 + firstCity(to))
                         .arg(out)
                         .arg(1000 + firstCity(out))
                         .arg(in)
                         .arg(1000 + firstCity(in)));
        }
        dm.RefreshLookup(nkCountries);
        dm.RefreshLookup(nkCities);
        std::printf("cities and offices generated in %.0f ms\n", t.ms());
    }

    // One city list of 20 000 rows read alone, for comparison.
    {
        TDataSet cities;
        cities.SetTransaction(&dm.IBTransaction);
        cities.SetSelectSQL(QStringLiteral(
            "select ID,COUNTRY_ID, NAME,NAME_ENG, POST_CODE from CITIES where COUNTRY_ID = :COUNTRY order by NAME"));
        cities.ParamByName(QStringLiteral("COUNTRY")).Value = 1;
        bench::Timer t;
        cities.Open();
        const double ms = t.ms();
        report("the 6 000 cities of a country read alone", ms, 100, bench::RawFetchOf(cities));
    }
    // Moving between loads: every move reads six lists again.
    {
        qRFQ.Close();
        qRFQ.ParamByName(QStringLiteral("ID")).Value = target + 1;
        qRFQ.Open();
        qRFQ.Edit();
        TfrmEditQuery2 ed(nullptr, dm);
        ed.SetDataSet(&qRFQ);
        ed.FormShow();
        ed.show();
        ed.pcQuery->setCurrentWidget(ed.tsAnnex1);
        app.processEvents();
        TLoadPages &pages = *ed.LoadPages;
        if (!pages.Annex1Block->isVisible())
            return 3;
        bench::ReadRecorder reads;
        WatchBlock(reads, pages.Annex1Block);
        double worst = 0, total = 0, cpu = 0;
        int moves = 0;
        for (int round = 0; round < 5; ++round) {
            for (int forward = 0; forward < 2; ++forward) {
                for (int k = 0; k < 7; ++k) {
                    bench::Timer t;
                    const double cpu0 = processCpuMs();
                    if (forward == 0)
                        pages.actnNextLoadExecute(0);
                    else
                        pages.actnPrevLoadExecute(0);
                    app.processEvents();
                    const double ms = t.ms();
                    cpu += processCpuMs() - cpu0;
                    worst = std::max(worst, ms);
                    total += ms;
                    ++moves;
                }
            }
        }
        TLoadBlock &b = *pages.Annex1Block;
        std::printf("cities: %d; moves: %d; lists read on the last: %d, %d, %d, %d cities, %d and %d offices\n",
                    dm.QueryInteger(QStringLiteral("select count(*) from CITIES")), moves, b.qLoadCities.RecordCount(),
                    b.qUnloadCities.RecordCount(), b.qLoadDouaneCities.RecordCount(),
                    b.qUnloadDouaneCities.RecordCount(), b.qLoadDouanes.RecordCount(), b.qUnloadDouanes.RecordCount());
        const bench::RawFetchResult raw = reads.Raw();
        const bench::RawFetchResult perMove{raw.ms / moves, raw.cpuMs / moves, raw.rows};
        report("move between loads, average (6 lists read)", total / moves, 100, perMove);
        std::printf("  statements read: %zu over %d moves\n", reads.Reads().size(), moves);
        report("move between loads, worst", worst, 100);
        // The work of the process itself (the embedded engine included),
        // apart from waiting for a processor on a busy machine.
        report("move between loads, processor time, average", cpu / moves, 100,
               {perMove.cpuMs, perMove.cpuMs, raw.rows});
        ed.hide();
    }
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
