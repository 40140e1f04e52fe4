// Draws the client list, the client editor on each page, the settings
// dialog on each page, the carrier list and the carrier editor on each page
// into PNG files (the folder given as the first
// argument), over a database with a few clients, to look at them.

#include "framework/forms/application.h"
#include "framework/settings/settings.h"
#include "masterdata/client_data_form.h"
#include "masterdata/clients_form.h"
#include "masterdata/karvonels_form.h"
#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

// Builds a temporary settings store and a test database, adds cities, clients and carriers,
// connects the data module, then saves a PNG of each list and of every tab page of each editor and
// the settings dialog. Each client gets an activity, two contact entries, an account and a contact
// person. Each carrier gets two trucks, two destinations, a contact entry, two accounts and a
// person. Before an editor opens, its dataset is put into edit mode, and it is cancelled after the
// editor is deleted, so nothing is stored. The program returns 1 if connecting fails and 0
// otherwise.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Output folder: the first argument, otherwise the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // The settings file lives in the temporary folder and goes with it on exit.
    TXMLSettings &store = CreateAppSettings(tmp.filePath("s.xdb"));
    store.WriteString("clientinfo\\company", "Карвонел Логистик ООД");
    store.WriteString("clientinfo\\address", "бул. България 1");
    store.WriteString("clientinfo\\city", "София");
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (3, 1, 'Пловдив', 'Plovdiv', '4000')");
    tdb.exec("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (4, 2, 'Хамбург', 'Hamburg', '20095')");
    // Columns per row: ID, name, country, city, client type and cargo.
    const char *clients[][6] = {{"2", "Агро Експорт АД", "1", "3", "2", "Зърно, слънчоглед"},
                                {"3", "Балкан Фрукт ЕООД", "1", "1", "1", "Плодове и зеленчуци"},
                                {"4", "Hamburg Handels GmbH", "2", "4", "3", "Машини"},
                                {"5", "O'Brien Logistics", "2", "2", "0", ""}};
    for (auto &c : clients) {
        // Apostrophes in the name are doubled so it stays inside its quoted literal. The first arg
        // fills %1 and %2. The int fills %3, which appears twice, so country 1 gives 1 and any
        // other gives 2 for both COUNTRY and CLIENT_BGINT_TYPE. The last arg fills %4 to %6.
        tdb.exec(QStringLiteral("insert into CLIENTS (ID, NAME, COUNTRY, CITY, CLIENT_BGINT_TYPE, CLIENT_TYPE, CARGO, "
                                "CONTACT1, CONTACT3, BILLING_ADDRESS, CTRY_REL1, NOTES) values (%1, '%2', %3, %4, %3, %5, "
                                "'%6', '+359 2 123 456', 'office@example.com', 'ул. Шипка 5', 2, 'Плаща до 30 дни')")
                     .arg(c[0], QString(c[1]).replace("'", "''"))
                     .arg(c[2][0] == '1' ? 1 : 2)
                     .arg(c[3], c[4], c[5]));
        // Sub-selects pick an existing type, so no type ID is assumed.
        tdb.exec(QStringLiteral("insert into ACTIVITIES (ID, CONTACT_ID, ACTIVITY_TYPE, COUNTRY, CITY) values (%1, %1, "
                                "(select min(ID) from ACTIVITY_TYPES), 2, 2)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (%1, %1, "
                                "(select min(ID) from CONTACTINFO_TYPES), '+359 88 123 4567')").arg(c[0]));
        // "1%1" puts a 1 before the client ID (12 for client 2), so the second contact row's ID
        // differs from the first.
        tdb.exec(QStringLiteral("insert into CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1%1, %1, "
                                "(select max(ID) from CONTACTINFO_TYPES), 'sales@example.com')").arg(c[0]));
        tdb.exec(QStringLiteral("insert into BANK_ACCOUNTS (ID, CLIENT_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, "
                                "IS_VAT_ACCOUNT) values (%1, %1, 'Българска народна банка', 'BNBGBGSF', "
                                "'BG80BNBG96611020345678', 0)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into CLIENT_CONTACTORS (ID, CLIENT_ID, PERSON) values (%1, %1, 'Мария Иванова')")
                     .arg(c[0]));
    }
    // Carriers with trucks (one of them with a trailer), destinations,
    // contacts, accounts (a VAT account too) and persons.
    tdb.exec("insert into TRUCK_TYPES (ID, NAME, NAME_ENG, PRIMARY_W, PRIMARY_H, PRIMARY_L, STANDARD, CEMT) "
             "values (2, 'Хладилен камион', 'Reefer truck', 2.45, 2.6, 7.7, 2, 1)");
    // Columns per row: ID, name, country, city and carrier type.
    const char *carrierRows[][5] = {{"2", "Транс Бург ЕООД", "1", "3", "1"},
                                 {"3", "Евро Карго ООД", "1", "1", "2"},
                                 {"4", "Spedition Mueller GmbH", "2", "4", "1"}};
    for (auto &c : carrierRows) {
        tdb.exec(QStringLiteral("insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE, "
                                "EQUIPMENT, CONTACT1, CONTACT3, BILLING_ADDRESS, CTRY_REL1, CTRY_REL2, NOTES) values "
                                "(%1, '%2', %3, %4, %3, %5, 'хладилни, тристранно разтоварване', '+359 2 987 654', "
                                "'disp@example.com', 'ул. Раковска 7', 2, 1, 'Плащане до 45 дни')")
                     .arg(c[0], c[1], c[2], c[3], c[4]));
        // The first truck uses the truck type 2 inserted above. The second, with ID "1%1", has
        // secondary dimensions and a second registration.
        tdb.exec(QStringLiteral("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, REGISTRATION, "
                                "REGISTRATION2, PRIMARY_W, PRIMARY_H, PRIMARY_L, STANDARD, CEMT, ADR) values "
                                "(%1, %1, 2, 3, 'CA 1234 AB', '', 2.45, 2.6, 7.7, 2, 1, 0)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, REGISTRATION, "
                                "REGISTRATION2, PRIMARY_W, PRIMARY_H, PRIMARY_L, SEC_W, SEC_H, SEC_L, STANDARD, CEMT) "
                                "values (1%1, %1, 1, 1, 'PB 5678 CC', 'PB 9012 EE', 2.45, 2.7, 7.2, 2.45, 2.7, 13.6, "
                                "3, 0)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_DESTINATIONS (ID, KARVONEL_ID, COUNTRY_ID) values (%1, %1, 2)")
                     .arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_DESTINATIONS (ID, KARVONEL_ID, COUNTRY_ID) values (1%1, %1, 1)")
                     .arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values "
                                "(%1, %1, (select min(ID) from CONTACTINFO_TYPES), '+359 88 765 4321')").arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_ACCOUNTS (ID, KARVONEL_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, "
                                "IS_VAT_ACCOUNT) values (%1, %1, 'Българска народна банка', 'BNBGBGSF', "
                                "'BG80BNBG96611020345678', 0)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_ACCOUNTS (ID, KARVONEL_ID, BANK_NAME, BANK_CODE, ACCOUNT_CODE, "
                                "IS_VAT_ACCOUNT) values (1%1, %1, 'Българска народна банка', 'BNBGBGSF', "
                                "'BG80BNBG96611020345678', 1)").arg(c[0]));
        tdb.exec(QStringLiteral("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (%1, %1, "
                                "'Георги Петров')").arg(c[0]));
    }
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;

    TfrmBaseForm root;
    auto *list = root.CreateChildForm<TfrmClients>(dm);
    list->resize(1100, 560);
    list->show();
    // Selecting client 3 shows a current row. The repeated processEvents let layout and painting
    // finish before the grab.
    dm.LocateByKey(dm.qClients, "ID", 3);
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    list->grab().save(out + "/clients_list.png");

    // Edit puts the current client into edit mode for the editor. Cancel after deleting the editor
    // discards it.
    dm.qClients.Edit();
    auto *editor = list->CreateChildForm<TfrmEditClient>(dm);
    editor->setWindowTitle("Данни за клиент [редакция]");
    editor->SetDataSet(&dm.qClients);
    editor->show();
    for (int page = 0; page < editor->pcDetails->count(); ++page) {
        editor->pcDetails->setCurrentIndex(page);
        for (int i = 0; i < 3; ++i)
            app.processEvents();
        editor->grab().save(out + QStringLiteral("/client_editor_%1.png").arg(page));
    }
    delete editor;
    dm.qClients.Cancel();

    TfrmClientData settings(nullptr, dm);
    settings.show();
    // ShowPage takes the index as a TSettingsPage, covering each of the dialog's pages.
    for (int page = 0; page < settings.pcSettings->count(); ++page) {
        settings.ShowPage(TSettingsPage(page));
        for (int i = 0; i < 3; ++i)
            app.processEvents();
        settings.grab().save(out + QStringLiteral("/client_settings_%1.png").arg(page));
    }
    settings.hide();
    // The client list is deleted before the carrier list is created on the same root.
    delete list;

    auto *carriers = root.CreateChildForm<TfrmKarvonels>(dm);
    carriers->resize(1200, 620);
    carriers->show();
    dm.LocateByKey(dm.qKarvonels, "ID", 4);
    for (int i = 0; i < 5; ++i)
        app.processEvents();
    carriers->grab().save(out + "/carriers_list.png");

    // Same edit, grab, delete and cancel order as for the client editor.
    dm.qKarvonels.Edit();
    auto *carrier = carriers->CreateChildForm<TfrmEditKarvonel>(dm);
    carrier->setWindowTitle("Данни за превозвач [редакция]");
    carrier->SetDataSet(&dm.qKarvonels);
    carrier->show();
    for (int page = 0; page < carrier->pcDetails->count(); ++page) {
        carrier->pcDetails->setCurrentIndex(page);
        for (int i = 0; i < 3; ++i)
            app.processEvents();
        carrier->grab().save(out + QStringLiteral("/carrier_editor_%1.png").arg(page));
    }
    delete carrier;
    dm.qKarvonels.Cancel();
    delete carriers;
    // Teardown runs in reverse of setup: the database is disconnected before the settings store is
    // destroyed.
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
