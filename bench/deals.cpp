// The deals window on a generated database.
//
//   bench_deals [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database from the schema in a temporary folder (embedded engine)
// with N requests (10 000 by default), two loads (deals) each, N client
// documents linked to the first load of each request and 3 N expenses; then
// measures the window opened with both lists filled and painted (target 1 s)
// and a filter refresh of the deal list (0.5 s).

#include "bench_support.h"
#include "framework/forms/application.h"
#include "framework/lists/data_grid.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_frames.h"
#include "orders/deals_form.h"
#include "support/db/test_database.h"

#include <QLineEdit>
#include <QTabBar>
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
    {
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
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;

    TfrmBaseForm root;
    TfrmDeals *form = nullptr;
    {
        bench::Timer t;
        form = root.CreateChildForm<TfrmDeals>(dm);
        form->resize(1200, 760);
        form->show();
        app.processEvents();
        form->repaint();
        report("window opened, both lists filled and painted", t.ms(), 1000);
        std::printf("  documents: %d, deals: %d\n", form->frameConf->qList.RecordCount(),
                    form->frameCargo->qList.RecordCount());
    }
    {
        bench::Timer t;
        form->frameCargo->eNoFrom->setText(QStringLiteral("5000"));
        form->frameCargo->tsDocuments->setCurrentIndex(1);  // refreshes
        app.processEvents();
        form->frameCargo->repaint();
        report("deal list filtered (number, tab) and painted", t.ms(), 500);
        std::printf("  deals: %d\n", form->frameCargo->qList.RecordCount());
    }
    {
        bench::Timer t;
        form->frameCargo->aRefresh->trigger();
        app.processEvents();
        form->frameCargo->repaint();
        report("deal list refreshed on its row", t.ms(), 500);
    }
    {
        // Where the time goes: the deal list's statement alone, then the
        // document list's.
        bench::Timer t;
        form->frameCargo->qList.Close();
        form->frameCargo->qList.Open();
        report("  deal list reopened (no paint)", t.ms(), 0);
        bench::Timer t2;
        form->frameConf->qList.Close();
        form->frameConf->qList.Open();
        report("  document list reopened (no paint)", t2.ms(), 0);
    }
    delete form;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
