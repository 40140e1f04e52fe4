// Draws the transport and cargo boards, their editors and their pickers into
// PNG files (the folder given as the first argument), over a database with a
// few offers, to look at them.

#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/offers_forms.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QTemporaryDir>

// Fills a sample database with two more cities, a truck, contact data and notes for KARVONELS row
// 1, and four transport and four cargo offers, then connects a data module to it as admin user 1
// and draws the offer screens into PNG files. The two boards open under one root form, then an
// editor on each board's current row, then the two pickers. Each window is shown, given five
// rounds of events, grabbed and saved in the folder named by the first argument. An editor opens
// only after its board's dataset is put into edit, and that edit is cancelled once the editor is
// deleted.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Without an argument the pictures go to the working directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The settings file is made inside a temporary folder, which QTemporaryDir deletes when main
    // returns.
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    // Today is fixed at 9 December 2026, 10:00. That falls inside every offer's active window
    // below: the earliest runs from 2 to 22 December and the latest from 5 to 25 December.
    FixedClock clock(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (3, 1, 'Пловдив', 'Plovdiv', '4000')");
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (4, 2, 'Хамбург', 'Hamburg', '20095')");
    tdb.exec("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, PRIMARY_H, PRIMARY_L, "
             "SEC_W, SEC_H, SEC_L, STANDARD, CEMT) values (1, 1, 1, 2, 2.45, 2.7, 7.2, 2.45, 2.7, 13.6, 3, 1)");
    // The contact kind is the lowest id in CONTACTINFO_TYPES, so no kind id is written into the
    // statement.
    tdb.exec("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values "
             "(1, 1, (select min(ID) from CONTACTINFO_TYPES), '+359 88 765 4321')");
    tdb.exec("insert into CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values "
             "(1, 1, (select min(ID) from CONTACTINFO_TYPES), '+359 2 123 456')");
    tdb.exec("update KARVONELS set NOTES = 'Плащане до 45 дни' where ID = 1");
    // Each row is origin country, origin city, destination country, destination city. The same
    // four routes serve the transport and the cargo offers; for example, row 0 goes from country
    // 1, city 1 to country 2, city 4.
    const char *places[][4] = {{"1", "1", "2", "4"}, {"1", "3", "2", "2"}, {"2", "4", "1", "1"}, {"2", "2", "1", "3"}};
    for (int i = 0; i < 4; ++i) {
        const auto &p = places[i];
        // After .arg(10 + i) fills %1, the four-string arg fills %2 to %5, and .arg(i + 2) fills
        // %6, the day digit. For i = 1 this gives offer 11, from country 1, city 3 to country 2,
        // city 2, active from 2026-12-03 to 2026-12-23.
        tdb.exec(QStringLiteral("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, CITY, COUNTRY_TO, CITY_TO, ACTIVE_FROM, "
                                "ACTIVE_TO, IS_ACTIVE, CREATOR_ID, DESCRIPTION, NOTES, KARVONEL_PRICE, OUR_PRICE) values "
                                "(%1, 1, %2, %3, %4, %5, '2026-12-0%6', '2026-12-2%6', 1, 1, 'Хладилна композиция, "
                                "тристранно разтоварване', 'Да се обади до 17 ч.', 1800, 2100)")
                     .arg(10 + i).arg(p[0], p[1], p[2], p[3]).arg(i + 2));
        // %1 appears twice, so each offer's truck row shares the offer's id, 10 to 13.
        tdb.exec(QStringLiteral("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT, TRUCK_STATE, "
                                "PRIMARY_W, PRIMARY_H, PRIMARY_L, PRIMARY_VOL, SEC_W, SEC_H, SEC_L, SEC_VOL, STANDARD, "
                                "CEMT) values (%1, %1, 1, 2, 1, 2.45, 2.7, 7.2, 47.6, 2.45, 2.7, 13.6, 90, 3, 1)")
                     .arg(10 + i));
        // Cargo ids run from 20 to 23, with load codes A20 to A23. For i = 0, loading is on
        // 2026-12-02 and the deadline is 2026-12-12.
        tdb.exec(QStringLiteral("insert into CARGO (ID, CLIENT_ID, POST_DATE, LOAD_COUNTRY, LOAD_CITY, LOAD_CODE, "
                                "UNLOAD_COUNTRY, UNLOAD_CITY, LOADING_DATE, DEADLINE, CARGO_DESCRIPTION, WEIGHT, VOLUME, "
                                "CARGO_LENGTH, PACKAGE, IS_ACTIVE, CREATOR_ID, NOTES) values (%1, 1, '2026-12-01', %2, "
                                "%3, 'A%1', %4, %5, '2026-12-0%6', '2026-12-1%6', 'Палети с керамика', 12000, 40, 6.8, "
                                "18, 1, 1, 'Чупливо')")
                     .arg(20 + i).arg(p[0], p[1], p[2], p[3]).arg(i + 2));
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    // User 1 is the CREATOR_ID of every offer inserted above.
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    if (!dm.Connect())
        return 1;
    // Five rounds of event processing let queued events run before a window is grabbed.
    const auto settle = [&app] {
        for (int i = 0; i < 5; ++i)
            app.processEvents();
    };

    TfrmBaseForm root;
    auto *trucks = root.CreateChildForm<TfrmTransport>(dm);
    trucks->resize(1250, 640);
    trucks->show();
    settle();
    trucks->grab().save(out + "/offers_transport.png");
    auto *wares = root.CreateChildForm<TfrmWares>(dm);
    wares->resize(1250, 600);
    wares->show();
    settle();
    wares->grab().save(out + "/offers_cargo.png");

    // The editor is bound to a dataset already in edit mode. Cancel, after the editor is deleted,
    // drops that edit, so no change is posted.
    trucks->qTransport().Edit();
    auto *te = trucks->CreateChildForm<TfrmEditTransport>(dm);
    te->setWindowTitle("Данни за предлаган превоз [редакция]");
    te->SetDataSet(&trucks->qTransport());
    te->show();
    settle();
    te->grab().save(out + "/offers_transport_editor.png");
    delete te;
    trucks->qTransport().Cancel();

    wares->qCargo().Edit();
    auto *ce = wares->CreateChildForm<TfrmEditCargo>(dm);
    ce->setWindowTitle("Данни за товари [редакция]");
    ce->SetDataSet(&wares->qCargo());
    ce->show();
    settle();
    ce->grab().save(out + "/offers_cargo_editor.png");
    delete ce;
    wares->qCargo().Cancel();

    // Key 11 is the second transport offer inserted above; the same variant is then passed to the
    // cargo picker.
    QVariant key = 11;
    // The callback sizes and shows the list, saves its picture, rejects it and returns false.
    ChooseTransportOffer(&root, dm, key, [&](TfrmChooseTransport *list) {
        list->resize(1100, 560);
        list->setModal(true);
        list->show();
        settle();
        list->grab().save(out + "/offers_choose_transport.png");
        list->reject();
        return false;
    });
    ChooseCargoOffer(&root, dm, 1, key, [&](TfrmChooseWares *list) {
        list->resize(1100, 560);
        list->setModal(true);
        list->show();
        settle();
        list->grab().save(out + "/offers_choose_cargo.png");
        list->reject();
        return false;
    });
    // The boards are deleted while root, their parent, still exists.
    delete trucks;
    delete wares;
    return 0;
}
