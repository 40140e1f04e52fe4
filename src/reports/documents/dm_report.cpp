/*
 * Prints the transport request (Bulgarian or English), the client confirmation (Bulgarian or
 * English) and the foreign invoice. Each Print method follows the same sequence: it resets and
 * selects a registered report, opens the datasets it needs, and copies prefixed entries of the
 * named-value store into Variables. It then adds settings and configuration texts, sets or clears
 * Fallback, drops the prefix's store values and shows the report. Prepare builds the result from
 * Variables, FLanguage and the open datasets: it expands HTML templates with the resolver and band
 * rows into flow sections with a logo header and a page footer. FLanguage and the two shared
 * counters are the state that ties the print methods, the calc-field hooks and Prepare together.
 */
#include "reports/documents/dm_report.h"

#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "reports/documents/document_bands.h"

namespace documents {

namespace {

// Band names the templates refer to. BandLoads carries the DIRECTION=0 loads, BandLoadsR the
// DIRECTION=1 loads.
const QString BandLoads = QStringLiteral("frxDBSingleRFQ");
const QString BandLoadsR = QStringLiteral("frxDBSingleRFQ_R");
const QString BandClauses = QStringLiteral("frxDBClauses");

// Header and footer heights in millimetres for AddFlowSection; the foreign invoice uses a 36 mm
// header instead of HeaderMm.
constexpr double HeaderMm = 22;
constexpr double FooterMm = 14;

// A named-value store key and the report variable it is copied into.
struct TKey
{
    const char *Key;
    const char *Variable;
};

// The request editor's values and their variables.
const TKey RequestKeys[] = {
    {"RFQ:NUMBER", "RFQ_NUMBER"},
    {"RFQ:DATE", "RFQ_DATE"},
    {"RFQ:KARVONEL_NAME", "KARVONEL_NAME"},
    {"RFQ:KARVONEL_ADDRESS", "KARVONEL_ADDRESS"},
    {"RFQ:KARVONEL_PHONE", "KARVONEL_PHONE"},
    {"RFQ:KARVONEL_FAX", "KARVONEL_FAX"},
    {"RFQ:KARVONEL_MOBILE", "KARVONEL_MOBILE"},
    {"RFQ:KARVONEL_EMAIL", "KARVONEL_EMAIL"},
    {"RFQ:KARVONEL_VAT", "KARVONEL_VAT"},
    {"RFQ:KARVONEL_CONTACT_PERSON", "KARVONEL_PERSON"},
    {"RFQ:KARVONEL_BILLING_ADDR", "KARVONEL_BILLING_ADDR"},
    {"RFQ:RFQLOADCOUNTRY", "RFQCOUNTRY_FROM"},
    {"RFQ:RFQUNLOADCOUNTRY", "RFQCOUNTRY_TO"},
    {"RFQ:TRUCK_TYPEBG", "TRUCK_TYPE_BG"},
    {"RFQ:TRUCK_TYPEEN", "TRUCK_TYPE_EN"},
    {"RFQ:TRUCK_TYPEBG2", "TRUCK_TYPE_BG2"},
    {"RFQ:TRUCK_TYPEEN2", "TRUCK_TYPE_EN2"},
    {"RFQ:DEADLINE", "DEADLINE"},
    {"RFQ:ArrangementsBG", "ARRANGEMENTS_BG"},
    {"RFQ:ArrangementsEN", "ARRANGEMENTS_EN"},
    {"RFQ:ArrangementsBGText", "ARRANGEMENTS_BG_TEXT"},
    {"RFQ:ArrangementsENText", "ARRANGEMENTS_EN_TEXT"},
    {"RFQ:VAT_TEXT", "VAT_TEXT"},
    {"RFQ:USER", "USER_NAME"},
    {"RFQ:UNLOAD_HOUR_TEXT", "UNLOAD_HOUR_TEXT"},
    {"RFQ:PAY_TIMING", "PAY_TIMING"},
    {"RFQ:DRIVER1_NAME", "DRIVER1_NAME"},
    {"RFQ:DRIVER1_EGN", "DRIVER1_EGN"},
    {"RFQ:DRIVER1_IDNUM", "DRIVER1_IDNUM"},
    {"RFQ:DRIVER1_MOBILE", "DRIVER1_MOBILE"},
    {"RFQ:DRIVER2_NAME", "DRIVER2_NAME"},
    {"RFQ:DRIVER2_EGN", "DRIVER2_EGN"},
    {"RFQ:DRIVER2_IDNUM", "DRIVER2_IDNUM"},
    {"RFQ:DRIVER2_MOBILE", "DRIVER2_MOBILE"},
    {"RFQ:ANNEX1_TOP_INFO", "ANNEX1_TOP_INFO"},
    {"RFQ:ANNEX1_BOTTOM_INFO", "ANNEX1_BOTTOM_INFO"},
    {"RFQ:ANNEX2_TOP_INFO", "ANNEX2_TOP_INFO"},
    {"RFQ:ANNEX2_BOTTOM_INFO", "ANNEX2_BOTTOM_INFO"},
};

// The confirmation's values (the cargo key depends on the language).
const TKey ConfirmationKeys[] = {
    {"CC:NUMBER", "RFQ_NUMBER"},
    {"CC:DATE", "RFQ_DATE"},
    {"CC:CLIENT_NAME", "CLIENT_NAME"},
    {"CC:CLIENT_VAT", "CLIENT_VAT"},
    {"CC:CLIENT_ADDRESS", "CLIENT_ADDR"},
    {"CC:CLIENT_BILLING_ADDRESS", "CLIENT_BILLING_ADDRESS"},
    {"CC:CONTACT_PERSON", "CLIENT_CONTACTPERSON"},
    {"CC:CLIENT_PHONE", "CLIENT_PHONE"},
    {"CC:CLIENT_MOBILE", "CLIENT_MOBILE"},
    {"CC:CLIENT_FAX", "CLIENT_FAX"},
    {"CC:CLIENT_EMAIL", "CLIENT_EMAIL"},
    {"CC:START_DOUANE", "START_DOUANE"},
    {"CC:END_DOUANE", "END_DOUANE"},
    {"CC:DUE", "DUE"},
    {"CC:PRICE_LITERAL", "PRICE_LITERAL"},
    {"CC:DUE_DAYS", "DUE_DAYS"},
    {"CC:VAT_TEXT", "VAT_TEXT"},
    {"CC:LOAD_DATE", "LOAD_DATE"},
    {"CC:TRUCKNUM", "TRUCK_INFO"},
    {"CC:ARRANGEMENTS", "ARRANGEMENTS"},
    {"CC:DEADLINE", "DEADLINE"},
    {"CC:USER", "USER_NAME"},
};

// Copied by PrintForeignInvoice in this order. Variable names such as CURRENCY are those the
// foreign_invoice template resolves.
const TKey ForeignInvoiceKeys[] = {
    {"FORINV:CLIENT_ADDRESS", "CUSTOMER_ADDRESS"},
    {"FORINV:INUMBER", "INVOICE_NUMBER"},
    {"FORINV:IDATE", "INVOICE_DATE"},
    {"FORINV:OURREF", "OUR_REFERENCE"},
    {"FORINV:VATNO", "YOUR_VAT"},
    {"FORINV:YOURREF", "YOUR_REF"},
    {"FORINV:CURRENCY", "CURRENCY"},
    {"FORINV:PAYSUM", "UNIT_PRICE"},
    {"FORINV:DAYS", "DAYS"},
    {"FORINV:LOADPLACE", "LOADING_PLACE"},
    {"FORINV:UNLOADPLACE", "DELIVERY_PLACE"},
    {"FORINV:ARRDATE", "ARRIVAL_DATE"},
    {"FORINV:TRUCKNUM", "TRUCK_NUMBER"},
    // The total in the national currency of the invoice's date, empty when
    // the invoice is in that currency.
    {"FORINV:NATIONAL_AMOUNT", "NATIONAL_AMOUNT"},
    {"FORINV:NATIONAL_CODE", "NATIONAL_CODE"},
    {"FORINV:RATE", "RATE"},
    {"FORINV:NATIONAL_WORDS", "NATIONAL_WORDS"},
};

// Turns a UTF-8 literal into a QString; used for the Bulgarian default titles, texts and footer
// format.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The counters live in shared pointers so the Fallback lambda set by PrintRequest can hold copies.
// Prepare's resets through FCounterOne and FCounterTwo are then seen by that lambda.
TdmReport::TdmReport(TMasterDataDM &dm, TSettings &settings, QObject *parent)
    : TdmFRBase(parent), FDM(dm), FSettings(settings), FCounterOne(std::make_shared<int>(0)),
      FCounterTwo(std::make_shared<int>(0))
{
    setObjectName(QStringLiteral("dmReport"));
    // Five report names; Prepare tells them apart by prefix: SingleRFQ, ClientConfirmation, and
    // anything else treated as the foreign invoice.
    for (const char *name : {"SingleRFQBG", "ClientConfirmationBG", "SingleRFQEN", "ClientConfirmationEN",
                             "ForeignInvoice"})
        RegisterReport(QString::fromLatin1(name));

    qRFQLoads.setObjectName(QStringLiteral("qRFQLoads"));
    qRFQLoadsR.setObjectName(QStringLiteral("qRFQLoadsR"));
    qRepClauses.setObjectName(QStringLiteral("qRepClauses"));
    // All three datasets read through the master data module's transaction.
    for (TDataSet *q : {&qRFQLoads, &qRFQLoadsR, &qRepClauses})
        q->SetTransaction(&FDM.IBTransaction);
    // The same table is split by DIRECTION into two datasets, one per band.
    qRFQLoads.SetSelectSQL(
        QStringLiteral("select * from RFQ_LOADS where RFQ_ID = :RFQ and DIRECTION=0 Order by ID"));
    qRFQLoadsR.SetSelectSQL(
        QStringLiteral("select * from RFQ_LOADS where RFQ_ID = :RFQ and DIRECTION=1 Order by ID"));
    qRepClauses.SetSelectSQL(QStringLiteral("select * from REPORT_CLAUSES \n"
                                            "where REP_TYPE = :REP_TYPE\n"
                                            "and LANG_ID = :LANG_ID \n"
                                            "order by MAJOR_NUM,MINOR_NUM "));
    // Holds the text ClauseInfo builds for each clause row, up to 4000 characters.
    qRepClauses.AddCalcField(QStringLiteral("CLAUSE_INFO"), TFieldType::String, 4000);
    qRepClauses.OnCalcFields = [this](TDataSet &q) { ClauseCalcFields(q); };
    // Both load datasets share one calc handler. It reads the lookup fields SetupLoads adds, so
    // SetupLoads must run before either is opened.
    qRFQLoads.OnCalcFields = [this](TDataSet &q) { LoadsCalcFields(q); };
    qRFQLoadsR.OnCalcFields = [this](TDataSet &q) { LoadsCalcFields(q); };
}

TdmReport::~TdmReport() = default;

// Rebuilds the field list on every open because the lookup result column depends on FLanguage.
// FLanguage must therefore be set first; OpenLoads does this.
void TdmReport::SetupLoads(TDataSet &q)
{
    // The look-ups of the language: Bulgarian NAME, English NAME_ENG.
    const QString name = FLanguage == TLanguage::EN ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME");
    // The dataset is closed and its fields cleared before new ones are added, so repeated prints
    // never add the same lookup twice.
    q.Close();
    q.ClearFields();
    // A country lookup: the key field's value is matched against qCountries.ID and the language's
    // name column is shown, 25 characters wide.
    auto country = [&](const char *field, const char *key) {
        q.AddLookupField(QString::fromLatin1(field), TFieldType::String, QString::fromLatin1(key), &FDM.qCountries,
                         QStringLiteral("ID"), name, 25);
    };
    // Each city prefix yields two lookups into qCities: e.g. prefix LOAD with key LOAD_CITY gives
    // LOAD_CITY_D (name, 40 characters) and LOAD_POST_CODE_D (POST_CODE, 25 characters).
    auto city = [&](const char *prefix, const char *key) {
        q.AddLookupField(QString::fromLatin1(prefix) + QStringLiteral("_CITY_D"), TFieldType::String,
                         QString::fromLatin1(key), &FDM.qCities, QStringLiteral("ID"), name, 40);
        q.AddLookupField(QString::fromLatin1(prefix) + QStringLiteral("_POST_CODE_D"), TFieldType::String,
                         QString::fromLatin1(key), &FDM.qCities, QStringLiteral("ID"), QStringLiteral("POST_CODE"),
                         25);
    };
    country("LOAD_COUNTRY_D", "LOAD_COUNTRY");
    country("UNLOAD_COUNTRY_D", "UNLOAD_COUNTRY");
    // The key arguments are RFQ_LOADS column names as the table spells them; the lookup names use
    // the _DOUANE_ form that LoadsCalcFields reads.
    country("LOAD_DOUANE_COUNTRY_D", "LOAD_DOUANNE_COUNTRY");
    country("UNLOAD_DOUANE_COUNTRY_D", "UNLOAD_DOUANNE_COUTRY");
    city("LOAD", "LOAD_CITY");
    city("UNLOAD", "UNLOAD_CITY");
    city("LOAD_DOUANE", "LOAD_DOUANNE_CITY");
    city("UNLOAD_DOUANE", "UNLOAD_DOUANNE_CITY");
    // Seven text fields that LoadsCalcFields fills for each record, each up to 4000 characters.
    for (const char *calc : {"LOAD_DATE_D", "LOAD_TYPE_D", "LOAD_TYPE_EN_D", "START_POINT_D", "END_POINT_D",
                             "LOAD_DOUANE_D", "UNLOAD_DOUANE_D"})
        q.AddCalcField(QString::fromLatin1(calc), TFieldType::String, 4000);
}

// Runs per record and derives the display texts from raw columns and the lookup fields; the
// templates show these _D fields.
void TdmReport::LoadsCalcFields(TDataSet &q)
{
    auto str = [&](const char *f) { return q.FieldByName(QString::fromLatin1(f)).AsString(); };
    auto num = [&](const char *f) { return q.FieldByName(QString::fromLatin1(f)).AsFloat(); };
    auto set = [&](const char *f, const QString &v) { q.FieldByName(QString::fromLatin1(f)).SetValue(v); };

    TLoadDates dates;
    dates.From = q.FieldByName(QStringLiteral("LOAD_DATE_FROM")).AsDate();
    dates.To = q.FieldByName(QStringLiteral("LOAD_DATE_TO")).AsDate();
    // A time is set only when its column is not null, so a missing time leaves TLoadDates' own
    // default for LoadDateText to handle.
    if (!q.FieldByName(QStringLiteral("LOAD_TIME_FROM")).IsNull())
        dates.TimeFrom = q.FieldByName(QStringLiteral("LOAD_TIME_FROM")).AsTime();
    if (!q.FieldByName(QStringLiteral("LOAD_TIME_TO")).IsNull())
        dates.TimeTo = q.FieldByName(QStringLiteral("LOAD_TIME_TO")).AsTime();
    dates.HourText = str("LOAD_HOUR_TEXT");
    set("LOAD_DATE_D", LoadDateText(dates));

    // The cargo description is built once and rendered in both languages, whatever FLanguage is,
    // so both template sets find their field filled.
    TCargo cargo{str("CARGO_TYPE"), num("LOAD_PACKAGE"), str("LOAD_DIMENSIONS"), num("LOAD_LENGTH"),
                 num("LOAD_VOLUME"), num("LOAD_GROSS_WEIGHT"), str("LOAD_DESCRIPTION")};
    set("LOAD_TYPE_D", LoadTypeText(cargo, TLanguage::BG));
    set("LOAD_TYPE_EN_D", LoadTypeText(cargo, TLanguage::EN));

    set("START_POINT_D", PointText({str("LOAD_COUNTRY_D"), str("LOAD_POST_CODE_D"), str("LOAD_CITY_D"),
                                    str("LOAD_ADDRESS"), str("LOAD_INFO")}));
    set("END_POINT_D", EndPointText({str("UNLOAD_COUNTRY_D"), str("UNLOAD_POST_CODE_D"), str("UNLOAD_CITY_D"),
                                     str("UNLOAD_ADDRESS"), str("UNLOAD_INFO")}));
    set("LOAD_DOUANE_D",
        CustomsText({str("LOAD_DOUANE_COUNTRY_D"), !q.FieldByName(QStringLiteral("LOAD_DOUANNE_CITY")).IsNull(),
                     str("LOAD_DOUANE_POST_CODE_D"), str("LOAD_DOUANE_CITY_D"), str("LOAD_DOUANNE_ADDRESS")}));
    set("UNLOAD_DOUANE_D",
        CustomsText({str("UNLOAD_DOUANE_COUNTRY_D"), !q.FieldByName(QStringLiteral("UNLOAD_DOUANNE_CITY")).IsNull(),
                     str("UNLOAD_DOUANE_POST_CODE_D"), str("UNLOAD_DOUANE_CITY_D"), str("UNLOAD_DOUANNE_ADDRESS")}));
}

// MINOR_NUM is passed as its raw value rather than as an integer, so ClauseInfo sees a null minor
// number as null.
void TdmReport::ClauseCalcFields(TDataSet &q)
{
    q.FieldByName(QStringLiteral("CLAUSE_INFO"))
        .SetValue(ClauseInfo(q.FieldByName(QStringLiteral("MAJOR_NUM")).AsInteger(),
                             q.FieldByName(QStringLiteral("MINOR_NUM")).Value(),
                             q.FieldByName(QStringLiteral("ITEM_TITLE")).AsString(),
                             q.FieldByName(QStringLiteral("ITEM_TEXT")).AsString()));
}

// FLanguage is stored before the loop because SetupLoads reads it. Each dataset is rebuilt, given
// the request id and opened.
void TdmReport::OpenLoads(int requestId, TLanguage language)
{
    FLanguage = language;
    for (TDataSet *q : {&qRFQLoads, &qRFQLoadsR}) {
        SetupLoads(*q);
        q->ParamByName(QStringLiteral("RFQ")).SetAsInteger(requestId);
        q->Open();
    }
}

// The clause type and language id also go into Variables, so the templates can read the same
// values the clause query used.
void TdmReport::OpenClauses(int repType, int langId)
{
    qRepClauses.Close();
    qRepClauses.ParamByName(QStringLiteral("REP_TYPE")).SetAsInteger(repType);
    qRepClauses.ParamByName(QStringLiteral("LANG_ID")).SetAsInteger(langId);
    qRepClauses.Open();
    Variables.insert(QStringLiteral("REP_TYPE"), repType);
    Variables.insert(QStringLiteral("LANG_ID"), langId);
}

void TdmReport::ReadCompanyTexts()
{
    auto read = [&](const char *key, const char *variable) {
        Variables.insert(QString::fromLatin1(variable),
                         FSettings.ReadString(QStringLiteral("clientinfo\\") + QString::fromLatin1(key), QString()));
    };
    read("company", "CLIENT_COMPANY");
    read("company_en", "CLIENT_COMPANY_EN");
    read("address", "CLIENT_ADDRESS");
    read("address_en", "CLIENT_ADDRESS_EN");
    read("city", "CLIENT_CITY");
    read("city_en", "CLIENT_CITY_EN");
}

// Both language variants of both logos are stored; Prepare picks the pair that matches FLanguage.
void TdmReport::ReadLogos()
{
    Variables.insert(QStringLiteral("LOGO_PATH"), FDM.GetConfigValue(QStringLiteral("LOGO_FILE")));
    Variables.insert(QStringLiteral("LOGO2_PATH"), FDM.GetConfigValue(QStringLiteral("LOGO2_FILE")));
    Variables.insert(QStringLiteral("LOGO_PATH_EN"), FDM.GetConfigValue(QStringLiteral("LOGO_FILE_EN")));
    Variables.insert(QStringLiteral("LOGO2_PATH_EN"), FDM.GetConfigValue(QStringLiteral("LOGO2_FILE_EN")));
}

// Copies one store value into a variable, with defaultValue when the key has none.
void TdmReport::Take(const QString &key, const QString &variable, const QVariant &defaultValue)
{
    Variables.insert(variable, TakeGlobalValue(key, defaultValue));
}

void TdmReport::PrintRequestBG(int RequestId)
{
    PrintRequest(RequestId, TLanguage::BG);
}

void TdmReport::PrintRequestEN(int RequestId)
{
    PrintRequest(RequestId, TLanguage::EN);
}

// Order matters: OpenLoads sets FLanguage before the loads are rebuilt, and the document type is
// read before the clause query that depends on it.
void TdmReport::PrintRequest(int requestId, TLanguage language)
{
    const bool en = language == TLanguage::EN;
    ResetReport();
    SelectReport(en ? QStringLiteral("SingleRFQEN") : QStringLiteral("SingleRFQBG"));
    OpenLoads(requestId, language);

    // The document type defaults to 0. It drives DOC_TYPE, AND_TWO, the clause report type, CMR
    // and, in Prepare, which template pages are printed.
    const int docType = TakeGlobalValue(QStringLiteral("RFQ:DOC_TYPE"), 0).toInt();
    Variables.insert(QStringLiteral("DOC_TYPE"), DocTypeVariable(docType));
    Variables.insert(QStringLiteral("AND_TWO"), AndTwo(docType, language));
    OpenClauses(RequestRepType(docType), LangId(language));
    Variables.insert(QStringLiteral("CMR"), CmrText(docType, language));

    *FCounterOne = 0;
    *FCounterTwo = 0;
    // The company texts are read for every request; Prepare's companyLine builds the footer line
    // from them.
    ReadCompanyTexts();
    ReadLogos();
    for (const TKey &k : RequestKeys)
        Take(QString::fromLatin1(k.Key), QString::fromLatin1(k.Variable));

    // The configured title and opening text win; the literals here apply only when the
    // configuration has no value.
    if (en) {
        Variables.insert(QStringLiteral("RFQ_TITLE"),
                         FDM.GetConfigValue(QStringLiteral("RFQ_TITLE_EN"), QStringLiteral("CONTRACT APPLICATION No.")));
        Variables.insert(QStringLiteral("RFQ_BEGIN_TEXT"), FDM.GetConfigValue(QStringLiteral("RFQ_BEGIN_TEXT_EN")));
    } else {
        Variables.insert(QStringLiteral("RFQ_TITLE"),
                         FDM.GetConfigValue(QStringLiteral("RFQ_TITLE"), S("ЗАЯВКА-ДОГОВОР №")));
        Variables.insert(QStringLiteral("RFQ_BEGIN_TEXT"),
                         FDM.GetConfigValue(QStringLiteral("RFQ_BEGIN_TEXT"),
                                            S("С настоящата заявка-договор, Ви възлагаме извършването на "
                                              "автомобилен транспорт, както следва:")));
    }
    // The address counters: each load block of an annex reads "1. Адрес", "2. Адрес" ...
    Fallback = [one = FCounterOne, two = FCounterTwo](const QString &name) -> QVariant {
        // Post-increment returns the current value before counting up. Prepare sets both counters
        // to 1 before each page, so a page's first fNUMBER_ONE yields 1, the next 2. Any other
        // unresolved name comes back as "-not_set-".
        if (name == QLatin1String("fNUMBER_ONE"))
            return (*one)++;
        if (name == QLatin1String("fNUMBER_TWO"))
            return (*two)++;
        return QStringLiteral("-not_set-");
    };
    // Called only after every RFQ: value has been taken, including the document type.
    DropDocumentValues(QStringLiteral("RFQ:"));
    ShowSelectedReport();
}

void TdmReport::PrintConfirmationBG()
{
    PrintConfirmation(TLanguage::BG);
}

void TdmReport::PrintConfirmationEN()
{
    PrintConfirmation(TLanguage::EN);
}

// FLanguage is set directly because no loads are opened; the confirmation branch of Prepare uses
// only the clauses band.
void TdmReport::PrintConfirmation(TLanguage language)
{
    const bool en = language == TLanguage::EN;
    FLanguage = language;
    ResetReport();
    SelectReport(en ? QStringLiteral("ClientConfirmationEN") : QStringLiteral("ClientConfirmationBG"));
    // The clause report type is derived from the request's document type as the editor stored it
    // under CC:RFQ_DOC_TYPE.
    OpenClauses(ConfirmationRepType(TakeGlobalValue(QStringLiteral("CC:RFQ_DOC_TYPE")).toString()),
                LangId(language));
    TakeGlobalValue(QStringLiteral("CC:LOAD_NUMBER"));
    ReadCompanyTexts();
    for (const TKey &k : ConfirmationKeys)
        Take(QString::fromLatin1(k.Key), QString::fromLatin1(k.Variable));
    // Start and end points default to "-CMR-" and the load number to "1" when the editor left them
    // out.
    Take(QStringLiteral("CC:START_POINT"), QStringLiteral("START_POINT"), QStringLiteral("-CMR-"));
    Take(QStringLiteral("CC:END_POINT"), QStringLiteral("END_POINT"), QStringLiteral("-CMR-"));
    Take(QStringLiteral("CC:LOAD_NO"), QStringLiteral("LOAD_NO"), QStringLiteral("1"));
    // The cargo key is chosen by language, but both land in the one CARGO variable the templates
    // use.
    Take(en ? QStringLiteral("CC:CARGO_EN") : QStringLiteral("CC:CARGO"), QStringLiteral("CARGO"));
    ReadLogos();
    if (en) {
        Variables.insert(QStringLiteral("CONF_TITLE"),
                         FDM.GetConfigValue(QStringLiteral("CONF_TITLE_EN"), QStringLiteral("Confirmation No.")));
        Variables.insert(QStringLiteral("CONF_BEGIN_TEXT"),
                         FDM.GetConfigValue(QStringLiteral("CONF_BEGIN_TEXT_EN"),
                                            QStringLiteral("We confirm the following loading order:")));
    } else {
        Variables.insert(QStringLiteral("CONF_TITLE"),
                         FDM.GetConfigValue(QStringLiteral("CONF_TITLE"), S("Потвърждение №")));
        Variables.insert(QStringLiteral("CONF_BEGIN_TEXT"),
                         FDM.GetConfigValue(QStringLiteral("CONF_BEGIN_TEXT"),
                                            S("Потвърждаваме изпълнението на автомобилен превоз както следва:")));
    }
    // Cleared so the counter lambda a previous request print installed no longer answers names
    // missing from Variables.
    Fallback = {};
    DropDocumentValues(QStringLiteral("CC:"));
    ShowSelectedReport();
}

void TdmReport::PrintForeignInvoice()
{
    // Fixed to English, so Prepare picks the English logos.
    FLanguage = TLanguage::EN;
    ResetReport();
    SelectReport(QStringLiteral("ForeignInvoice"));
    for (const TKey &k : ForeignInvoiceKeys)
        Take(QString::fromLatin1(k.Key), QString::fromLatin1(k.Variable));
    ReadLogos();
    // Defaults to "0"; Prepare draws the letterhead and footer only when the value is exactly "1".
    Variables.insert(QStringLiteral("PRINT_LOGO_AND_FOOTER"),
                     FDM.GetConfigValue(QStringLiteral("PRN_LOGO_AND_FOOTER"), QStringLiteral("0")));
    // The letterhead and the bank block: the company's own data.
    auto setting = [&](const char *key) {
        return FSettings.ReadString(QStringLiteral("clientinfo\\") + QString::fromLatin1(key), QString());
    };
    Variables.insert(QStringLiteral("CLIENT_COMPANY_EN"), setting("company_en"));
    Variables.insert(QStringLiteral("CLIENT_ADDRESS_EN"), setting("address_en"));
    Variables.insert(QStringLiteral("CLIENT_CITY_EN"), setting("city_en"));
    Variables.insert(QStringLiteral("CI_TAXNO"), setting("vat_num"));
    Variables.insert(QStringLiteral("CI_SITE"), setting("site"));
    Variables.insert(QStringLiteral("RFQ_PHONES"), FDM.GetConfigValue(QStringLiteral("RFQ_PHONES")));
    Variables.insert(QStringLiteral("COMPANY_INFO"), FDM.GetConfigValue(QStringLiteral("COMPANY_INFO")));
    // A local query for the company's first bank account by ID whose CLIENT_ID is 0 and
    // IS_VAT_ACCOUNT is 0; the three values feed the bank block.
    TDataSet bank;
    bank.SetTransaction(&FDM.IBTransaction);
    bank.SetSelectSQL(QStringLiteral("select first 1 BANK_NAME, BANK_CODE, ACCOUNT_CODE from BANK_ACCOUNTS "
                                     "where CLIENT_ID = 0 and IS_VAT_ACCOUNT = 0 order by ID"));
    bank.Open();
    Variables.insert(QStringLiteral("COMPANY_BANK"), bank.FieldByName(QStringLiteral("BANK_NAME")).AsString());
    Variables.insert(QStringLiteral("COMPANY_BIC"), bank.FieldByName(QStringLiteral("BANK_CODE")).AsString());
    Variables.insert(QStringLiteral("COMPANY_ACCOUNT"), bank.FieldByName(QStringLiteral("ACCOUNT_CODE")).AsString());
    // Cleared for the same reason as in PrintConfirmation.
    Fallback = {};
    DropDocumentValues(QStringLiteral("FORINV:"));
    ShowSelectedReport();
}

// One band row per record, keyed by every field name, including the lookup and calculated ones,
// with each value's plain text. An inactive dataset gives no rows.
TBandRows TdmReport::Rows(TDataSet &q)
{
    TBandRows rows;
    if (!q.Active())
        return rows;
    for (int r = 0; r < q.RecordCount(); ++r) {
        TBandRow row;
        for (int f = 0; f < q.FieldCount(); ++f) {
            TField &field = q.Fields(f);
            row.insert(field.FieldName(), field.FormatText(field.ValueAt(r), false));
        }
        rows << row;
    }
    return rows;
}

std::shared_ptr<TPreparedReport> TdmReport::Prepare(const QString &name)
{
    auto report = std::make_shared<TPreparedReport>(name);
    const auto resolve = Resolver();
    report->SetValues(resolve);
    const bool en = FLanguage == TLanguage::EN;
    const QString lang = en ? QStringLiteral("en") : QStringLiteral("bg");
    // The logos follow FLanguage, which the last Print method set.
    const QImage logo = LoadLogo(Variables.value(en ? QStringLiteral("LOGO_PATH_EN") : QStringLiteral("LOGO_PATH")).toString());
    const QImage logo2 =
        LoadLogo(Variables.value(en ? QStringLiteral("LOGO2_PATH_EN") : QStringLiteral("LOGO2_PATH")).toString());
    QHash<QString, TBandRows> bands;
    // The clauses band is added for every document; the foreign-invoice branch empties the map
    // again.
    bands.insert(BandClauses, Rows(qRepClauses));

    // Joins company, address and city with ", " and ends with two spaces, e.g. "A", "B", "C" gives
    // "A, B, C  ". Passing true selects the _EN variables.
    auto companyLine = [&](bool english) {
        const QString sfx = english ? QStringLiteral("_EN") : QString();
        return resolve(QStringLiteral("CLIENT_COMPANY") + sfx) + QStringLiteral(", ") +
               resolve(QStringLiteral("CLIENT_ADDRESS") + sfx) + QStringLiteral(", ") +
               resolve(QStringLiteral("CLIENT_CITY") + sfx) + QStringLiteral("  ");
    };

    if (name.startsWith(QLatin1String("SingleRFQ"))) {
        bands.insert(BandLoads, Rows(qRFQLoads));
        bands.insert(BandLoadsR, Rows(qRFQLoadsR));
        // The pages to print come from the DOC_TYPE variable PrintRequest stored.
        const std::vector<int> pages = RequestPages(Variables.value(QStringLiteral("DOC_TYPE")).toInt());
        const TBandPainter footer =
            PageFooter(en ? QStringLiteral("Page %1 / %2") : S("Страница %1 от %2"), logo2, companyLine(en));
        // Counters restart at 1 for each page, so address numbering begins again on every page.
        for (int page : pages) {
            *FCounterOne = 1;
            *FCounterTwo = 1;
            // Template names combine language and page, e.g. English page 2 loads "rfq_en_2".
            const QString html =
                ExpandTemplate(LoadTemplate(QStringLiteral("rfq_%1_%2").arg(lang).arg(page)), resolve, bands);
            // Page 3 is laid out on LetterSize(); every other page uses A4.
            report->AddFlowSection(html, page == 3 ? LetterSize() : A4(), HeaderMm, LogoHeader(logo), FooterMm,
                                   footer);
        }
        report->SetTemplatePages(pages);
    } else if (name.startsWith(QLatin1String("ClientConfirmation"))) {
        const QString html = ExpandTemplate(LoadTemplate(QStringLiteral("conf_%1").arg(lang)), resolve, bands);
        report->AddFlowSection(html, A4(), HeaderMm, LogoHeader(logo), FooterMm,
                               PageFooter(en ? QStringLiteral("Page %1 / %2") : S("Страница %1 от %2"), logo2,
                                          companyLine(en)));
        report->SetTemplatePages({1});
    } else {
        // Without the letterhead flag, header and footer stay default-constructed and are passed
        // as such.
        const bool letterhead = resolve(QStringLiteral("PRINT_LOGO_AND_FOOTER")) == QLatin1String("1");
        TBandPainter header, footer;
        if (letterhead) {
            QStringList lines{resolve(QStringLiteral("CLIENT_COMPANY_EN")),
                              resolve(QStringLiteral("CLIENT_ADDRESS_EN")) + QStringLiteral(", ") +
                                  resolve(QStringLiteral("CLIENT_CITY_EN")),
                              QStringLiteral("Tel.: ") + resolve(QStringLiteral("RFQ_PHONES")),
                              QStringLiteral("VAT No.: ") + resolve(QStringLiteral("CI_TAXNO")) +
                                  QStringLiteral("   ") + resolve(QStringLiteral("CI_SITE")),
                              resolve(QStringLiteral("COMPANY_INFO"))};
            header = Letterhead(logo, lines);
            footer = PageFooter(QStringLiteral("Page %1 of %2"), logo2, companyLine(true));
        }
        // Emptied so the foreign invoice is expanded with no bands and none are set on the report
        // below.
        bands.clear();
        const QString html = ExpandTemplate(LoadTemplate(QStringLiteral("foreign_invoice")), resolve, bands);
        report->AddFlowSection(html, A4(), 36, header, FooterMm, footer);
        report->SetTemplatePages({1});
    }
    // Bands are set after the branch so each branch's final map, possibly empty, is the one the
    // report receives.
    for (auto it = bands.cbegin(); it != bands.cend(); ++it)
        report->SetBand(it.key(), it.value());
    return report;
}

}  // namespace documents
