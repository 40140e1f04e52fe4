// Draws the request editor into PNG files (the folder given as the first
// argument): a one-way request of a Bulgarian carrier, its annex layout, a
// circular request of a foreign carrier on each page, to look at them.

#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "orders/edit_query_form.h"
#include "orders/load_link_menu.h"
#include "orders/load_pages.h"
#include "orders/load_block.h"
#include "orders/request_dataset.h"
#include "support/db/test_database.h"

#include <QToolButton>
#include <QDir>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>

// Builds a sample database with two carriers, carrier contacts, three requests of document types
// 0, 1 and 2 and their loads, then opens the request editor on each request and saves PNG images
// of chosen pages into the output folder. Settings live in a temporary folder, and the clock is
// fixed so anything the editor derives from the current time stays the same between runs. The
// shoot lambda moves the request dataset to one row and puts it in edit mode. It then shows a
// fresh editor, captures each listed page and a few extra views, and cancels the edit so nothing
// is written back. The data must be committed and the lookups refreshed before the dataset opens.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // argv is decoded with the local 8-bit codec; without an argument the images go to the current
    // working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The temporary folder, and the settings file inside it, exist only until main returns.
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath("shots.xdb"));
    // A fresh database of the current schema with sample rows; its connection parameters are
    // copied into the data module below.
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    TMasterDataDM dm;
    // Set to zero so that Connect adds no wait.
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    // A failed connection ends the program with exit code 1 before any image is written.
    if (!dm.Connect())
        return 1;
    // Carrier 1 gets the VAT number and addresses that the requests below also store as their own
    // copies.
    dm.ExecSQL("update KARVONELS set IDENT_NUM_LAW = 'BG121212121', BILLING_ADDRESS = 'гр. София, ул. Първа 1', "
             "ADDRESS = 'гр. София, п.к. 1000' where ID = 1");
    // Carrier 2 is the foreign carrier used by request 3.
    dm.ExecSQL("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE, ADDRESS, BILLING_ADDRESS, IDENT_NUM_LAW) values "
             "(2, 'Spedition Huber GmbH', 2, 'Hauptstr. 5, Muenchen', 'Hauptstr. 5, Muenchen', 'DE123456789')");
    // Two contact entries for carrier 1; the contact person inserted next is contactor 1, which
    // every request refers to.
    dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1001, 1, 1, '0888 123 456')");
    dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1002, 1, 7, 'office@prevozvach.bg')");
    dm.ExecSQL("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (1, 1, 'Иван Петров')");
    // One INSERT template serves all three requests: %1 is the ID, %2 the number, also used to
    // build RFQ_NO_D (101 gives '101A'), %3 DOC_TYPE, %4 STATUS and %5 the carrier.
    const char *request =
        "insert into RFQ (ID, RFQ_NO, RFQ_NO2, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, IS_DISABLED, KARVONEL_ID, "
        "KARVONEL_CONTACTOR_ID, KARVONEL_VAT_NO, KARVONEL_ADDR, KARVONEL_ADDR2, KARVONEL_PHONE, KARVONEL_EMAIL, "
        "OWNER_CLIENT_ID, RECV_CLIENT_ID, TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, TRANSPORT_TYPE, "
        "KV_CURRENCY_TYPE, KV_CURRENCY_VALUE, KV_CURRENCY_PAY_PRICE, PRICE, WITH_VAT, PRICE_DAYS, PRICE_PCS, "
        "ARRANGEMENTS, DRIVER1_NAME, DRIVER1_MOBILE, DRIVER2_NAME) values "
        "(%1, %2, 'A', '%2A', '2026-03-10', %3, %4, 0, %5, 1, 'BG121212121', 'гр. София, ул. Първа 1', "
        "'гр. София, п.к. 1000', '0888 123 456', 'office@prevozvach.bg', -5, -5, 1, 'CA 1234 AB', 'C 5678 EE', "
        "'комплектен товар', 2, 1.95583, 1000, 1955.83, 1, 30, 1, 'Плащане по банков път.', 'Петър Георгиев', "
        "'0899 000 111', 'Георги Иванов')";
    // Request 1 is number 101 of type 0 and carrier 1, request 2 is number 102 of type 1 with
    // status 1, and request 3 is number 103 of type 2 and carrier 2.
    dm.ExecSQL(QString::fromUtf8(request).arg(1).arg(101).arg(0).arg(0).arg(1));
    dm.ExecSQL(QString::fromUtf8(request).arg(2).arg(102).arg(1).arg(1).arg(1));
    dm.ExecSQL(QString::fromUtf8(request).arg(3).arg(103).arg(2).arg(0).arg(2));
    // Load template: %1 is the ID, %2 the request, %3 DIRECTION, %4 LOAD_NUMBER (also placed in
    // both street addresses) and %5 DEAL_NO. RFQ_ADDRESS_ID starts at 0, which means no linked
    // document.
    const char *load =
        "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DIRECTION, LOAD_NUMBER, STATUS, DEAL_NO, DEAL_DATE, "
        "LOAD_COUNTRY, LOAD_CITY, LOAD_CODE, LOAD_ADDRESS, LOAD_INFO, LOAD_DATE_FROM, LOAD_HOUR_TEXT, "
        "LOAD_DOUANNE_COUNTRY, LOAD_DOUANNE_CITY, LOAD_DOUANNE_ADDRESS, UNLOAD_COUNTRY, UNLOAD_CITY, UNLOAD_CODE, "
        "UNLOAD_ADDRESS, UNLOAD_DOUANNE_COUTRY, UNLOAD_DOUANNE_CITY, UNLOAD_DOUANNE_ADDRESS, DEADLINE, "
        "UNLOAD_HOUR_TEXT, LOAD_LENGTH, LOAD_GROSS_WEIGHT, LOAD_PACKAGE, LOAD_DESCRIPTION, CARGO_TYPE) values "
        "(%1, %2, 0, 0, %3, %4, 0, '%5', '2026-03-10', 2, 2, 'DE', 'Industriestr. %4', 'рампа 3', '2026-03-12', "
        "'08:00-12:00', 2, 2, 'Zollamt Nord', 1, 1, 'BG', 'бул. Ботевградско шосе %4', 1, 1, 'Митница София', "
        "'2026-03-16', 'до 16:00', 13.6, 24000, 33, 'Машинни части на палети', 'Безопасен')";
    // Requests of both currencies: 1 and 3 of March 2026 pay 1000 US dollars at
    // 0.86 euro each; 2 of December 2025 pays 1000 euro at 1.95583 leva each.
    dm.ExecSQL("update RFQ set KV_CURRENCY_TYPE = 3, KV_CURRENCY_VALUE = 0.86, PRICE = 860 where ID in (1, 3)");
    dm.ExecSQL("update RFQ set RFQ_DATE = '2025-12-15' where ID = 2");
    // Request 1 gets one load and request 3 gets three, two of direction 0 and one of direction 1;
    // request 2 gets none.
    dm.ExecSQL(QString::fromUtf8(load).arg(11).arg(1).arg(0).arg(1).arg("101A-01"));
    dm.ExecSQL(QString::fromUtf8(load).arg(31).arg(3).arg(0).arg(1).arg("103A-01"));
    dm.ExecSQL(QString::fromUtf8(load).arg(32).arg(3).arg(0).arg(2).arg("103A-02"));
    dm.ExecSQL(QString::fromUtf8(load).arg(33).arg(3).arg(1).arg(3).arg("103A-51"));
    // The load of the first request is a deal of confirmation 12.
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, IS_CONTRACT, STATUS) values (12, 1, 12, 0, 1)");
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 12 where ID = 11");
    // CommitRetaining makes the inserts permanent and keeps the transaction open for the queries
    // that follow.
    dm.IBTransaction.CommitRetaining();
    dm.RefreshLookup(5);
    dm.CurrentUserId = 1;
    dm.IsAdmin = true;
    TDataSet qRFQ;
    // The shared setup configures the request dataset before it opens; the editor reads and writes
    // through this dataset.
    SetupRequestDataSet(qRFQ, dm);
    qRFQ.Open();

    // Captures one request. name becomes part of every file name, and pages lists the pcQuery tab
    // indexes to capture. For example, request 3 with {0, 1, 2} writes
    // editor_type2_foreign_page0.png to page2.png, plus the extra views.
    auto shoot = [&](int id, const QString &name, const QList<int> &pages) {
        qRFQ.Locate("ID", id);
        // Edit mode matches how the editor is opened for a user; the Cancel at the end discards
        // whatever the form changed.
        qRFQ.Edit();
        {
            // The form lives in its own scope, so it is destroyed before the dataset's edit is
            // cancelled.
            TfrmEditQuery2 form(nullptr, dm);
            form.SetDataSet(&qRFQ);
            // With a hook set the link menu's items can be enabled in the images. Because this
            // hook answers 0 and does nothing, no document list can open while drawing.
            form.LinkMenu->ClientDocuments = [](TfrmBaseForm &, TLoadDocCommand, int, int) { return 0; };
            form.show();
            // Called after the hook is set and the form is shown, so the menu's enabling reflects
            // both.
            form.LinkMenu->UpdateActions();
            for (int page : pages) {
                form.pcQuery->setCurrentIndex(page);
                // Processing events lets the tab switch lay out and paint before grab copies the
                // widget.
                app.processEvents();
                form.grab().save(QStringLiteral("%1/editor_%2_page%3.png").arg(out, name).arg(page));
                if (page == 1 || page == 2) {  // the card list of the annex's loads
                    // Page 1 uses the first annex's tab widget and page 2 the second. Index 1
                    // shows the card list, and index 0 is restored so later captures start from
                    // the default tab.
                    QTabWidget *tabs = page == 1 ? form.LoadPages->pcAnnex1 : form.LoadPages->pcAnnex2;
                    tabs->setCurrentIndex(1);
                    app.processEvents();
                    form.grab().save(QStringLiteral("%1/editor_%2_page%3_all.png").arg(out, name).arg(page));
                    tabs->setCurrentIndex(0);
                }
                if (page == 0) {  // the freight, further down the document
                    // Scrolling to y 2000 brings the lower part of the document into view for the
                    // freight image.
                    form.sbDocument->ensureVisible(0, 2000);
                    app.processEvents();
                    form.grab().save(QStringLiteral("%1/editor_%2_page0_freight.png").arg(out, name));
                    // The first call scrolls to the document block; the second scrolls only as far
                    // as it must to also show the cargo document button.
                    form.sbDocument->ensureWidgetVisible(form.LoadPages->DocumentBlock);
                    form.sbDocument->ensureWidgetVisible(form.LoadPages->btnPickCargoDocument);
                    app.processEvents();
                    form.grab().save(QStringLiteral("%1/editor_%2_page0_loads.png").arg(out, name));
                }
            }
            form.hide();
        }
        // Cancel returns the dataset to browsing, so the next Locate works and nothing the editor
        // set is posted.
        qRFQ.Cancel();
    };
    // Request 1 shows only page 0, request 2 adds page 1, and request 3 adds page 2.
    shoot(1, "type0_bg", {0});
    shoot(2, "type1_bg", {0, 1});
    shoot(3, "type2_foreign", {0, 1, 2});
    // Teardown runs in reverse order of setup: dataset, then connection, then settings.
    qRFQ.Close();
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
