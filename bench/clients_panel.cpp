// How the client list's information panel follows the current client.
//
//   bench_clients_panel [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N clients (20 000 by default), each with an activity, two contact
// rows, a bank account and a contact person, opens the client list with its
// panel shown and moves through 1 000 rows one at a time, letting each row
// settle (the panel re-reads its four details once per settled row). Then
// the same 1 000 moves without settling, as a held arrow key gives them, and
// the one read that follows. The target: under 20 ms per settled row on
// average. Beside each figure stands the raw fetch of the same statements
// with the same values (bench/raw_dataset.h): the list's select and the
// panel's details as each settled row read them.

#include "bench_support.h"
#include "raw_dataset.h"
#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"
#include "masterdata/clients_form.h"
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
            "insert into CLIENTS (ID, NAME, COUNTRY, CITY, CLIENT_BGINT_TYPE, CLIENT_TYPE, CONTACT1) "
            "values (:i, 'Клиент ' || :i, 1, 1, 1, mod(:i, 5), '+359 2 ' || :i); "
            "insert into ACTIVITIES (ID, CONTACT_ID, COUNTRY, CITY) values (:i, :i, 2, 2); "
            "insert into CONTACTINFO (ID, CONTACT_ID, TEXT) values (:i * 2, :i, 'тел. ' || :i); "
            "insert into CONTACTINFO (ID, CONTACT_ID, TEXT) values (:i * 2 + 1, :i, 'office' || :i || '@example.bg'); "
            "insert into BANK_ACCOUNTS (ID, CLIENT_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, IS_VAT_ACCOUNT) "
            "values (:i, :i, 'Банка', 'BNBG9661', 'BG80BNBG96611020345678', 0); "
            "insert into CLIENT_CONTACTORS (ID, CLIENT_ID, PERSON) values (:i, :i, 'Лице ' || :i); "
            "i = i + 1; end end")
                     .arg(rows));
        std::printf("clients: %d (generated in %.0f ms)\n", rows, t.ms());
    }

    tdb.detach();

    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    if (!dm.Connect())
        return 1;
    TfrmBaseForm root;
    TfrmClients *list = nullptr;
    {
        bench::Timer t;
        list = root.CreateChildForm<TfrmClients>(dm);
        list->resize(1100, 700);
        list->show();
        app.processEvents();
        const double ms = t.ms();
        std::vector<bench::RawRead> reads = PanelReads(*list);
        reads.insert(reads.begin(), bench::RawRead::Of(*list->Grid->DataSet()));
        bench::ReportWithLimit("open the list with its panel", ms, bench::RawFetchSum(reads, 3));
    }
    auto down = [&] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list->Grid, &e);
    };
    const int moves = std::min(1000, rows - 1);
    {
        const int reads = list->InfoReads();
        // Each settled row's reads are taken down outside the clock.
        std::vector<bench::RawRead> settled;
        double ms = 0;
        for (int i = 0; i < moves; ++i) {
            const int before = list->InfoReads();
            bench::Timer t;
            down();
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
    {
        const int reads = list->InfoReads();
        bench::Timer t;
        for (int i = 0; i < moves; ++i)
            down();
        const double keys = t.ms();
        app.processEvents();
        const double ms = t.ms();
        // The moves read nothing; the one settle reads the panel once.
        const bench::RawFetchResult raw = bench::RawFetchSum(PanelReads(*list), 3);
        bench::ReportWithLimit("1 000 rows as a held key, then one settle (total)", ms, bench::RawFetchResult{});
        bench::ReportWithLimit("  of it the moves (no fetch)", keys, bench::RawFetchResult{});
        bench::ReportWithLimit("  of it the settle", ms - keys, raw);
        std::printf("  panel reads: %d\n", list->InfoReads() - reads);
    }
    // Where a settled row's time goes: each detail's re-read alone.
    for (int d = 0; d < list->PanelCount(); ++d) {
        TDataSet *ds = list->PanelDataSet(d);
        const QString param = ds->Param(0).Name();
        std::vector<bench::RawRead> reads;
        double ms = 0;
        for (int i = 0; i < 100; ++i) {
            bench::Timer t;
            dm.SetParamAndReopen(*ds, param, 1000 + i * 7, QStringLiteral("ID"));
            ms += t.ms();
            reads.push_back(bench::RawRead::Of(*ds));
        }
        const bench::RawFetchResult raw = bench::RawFetchSum(reads);
        const QByteArray what = "  re-read of " + ds->objectName().toUtf8();
        bench::ReportWithLimit(what.constData(), ms / 100, {raw.ms / 100, raw.cpuMs / 100, raw.rows});
    }
    {
        bench::Timer t;
        for (int i = 0; i < 100; ++i) {
            list->Grid->viewport()->repaint();
            list->pnlInfo->repaint();
        }
        bench::ReportWithLimit("  paint of the grid and the panel (no fetch)", t.ms() / 100, bench::RawFetchResult{});
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
