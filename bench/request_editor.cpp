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

#include "bench_support.h"
#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/edit_query_form.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"
#include "support/db/test_database.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

void report(const char *what, double ms, double target)
{
    std::printf("%-48s %10.2f ms   (target %.0f ms)\n", what, ms, target);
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
    for (int round = 0; round < 3; ++round) {
        qRFQ.Edit();
        TfrmEditQuery2 ed(nullptr, dm);
        ed.SetDataSet(&qRFQ);
        bench::Timer t1;
        ed.FormShow();
        app.processEvents();
        open = t1.ms();
        qRFQ.FieldByName(QStringLiteral("RFQ_NO2")).SetValue(round % 2 ? QStringLiteral("B") : QStringLiteral("A"));
        qRFQ.FieldByName(QStringLiteral("TRUCK_REGISTRATION")).SetValue(QStringLiteral("CB %1").arg(round));
        bench::Timer t2;
        if (!ed.Save())
            return 2;
        save = t2.ms();
    }
    report("editor opened on a request with 5 loads", open, 250);
    report("request saved (renumber, entry, touch)", save, 250);
    report("together", open + save, 500);
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
