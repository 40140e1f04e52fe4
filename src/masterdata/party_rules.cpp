/*
 * Builds the client and carrier register descriptions as plain data and implements the rules every
 * register shares. MakeClientRegister and MakeKarvonelRegister fill a TPartyRegister with list,
 * sort, filter, SQL and detail settings, using the helper builders for the detail kinds both
 * registers have. ClientRegister and KarvonelRegister build each description once per data module
 * and cache it until that module is destroyed. The rule functions then read a register:
 * PartyTypeFilter picks a tab's expression, PartyUsageCount sums the guard counts, and
 * DeletePartyDetails and PurgeParty run the delete statements with the key appended. The truck
 * helpers format volumes into calculated fields, and CheckBankAccount with ApplyBankAccountCheck
 * validates and upper-cases IBAN and BIC before a post.
 */
#include "masterdata/party_rules.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/refdata_rules.h"

#include <map>
#include <optional>

const QString InvalidIbanText = QStringLiteral("Невалиден IBAN!");
const QString IbanBicMismatchText = QStringLiteral("Тези IBAN не отговаря на въведения BIC!\n\rПроверете ги!");

namespace {

// The contact information both registers keep; only the table, the owner's
// parameter and the counter differ.
TPartyDetail ContactInfoDetail(TMasterDataDM &dm, const QString &table, const QString &param, int counter)
{
    TPartyDetail contacts;
    contacts.DataSetName = QStringLiteral("qContactInfo");
    contacts.Table = table;
    contacts.OwnerField = QStringLiteral("CONTACT_ID");
    contacts.ListParam = contacts.EditParam = param;
    // Table and param are spliced in, so the carrier register reads "select ... from
    // KARVONEL_CONTACTINFO where CONTACT_ID = :KARVONEL"; the owner column is CONTACT_ID for both
    // registers.
    contacts.ListSQL = contacts.EditSQL =
        QStringLiteral("select ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT from %1\nwhere CONTACT_ID = :%2")
            .arg(table, param);
    contacts.Counter = counter;
    contacts.PanelCaption = QStringLiteral(" Информация за контакти");
    contacts.PageCaption = QStringLiteral("Контакти");
    contacts.PageName = QStringLiteral("tsContacts");
    // The list's copy of this column is taken before AutoDropDown is set, so only the editor's
    // grid drops the type list down on edit; the panel keeps the plain lookup.
    TPartyColumn infoType{QStringLiteral("CONTACTINFO_TYPE_ID"), QStringLiteral("Тип"), 12, &dm.qContactInfoTypes};
    contacts.ListColumns = {infoType, {QStringLiteral("TEXT"), QStringLiteral("Информация"), 80}};
    infoType.AutoDropDown = true;
    contacts.EditColumns = {infoType, {QStringLiteral("TEXT"), QStringLiteral("Информация"), 80}};
    return contacts;
}

// The bank accounts of a party, without their statements and owner.
TPartyDetail BankAccountsDetail(const QString &dataSetName, const QString &table, int counter,
                                const QString &pageCaption)
{
    TPartyDetail accounts;
    accounts.DataSetName = dataSetName;
    accounts.Table = table;
    accounts.Counter = counter;
    accounts.PanelCaption = QStringLiteral(" Банкови сметки");
    accounts.PageCaption = pageCaption;
    accounts.PageName = QStringLiteral("tsAccounts");
    accounts.ListColumns = accounts.EditColumns = {{QStringLiteral("BANK_NAME"), QStringLiteral("Банка"), 80},
                                                   {QStringLiteral("BANK_CODE"), QStringLiteral("BIC"), 25},
                                                   {QStringLiteral("ACCOUNT_CODE"), QStringLiteral("IBAN"), 25}};
    // FixedFields and FixedValues pair by index, so IS_VAT_ACCOUNT gets 0 before a post.
    // OwnerField, the params and both selects stay empty here and must be filled in by each
    // caller.
    accounts.FixedFields = {QStringLiteral("IS_VAT_ACCOUNT")};
    accounts.FixedValues = {0};
    accounts.BankAccounts = true;
    return accounts;
}

// The contact persons of a party; a person needs a name.
TPartyDetail ContactPersonsDetail(const QString &table, const QString &ownerField, const QString &param,
                                  int counter, const QString &listCaption)
{
    TPartyDetail persons;
    persons.DataSetName = QStringLiteral("qContactPersons");
    persons.Table = table;
    persons.OwnerField = ownerField;
    persons.ListParam = persons.EditParam = param;
    // %1 appears twice and both take the owner field: CLIENT_CONTACTORS, CLIENT_ID and CLIENT give
    // "select ID, CLIENT_ID, PERSON from CLIENT_CONTACTORS where CLIENT_ID = :CLIENT".
    persons.ListSQL = persons.EditSQL =
        QStringLiteral("select ID, %1, PERSON from %2\nwhere %1 = :%3").arg(ownerField, table, param);
    persons.Counter = counter;
    persons.PanelCaption = QStringLiteral(" Лица за контакти");
    persons.PageCaption = QStringLiteral("Л. за конт.");
    persons.PageName = QStringLiteral("tsPersons");
    // Only the panel's caption varies per register; the editor's title is the same for both.
    persons.ListColumns = {{QStringLiteral("PERSON"), listCaption, 80}};
    persons.EditColumns = {{QStringLiteral("PERSON"), QStringLiteral("Лица за контакт"), 80}};
    persons.RequiredFields = {QStringLiteral("PERSON")};
    return persons;
}

// Builds a new description on each call; the lookup columns keep pointers into dm's datasets, so
// the result belongs to that data module and is cached per module by RegisterOf.
TPartyRegister MakeClientRegister(TMasterDataDM &dm)
{
    TPartyRegister r;
    r.ListName = QStringLiteral("CLIENTS");
    r.ListObjectName = QStringLiteral("frmClients");
    r.BaseCaption = QStringLiteral("Картотека Клиенти");
    r.EditorName = QStringLiteral("frmEditClient");
    r.EditorCaption = QStringLiteral("Данни за клиент");
    r.Table = QStringLiteral("CLIENTS");
    r.KeyCounter = 43;
    r.NoticeKind = 2;
    r.NationalityField = QStringLiteral("CLIENT_BGINT_TYPE");
    r.KindField = QStringLiteral("CLIENT_TYPE");
    // Kinds is indexed by the CLIENT_TYPE value, so index 1 names value 1. The type tabs below
    // filter on the same values 0 to 4, and tab 0 matches every row.
    r.Kinds = {QStringLiteral("<няма данни>"), QStringLiteral("Внос"), QStringLiteral("Износ"),
               QStringLiteral("Внос/Износ"), QStringLiteral("Карвонел")};
    r.NameCaption = QStringLiteral("Фирма");
    r.TypeTabsName = QStringLiteral("tsClientTypes");
    r.TypeTabs = {
        {QStringLiteral("Всички"), QStringLiteral("(1=1)"), QStringLiteral("всички")},
        {QStringLiteral("Без данни"), QStringLiteral("(cl.CLIENT_TYPE = 0)"), QStringLiteral("без данни")},
        {QStringLiteral("Внос"), QStringLiteral("(cl.CLIENT_TYPE = 1)"), QStringLiteral("вносители")},
        {QStringLiteral("Износ"), QStringLiteral("(cl.CLIENT_TYPE = 2)"), QStringLiteral("износители")},
        {QStringLiteral("Внос/Износ"), QStringLiteral("(cl.CLIENT_TYPE = 3)"), QStringLiteral("внос/износ")},
        {QStringLiteral("Карвонели"), QStringLiteral("(cl.CLIENT_TYPE = 4)"), QStringLiteral("карвонели")},
    };
    // The key is appended to each statement, e.g. key 17 gives "... where CLIENT_ID = 17"; a
    // non-zero count refuses the delete.
    r.GuardSQL = {QStringLiteral("select count(*) cnt from RFQ_CONFIRM where CLIENT_ID = ")};
    // CascadeSQL runs when a saved client is deleted, and PurgeSQL when one was never saved; both
    // cover the same four tables. ACTIVITIES and CONTACTINFO rows are owned through CONTACT_ID,
    // the others through CLIENT_ID.
    r.CascadeSQL = {QStringLiteral("Delete from ACTIVITIES where CONTACT_ID = "),
                    QStringLiteral("Delete from CONTACTINFO where CONTACT_ID = "),
                    QStringLiteral("Delete from BANK_ACCOUNTS where CLIENT_ID = "),
                    QStringLiteral("Delete from CLIENT_CONTACTORS where CLIENT_ID =")};
    r.PurgeSQL = {QStringLiteral("delete from CONTACTINFO where CONTACT_ID = "),
                  QStringLiteral("delete from ACTIVITIES where CONTACT_ID = "),
                  QStringLiteral("delete from BANK_ACCOUNTS where CLIENT_ID = "),
                  QStringLiteral("delete from CLIENT_CONTACTORS where CLIENT_ID = ")};
    // SortFields and SortExpressions pair by index, so sorting on CTRY_NAME orders by c1.name.
    // TitleButtons equals their count, eight here.
    r.SortFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3")};
    r.SortExpressions = {QStringLiteral("cl.NAME"),      QStringLiteral("c1.code"), QStringLiteral("c1.name"),
                         QStringLiteral("ct.post_code"), QStringLiteral("ct.name"), QStringLiteral("c2.code"),
                         QStringLiteral("c3.code"),      QStringLiteral("c4.code")};
    r.TitleButtons = 8;
    // ListWidths pairs with ListFields by index: twelve fields and twelve widths, so NAME is 190
    // pixels wide and CONTACT3 is 130. A new field needs a width at the same position.
    r.ListFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3"),     QStringLiteral("BILLING_ADDRESS"),
                    QStringLiteral("CONTACT1"),  QStringLiteral("CONTACT2"),  QStringLiteral("CONTACT3")};
    r.ListWidths = {190, 34, 90, 60, 110, 46, 46, 46, 150, 110, 90, 130};
    r.HiddenListFields = {QStringLiteral("CARGO"),   QStringLiteral("NOTES"),        QStringLiteral("IDENT_NUM"),
                          QStringLiteral("IDENT_NUM_LAW"), QStringLiteral("ADDRESS"), QStringLiteral("MOL"),
                          QStringLiteral("BGINT_TYPE_D"),  QStringLiteral("COUNTRY_D"), QStringLiteral("ID"),
                          QStringLiteral("COUNTRY"), QStringLiteral("CITY"), QStringLiteral("CLIENT_TYPE"),
                          QStringLiteral("CLIENT_BGINT_TYPE")};
    r.TopMemoField = QStringLiteral("CARGO");
    r.TopMemoCaption = QStringLiteral(" Товари");
    r.FirstPage = QStringLiteral("tsActivities");

    TPartyDetail activities;
    activities.DataSetName = QStringLiteral("qActivities");
    activities.Table = QStringLiteral("ACTIVITIES");
    activities.OwnerField = QStringLiteral("CONTACT_ID");
    // The rows are tied to the client through CONTACT_ID, but the select's parameter is named
    // CLIENT_ID.
    activities.ListParam = activities.EditParam = QStringLiteral("CLIENT_ID");
    activities.ListSQL = activities.EditSQL =
        QStringLiteral("select ID, CONTACT_ID, ACTIVITY_TYPE, COUNTRY, CITY from ACTIVITIES\n"
                       "where CONTACT_ID = :CLIENT_ID");
    activities.Counter = 3;
    activities.PanelCaption = QStringLiteral(" Дейности");
    activities.PageCaption = QStringLiteral("Дейности");
    activities.PageName = QStringLiteral("tsActivities");
    TPartyColumn type{QStringLiteral("ACTIVITY_TYPE"), QStringLiteral("Дейност"), 16, &dm.qActivityTypes};
    TPartyColumn country{QStringLiteral("COUNTRY"), QStringLiteral("Държава"), 14, &dm.qCountries};
    TPartyColumn city{QStringLiteral("CITY"), QStringLiteral("Град"), 14, &dm.qCities};
    // The list columns are copied here, before AutoDropDown and the country list change. The panel
    // therefore shows countries from qCountries without drop-down, and only the editor's copies
    // get both changes.
    activities.ListColumns = {type, country, city};
    type.AutoDropDown = country.AutoDropDown = city.AutoDropDown = true;
    country.List = &dm.qCountries1;
    // The editor offers the cities of the activity's country (its own list).
    activities.EditColumns = {type, country, city};
    r.Details << activities;

    r.Details << ContactInfoDetail(dm, QStringLiteral("CONTACTINFO"), QStringLiteral("CLIENT_ID"), 5);

    // The panel lists every account by ID, while the editor selects only rows with IS_VAT_ACCOUNT
    // = 0. FixedOnlyWhenNull stays false, so each post writes 0 there.
    TPartyDetail accounts = BankAccountsDetail(QStringLiteral("qBankAccounts"), QStringLiteral("BANK_ACCOUNTS"), 25,
                                               QStringLiteral("Сметки"));
    accounts.OwnerField = QStringLiteral("CLIENT_ID");
    accounts.ListParam = accounts.EditParam = QStringLiteral("CLIENT_ID");
    accounts.ListSQL = QStringLiteral("select * from BANK_ACCOUNTS\nwhere CLIENT_ID = :CLIENT_ID\norder by ID");
    accounts.EditSQL = QStringLiteral("SELECT * FROM BANK_ACCOUNTS WHERE IS_VAT_ACCOUNT=0  AND CLIENT_ID =:CLIENT_ID");
    r.Details << accounts;

    r.Details << ContactPersonsDetail(QStringLiteral("CLIENT_CONTACTORS"), QStringLiteral("CLIENT_ID"),
                                      QStringLiteral("CLIENT"), 44, QStringLiteral("Лица за контакти"));
    return r;
}

// The Details below are appended in the order of the KarvonelDetail enum, so Details[kdAccounts]
// is the accounts detail; reordering them changes what each enum value names.
TPartyRegister MakeKarvonelRegister(TMasterDataDM &dm)
{
    TPartyRegister r;
    r.ListName = QStringLiteral("KARVONELS");
    r.ListObjectName = QStringLiteral("frmKarvonels");
    r.BaseCaption = QStringLiteral("Картотека Превозвачи");
    r.EditorName = QStringLiteral("frmEditKarvonel");
    r.EditorCaption = QStringLiteral("Данни за превозвач");
    r.Table = QStringLiteral("KARVONELS");
    r.KeyCounter = 2;
    r.NoticeKind = 5;
    r.NationalityField = QStringLiteral("KARVONEL_BGINT_TYPE");
    r.KindField = QStringLiteral("KARVONEL_TYPE");
    // Kinds indexes KARVONEL_TYPE values 0 to 2, the same values the type tabs filter on.
    r.Kinds = {QStringLiteral("<няма данни>"), QStringLiteral("Превозвач"), QStringLiteral("Карвонел")};
    r.NameCaption = QStringLiteral("Име на фирма");
    r.TypeTabsName = QStringLiteral("tsKarvonelTypes");
    r.TypeTabs = {
        {QStringLiteral("Всички"), QStringLiteral("(1=1)"), QStringLiteral("всички")},
        {QStringLiteral("Без данни"), QStringLiteral("(s.KARVONEL_TYPE = 0)"), QStringLiteral("без данни")},
        {QStringLiteral("Превозвачи"), QStringLiteral("(s.KARVONEL_TYPE = 1)"), QStringLiteral("превозвачи")},
        {QStringLiteral("Карвонели"), QStringLiteral("(s.KARVONEL_TYPE = 2)"), QStringLiteral("карвонели")},
    };
    // The three counts are summed, so a carrier still referenced by any transport, RFQ or invoice
    // row is kept: counts 2, 0 and 1 give 3.
    r.GuardSQL = {QStringLiteral("select count(*) cnt from TRANSPORT where KARVONEL_ID = "),
                  QStringLiteral("select count(*) cnt from RFQ where KARVONEL_ID = "),
                  QStringLiteral("select count(*) cnt from KARVONEL_INVOICES where KARVONEL_ID = ")};
    r.CascadeSQL = {QStringLiteral("DELETE FROM KARVONEL_TRUCKS WHERE KARVONEL_ID = "),
                    QStringLiteral("DELETE FROM KARVONEL_DESTINATIONS WHERE KARVONEL_ID = "),
                    QStringLiteral("delete from KARVONEL_CONTACTINFO where CONTACT_ID ="),
                    QStringLiteral("delete from KARVONEL_ACCOUNTS where KARVONEL_ID ="),
                    QStringLiteral("delete from KARVONEL_CONTACTORS where KARVONEL_ID =")};
    r.PurgeSQL = {QStringLiteral("delete from KARVONEL_CONTACTINFO where CONTACT_ID = "),
                  QStringLiteral("delete from KARVONEL_TRUCKS where KARVONEL_ID = "),
                  QStringLiteral("delete from KARVONEL_DESTINATIONS where KARVONEL_ID = "),
                  QStringLiteral("delete from KARVONEL_ACCOUNTS where KARVONEL_ID = "),
                  QStringLiteral("delete from KARVONEL_CONTACTORS where KARVONEL_ID = ")};
    // Nine sort fields, nine expressions and TitleButtons 9; EQUIPMENT is the ninth sortable
    // column and sorts by s.equipment.
    r.SortFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3"),     QStringLiteral("EQUIPMENT")};
    r.SortExpressions = {QStringLiteral("s.name"),       QStringLiteral("c1.code"), QStringLiteral("c1.name"),
                         QStringLiteral("ct.post_code"), QStringLiteral("ct.name"), QStringLiteral("c2.code"),
                         QStringLiteral("c3.code"),      QStringLiteral("c4.code"), QStringLiteral("s.equipment")};
    r.TitleButtons = 9;
    r.ListFields = {QStringLiteral("NAME"),      QStringLiteral("CTRY_CODE"), QStringLiteral("CTRY_NAME"),
                    QStringLiteral("CTY_PCODE"), QStringLiteral("CTY_NAME"),  QStringLiteral("CREL1"),
                    QStringLiteral("CREL2"),     QStringLiteral("CREL3"),     QStringLiteral("EQUIPMENT"),
                    QStringLiteral("BILLING_ADDRESS"), QStringLiteral("CONTACT1"), QStringLiteral("CONTACT2"),
                    QStringLiteral("CONTACT3")};
    // Thirteen widths for the thirteen ListFields; EQUIPMENT takes the ninth, 150.
    r.ListWidths = {190, 34, 90, 60, 110, 46, 46, 46, 150, 150, 110, 90, 130};
    r.HiddenListFields = {QStringLiteral("NOTES"),   QStringLiteral("IDENT_NUM"), QStringLiteral("IDENT_NUM_LAW"),
                          QStringLiteral("ADDRESS"), QStringLiteral("MOL"),       QStringLiteral("BGINT_TYPE_D"),
                          QStringLiteral("ID"),      QStringLiteral("COUNTRY"),   QStringLiteral("CITY"),
                          QStringLiteral("KARVONEL_TYPE"), QStringLiteral("KARVONEL_BGINT_TYPE")};
    r.FirstPage = QStringLiteral("tsDestinations");
    r.PostCodeRequired = true;
    r.InfoPanelWidth = 400;  // the trucks' six columns

    TPartyDetail trucks;
    trucks.DataSetName = QStringLiteral("qTrucks");
    trucks.Table = QStringLiteral("KARVONEL_TRUCKS");
    trucks.OwnerField = QStringLiteral("KARVONEL_ID");
    // The parameter is KARVONEL while the owner column is KARVONEL_ID.
    trucks.ListParam = trucks.EditParam = QStringLiteral("KARVONEL");
    // The panel's select leaves out REGISTRATION, ADR and REGISTRATION2; only the editor's select
    // reads them, and the editor's columns for those fields depend on it.
    trucks.ListSQL = QStringLiteral("select ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_H, PRIMARY_L, PRIMARY_W, "
                                    "SEC_H, SEC_L, SEC_W, STANDARD, CEMT from  KARVONEL_TRUCKS\n"
                                    "where KARVONEL_ID = :KARVONEL");
    trucks.EditSQL = QStringLiteral("select ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_H, PRIMARY_L, PRIMARY_W, "
                                    "SEC_H, SEC_L, SEC_W, STANDARD, CEMT, REGISTRATION,ADR,REGISTRATION2 from  "
                                    "KARVONEL_TRUCKS\n"
                                    "where KARVONEL_ID = :KARVONEL");
    trucks.Counter = 47;
    trucks.PanelCaption = QStringLiteral(" Камиони");
    // There is no PageCaption: with OwnPlace the editor places the trucks' grid and buttons itself
    // rather than on a page.
    trucks.PageName = QStringLiteral("pnlTrucks");
    trucks.OwnPlace = true;
    TPartyColumn truckType{QStringLiteral("TRUCK_TYPE"), QStringLiteral("Тип"), 14, &dm.qTruckTypes};
    TPartyColumn standard{QStringLiteral("STANDARD"), QStringLiteral("EU Станд"), 8};
    TPartyColumn cemt{QStringLiteral("CEMT"), QStringLiteral("CEMT"), 5};
    cemt.CheckBox = true;
    // PRIMARY_VOL and SEC_VOL are calculated fields added by SetupList. These columns are copied
    // before AutoDropDown and the pick list are set, so only the editor gets those, while
    // CheckBox, set earlier, reaches both grids.
    trucks.ListColumns = {{QStringLiteral("TRUCK_COUNT"), QStringLiteral("Бр."), 4},
                          truckType,
                          {QStringLiteral("PRIMARY_VOL"), QStringLiteral("Размери"), 18},
                          standard,
                          cemt,
                          {QStringLiteral("SEC_VOL"), QStringLiteral("Ремарке"), 18}};
    truckType.AutoDropDown = true;
    standard.PickList = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Builds an editor column hidden by default, five characters wide, which the column chooser
    // still offers; the titles are UTF-8 literals, hence fromUtf8.
    const auto hidden = [](const char *field, const char *title) {
        TPartyColumn c{QString::fromLatin1(field), QString::fromUtf8(title), 5};
        c.Visible = false;
        return c;
    };
    // VOLUME is the calculated field added by SetupEdit; the trailer sizes are reached only
    // through the column chooser.
    trucks.EditColumns = {{QStringLiteral("TRUCK_COUNT"), QStringLiteral("Бр."), 4},
                          truckType,
                          {QStringLiteral("REGISTRATION"), QStringLiteral("Рег. №"), 10},
                          {QStringLiteral("REGISTRATION2"), QStringLiteral("Ремарке"), 12},
                          standard,
                          cemt,
                          {QStringLiteral("ADR"), QStringLiteral("ADR"), 5},
                          {QStringLiteral("PRIMARY_L"), QStringLiteral("Размери|Д"), 5},
                          {QStringLiteral("PRIMARY_W"), QStringLiteral("Размери|Ш"), 5},
                          {QStringLiteral("PRIMARY_H"), QStringLiteral("Размери|В"), 5},
                          {QStringLiteral("VOLUME"), QStringLiteral("Обем"), 28},
                          hidden("SEC_L", "Ремарке|Д"),
                          hidden("SEC_W", "Ремарке|Ш"),
                          hidden("SEC_H", "Ремарке|В")};
    trucks.RequiredFields = {QStringLiteral("TRUCK_TYPE")};
    // These add the calculated fields the column lists name; without them PRIMARY_VOL, SEC_VOL and
    // VOLUME would refer to no field.
    trucks.SetupList = AddTruckSizeFields;
    trucks.SetupEdit = AddTruckVolumeField;
    r.Details << trucks;

    TPartyDetail destinations;
    destinations.DataSetName = QStringLiteral("qDestinations");
    destinations.Table = QStringLiteral("KARVONEL_DESTINATIONS");
    destinations.OwnerField = QStringLiteral("KARVONEL_ID");
    destinations.ListParam = destinations.EditParam = QStringLiteral("KARVONEL");
    destinations.ListSQL = destinations.EditSQL =
        QStringLiteral("select ID, COUNTRY_ID, KARVONEL_ID from KARVONEL_DESTINATIONS\nwhere KARVONEL_ID = :KARVONEL");
    destinations.Counter = 10;
    destinations.PanelCaption = QStringLiteral(" Основни направления");
    destinations.PageCaption = QStringLiteral("Направления");
    destinations.PageName = QStringLiteral("tsDestinations");
    TPartyColumn country{QStringLiteral("COUNTRY_ID"), QStringLiteral("Държава"), 20, &dm.qCountries1};
    destinations.ListColumns = {country};
    // Both grids look up qCountries1, but only the editor's copy, taken after this line, drops
    // down.
    country.AutoDropDown = true;
    destinations.EditColumns = {country};
    r.Details << destinations;

    TPartyDetail contacts = ContactInfoDetail(dm, QStringLiteral("KARVONEL_CONTACTINFO"), QStringLiteral("KARVONEL"), 46);
    // Unlike the client's contact info, a carrier's contact row is refused without its type.
    contacts.RequiredFields = {QStringLiteral("CONTACTINFO_TYPE_ID")};
    r.Details << contacts;

    TPartyDetail accounts = BankAccountsDetail(QStringLiteral("qAccounts"), QStringLiteral("KARVONEL_ACCOUNTS"), 26,
                                               QStringLiteral("Банкови сметки"));
    accounts.OwnerField = QStringLiteral("KARVONEL_ID");
    accounts.ListParam = accounts.EditParam = QStringLiteral("KARVONEL");
    // Every account, VAT accounts included.
    accounts.ListSQL = accounts.EditSQL =
        QStringLiteral("Select *  from KARVONEL_ACCOUNTS\nwhere KARVONEL_ID = :KARVONEL");
    // Both flags keep values already on a row: an existing VAT account keeps IS_VAT_ACCOUNT when
    // edited, and the owner is written only into rows that have none.
    accounts.FixedOnlyWhenNull = true;
    accounts.OwnerOnlyWhenNull = true;
    r.Details << accounts;

    r.Details << ContactPersonsDetail(QStringLiteral("KARVONEL_CONTACTORS"), QStringLiteral("KARVONEL_ID"),
                                      QStringLiteral("KARVONEL"), 45, QStringLiteral("Лица за контакт"));
    return r;
}

using TRegisters = std::map<const TMasterDataDM *, TPartyRegister>;

// One description per data module (the lookup columns point at its datasets).
const TPartyRegister &RegisterOf(TMasterDataDM &dm, TRegisters &registers, TPartyRegister (*make)(TMasterDataDM &))
{
    // The first request for a data module builds its register with make and keeps it. References
    // into a std::map stay valid across later insertions, until the entry is erased.
    auto it = registers.find(&dm);
    if (it == registers.end()) {
        it = registers.emplace(&dm, make(dm)).first;
        // Erasing on destruction means a later module at the same address gets a fresh register.
        // registers is captured by reference and is a function-local static in each caller, so it
        // outlives the connection.
        QObject::connect(&dm, &QObject::destroyed, [key = &dm, &registers] { registers.erase(key); });
    }
    return it->second;
}

}  // namespace

const TPartyRegister &ClientRegister(TMasterDataDM &dm)
{
    // One cache per register kind, so a module's client and carrier registers live in separate
    // maps.
    static TRegisters registers;
    return RegisterOf(dm, registers, MakeClientRegister);
}

const TPartyRegister &KarvonelRegister(TMasterDataDM &dm)
{
    static TRegisters registers;
    return RegisterOf(dm, registers, MakeKarvonelRegister);
}

const QStringList TruckTypeDefaultFields = {QStringLiteral("PRIMARY_W"), QStringLiteral("PRIMARY_H"),
                                            QStringLiteral("PRIMARY_L"), QStringLiteral("SEC_W"),
                                            QStringLiteral("SEC_H"),     QStringLiteral("SEC_L"),
                                            QStringLiteral("CEMT"),      QStringLiteral("STANDARD")};

QString TruckSizeText(const QVariant &width, const QVariant &height, const QVariant &length)
{
    // An empty optional gives an empty text. The volume prints with no decimals and the sizes with
    // one: volume 88.1 with sizes 2.4, 2.7 and 13.6 reads "88m3 (2.4x2.7x13.6)".
    const std::optional<double> volume = LoadSpaceVolume(width, height, length);
    if (!volume)
        return QString();
    return Format("%.fm3 (%.1fx%.1fx%.1f)", *volume, width.toDouble(), height.toDouble(), length.toDouble());
}

QString TruckVolumeText(const QVariant &width, const QVariant &height, const QVariant &length,
                        const QVariant &trailerWidth, const QVariant &trailerHeight, const QVariant &trailerLength)
{
    // A missing volume counts as 0, so only positive volumes are shown: 40 and 30 give "70.0m3
    // (40.0m3 + 30.0m3)", 40 alone gives "40.0m3", 30 alone gives "(0 + 30.0m3)", and neither
    // gives an empty text.
    const double a = LoadSpaceVolume(width, height, length).value_or(0);
    const double b = LoadSpaceVolume(trailerWidth, trailerHeight, trailerLength).value_or(0);
    if (a > 0 && b > 0)
        return Format("%.1fm3 (%.1fm3 + %.1fm3)", a + b, a, b);
    if (a > 0)
        return Format("%.1fm3", a);
    if (b > 0)
        return Format("(0 + %.1fm3)", b);
    return QString();
}

void CopyTruckTypeDefaults(TDataSet &truck, TDataSet &truckType)
{
    // An inactive or empty truck-type dataset has no current row to copy, so the truck keeps all
    // its values.
    if (!truckType.Active() || truckType.IsEmpty())
        return;
    for (const QString &f : TruckTypeDefaultFields) {
        const QVariant v = truckType.FieldValue(f);
        // Only non-NULL type values overwrite, so a type without trailer sizes leaves the truck's
        // SEC_W, SEC_H and SEC_L as they were.
        if (!db::isNull(v))
            truck.FieldByName(f).SetValue(v);
    }
}

QString PartyTypeFilter(const TPartyRegister &reg, int tab, QString *caption)
{
    // A register without tabs filters nothing and leaves caption untouched.
    if (reg.TypeTabs.isEmpty())
        return QStringLiteral("(1=1)");
    // Out-of-range indexes fall back to the first tab. For clients, tab 3 gives "(cl.CLIENT_TYPE =
    // 2)" with caption "износители", and tab 9 gives "(1=1)" with "всички".
    const TPartyTypeTab &chosen = (tab >= 0 && tab < reg.TypeTabs.size()) ? reg.TypeTabs.at(tab) : reg.TypeTabs.first();
    if (caption)
        *caption = chosen.CaptionText;
    return chosen.Expression;
}

int PartyUsageCount(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    int sum = 0;
    for (const QString &sql : reg.GuardSQL) {
        // The key is appended as a decimal number and each statement names its count cnt; a NULL
        // result adds nothing, and a register without GuardSQL answers 0.
        const QVariant v = dm.QueryValue(sql + QString::number(key), QStringLiteral("cnt"));
        if (!db::isNull(v))
            sum += v.toInt();
    }
    return sum;
}

void DeletePartyDetails(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    // Runs the statements in CascadeSQL order and opens no unit itself, so it runs inside whatever
    // unit the caller has started.
    for (const QString &sql : reg.CascadeSQL)
        dm.ExecSQL(sql + QString::number(key));
}

void PurgeParty(TBaseDM &dm, const TPartyRegister &reg, int key)
{
    // Unlike DeletePartyDetails, wraps the PurgeSQL statements, in order, in one RunInUnit call of
    // its own.
    dm.RunInUnit([&] {
        for (const QString &sql : reg.PurgeSQL)
            dm.ExecSQL(sql + QString::number(key));
    });
}

TAccountCheck CheckBankAccount(const QString &account, const QString &bic, int maxLength)
{
    TAccountCheck c;
    // Blanks are removed only for the length and BG tests; IsValidIban and the BIC comparison see
    // the account as typed.
    QString compact = account;
    compact.remove(QLatin1Char(' '));
    compact = compact.trimmed();
    // With maxLength 25, a 26-character compact account is refused before the IBAN check, leaving
    // Account and Bic empty.
    if (compact.size() > maxLength) {
        c.Refusal = Format("IBAN може да има най-много %d знака!", maxLength);
        return c;
    }
    if (!IsValidIban(account)) {
        c.Refusal = InvalidIbanText;
        return c;
    }
    c.Account = account.toUpper();
    c.Bic = bic.toUpper();
    // Only an account whose compact form starts with BG, in any case, is compared with the BIC.
    // mid(4,4) reads the typed text, so an account typed "BG00 ABCD..." yields " ABC" and is
    // refused even with a BIC starting ABCD, as is an empty BIC.
    const bool bulgarian = compact.left(2).toUpper() == QLatin1String("BG");
    if (bulgarian && c.Bic.left(4) != c.Account.mid(4, 4)) {
        c.Refusal = IbanBicMismatchText;
        return c;
    }
    c.Ok = true;
    return c;
}

void ApplyBankAccountCheck(TDataSet &accounts)
{
    TField &account = accounts.FieldByName(QStringLiteral("ACCOUNT_CODE"));
    TField &bic = accounts.FieldByName(QStringLiteral("BANK_CODE"));
    // The length limit is the field's Size, or 25 when the field reports none.
    const TAccountCheck c = CheckBankAccount(account.AsString(), bic.AsString(), account.Size > 0 ? account.Size : 25);
    // Fields are rewritten only when the check produced an account and the text differs. A length
    // or IBAN refusal leaves both as typed, while a BIC mismatch still stores the upper-case
    // values before the throw.
    if (!c.Account.isEmpty() && account.AsString() != c.Account)
        account.SetAsString(c.Account);
    if (!c.Account.isEmpty() && bic.AsString() != c.Bic)
        bic.SetAsString(c.Bic);
    // The throw carries the refusal text as an error and ends the before-post rule.
    if (!c.Ok)
        throw TRefusal(c.Refusal, TRefusal::Error);
}

void AddTruckSizeFields(TDataSet &trucks)
{
    trucks.AddCalcField(QStringLiteral("PRIMARY_VOL"), TFieldType::String, 40).DisplayLabel = QStringLiteral("Размери");
    trucks.AddCalcField(QStringLiteral("SEC_VOL"), TFieldType::String, 40).DisplayLabel = QStringLiteral("Ремарке");
    // Any earlier OnCalcFields handler is kept and called first, so applying this and
    // AddTruckVolumeField to one dataset fills all three fields.
    auto previous = trucks.OnCalcFields;
    trucks.OnCalcFields = [previous](TDataSet &q) {
        if (previous)
            previous(q);
        const auto v = [&q](const char *f) { return q.FieldValue(QString::fromLatin1(f)); };
        // Each calculation reads the current row's dimensions; TruckSizeText decides when the text
        // stays empty.
        q.FieldByName(QStringLiteral("PRIMARY_VOL")).SetAsString(TruckSizeText(v("PRIMARY_W"), v("PRIMARY_H"), v("PRIMARY_L")));
        q.FieldByName(QStringLiteral("SEC_VOL")).SetAsString(TruckSizeText(v("SEC_W"), v("SEC_H"), v("SEC_L")));
    };
}

void AddTruckVolumeField(TDataSet &trucks)
{
    trucks.AddCalcField(QStringLiteral("VOLUME"), TFieldType::String, 40).DisplayLabel = QStringLiteral("Обем");
    auto previous = trucks.OnCalcFields;
    trucks.OnCalcFields = [previous](TDataSet &q) {
        if (previous)
            previous(q);
        const auto v = [&q](const char *f) { return q.FieldValue(QString::fromLatin1(f)); };
        // The editor's VOLUME combines the truck's PRIMARY sizes and the trailer's SEC sizes into
        // one text.
        q.FieldByName(QStringLiteral("VOLUME"))
            .SetAsString(TruckVolumeText(v("PRIMARY_W"), v("PRIMARY_H"), v("PRIMARY_L"), v("SEC_W"), v("SEC_H"),
                                         v("SEC_L")));
    };
}
