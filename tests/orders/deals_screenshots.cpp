// Draws the deals window, the pick-deal dialog and list, the expenses window
// (editable and read-only) and the expense editor in its three modes into
// PNG files (the folder given as the first argument).

#include "framework/forms/application.h"
#include "framework/lists/data_grid.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_frames.h"
#include "orders/deal_pick.h"
#include "orders/deals_form.h"
#include "orders/expenses_form.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // The PNGs go to the folder named by the first argument, or to the current one without an
    // argument.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir dir;
    // Settings live in a temporary file, with a company name stored under clientinfo\company.
    CreateAppSettings(dir.filePath("shots.xdb")).WriteString("clientinfo\\company", "Карвонел ООД");
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    // Twelve requests, ids 1 to 12, numbers 120 to 131, dated 1 to 12 March 2024; every third one
    // (i = 0, 3, 6, 9) has status 1, and the invoiced flag alternates.
    for (int i = 0; i < 12; ++i) {
        const int rfq = 1 + i;
        tdb.exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
                                "STATUS, PRICE, TRUCK_REGISTRATION, TRAILER_REGISTRATION, INVOICED) values (%1, %2, "
                                "'2024-03-%3', 1, 1, 1, %4, 1000, 'CA%5AB', 'CA%5EE', %6)")
                     .arg(rfq)
                     .arg(120 + i)
                     .arg(1 + i, 2, 10, QLatin1Char('0'))
                     .arg(i % 3 == 0 ? 1 : 0)
                     .arg(1000 + i)
                     .arg(i % 2));
        // One confirmation per request, id 100 + i and number 500 + i; only i = 4 is a contract,
        // and every third has status 1 with deal number "<120 + i>-01", e.g. "120-01" for i = 0.
        tdb.exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, DEAL_NO, "
                                "PRICE, LOAD_DESCRIPTION, TRUCK_REGISTRATION, TOTAL_DEALS, TOTAL_WEIGHT, COUNT_DEALS, "
                                "COUNT_WEIGHT, START_DATE, END_DATE, KV_CURRENCY_PAY_PRICE) values (%1, 1, %2, "
                                "'2024-03-%3', %4, %5, %6, 1500, 'Плодове', 'CA1234AB', 10, 200, 2, 30, '2024-01-01', "
                                "'2024-12-31', 1500)")
                     .arg(100 + i)
                     .arg(500 + i)
                     .arg(1 + i, 2, 10, QLatin1Char('0'))
                     .arg(i == 4 ? 1 : 0)
                     .arg(i % 3 == 0 ? 1 : 0)
                     .arg(i % 3 == 0 ? QStringLiteral("'%1-01'").arg(120 + i) : QStringLiteral("NULL")));
        // Two loads per request, id 1000 + 10i + k, so request 1 gets 1001 and 1002.
        for (int k = 1; k <= 2; ++k) {
            // The first load of every third request is linked to that request's confirmation.
            const bool linked = i % 3 == 0 && k == 1;
            // Linked loads are documented (status 2 for i = 6), unlinked ones pending, except the
            // second load of i = 7 with status 4.
            const int status = linked ? (i == 6 ? 2 : 1) : (i == 7 && k == 2 ? 4 : 0);
            tdb.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, "
                                    "LOAD_CODE, UNLOAD_CODE, LOAD_GROSS_WEIGHT, LOAD_DESCRIPTION, LOAD_DATE_FROM, INVOICED) "
                                    "values (%1, %2, %3, 0, '%4-%5', '2024-03-%6', %7, 'SOF', 'MUC', 12500, 'Плодове', "
                                    "'2024-03-20', %8)")
                         .arg(1000 + i * 10 + k)
                         .arg(rfq)
                         .arg(linked ? 100 + i : 0)
                         .arg(120 + i)
                         .arg(k, 2, 10, QLatin1Char('0'))
                         .arg(2 + i, 2, 10, QLatin1Char('0'))
                         .arg(status)
                         .arg(linked ? 1 : 0));
        }
    }
    // Three expenses on load 1001, one per IO_TYPE 1 to 3, the second in currency 2 with its
    // converted amount given in AMT_BG.
    tdb.exec("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, "
             "AMT_TOTAL, HAS_VAT, INCLUDE_IN_PRICE, TRANSIT) values (1, 1001, 1, 1, 'Митница Калотина', 100, 1, 100, 20, "
             "120, 1, 1, NULL)");
    tdb.exec("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, "
             "AMT_TOTAL, HAS_VAT, INCLUDE_IN_PRICE, TRANSIT) values (2, 1001, 2, 1, 'Престой', 50, 2, 97.79, 0, "
             "97.79, 0, NULL, NULL)");
    tdb.exec("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, INFO, AMT, CURRENCY, AMT_BG, VAT, "
             "AMT_TOTAL, HAS_VAT, INCLUDE_IN_PRICE, TRANSIT) values (3, 1001, 3, 1, 'Складиране', 40, 1, 40, 8, "
             "48, 1, 1, 0)");
    // Holds the current time at 20.3.2024 10:00 for everything drawn below; it lives until main
    // returns.
    FixedClock clock(QDateTime(QDate(2024, 3, 20), QTime(10, 0)));
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    // Without a connection nothing is drawn and the exit code is 1.
    if (!dm.Connect())
        return 1;
    {
        // Each block scopes its forms, so one is destroyed before the next opens.
        TfrmDeals form(nullptr, dm);
        form.show();
        app.processEvents();
        // Makes 1001, the load with expenses, the current row before drawing.
        form.frameCargo->qList.Locate("ID", 1001);
        app.processEvents();
        // grab renders the widget into a pixmap, which is saved as PNG.
        form.grab().save(out + "/deals.png");
    }
    {
        TfrmPickDeal pick(nullptr, dm);
        pick.eDealNo->setText("121-01");
        pick.show();
        app.processEvents();
        pick.grab().save(out + "/pick_deal.png");
        // The pick list drawn on its own, with no number typed.
        TfrmDealsPickList list(nullptr, dm);
        list.show();
        app.processEvents();
        list.grab().save(out + "/pick_list.png");
    }
    {
        TfrmExpenses exp(nullptr, dm);
        exp.Open(1001);
        exp.show();
        app.processEvents();
        exp.grab().save(out + "/expenses.png");
        // The same window redrawn after switching it to read-only.
        exp.SetReadOnly();
        app.processEvents();
        exp.grab().save(out + "/expenses_readonly.png");
    }
    {
        TfrmExpenses exp(nullptr, dm);
        exp.Open(1001);
        const char *names[] = {"carrier", "cargo", "client"};
        int n = 0;
        // Replaces the editor's modal run: draws it and returns 0; n steps through names in the
        // order of the loop below.
        exp.ExecEditor = [&](TfrmEditExpense *e) {
            e->show();
            app.processEvents();
            e->grab().save(out + QStringLiteral("/expense_editor_%1.png").arg(QLatin1String(names[n++])));
            return 0;
        };
        // Opens the editor once per side, matching names: carrier, cargo, client.
        for (TfrmExpenses::TSide *s : {&exp.Carrier, &exp.Cargo, &exp.Client})
            exp.EditExpense(*s);
    }
    {
        // The same deal under a request of 2026: its amounts are in euro.
        dm.ExecSQL("update RFQ set RFQ_DATE = '2026-02-10' where ID = (select RFQ_ID from RFQ_LOADS where ID = 1001)");
        // A fresh window, so the amounts are read again after the request date moved into 2026.
        TfrmExpenses exp(nullptr, dm);
        exp.Open(1001);
        exp.show();
        app.processEvents();
        exp.grab().save(out + "/expenses_2026.png");
        exp.ExecEditor = [&](TfrmEditExpense *e) {
            e->show();
            app.processEvents();
            e->grab().save(out + "/expense_editor_2026.png");
            return 0;
        };
        // Only the carrier side's editor is drawn in euro.
        exp.EditExpense(exp.Carrier);
    }
    // Disconnects before the settings are destroyed.
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
