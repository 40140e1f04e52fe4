/*
 * Prints an invoice onto a fixed form. PrintInvoice opens the INVOICE_DETAILS lines for one
 * invoice id and sizes the line table into FRowCount. It then fills Variables from the client-info
 * settings, the configuration and the PRN_INVOICE: entries of the named-value store, drops that
 * prefix and shows the selected report. Prepare builds the TPreparedReport from the state
 * PrintInvoice leaves behind: the open qInvoiceDetails, FRowCount and Variables. From these it
 * makes a band padded to exactly FRowCount rows and one A4 page per entry of InvoicePages, each
 * painted by PaintInvoicePage. FNomer is shared between the dataset's open/refresh hooks and its
 * calc-field hook to number the lines.
 */
#include "reports/documents/dm_invoice.h"

#include "framework/forms/globalvalues.h"
#include "framework/settings/settings.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"
#include "reports/documents/document_rules.h"
#include "reports/documents/invoice_form.h"

#include <QPainter>

namespace documents {

namespace {

// The band name under which Prepare hands the line rows to the report.
const QString BandInvoice = QStringLiteral("frxDBDatasetInvoice");

struct TKey
{
    const char *Key;
    const char *Variable;
};

// Each named-value key is copied by PrintInvoice into the report variable beside it, with an empty
// string when the key holds no value.
const TKey InvoiceKeys[] = {
    {"PRN_INVOICE:INVOICENOTIFY", "NOTIFY"},
    {"PRN_INVOICE:INVOICENOTIFNUM", "INVNUM"},
    {"PRN_INVOICE:INVOICENOTIFDATE", "INVNOTIFDATE"},
    {"PRN_INVOICE:INVOICENO", "INOMER"},
    {"PRN_INVOICE:INVOICEDATE", "IDATA"},
    {"PRN_INVOICE:INVOICEPLACE", "IPLACE"},
    {"PRN_INVOICE:INVOICEFIRMPERSON", "IFIRMPERSON"},
    {"PRN_INVOICE:INVOICEDNUM", "IDNUM"},
    {"PRN_INVOICE:INVOICEBULSTAT", "IBULSTAT"},
    {"PRN_INVOICE:INVOICECITY", "ICITY"},
    {"PRN_INVOICE:INVOICEADDRESS", "IADDRESS"},
    {"PRN_INVOICE:INVOICEMOL", "IMOL"},
    {"PRN_INVOICE:INVOICE_EIK", "EIKVAT"},
    {"PRN_INVOICE:INVOICE_VAT", "DVAT"},
    {"PRN_INVOICE:INVOICECASHSIZE", "CASHSIZE"},
    {"PRN_INVOICE:INVOICECREATOR", "INVOICE_CREATOR"},
    {"PRN_INVOICE:INVOICERECIEVER", "IRECIEVER"},
    {"PRN_INVOICE:INVOICESELLDATE", "ISELL_DATE"},
    {"PRN_INVOICE:INVOICE_LADATA", "LA_DATA"},
    {"PRN_INVOICE:INVOICELKNO", "ILKNO"},
    {"PRN_INVOICE:INVOICEMVR", "IMVR"},
    {"PRN_INVOICE:INVOICECRDPUB", "ICRDPUB"},
    {"PRN_INVOICE:INVOICESECOND_VAT", "SV"},
    {"PRN_INVOICE:INVOICE_NCVAT", "NONCHARGE_VAT"},
    {"PRN_INVOICE:INVOICE_RQVAT", "RQVAT"},
    {"PRN_INVOICE:INVOICE_RQDETAIL", "RQDETAIL"},
    {"PRN_INVOICE:INVOICE_NEWVEHICLE", "NEWVEHICLE"},
    {"PRN_INVOICE:INVOICE_NVDETAIL", "NVDETAIL"},
    {"PRN_INVOICE:INVOICESPCASH", "CASH_SPELL"},
    {"PRN_INVOICE:INVOICESUM", "TOTAL"},
    {"PRN_INVOICE:INVOICEVAT", "VAT"},
    {"PRN_INVOICE:INVOICEGRTOT", "GROSS_TOTAL"},
    {"PRN_INVOICE:INVOICEIN_CASH", "IN_CASH"},
    {"PRN_INVOICE:INVOICEBANK", "BANK"},
    {"PRN_INVOICE:INVOICEBCODE", "BCODE"},
    {"PRN_INVOICE:INVOICEBACCOUNT", "BACCOUNT"},
    {"PRN_INVOICE:INVOICEEQUIVALENT", "LEVA_EQUIVALENT"},
};

// The columns of each band row, in this order; DETAIL_SUM and NOMER are the calculated fields
// added in the constructor.
const char *const BandFields[] = {"DETAIL_ID", "DETAIL_TEXT", "DETAIL_MEAS", "DETAIL_QTY",
                                  "DETAIL_PRICE", "DETAIL_SUM", "NOMER"};

} // namespace

TdmInvoice::TdmInvoice(TMasterDataDM &dm, TSettings &settings, QObject *parent)
    : TdmFRBase(parent), FDM(dm), FSettings(settings)
{
    setObjectName(QStringLiteral("dmInvoice"));
    RegisterReport(QStringLiteral("invoiceNew"));
    qInvoiceDetails.setObjectName(QStringLiteral("qInvoiceDetails"));
    qInvoiceDetails.SetTransaction(&FDM.IBTransaction);
    // Ordering by DETAIL_ID then ROWNUM fixes the line order, which is also the order NOMER
    // numbers them in.
    qInvoiceDetails.SetSelectSQL(QStringLiteral("select * from INVOICE_DETAILS  WHERE INVOICE_ID = :INVOICE_ID\n"
                                                "ORDER BY DETAIL_ID, ROWNUM"));
    qInvoiceDetails.AddCalcField(QStringLiteral("DETAIL_SUM"), TFieldType::Float);
    qInvoiceDetails.AddCalcField(QStringLiteral("NOMER"), TFieldType::Integer);
    // The rows are calculated in their order when the details open.
    qInvoiceDetails.BeforeOpen = [this](TDataSet &) { FNomer = 0; };
    qInvoiceDetails.BeforeRefresh = [this](TDataSet &) { FNomer = 0; };
    qInvoiceDetails.OnCalcFields = [this](TDataSet &q) {
        // The sum is the plain unrounded product, e.g. quantity 2.5 × price 4.10 gives 10.25.
        q.FieldByName(QStringLiteral("DETAIL_SUM"))
            .SetValue(q.FieldByName(QStringLiteral("DETAIL_QTY")).AsFloat() *
                      q.FieldByName(QStringLiteral("DETAIL_PRICE")).AsFloat());
        // Pre-increment, so the first calculated line gets 1, the second 2, and so on.
        q.FieldByName(QStringLiteral("NOMER")).SetValue(++FNomer);
    };
}

TdmInvoice::~TdmInvoice() = default;

void TdmInvoice::PrintInvoice(int InvoiceId)
{
    ResetReport();
    SelectReport(QStringLiteral("invoiceNew"));
    // Closed before the parameter changes so that Open re-runs the select for the new invoice id.
    qInvoiceDetails.Close();
    qInvoiceDetails.ParamByName(QStringLiteral("INVOICE_ID")).SetAsInteger(InvoiceId);
    qInvoiceDetails.Open();
    // DOCSIZE is read once and used twice: for the row count here and as IVDOCSIZE for the page
    // layout in Prepare.
    const QString docSize = FDM.GetConfigValue(QStringLiteral("DOCSIZE"));

    const int count = qInvoiceDetails.RecordCount();
    // Each line's text weight (LineWeight of DETAIL_TEXT) is summed over all lines, so long texts
    // can claim more rows than the plain line count.
    int weighted = 0;
    TField &text = qInvoiceDetails.FieldByName(QStringLiteral("DETAIL_TEXT"));
    for (int r = 0; r < count; ++r)
        weighted += LineWeight(text.ValueAt(r).toString());

    // The number of checks defaults to 0 when the editor stored none. It feeds both the CHECKS
    // text and the row count.
    const int checks = TakeGlobalValue(QStringLiteral("PRN_INVOICE:CHECKS"), 0).toInt();
    Variables.insert(QStringLiteral("CHECKS"), ChecksText(checks));
    // Prepare pads or fills the band to exactly this many rows, so it must be set before the
    // report is shown.
    FRowCount = InvoiceRowCount(count, weighted, checks, docSize);

    auto setting = [&](const char *key) {
        return FSettings.ReadString(QStringLiteral("clientinfo\\") + QString::fromLatin1(key), QString());
    };
    Variables.insert(QStringLiteral("CI_COMPANY"), setting("company"));
    Variables.insert(QStringLiteral("CI_SITE"), setting("site"));
    Variables.insert(QStringLiteral("CI_ADDRESS"), setting("address"));
    Variables.insert(QStringLiteral("CI_CITY"), setting("city"));
    Variables.insert(QStringLiteral("CI_TAXNO"), setting("vat_num"));
    Variables.insert(QStringLiteral("CI_BULSTAT"), setting("bulstat"));
    Variables.insert(QStringLiteral("CI_CLNAME"), FDM.GetConfigValue(QStringLiteral("COMPANY_MOL")));

    for (const TKey &k : InvoiceKeys)
        Variables.insert(QString::fromLatin1(k.Variable), TakeGlobalValue(QString::fromLatin1(k.Key), QString()));
    // The currency after every amount: what the editor put, else the national
    // currency of the stored invoice's date.
    const QVariant idate = FDM.QueryValue(QStringLiteral("select IDATE from INVOICES where ID = :ID"), QString(),
                                          {{QStringLiteral("ID"), InvoiceId}});
    // An explicit PRN_INVOICE:INVOICECURRENCY wins; only when it is absent does the short
    // Bulgarian name of the date's national currency apply.
    Variables.insert(QStringLiteral("CURRENCY"),
                     TakeGlobalValue(QStringLiteral("PRN_INVOICE:INVOICECURRENCY"),
                                     NationalCurrency(idate.toDate()).shortBG));
    // IVCP defaults to "0" when the editor gave no copy-only flag.
    Variables.insert(QStringLiteral("IVCP"), TakeGlobalValue(QStringLiteral("PRN_INVOICE:PSONLYCOPY"), QStringLiteral("0")));
    Variables.insert(QStringLiteral("IVDOCSIZE"), docSize);
    Variables.insert(QStringLiteral("IVNCP"), FDM.GetConfigValue(QStringLiteral("INVOICECOPIES")));
    // Called only after every PRN_INVOICE: value this print needs has been taken.
    DropDocumentValues(QStringLiteral("PRN_INVOICE:"));
    ShowSelectedReport();
}

std::shared_ptr<TPreparedReport> TdmInvoice::Prepare(const QString &name)
{
    auto report = std::make_shared<TPreparedReport>(name);
    // Marks the prepared report for image export.
    report->ImageExport = true;
    TInvoiceForm form;
    // form.Value is the resolver itself; Currency and Equivalent are read through it once, and the
    // same function is given to the report.
    form.Value = Resolver();
    form.Currency = form.Value(QStringLiteral("CURRENCY"));
    form.Equivalent = form.Value(QStringLiteral("LEVA_EQUIVALENT"));
    report->SetValues(form.Value);

    // The band: exactly the row count, each value the field's plain edit
    // text, empty once the lines are exhausted.
    const int lines = qInvoiceDetails.Active() ? qInvoiceDetails.RecordCount() : 0;
    // Example: FRowCount 12 with 5 lines fills rows 0–4 from the dataset; rows 5–11 hold every
    // BandFields name with an empty string.
    for (int r = 0; r < FRowCount; ++r) {
        TBandRow row;
        for (const char *f : BandFields) {
            const QString field = QString::fromLatin1(f);
            QString value;
            if (r < lines) {
                TField &fld = qInvoiceDetails.FieldByName(field);
                value = fld.FormatText(fld.ValueAt(r), false);
            }
            row.insert(field, value);
        }
        form.Rows << row;
    }
    report->SetBand(BandInvoice, form.Rows);

    const std::vector<int> pages =
        InvoicePages(form.Value(QStringLiteral("IVCP")), form.Value(QStringLiteral("IVDOCSIZE")),
                     form.Value(QStringLiteral("CHECKS")), form.Value(QStringLiteral("IVNCP")));
    for (int page : pages)
        report->AddFixedPage(A4(), [page, form](QPainter &p) { PaintInvoicePage(p, page, form); });
    report->SetTemplatePages(pages);
    return report;
}

}  // namespace documents
