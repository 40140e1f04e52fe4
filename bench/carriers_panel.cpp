// How the carrier list's information panel follows the current carrier.
//
//   bench_carriers_panel [--rows N] [--without-indexes]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N carriers (20 000 by default), each with two trucks, a destination,
// a contact row, a bank account and a contact person, opens the carrier list
// with its panel shown and moves through 1 000 rows one at a time, letting
// each row settle (the panel re-reads its five details once per settled row),
// then reports each detail's re-read alone. "--without-indexes" drops the
// owner indexes that every current database has, to see what they buy. The
// target: under 20 ms per settled row on average. Beside each figure stands
// the raw fetch of the same statements with the same values
// (bench/raw_dataset.h): the list's select and the panel's details as each
// settled row read them.

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The panel's details as the current row read them.
std::vector<bench::RawRead> PanelReads(TfrmPartyList &list)
{
    std::vector<bench::RawRead> reads;
    for (int d = 0; d < list.PanelCount(); ++d)
        if (TDataSet *ds = list.PanelDataSet(d); ds->Active())
            reads.push_back(bench::RawRead::Of(*ds));
    return reads;
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const int rows = bench::RowsArgument(app.arguments(), 20000);
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    {
        bench::Timer t;
        tdb.exec(QStringLiteral(
            "execute block as declare i integer = 1000; begin "
            "while (i < 1000 + %1) do begin "
            "insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE, CONTACT1, EQUIPMENT) "
            "values (:i, 'Превозвач ' || :i, 1, 1, 1, mod(:i, 3), '+359 2 ' || :i, 'хладилни'); "
            "insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, PRIMARY_H, PRIMARY_L) "
            "values (:i * 2, :i, 1, 2, 2.45, 2.7, 7.2); "
            "insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, SEC_W, SEC_H, SEC_L) "
            "values (:i * 2 + 1, :i, 1, 1, 2.45, 2.7, 13.6); "
            "insert into KARVONEL_DESTINATIONS (ID, KARVONEL_ID, COUNTRY_ID) values (:i, :i, 2); "
            "insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (:i, :i, 1, 'тел. ' || :i); "
            "insert into KARVONEL_ACCOUNTS (ID, KARVONEL_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, IS_VAT_ACCOUNT) "
            "values (:i, :i, 'Банка', 'BNBG9661', 'BG80BNBG96611020345678', 0); "
            "insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (:i, :i, 'Лице ' || :i); "
            "i = i + 1; end end")
                     .arg(rows));
        std::printf("carriers: %d (generated in %.0f ms)\n", rows, t.ms());
    }
    if (app.arguments().contains(QStringLiteral("--without-indexes"))) {
        for (const char *index : {"KARVONEL_TRUCKS_IDX1", "KARVONEL_DESTINATIONS_IDX1", "KARVONEL_CONTACTINFO_IDX1",
                                  "KARVONEL_ACCOUNTS_IDX1", "KARVONEL_CONTACTORS_IDX1"})
            tdb.exec(QStringLiteral("drop index %1").arg(QString::fromLatin1(index)));
        std::printf("without the owner indexes of the carrier details\n");
    }
    tdb.detach();

    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    if (!dm.Connect())
        return 1;
    TfrmBaseForm root;
    TfrmKarvonels *list = nullptr;
    {
        bench::Timer t;
        list = root.CreateChildForm<TfrmKarvonels>(dm);
        list->resize(1200, 700);
        list->show();
        app.processEvents();
        const double ms = t.ms();
        std::vector<bench::RawRead> reads = PanelReads(*list);
        reads.insert(reads.begin(), bench::RawRead::Of(*list->Grid->DataSet()));
        bench::ReportWithLimit("open the list with its panel", ms, bench::RawFetchSum(reads, 3));
    }
    const int moves = std::min(1000, rows - 1);
    {
        const int reads = list->InfoReads();
        // Each settled row's reads are taken down outside the clock.
        std::vector<bench::RawRead> settled;
        double ms = 0;
        for (int i = 0; i < moves; ++i) {
            const int before = list->InfoReads();
            bench::Timer t;
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(list->Grid, &e);
            app.processEvents();  // the row settles: the panel reads and paints
            ms += t.ms();
            if (list->InfoReads() != before)
                for (bench::RawRead &r : PanelReads(*list))
                    settled.push_back(std::move(r));
        }
        const bench::RawFetchResult raw = bench::RawFetchSum(settled);
        bench::ReportWithLimit("1 000 rows one at a time, each settled (total)", ms, raw);
        bench::ReportWithLimit("  per row", ms / moves, {raw.ms / moves, raw.cpuMs / moves, raw.rows}, 20);
        std::printf("  panel reads: %d (%zu statements fetched raw)\n", list->InfoReads() - reads, settled.size());
    }
    for (int d = 0; d < list->PanelCount(); ++d) {
        TDataSet *ds = list->PanelDataSet(d);
        std::vector<bench::RawRead> reads;
        double ms = 0;
        for (int i = 0; i < 100; ++i) {
            bench::Timer t;
            dm.SetParamAndReopen(*ds, ds->Param(0).Name(), 1000 + i * 7, QStringLiteral("ID"));
            ms += t.ms();
            reads.push_back(bench::RawRead::Of(*ds));
        }
        const bench::RawFetchResult raw = bench::RawFetchSum(reads);
        const QByteArray what = "  re-read of " + ds->objectName().toUtf8();
        bench::ReportWithLimit(what.constData(), ms / 100, {raw.ms / 100, raw.cpuMs / 100, raw.rows});
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
