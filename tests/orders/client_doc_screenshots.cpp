// Draws the lists of confirmations and contracts into PNG files (the folder
// given as the first argument), over documents of every status, to look at
// them.

#include "framework/forms/application.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "orders/client_doc_editor.h"
#include "orders/client_doc_lists.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

int main(int argc, char **argv)
{
    // Created before any form or data module; the processEvents calls below use it to let each
    // shown form load and paint before it is grabbed.
    TApplication app(argc, argv);
    // The first argument is decoded with the local 8-bit encoding; without one the images go to
    // the working directory, and each file name is appended after a slash.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // A fresh database of the current schema with the sample rows; every insert below adds to it,
    // and the data module later connects with its parameters.
    testsupport::TestDatabase db(testsupport::TestDatabase::Version::Current,
                                 testsupport::TestDatabase::Content::SampleRows);
    // Holds the time at 13 March 2026, 10:00 while main runs, so anything read from this clock
    // comes out the same on each run.
    FixedClock clock(QDateTime(QDate(2026, 3, 13), QTime(10, 0)));
    db.exec("insert into CLIENTS (ID, NAME) values (7, 'Агро Трейд ООД')");
    db.exec("insert into CLIENTS (ID, NAME) values (8, 'Мюлер Логистик ГмбХ')");
    // City 900 in country 2 is the unloading city of each contract's cargo row inserted in the
    // loop.
    db.exec("insert into CITIES (ID, COUNTRY_ID, NAME) values (900, 2, 'Мюнхен')");
    // Indexed by i % 5, so the five descriptions repeat every five documents.
    const char *const descriptions[] = {"Мебели", "Резервни части", "Хранителни стоки", "Машини", "Хартия"};
    // Documents 1 to 20 are confirmations and 21 to 30 contracts, which restart their numbers at 1
    // through i - 20.
    for (int i = 1; i <= 30; ++i) {
        const bool contract = i > 20;
        // Contracts take status 2 when i is a multiple of 4, else 1 for a multiple of 3, else 0
        // (24 gives 2, 21 gives 1, 22 gives 0). Confirmations test 7 first, then 5, then 3: 7 and
        // 14 give 4; 5, 10, 15 and 20 give 2; 3, 6, 9, 12 and 18 give 1.
        const int status = contract ? (i % 4 == 0 ? 2 : i % 3 == 0 ? 1 : 0)
                                    : (i % 7 == 0 ? 4 : i % 5 == 0 ? 2 : i % 3 == 0 ? 1 : 0);
        // QString::arg fills the lowest-numbered placeholder left, every occurrence of it, so %4
        // sets the day of both CONF_DATE and DEADLINE and %18 the year and month before it. For i
        // = 2: client 1, CONF_NO 2, CONF_DATE 2026-03-03, DEADLINE 2026-04-03, price 925, END_DATE
        // 2026-05-14, two deals of 48. A deal number comes with its quotes or as bare NULL, which
        // must stay unquoted; only confirmations of status above 0 get one, e.g. '109-01' for i =
        // 9.
        db.exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, "
                               "WITH_VAT, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, DEADLINE, DEAL_NO, "
                               "LOAD_DESCRIPTION, NOTES, START_DATE, END_DATE, TOTAL_DEALS, COUNT_DEALS, TOTAL_WEIGHT, "
                               "COUNT_WEIGHT) values (%1, %2, %3, '%18-%4', %5, %6, %7, 1, %8, %9, '%10', '%11', "
                               "'2026-04-%4', %12, '%13', '%14', '2026-01-15', '2026-0%15-14', 10, %16, 240, %17)")
                    .arg(i)
                    .arg(i % 3 == 0 ? 8 : i % 2 ? 7 : 1)
                    .arg(contract ? i - 20 : i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(contract ? 1 : 0)
                    .arg(status)
                    .arg(850 + 37.5 * i)
                    .arg(i % 2 + 1)
                    .arg(i % 2 ? 2 : 1)
                    .arg(i % 2 ? "BG" : "DE")
                    .arg(i % 2 ? "DE" : "BG")
                    .arg(status > 0 && !contract ? QStringLiteral("'%1-01'").arg(100 + i) : QStringLiteral("NULL"))
                    .arg(QString::fromUtf8(descriptions[i % 5]))
                    .arg(i == 1 || i == 21 ? QStringLiteral("Разтоварване до 16:00 ч.") : QString())
                    .arg(3 + i % 6)
                    .arg(i % 4)
                    .arg(24.0 * (i % 4))
                    // Documents of both currencies: leva in December 2025, euro from 2026.
                    .arg(i % 2 ? QStringLiteral("2025-12") : QStringLiteral("2026-03")));
        // Each contract also gets a prime cargo row, ID 1000 + i, tied to it through
        // RFQ_ADDRESS_ID, with no request and city 900 to unload in.
        if (contract)
            db.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, "
                                   "UNLOAD_CITY) values (%1, 0, %2, 1, 0, 1, 900)")
                        .arg(1000 + i)
                        .arg(i));
    }
    // A cargo row and the client's data for confirmation 1; three deals of
    // request 500 under contract 21.
    db.exec("update RFQ_CONFIRM set CLIENT_ID = 1, CLIENT_VAT_NO = 'BG123456789', CLIENT_ADDR = 'гр. София, "
            "бул. Витоша 10', CLIENT_ADDR2 = 'гр. София, п.к. 1000', CLIENT_PHONE = '02 987 65 43', CLIENT_EMAIL = "
            "'office@klient.bg', TRUCK_TYPE_ID = 1, TRUCK_REGISTRATION = 'CA 1234 AB', TRAILER_REGISTRATION = "
            "'CA 5678 EB', TRANSPORT_TYPE = 'комплектен товар', PRICE_DAYS = 30, PRICE_PCS = 1, ARRANGEMENTS = "
            "'Плащане по банков път' where ID = 1");
    // RFQ_ID 0 and RFQ_ADDRESS_ID 1 tie this row to the document rather than to a request, and its
    // full loading and unloading detail fills the editor's cargo part.
    db.exec("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, LOAD_COUNTRY, LOAD_CITY, "
            "LOAD_ADDRESS, LOAD_DATE_FROM, LOAD_HOUR_TEXT, UNLOAD_COUNTRY, UNLOAD_CITY, UNLOAD_ADDRESS, DEADLINE, "
            "LOAD_GROSS_WEIGHT, LOAD_LENGTH, LOAD_PACKAGE, LOAD_DESCRIPTION, CARGO_TYPE) values (2001, 0, 1, 1, 0, 1, 1, "
            "1, 'ул. Складова 5', '2025-12-18', '8:00-12:00', 2, 2, 'Industriestr. 12', '2025-12-21', 18000, 13.6, 33, "
            "'Мебели на палети', 'Безопасен')");
    // Confirmation 2, of March 2026: a freight of 1000 US dollars at 0.86 euro each.
    db.exec("update RFQ_CONFIRM set CLIENT_ID = 1, CLIENT_VAT_NO = 'BG123456789', CLIENT_ADDR = 'гр. София, "
            "бул. Витоша 10', TRUCK_TYPE_ID = 1, TRUCK_REGISTRATION = 'CA 4321 AB', KV_CURRENCY_TYPE = 3, "
            "KV_CURRENCY_VALUE = 0.86, KV_CURRENCY_PAY_PRICE = 1000, PRICE = 860, WITH_VAT = 1, "
            "PRICE_DAYS = 30, PRICE_PCS = 1 where ID = 2");
    // Request 500 carries the plates and price of the deals linked to contract 21 below.
    db.exec("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, "
            "RECV_CLIENT_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, PRICE) values (500, 500, '500', '2026-03-01', 1, "
            "1, 1, -5, -5, 'PB 1111 AA', 'PB 2222 BB', 1100)");
    // Deals 3001 to 3003 of request 500, each tied to contract 21 through RFQ_ADDRESS_ID with
    // status 1; k is one digit, so it completes deal numbers 500-01 to 500-03 and the March dates
    // directly.
    for (int k = 1; k <= 3; ++k)
        db.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, DEAL_NO, "
                               "DEAL_DATE, LOAD_DATE_FROM, LOAD_GROSS_WEIGHT, LOAD_DESCRIPTION) values (%1, 500, 21, 0, "
                               "1, %2, '500-0%2', '2026-03-0%2', '2026-03-1%2', 24000, 'Хартия на ролки')")
                    .arg(3000 + k)
                    .arg(k));
    // Brings contract 21's counts in line with those three deals: 3 runs and 72, the three 24000
    // kg loads in tonnes.
    db.exec("update RFQ_CONFIRM set COUNT_DEALS = 3, COUNT_WEIGHT = 72, PRICE = 1500, CLIENT_ID = 1 where ID = 21");
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = db.params();
    // Without a connection no image is written and the exit code is 1.
    if (!dm.Connect())
        return 1;
    // Set after connecting and before any list is built, so each form is created under the sample
    // admin user.
    dm.IsAdmin = true;
    dm.CurrentUserId = testsupport::sample::AdminUser;
    {
        // Scoped so the confirmations list and its editors are destroyed before the contracts list
        // is built.
        TfrmRFQConfList list(nullptr, dm);
        list.resize(1100, 640);
        list.show();
        // Runs the pending events so the list has loaded and laid out its rows before grab() draws
        // it.
        app.processEvents();
        list.grab().save(out + "/confirmations_all.png");
        // Tab 1 is saved as the pending view; tab 0 is restored before the rows are located for
        // the editors.
        list.tsDocuments->setCurrentIndex(1);
        app.processEvents();
        list.grab().save(out + "/confirmations_pending.png");
        list.tsDocuments->setCurrentIndex(0);
        app.processEvents();
        // If document 1 is not in the list, both of its editor images are skipped.
        if (list.LocateKey(1)) {
            // The row is put in edit mode before the editor is bound to the dataset, and cancelled
            // afterwards so nothing the editor shows is written back.
            list.qRFQConf.Edit();
            TfrmEditRFQConf editor(&list, dm);
            editor.SetDataSet(&list.qRFQConf);
            editor.setWindowTitle(QStringLiteral("Потвърждениe [редакция]"));
            editor.show();
            // Sized after show(), then events are run so the layout settles before the grab.
            editor.resize(1000, 1000);
            app.processEvents();
            editor.grab().save(out + "/confirmation_editor.png");
            // Scrolls the document area to its end so the second image shows the part below the
            // first.
            editor.sbDocument->verticalScrollBar()->setValue(editor.sbDocument->verticalScrollBar()->maximum());
            app.processEvents();
            editor.grab().save(out + "/confirmation_editor_bottom.png");
            list.qRFQConf.Cancel();
        }
        // Document 2, dated March 2026 with a freight in US dollars at 0.86, shows the editor for
        // the newer currency.
        if (list.LocateKey(2)) {
            list.qRFQConf.Edit();
            TfrmEditRFQConf editor(&list, dm);
            editor.SetDataSet(&list.qRFQConf);
            editor.setWindowTitle(QStringLiteral("Потвърждениe [редакция]"));
            editor.show();
            editor.resize(1000, 1000);
            app.processEvents();
            editor.grab().save(out + "/confirmation_editor_2026.png");
            editor.sbDocument->verticalScrollBar()->setValue(editor.sbDocument->verticalScrollBar()->maximum());
            app.processEvents();
            editor.grab().save(out + "/confirmation_editor_2026_bottom.png");
            list.qRFQConf.Cancel();
        }
        list.hide();
    }
    {
        // Built only after the confirmations list is gone, then shown, grabbed and edited the same
        // way.
        TfrmRFQContractsList list(nullptr, dm);
        list.resize(1200, 640);
        list.show();
        app.processEvents();
        list.grab().save(out + "/contracts_all.png");
        // Contract 21 is the one with the three deals of request 500 and the counts set above.
        if (list.LocateKey(21)) {
            list.qRFQContracts.Edit();
            TfrmEditRFQContract editor(&list, dm);
            editor.SetDataSet(&list.qRFQContracts);
            editor.setWindowTitle(QStringLiteral("Договор [редакция]"));
            editor.show();
            editor.resize(1000, 1000);
            app.processEvents();
            editor.grab().save(out + "/contract_editor.png");
            editor.sbDocument->verticalScrollBar()->setValue(editor.sbDocument->verticalScrollBar()->maximum());
            app.processEvents();
            editor.grab().save(out + "/contract_editor_bottom.png");
            list.qRFQContracts.Cancel();
        }
        list.hide();
    }
    dm.Disconnect();
    return 0;
}
