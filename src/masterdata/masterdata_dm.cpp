/*
 * Builds the reference-data lists of the data module and the rules attached to them. SetupDataSets
 * gives every lookup its select statement, the shared transaction, lookup and calculated fields,
 * and chained before/after handlers that fill keys from counters and broadcast change notices.
 * OpenLookups later gives each dataset write statements built from its table's current columns,
 * opens it unless it waits for demand, and only then applies captions and widths; CloseLookups
 * records which on-demand lists were open so the next OpenLookups reopens them. Notices from other
 * senders re-read the matching lists, and the city helpers and the country delete guard work on
 * these same datasets.
 */
#include "masterdata/masterdata_dm.h"

#include "framework/data/startup.h"
#include "framework/data/users.h"
#include "framework/text/abort.h"
#include "framework/text/format.h"
#include "framework/text/national_currency.h"
#include "masterdata/table_statements.h"

#include "db/db_value.h"

// RefuseDelete fills %d through Format with the number of rows that still point at the record.
const QString TMasterDataDM::InUseText =
    QStringLiteral("Записът не може да бъде изтрит, тъй като се използва от %d свързани записа!");

namespace {

// Change notices: what happened, and to which kind of data (the kinds the
// form framework's notices carry).
constexpr int naPosted = 1;
constexpr int naDeleted = 2;
// These kind numbers are the same ones RefreshLookup switches on; posting or deleting a row
// broadcasts one of them, and a notice from another sender with that kind re-reads the matching
// lists.
constexpr int nkCountries = 0;
constexpr int nkCities = 1;
constexpr int nkClients = 2;
constexpr int nkActivityTypes = 4;
constexpr int nkCarriers = 5;
constexpr int nkContactDataTypes = 7;
constexpr int nkTruckTypes = 9;
constexpr int nkRequests = 13;

// The select statements.
const char *const ClientsSelect =
    "select\n"
    "cl.*, c1.code CTRY_CODE, c1.name CTRY_NAME,\n"
    "c2.code crel1, c3.code crel2, c4.code crel3,\n"
    "ct.post_code CTY_PCODE , ct.name CTY_NAME\n"
    "from CLIENTS cl\n"
    "LEFT JOIN COUNTRIES c1 on (c1.id = cl.country)\n"
    "LEFT JOIN COUNTRIES c2 on (c2.id = cl.ctry_rel1)\n"
    "LEFT JOIN COUNTRIES c3 on (c3.id = cl.ctry_rel2)\n"
    "LEFT JOIN COUNTRIES c4 on (c4.id = cl.ctry_rel3)\n"
    "LEFT JOIN cities ct on (ct.id = cl.city)\n"
    "%s\n"
    "Order by cl.NAME";

// Like ClientsSelect, the %s takes a where clause: "where (1=1)" for the whole list in
// SetupDataSets, and "where s.ID = :ID" for the one-row refresh statement in OpenLookups.
const char *const KarvonelsSelect =
    "select\n"
    "s.*, c1.code CTRY_CODE, c1.name CTRY_NAME, ct.post_code CTY_PCODE,\n"
    "ct.name CTY_NAME, c2.code crel1, c3.code crel2, c4.code crel3\n"
    "from KARVONELS s\n"
    "LEFT OUTER JOIN countries c1 on (c1.id = s.country)\n"
    "LEFT OUTER JOIN cities ct on (ct.id = s.city)\n"
    "LEFT OUTER JOIN countries c2 on (c2.id = s.ctry_rel1)\n"
    "LEFT OUTER JOIN countries c3 on (c3.id = s.ctry_rel2)\n"
    "LEFT OUTER JOIN countries c4 on (c4.id = s.ctry_rel3)\n"
    "%s\n"
    "Order by s.NAME";

// Unlike the partner selects, only one country and one city are joined, and the rows come in ID
// order, not name order.
const char *const DouanesSelect =
    "select d.*, c.NAME CTRY_NAME, ct.POST_CODE CTY_PCODE, ct.NAME CTY_NAME\n"
    "from DOUANES d\n"
    "left outer join COUNTRIES c on (c.ID = d.COUNTRY_ID)\n"
    "left outer join CITIES ct on (ct.ID = d.CITY_ID)\n"
    "%s\n"
    "Order by d.ID";

// The active requests serve only as a list of keys and their texts (the
// calculated fields): they select the columns those texts are made of and
// no more, for after years of work they are the largest list the program
// keeps.
const char *const RfqSelect =
    "select rfq.ID, rfq.ROUND_ID, rfq.RFQ_NO, rfq.RFQ_DATE, rfq.PRICE, rfq.DEADLINE,\n"
    "rfq.TRUCK_REGISTRATION, rfq.TRAILER_REGISTRATION, rfq.KARVONEL_ID, s.NAME KARVONEL_D\n"
    "from RFQ rfq\n"
    "left outer join KARVONELS s on (s.ID = rfq.KARVONEL_ID)\n"
    "%s\n"
    "Order by rfq.ID";

// The trailing space lets a where clause be appended directly, both for the full lists and for the
// ":ID" refresh statements of both city lists.
const char *const CitiesColumns = "select ID, COUNTRY_ID, NAME,NAME_ENG, POST_CODE from CITIES ";

QString joined(const char *pattern, const char *where) { return Format(QString::fromUtf8(pattern), where); }

// The base table of each lookup (empty: the dataset has its statements) and
// its refresh statement (empty: by ID).
struct TLookupTable
{
    TDataSet *dataSet;
    QString table;
    QString refresh;
};

// A field the dataset does not have is skipped without error; hide and require below behave the
// same way, so the calls stay harmless whatever columns the table has at present.
void label(TDataSet &ds, const char *field, const char *caption)
{
    if (TField *f = ds.FindField(QString::fromLatin1(field)))
        f->DisplayLabel = QString::fromUtf8(caption);
}

void hide(TDataSet &ds, const char *field)
{
    if (TField *f = ds.FindField(QString::fromLatin1(field)))
        f->Visible = false;
}

void require(TDataSet &ds, const char *field)
{
    if (TField *f = ds.FindField(QString::fromLatin1(field)))
        f->Required = true;
}

}  // namespace

// Only statements, fields and handlers are set up here; no dataset opens until OpenDatasets or
// OpenLookups runs.
TMasterDataDM::TMasterDataDM(QObject *parent) : TBaseDM(parent) { SetupDataSets(); }

// CloseLookups also records the on-demand lists that were open, but that record goes away with the
// object.
TMasterDataDM::~TMasterDataDM() { CloseLookups(); }

// The order must match the table in OpenLookups; CloseLookups walks this list to close every
// lookup and to note the open on-demand ones.
std::vector<TDataSet *> TMasterDataDM::Lookups()
{
    return {&qCountries, &qCountries1, &qActivityTypes, &qTruckTypes, &qContactInfoTypes, &qCities,
            &qCities1,   &qNeghbourhood, &qClients,     &qKarvonels,  &qDouanes,          &qUsers,
            &qRFQ,       &qInvoices,   &qCurrencies,    &qIntInvoices, &qChargeTypes};
}

void TMasterDataDM::SetupDataSets()
{
    // Every lookup shares IBTransaction, so the base module's commit and restart affect all of
    // them together.
    const auto init = [this](TDataSet &ds, const char *name, const QString &sql) {
        ds.setObjectName(QString::fromLatin1(name));
        ds.SetTransaction(&IBTransaction);
        ds.SetSelectSQL(sql);
    };
    init(qCountries, "qCountries", QStringLiteral("select * from COUNTRIES\norder by CODE"));
    qCountries.Tag = 5;
    init(qCountries1, "qCountries1", QStringLiteral("select * from COUNTRIES order by NAME"));
    init(qActivityTypes, "qActivityTypes", QStringLiteral("select * from ACTIVITY_TYPES Order by NAME"));
    init(qTruckTypes, "qTruckTypes", QStringLiteral("select * from TRUCK_TYPES"));
    qTruckTypes.Tag = 1;
    init(qContactInfoTypes, "qContactInfoTypes", QStringLiteral("select * from CONTACTINFO_TYPES Order by ID"));
    init(qCities, "qCities", QString::fromLatin1(CitiesColumns) + QStringLiteral("where (1=1) Order by NAME"));
    // :COUNTRY has to be given before opening; this list gets change notices but no key counter of
    // its own.
    init(qCities1, "qCities1",
         QString::fromLatin1(CitiesColumns) + QStringLiteral("where COUNTRY_ID = :COUNTRY and (1=1) Order by NAME"));
    init(qNeghbourhood, "qNeghbourhood",
         QStringLiteral("select COUNTRY_1, COUNTRY_2, ID, RADIUS from COUNTRY_NEIGHBOURING"));
    init(qClients, "qClients", joined(ClientsSelect, "where (1=1)"));
    init(qKarvonels, "qKarvonels", joined(KarvonelsSelect, "where (1=1)"));
    init(qDouanes, "qDouanes", joined(DouanesSelect, "where (1=1)"));
    // The user list with its statements and IS_ADMIN.
    qUsers.setObjectName(QStringLiteral("qUsers"));
    users::SetupUsersDataSet(qUsers, IBTransaction);
    // Only rows whose is_disabled is NULL or 0 are listed, so a disabled request drops out the
    // next time the list is read.
    init(qRFQ, "qRFQ", joined(RfqSelect, "where ((rfq.is_disabled is null) or (rfq.is_disabled = 0))"));
    init(qInvoices, "qInvoices", QStringLiteral("select * from INVOICES where (1=1) order by IDATE, NUMBER"));
    init(qCurrencies, "qCurrencies", QStringLiteral("select * from CURRENCIES Order by ID"));
    qCurrencies.Tag = 2;
    init(qIntInvoices, "qIntInvoices", QStringLiteral("Select * from INT_INVOICE where (1=1) Order by ID"));
    init(qChargeTypes, "qChargeTypes", QStringLiteral("select * from LOAD_CHARGE_TYPES Order by NAME"));
    // The lists that grow with the years of work open when a screen first
    // needs them, not at log-in.
    for (TDataSet *ds : {&qRFQ, &qInvoices, &qIntInvoices})
        ds->OpenOnDemand = true;

    // The neighbouring countries by name.
    TField &c1 = qNeghbourhood.AddLookupField(QStringLiteral("COUNTRY_1_D"), TFieldType::String,
                                              QStringLiteral("COUNTRY_1"), &qCountries, QStringLiteral("ID"),
                                              QStringLiteral("NAME"), 25);
    c1.DisplayLabel = QStringLiteral("Държава");
    TField &c2 = qNeghbourhood.AddLookupField(QStringLiteral("COUNTRY_2_D"), TFieldType::String,
                                              QStringLiteral("COUNTRY_2"), &qCountries, QStringLiteral("ID"),
                                              QStringLiteral("NAME"), 25);
    c2.DisplayLabel = QStringLiteral("Съседна държава");

    // Calculated fields; the program gives them their handlers.
    qRFQ.AddCalcField(QStringLiteral("RFQ_INFO_D"), TFieldType::String, 250);
    qRFQ.AddCalcField(QStringLiteral("RFQ_NO_DATE_D"), TFieldType::String, 80);
    qRFQ.AddCalcField(QStringLiteral("TRANSPORT_NUMBERS"), TFieldType::String, 110);
    qInvoices.AddCalcField(QStringLiteral("NOTIF_TYPE_D"), TFieldType::String, 10).DisplayLabel =
        QStringLiteral("Известие");
    qClients.AddCalcField(QStringLiteral("BGINT_TYPE_D"), TFieldType::String, 15).DisplayLabel =
        QStringLiteral("Националност");
    qKarvonels.AddCalcField(QStringLiteral("BGINT_TYPE_D"), TFieldType::String, 15).DisplayLabel =
        QStringLiteral("Националност");
    qClients.AddLookupField(QStringLiteral("COUNTRY_D"), TFieldType::String, QStringLiteral("COUNTRY"), &qCountries,
                            QStringLiteral("ID"), QStringLiteral("NAME"), 25)
        .DisplayLabel = QStringLiteral("Държава (название)");
    // The foreign invoices' client and currency by name.
    qIntInvoices.AddLookupField(QStringLiteral("CUSTOMER_D"), TFieldType::String, QStringLiteral("CUSTOMER_ID"),
                                &qClients, QStringLiteral("ID"), QStringLiteral("NAME"), 100)
        .DisplayLabel = QStringLiteral("Клиент");
    qIntInvoices.AddLookupField(QStringLiteral("CURRENCY_D"), TFieldType::String, QStringLiteral("CURRENCY_TYPE"),
                                &qCurrencies, QStringLiteral("ID"), QStringLiteral("TYPE"), 10)
        .DisplayLabel = QStringLiteral("Валута");
    // The paid amount of a foreign invoice is in the national currency of its
    // date: a field says which.
    qIntInvoices.AddCalcField(QStringLiteral("NATIONAL_D"), TFieldType::String, 3);
    // The code of the national currency valid on the invoice's IDATE goes into the three-character
    // NATIONAL_D field, and it is worked out again each time the fields are calculated.
    qIntInvoices.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("NATIONAL_D"))
            .SetValue(NationalCurrency(ds.FieldByName(QStringLiteral("IDATE")).AsDate()).code);
    };

    // Keys from counters.
    KeyOn(qCountries, 1);
    KeyOn(qCities, 9);
    KeyOn(qNeghbourhood, 13);
    KeyOn(qActivityTypes, 4);
    KeyOn(qContactInfoTypes, 6);
    KeyOn(qTruckTypes, 8);
    KeyOn(qCurrencies, 27);
    KeyOn(qChargeTypes, 50);

    // Notices.
    NoticesOn(qCountries, nkCountries);
    NoticesOn(qCities, nkCities);
    NoticesOn(qCities1, nkCities);
    NoticesOn(qClients, nkClients);
    NoticesOn(qActivityTypes, nkActivityTypes);
    NoticesOn(qKarvonels, nkCarriers);
    NoticesOn(qContactInfoTypes, nkContactDataTypes);
    NoticesOn(qTruckTypes, nkTruckTypes);

    // After a country is posted the list in name order follows.
    {
        // The handler captured here is the notice wrapper NoticesOn just installed, so the
        // name-ordered list is re-read before the post is broadcast to the forms.
        auto notice = qCountries.AfterPost;
        qCountries.AfterPost = [this, notice](TDataSet &ds) {
            if (qCountries1.Active())
                RefreshDataSet(qCountries1, QStringLiteral("ID"));
            if (notice)
                notice(ds);
        };
    }
    // This replaces the BeforeDelete handler outright instead of chaining onto it; a delete that
    // is refused stops before anything is removed.
    qCountries.BeforeDelete = [this](TDataSet &ds) { CountriesBeforeDelete(ds); };
}

// Every call wraps the handler that was there before: the counter fills the key first and then the
// earlier BeforePost runs, so that handler already sees the key.
void TMasterDataDM::KeyOn(TDataSet &dataSet, int counter)
{
    auto previous = dataSet.BeforePost;
    dataSet.BeforePost = [this, counter, previous](TDataSet &ds) {
        KeyFromCounter(ds, counter);
        if (previous)
            previous(ds);
    };
}

// The earlier after-handlers run first and the broadcast comes last, so listeners only hear of the
// change once any earlier reaction has finished.
void TMasterDataDM::NoticesOn(TDataSet &dataSet, int kind)
{
    auto afterPost = dataSet.AfterPost;
    dataSet.AfterPost = [this, kind, afterPost](TDataSet &ds) {
        if (afterPost)
            afterPost(ds);
        Broadcast(naPosted, kind);
    };
    auto afterDelete = dataSet.AfterDelete;
    dataSet.AfterDelete = [this, kind, afterDelete](TDataSet &ds) {
        if (afterDelete)
            afterDelete(ds);
        Broadcast(naDeleted, kind);
    };
}

// A key that is already set is kept as it is: AddCity sets ID from counter 9 itself, and on Post
// this rule finds the field filled and does not draw a second value.
void TMasterDataDM::KeyFromCounter(TDataSet &dataSet, int counter, const QString &keyField)
{
    TField &key = dataSet.FieldByName(keyField);
    if (key.IsNull())
        key.SetAsInteger(GetCounterValue(counter));
}

// With NotifyForms unset, every post and delete on a lookup goes unannounced, and no error is
// raised.
void TMasterDataDM::Broadcast(int action, int kind)
{
    if (NotifyForms)
        NotifyForms(action, kind);
}

// Runs at the end of OpenLookups, after the datasets are open, so the fields each select produced
// can be found by name.
void TMasterDataDM::SetupFields()
{
    label(qCountries, "CODE", "КОД");
    label(qCountries, "NAME", "Название");
    label(qCountries, "NAME_ENG", "Country name");
    hide(qCountries, "ID");
    label(qCountries1, "CODE", "КОД");
    label(qCountries1, "NAME", "Название");
    label(qCountries1, "NAME_ENG", "Country name");
    hide(qCountries1, "ID");
    for (TDataSet *cities : {&qCities, &qCities1}) {
        label(*cities, "POST_CODE", "Пощ. код");
        label(*cities, "NAME", "Населено място");
        label(*cities, "NAME_ENG", "City name");
        hide(*cities, "ID");
        hide(*cities, "COUNTRY_ID");
    }
    label(qNeghbourhood, "RADIUS", "Близост");
    hide(qNeghbourhood, "ID");
    label(qActivityTypes, "NAME", "Название");
    hide(qActivityTypes, "ID");
    label(qContactInfoTypes, "NAME", "Название");
    require(qContactInfoTypes, "NAME");
    hide(qContactInfoTypes, "ID");
    label(qTruckTypes, "NAME", "Название");
    label(qTruckTypes, "NAME_ENG", "Name");
    label(qTruckTypes, "PRIMARY_W", "Първично п-е|Ширина");
    label(qTruckTypes, "PRIMARY_H", "Първично п-е|Височина");
    label(qTruckTypes, "PRIMARY_L", "Първично п-е|Дължина");
    label(qTruckTypes, "SEC_W", "Ремарке|Ширина");
    label(qTruckTypes, "SEC_H", "Ремарке|Височина");
    label(qTruckTypes, "SEC_L", "Ремарке|Дължина");
    hide(qTruckTypes, "ID");
    label(qCurrencies, "TYPE", "КОД");
    label(qCurrencies, "NAME", "Название");
    label(qCurrencies, "NAME_ENG", "Int. Name");
    require(qCurrencies, "TYPE");
    hide(qCurrencies, "ID");
    label(qChargeTypes, "NAME", "Название");
    require(qChargeTypes, "NAME");
    hide(qChargeTypes, "ID");
    label(qDouanes, "CTRY_NAME", "Държава");
    label(qDouanes, "CTY_PCODE", "Пощ. код");
    label(qDouanes, "CTY_NAME", "Град/село");
    label(qDouanes, "DOUANE_INFO", "Описание");
    label(qDouanes, "COUNTRY_ID", "Държава");
    label(qDouanes, "CITY_ID", "Град");
    for (const char *f : {"ID", "COUNTRY_ID", "CITY_ID"})
        hide(qDouanes, f);
    // The partner lists come last and use their own tables of captions, widths and visibility.
    SetupClientFields();
    SetupKarvonelFields();
}

namespace {

// A width of 0 leaves the field's DisplayWidth as it is; visible false hides the column in the
// lists.
struct TFieldLook
{
    const char *field, *caption;
    int width;
    bool visible;
};

// Captions, widths and visibility of a partner dataset's fields; NAME required.
template <size_t N>
void SetupPartyFields(TDataSet &q, const TFieldLook (&fields)[N])
{
    // The entries are applied in table order, and an entry whose field the dataset lacks is
    // skipped.
    for (const auto &f : fields) {
        TField *field = q.FindField(QString::fromLatin1(f.field));
        if (!field)
            continue;
        field->DisplayLabel = QString::fromUtf8(f.caption);
        field->Visible = f.visible;
        if (f.width > 0)
            field->DisplayWidth = f.width;
    }
    // NAME is made required after the table is applied, so no entry in the table can undo it.
    require(q, "NAME");
}

}  // namespace

void TMasterDataDM::SetupClientFields()
{
    // The hidden entries keep readable captions because the editor's messages name those fields.
    static const TFieldLook fields[] = {
        {"NAME", "Име / Фирма", 40, true},       {"CTRY_CODE", "ZIP", 0, true},
        {"CTRY_NAME", "Държава", 0, true},       {"CTY_PCODE", "Пощ. код", 0, true},
        {"CTY_NAME", "Град", 0, true},           {"CREL1", "Релация 1", 0, true},
        {"CREL2", "Релация 2", 0, true},         {"CREL3", "Релация 3", 0, true},
        {"BILLING_ADDRESS", "Данъчен адрес", 0, true}, {"CONTACT1", "тел.", 0, true},
        {"CONTACT2", "факс", 0, true},           {"CONTACT3", "email", 0, true},
        {"CARGO", "Товари", 200, false},         {"NOTES", "Бележки", 2000, false},
        {"IDENT_NUM", "ИН", 0, false},           {"IDENT_NUM_LAW", "ИН по ЗДДС", 0, false},
        {"ADDRESS", "Адрес", 0, false},          {"MOL", "МОЛ", 0, false},
        {"BGINT_TYPE_D", "Националност", 0, false}, {"COUNTRY_D", "Държава (название)", 0, false},
        // The keys and codes; the editor's messages name the keys.
        {"COUNTRY", "Държава", 0, false},        {"CITY", "Град", 0, false},
        {"CLIENT_BGINT_TYPE", "Националност", 0, false}, {"CLIENT_TYPE", "Тип дейност", 0, false},
        {"CTRY_REL1", "CTRY_REL1", 0, false},    {"CTRY_REL2", "CTRY_REL2", 0, false},
        {"CTRY_REL3", "CTRY_REL3", 0, false},    {"CONTACT_PERSON", "CONTACT_PERSON", 0, false},
        {"ID", "ID", 0, false},
    };
    SetupPartyFields(qClients, fields);
}

// Differs from the client table: EQUIPMENT is visible with width 80, there is no CARGO or
// COUNTRY_D, IDENT_NUM is captioned "ИН/ЕГН", and the nationality and type keys use KARVONEL_
// names.
void TMasterDataDM::SetupKarvonelFields()
{
    static const TFieldLook fields[] = {
        {"NAME", "Име / Фирма", 40, true},       {"CTRY_CODE", "ZIP", 0, true},
        {"CTRY_NAME", "Държава", 0, true},       {"CTY_PCODE", "Пощ. код", 0, true},
        {"CTY_NAME", "Град/село", 0, true},      {"CREL1", "Релация 1", 0, true},
        {"CREL2", "Релация 2", 0, true},         {"CREL3", "Релация 3", 0, true},
        {"EQUIPMENT", "Оборудване", 80, true},   {"BILLING_ADDRESS", "Данъчен адрес", 0, true},
        {"CONTACT1", "тел.", 0, true},           {"CONTACT2", "факс", 0, true},
        {"CONTACT3", "email", 0, true},
        {"NOTES", "Бележки", 2000, false},       {"IDENT_NUM", "ИН/ЕГН", 0, false},
        {"IDENT_NUM_LAW", "ИН по ЗДДС", 0, false}, {"ADDRESS", "Адрес", 0, false},
        {"MOL", "МОЛ", 0, false},                {"BGINT_TYPE_D", "Националност", 0, false},
        // The keys and codes; the editor's messages name the keys.
        {"COUNTRY", "Държава", 0, false},        {"CITY", "Град", 0, false},
        {"KARVONEL_BGINT_TYPE", "Националност", 0, false}, {"KARVONEL_TYPE", "Тип дейност", 0, false},
        {"CTRY_REL1", "CTRY_REL1", 0, false},    {"CTRY_REL2", "CTRY_REL2", 0, false},
        {"CTRY_REL3", "CTRY_REL3", 0, false},    {"CONTACT_PERSON", "CONTACT_PERSON", 0, false},
        {"ID", "ID", 0, false},
    };
    SetupPartyFields(qKarvonels, fields);
}

bool TMasterDataDM::OpenLookups()
{
    // Each entry names the table whose columns decide the write statements and gives the one-row
    // refresh statement; the order follows Lookups.
    const std::vector<TLookupTable> tables = {
        {&qCountries, QStringLiteral("COUNTRIES"), {}},
        {&qCountries1, QStringLiteral("COUNTRIES"), {}},
        {&qActivityTypes, QStringLiteral("ACTIVITY_TYPES"), {}},
        {&qTruckTypes, QStringLiteral("TRUCK_TYPES"), {}},
        {&qContactInfoTypes, QStringLiteral("CONTACTINFO_TYPES"), {}},
        {&qCities, QStringLiteral("CITIES"), QString::fromLatin1(CitiesColumns) + QStringLiteral("where ID = :ID")},
        {&qCities1, QStringLiteral("CITIES"), QString::fromLatin1(CitiesColumns) + QStringLiteral("where ID = :ID")},
        {&qNeghbourhood, QStringLiteral("COUNTRY_NEIGHBOURING"),
         QStringLiteral("select COUNTRY_1, COUNTRY_2, ID, RADIUS from COUNTRY_NEIGHBOURING where ID = :ID")},
        {&qClients, QStringLiteral("CLIENTS"), joined(ClientsSelect, "where cl.ID = :ID")},
        {&qKarvonels, QStringLiteral("KARVONELS"), joined(KarvonelsSelect, "where s.ID = :ID")},
        {&qDouanes, QStringLiteral("DOUANES"), joined(DouanesSelect, "where d.ID = :ID")},
        {&qUsers, QString(), {}},  // its statements are the user list's own
        {&qRFQ, QString(), joined(RfqSelect, "where rfq.ID = :ID")},  // read only
        {&qInvoices, QStringLiteral("INVOICES"), {}},
        {&qCurrencies, QStringLiteral("CURRENCIES"), {}},
        {&qIntInvoices, QStringLiteral("INT_INVOICE"), {}},
        {&qChargeTypes, QStringLiteral("LOAD_CHARGE_TYPES"), {}},
    };
    for (const TLookupTable &t : tables) {
        try {
            // The columns as the database has them now (after a schema
            // update or a restore).
            QStringList columns;
            if (!t.table.isEmpty()) {
                // The column list is read from the database on every open, so statements follow a
                // schema change without a rebuild.
                columns = TableColumns(*this, t.table);
                AssignTableStatements(*t.dataSet, t.table, columns, t.refresh);
            } else if (!t.refresh.isEmpty()) {
                t.dataSet->SetRefreshSQL(t.refresh);
            }
            // The paid sums are kept from the payments (in the payment's
            // unit): a header saved later never writes its stale copy back.
            const QString paid = t.dataSet == &qInvoices      ? QStringLiteral("PAYSUM")
                                 : t.dataSet == &qIntInvoices ? QStringLiteral("ACTUAL_PRICE")
                                                              : QString();
            // The modify statement is rebuilt without the paid column; inserts keep the full
            // column list, so only updates leave that column alone.
            if (!paid.isEmpty()) {
                columns.removeAll(paid);
                t.dataSet->SetModifySQL(ModifyStatement(t.table, columns));
            }
            // A list opened on demand opens again only when it was open.
            if (!t.dataSet->Active() && (!t.dataSet->OpenOnDemand || FReopen.contains(t.dataSet)))
                t.dataSet->Open();
        } catch (const std::exception &e) {
            startup::LogError(Format("%s: %s", t.dataSet->objectName(), QString::fromUtf8(e.what())));
            return false;
        }
    }
    // Cleared only after every list opened, then captions are applied to the now-present fields.
    FReopen.clear();
    SetupFields();
    return true;
}

void TMasterDataDM::CloseLookups()
{
    FReopen.clear();
    for (TDataSet *ds : Lookups()) {
        // Only lists that open on demand and are active now are remembered; the other lists always
        // reopen anyway.
        if (ds->OpenOnDemand && ds->Active())
            FReopen << ds;
        ds->Close();
    }
}

// The lookups open only after the base datasets succeed; a false answer from either is passed on.
bool TMasterDataDM::OpenDatasets()
{
    if (!TBaseDM::OpenDatasets())
        return false;
    return OpenLookups();
}

// The lookups close first, while the base transaction is still there, and their on-demand state is
// recorded.
void TMasterDataDM::CloseDatasets()
{
    CloseLookups();
    TBaseDM::CloseDatasets();
}

int TMasterDataDM::AddCity(int countryId, const QString &name, const QString &postCode, const QString &nameEng)
{
    // The key is drawn before the row exists, and BeforePost keeps it because the ID is no longer
    // NULL.
    const int id = GetCounterValue(9);
    // The posted row goes through the qCities handlers, so it broadcasts kind 1 like a row entered
    // by hand.
    qCities.Append();
    try {
        qCities.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        qCities.FieldByName(QStringLiteral("COUNTRY_ID")).SetAsInteger(countryId);
        qCities.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        qCities.FieldByName(QStringLiteral("POST_CODE")).SetAsString(postCode);
        qCities.FieldByName(QStringLiteral("NAME_ENG")).SetAsString(nameEng);
        qCities.Post();
    } catch (...) {
        // A row that was not stored does not stay in the list.
        if (qCities.IsEditing())
            qCities.Cancel();
        // The original exception reaches the caller after the cancel.
        throw;
    }
    return id;
}

// The parameter order is not the same as in AddCity: postCode and nameEng come before name here.
void TMasterDataDM::UpdateCity(int id, int countryId, const QString &postCode, const QString &nameEng,
                               const QString &name)
{
    // A city added at another station is not in qCities yet; the list is re-read once and searched
    // again before giving up with the error.
    if (!qCities.Locate(QStringLiteral("ID"), id)) {
        RefreshDataSet(qCities, QStringLiteral("ID"));
        if (!qCities.Locate(QStringLiteral("ID"), id))
            throw EDataSetError(Format("Градът (%d) не е намерен в базата данни.", id));
    }
    qCities.Edit();
    try {
        qCities.FieldByName(QStringLiteral("COUNTRY_ID")).SetAsInteger(countryId);
        qCities.FieldByName(QStringLiteral("POST_CODE")).SetAsString(postCode);
        qCities.FieldByName(QStringLiteral("NAME_ENG")).SetAsString(nameEng);
        qCities.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        qCities.Post();
    } catch (...) {
        // A failed post leaves the row in edit state; cancelling it puts the row back to its
        // stored values.
        if (qCities.IsEditing())
            qCities.Cancel();
        throw;
    }
}

void TMasterDataDM::RefreshLookup(int kind)
{
    std::vector<TDataSet *> sets;
    // A kind with no entry here, such as 3 or 6, returns without re-reading anything.
    switch (kind) {
    case nkCountries: sets = {&qCountries, &qCountries1}; break;
    case nkCities: sets = {&qCities, &qCities1}; break;
    case nkClients: sets = {&qClients}; break;
    case nkActivityTypes: sets = {&qActivityTypes}; break;
    case nkCarriers: sets = {&qKarvonels}; break;
    case nkContactDataTypes: sets = {&qContactInfoTypes}; break;
    case nkTruckTypes: sets = {&qTruckTypes}; break;
    case nkRequests: sets = {&qRFQ}; break;
    default: return;
    }
    for (TDataSet *ds : sets) {
        // Closed lists are skipped, so an on-demand list that has not opened yet is not forced
        // open.
        if (ds->Active())
            RefreshDataSet(*ds, QStringLiteral("ID"));
    }
}

void TMasterDataDM::NotifyDataChanged(QObject *sender, int action, int kind)
{
    // Notices this module broadcast itself come back with it as sender and are dropped, so a post
    // does not re-read the list it was just posted to.
    if (sender == this)
        return;
    // The base reaction runs for every action; only action 1 (posted) also re-reads the lists of
    // the kind.
    TBaseDM::NotifyDataChanged(sender, action, kind);
    if (action == naPosted)
        RefreshLookup(kind);
}

int TMasterDataDM::CountryUsageCount(int countryId)
{
    const QString key = QString::number(countryId);
    int sum = 0;
    // Each column is counted on its own, so one load that has the country as both load and unload
    // country counts twice: that load plus two cities in the country gives 1 + 1 + 2 = 4.
    for (const char *column : {"LOAD_COUNTRY", "UNLOAD_COUNTRY", "LOAD_DOUANNE_COUNTRY", "UNLOAD_DOUANNE_COUTRY"})
        sum += QueryInteger(Format("Select Count(*) cnt from RFQ_LOADS where %s = ", column) + key);
    sum += QueryInteger(QStringLiteral("Select Count(*) cnt from CITIES where COUNTRY_ID = ") + key);
    return sum;
}

int TMasterDataDM::TruckTypeUsageCount(int truckTypeId)
{
    // No handler in this file calls it; the caller decides whether to refuse the delete with
    // RefuseDelete.
    return QueryInteger(QStringLiteral("select count(*) cnt from TRANSPORT_TRUCKS where TRUCK_TYPE = ")
                        + QString::number(truckTypeId));
}

void TMasterDataDM::RefuseDelete(int count)
{
    // For example, a count of 4 puts "4" in place of %d in the message.
    const QString text = Format(InUseText, count);
    if (!ErrorMessage)
        throw EDataSetError(text);
    // With ErrorMessage set, the user sees the text and Abort ends the delete; without it the text
    // is thrown as EDataSetError.
    ErrorMessage(text);
    Abort();
}

void TMasterDataDM::CountriesBeforeDelete(TDataSet &dataSet)
{
    const TField &key = dataSet.FieldByName(QStringLiteral("ID"));
    // A row without a key has never been stored, so nothing can point at it and the delete goes
    // ahead.
    if (key.IsNull())
        return;
    const int count = CountryUsageCount(key.AsInteger());
    if (count > 0)
        RefuseDelete(count);
}
