// The offer boards on a full database.
//
//   bench_offers_boards [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N transport offers (20 000 by default) of two trucks each and N cargo
// offers, spread over 20 countries, the first with four neighbours within
// radius 1 and four more within radius 2. Opens the transport board with the
// cross filter "В околни държави 2" of the first country and sets its open
// (the list's one refresh) beside the raw fetch of the same statement (target:
// within 1.3 times). Then moves the current row 1 000 times, each move
// re-reading the offer's trucks and its carrier's contacts (target: under
// 10 ms per move).

#include "bench_support.h"
#include "raw_fetch.h"

#include "framework/forms/application.h"
#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/offers_forms.h"
#include "support/db/test_database.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// The process's processor time in milliseconds: on a machine that other work
// keeps busy the wall clock says more about the others than about us.
double CpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

void report(const char *what, double ms) { std::printf("%-60s %10.2f ms\n", what, ms); }

// The statement with its parameters written in as literals (the raw fetch
// takes no named parameters).
QString Literal(QString sql, const TDataSet &q)
{
    for (int i = 0; i < q.ParamCount(); ++i) {
        const TParam &p = const_cast<TDataSet &>(q).Param(i);
        const QVariant v = p.Value;
        QString text;
        if (v.typeId() == QMetaType::QDate)
            text = QStringLiteral("'") + v.toDate().toString(Qt::ISODate) + QStringLiteral("'");
        else
            text = v.toString();
        sql.replace(QRegularExpression(QStringLiteral(":") + QRegularExpression::escape(p.Name()) + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption),
                    text);
    }
    return sql;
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
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    const int days = int(first.daysTo(today)) + 1;
    {
        bench::Timer t;
        tdb.exec("execute block as declare i integer = 3; begin while (i <= 20) do begin "
                 "insert into COUNTRIES (ID, CODE, NAME) values (:i, 'C' || :i, 'Държава ' || :i); "
                 "insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (:i, :i, 'Град ' || :i, :i); "
                 "i = i + 1; end end");
        tdb.exec("execute block as declare i integer = 2; begin while (i <= 9) do begin "
                 "insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) "
                 "values (:i, iif(mod(:i, 2) = 0, 1, :i), iif(mod(:i, 2) = 0, :i, 1), iif(:i <= 5, 1, 2)); "
                 "i = i + 1; end end");
        tdb.exec("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1, 1, 1, '02 1')");
        tdb.exec(QStringLiteral(
                     "execute block as declare i integer = 1000; declare c integer; begin "
                     "while (i < 1000 + %1) do begin c = mod(:i, 20) + 1; "
                     "insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, CITY, COUNTRY_TO, ACTIVE_FROM, ACTIVE_TO, "
                     "IS_ACTIVE, CREATOR_ID, DESCRIPTION) values (:i, 1, :c, iif(:c = 2, 2, iif(:c = 1, 1, :c)), 2, "
                     "dateadd(mod(:i, %2) day to date '%3'), dateadd(20 day to date '%3'), 1, 1, 'Композиция ' || :i); "
                     "insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, PRIMARY_H, "
                     "PRIMARY_L, PRIMARY_VOL) values (:i * 2, :i, 1, 2, 2.45, 2.7, 7.2, 47.6); "
                     "insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT, SEC_W, SEC_H, SEC_L) "
                     "values (:i * 2 + 1, :i, 1, 1, 2.45, 2.7, 13.6); "
                     "insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOAD_CITY, UNLOAD_COUNTRY, LOADING_DATE, IS_ACTIVE, "
                     "CREATOR_ID, CARGO_DESCRIPTION, WEIGHT) values (:i + 100000, 1, :c, iif(:c = 2, 2, iif(:c = 1, 1, :c)), "
                     "2, dateadd(mod(:i, %2) day to date '%3'), 1, 1, 'Палети', 12000); "
                     "i = i + 1; end end")
                     .arg(rows)
                     .arg(days)
                     .arg(first.toString(Qt::ISODate)));
        std::printf("transport offers: %d, trucks: %d, cargo offers: %d (generated in %.0f ms)\n", rows, 2 * rows, rows,
                    t.ms());
    }
    tdb.detach();

    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    if (!dm.Connect())
        return 1;
    TfrmBaseForm root;
    auto *list = root.CreateChildForm<TfrmTransport>(dm);
    list->resize(1200, 800);
    list->show();
    app.processEvents();

    PutCrossFilter(QStringLiteral("TRUCKS"), CrossFilterRequest(TCrossKind::Neighbours2, {}, {}, 1, QStringLiteral("България")));
    double open = 0, openCpu = 0;
    {
        bench::Timer t;
        const double c = CpuMs();
        list->RefreshList();
        open = t.ms();
        openCpu = CpuMs() - c;
    }
    std::printf("rows listed with the radius-2 cross filter: %d\n", list->qTransport().RecordCount());
    // The best of three refreshes (the filter stays in force).
    for (int i = 0; i < 2; ++i) {
        bench::Timer t;
        const double c = CpuMs();
        list->RefreshList();
        open = std::min(open, t.ms());
        openCpu = std::min(openCpu, CpuMs() - c);
    }
    const QString raw = Literal(list->qTransport().SelectSQL(), list->qTransport());
    double rawCpu = 1e99;
    bench::RawFetchResult fetch;
    for (int i = 0; i < 3; ++i) {
        const double c = CpuMs();
        const bench::RawFetchResult r = bench::RawFetch(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), raw);
        rawCpu = std::min(rawCpu, CpuMs() - c);
        if (i == 0 || r.ms < fetch.ms)
            fetch = r;
    }
    report("transport board, radius-2 cross filter (refresh)", open);
    report("  raw fetch of the same statement", fetch.ms);
    std::printf("  ratio %.2f (target: at most 1.30), raw rows %lld\n", open / fetch.ms, fetch.rows);
    report("  processor time of the refresh", openCpu);
    report("  processor time of the raw fetch", rawCpu);
    std::printf("  processor-time ratio %.2f\n", openCpu / rawCpu);

    const int moves = std::min(1000, list->qTransport().RecordCount() - 1);
    list->qTransport().First();
    app.processEvents();
    {
        const int reads = list->DetailReads();
        const double c = CpuMs();
        bench::Timer t;
        for (int i = 0; i < moves; ++i) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(list->Grid, &e);
            app.processEvents();
        }
        const double ms = t.ms();
        const double cpu = CpuMs() - c;
        report("1 000 moves of the current row (total)", ms);
        report("  processor time per move", cpu / moves);
        report("  per move, trucks and contacts re-read (target: under 10 ms)", ms / moves);
        std::printf("  detail reads: %d\n", list->DetailReads() - reads);
    }
    // Each detail's re-read alone.
    for (TDataSet *ds : {&list->qOfferTrucks, &list->qContacts}) {
        bench::Timer t;
        const double c = CpuMs();
        for (int i = 0; i < 100; ++i)
            dm.SetParamAndReopen(*ds, ds->Param(0).Name(), 1000 + i * 7);
        std::printf("  re-read of %-30s %8.2f ms (processor %.2f ms)\n", ds->objectName().toUtf8().constData(),
                    t.ms() / 100, (CpuMs() - c) / 100);
    }
    // A move without painting: the row and its details only.
    {
        TDataSet &q = list->qTransport();
        q.First();
        bench::Timer t;
        const double c = CpuMs();
        for (int i = 0; i < 200; ++i)
            q.Next();
        std::printf("  a move of the dataset alone, details included %8.2f ms (processor %.2f ms)\n", t.ms() / 200,
                    (CpuMs() - c) / 200);
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
