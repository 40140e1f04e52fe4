// The lists of confirmations and contracts on a working office's data.
//
//   bench_client_doc_lists [--rows N]   (QT_QPA_PLATFORM=offscreen is fine)
//
// Makes a database (embedded engine) with N confirmations (10 000 by
// default), N / 5 contracts with their own cargo rows and 2 N request loads,
// 200 of them linked to one contract as its deals; then measures the
// confirmation list opened on "Всички" with its first screen painted (target
// 1 s, the best of three), the contract list the same way, and the contract
// with 200 deals saved from its list with the entries of its deals made
// again (target 1 s).

#include "bench_support.h"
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

#include <algorithm>
#include <cstdio>

namespace {

void report(const char *what, double ms, double target)
{
    std::printf("%-52s %10.2f ms   (target %.0f ms)\n", what, ms, target);
}

template <class List>
List *OpenBest(TfrmBaseForm &root, TMasterDataDM &dm, QApplication &app, const char *what)
{
    List *list = nullptr;
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        delete list;
        bench::Timer t;
        list = root.CreateChildForm<List>(dm);
        list->resize(1200, 640);
        list->show();
        app.processEvents();
        list->repaint();
        best = std::min(best, t.ms());
    }
    report(what, best, 1000);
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
            "(:i * 2, :i, iif(:i <= 200, %1 + 1, 0), 0, :i || '-1', 1, 24000); "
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
    {
        list->qDocs.Locate(QStringLiteral("ID"), rows + 1);
        bench::Timer t;
        list->qDocs.Edit();
        list->qDocs.FieldByName(QStringLiteral("PRICE")).SetAsFloat(1650);
        list->qDocs.Post();
        report("contract of 200 deals saved, entries made again", t.ms(), 1000);
        std::printf("  entries at the new price: %d\n",
                    dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and AMT = 1650")));
    }
    {
        // The same contract through its editor: opened with its 200 deals and
        // their summary, then saved at another price.
        list->qDocs.Locate(QStringLiteral("ID"), rows + 1);
        list->qDocs.Edit();
        TfrmEditRFQContract editor(list, dm);
        editor.SetDataSet(&list->qDocs);
        bench::Timer open;
        editor.FormShow();
        report("contract editor opened on 200 deals, summary made", open.ms(), 1000);
        std::printf("  deals listed: %d, runs used: %s\n", editor.qList.RecordCount(),
                    editor.lblRunsUsed->text().toUtf8().constData());
        list->qDocs.FieldByName(QStringLiteral("PRICE")).SetAsFloat(1700);
        bench::Timer t;
        const bool saved = editor.SaveFirst();
        report("contract of 200 deals saved through its editor, entries made again", t.ms(), 1000);
        std::printf("  saved: %s, entries at the new price: %d\n", saved ? "yes" : "no",
                    dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and AMT = 1700")));
        list->qDocs.Cancel();
    }
    delete list;
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
