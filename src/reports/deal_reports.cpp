/*
 * Builds the deal report forms on one dataset, qPaymentsReport, which runs the balance statement
 * and adds computed float and date fields. Before each open or refresh the cached field lookup
 * (FieldRefs) is dropped and the holiday set is re-read. While rows load, CalcFields fills the
 * computed columns of each record from that record alone. After the open or refresh, RunPass reads
 * every row by index and runs PassDealRows; its per-row flags drive the band colours and the
 * blanking of request columns, and its totals go to the footers through the virtual ApplyTotals.
 * TfrmPaymentsReport adds a summary panel of client, carrier and difference totals, and
 * TfrmUnpaidReport builds four column layouts from UnpaidFormOf and puts a closure button on the
 * paid column.
 */
#include "reports/deal_reports.h"

#include "framework/forms/application.h"
#include "framework/forms/formutils.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "reports/closure_form.h"

#include <QAction>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

using namespace reports;

namespace {

// Fields that HookRequestFields gives the "0.00" display format and that ShowColumns sizes at 95
// when the widths table has no entry for them.
const QStringList MoneyFields = {
    QStringLiteral("CLIENT_AMOUNT"), QStringLiteral("CLIENT_BGN"),   QStringLiteral("CLIENT_IVAT"),
    QStringLiteral("CLIENT_TOTAL"),  QStringLiteral("CLIENT_PAID"),  QStringLiteral("CLIENT_DUE"),
    QStringLiteral("S_PRICE"),       QStringLiteral("KARV_AMOUNT"),  QStringLiteral("KARV_BGN"),
    QStringLiteral("KARV_IVAT"),     QStringLiteral("KARV_TOTAL"),   QStringLiteral("KARV_PAID"),
    QStringLiteral("KARV_DUE"),      QStringLiteral("S_VAT"),        QStringLiteral("C_GROSS"),
    QStringLiteral("S_GROSS"),       QStringLiteral("CLIENT_DUE_D"), QStringLiteral("KARV_DUE_D"),
};

// Built once, on first call, as a function-local static. Each value is "group|column". Several
// keys share a title, e.g. CLIENT_DUE and CLIENT_DUE_D both map to the same "...|Остатък", and the
// CLIENT_ and KARV_ amounts share the "Фактурирано" group.
const QHash<QString, QString> &Titles()
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("DEAL_NO"), QStringLiteral("Сделка|№")},
        {QStringLiteral("RFQ_DATE"), QStringLiteral("Сделка|Дата")},
        {QStringLiteral("DESTINATION"), QStringLiteral("ОТ-ДО|Маршрут")},
        {QStringLiteral("C_TERM_DAYS"), QStringLiteral("Клиент|Срок плащ.")},
        {QStringLiteral("C_NAME"), QStringLiteral("Клиент|Име")},
        {QStringLiteral("CLIENT_INVOICE"), QStringLiteral("Клиент|Фактура")},
        {QStringLiteral("CLIENT_SEND_DATE"), QStringLiteral("Клиент|Изпратено")},
        {QStringLiteral("CONF_DEADLINE"), QStringLiteral("Клиент|Падеж")},
        {QStringLiteral("CLIENT_AMOUNT"), QStringLiteral("Фактурирано|Сума")},
        {QStringLiteral("CLIENT_AMOUNT_CURRENCY"), QStringLiteral("Фактурирано|Валута")},
        {QStringLiteral("CLIENT_BGN"), QStringLiteral("Фактурирано|Сума Лева")},
        {QStringLiteral("CLIENT_IVAT"), QStringLiteral("Фактурирано|ДДС")},
        {QStringLiteral("C_GROSS"), QStringLiteral("Фактурирано|Общо")},
        {QStringLiteral("CLIENT_PAID"), QStringLiteral("Плащания от клиент|Платено(лв)")},
        {QStringLiteral("CLIENT_DUE"), QStringLiteral("Плащания от клиент|Остатък")},
        {QStringLiteral("CLIENT_DUE_D"), QStringLiteral("Плащания от клиент|Остатък")},
        {QStringLiteral("S_TERM_DAYS"), QStringLiteral("Превозвач|Срок")},
        {QStringLiteral("S_NAME"), QStringLiteral("Превозвач|Име")},
        {QStringLiteral("S_PRICE"), QStringLiteral("Превозвач|Лева")},
        {QStringLiteral("S_VAT"), QStringLiteral("Превозвач|ДДС")},
        {QStringLiteral("S_DEADLINE"), QStringLiteral("Превозвач|Падеж")},
        {QStringLiteral("KARV_INVOICE"), QStringLiteral("Превозвач|Фактура")},
        {QStringLiteral("KARV_SEND_DATE"), QStringLiteral("Превозвач|Получена")},
        {QStringLiteral("KARV_AMOUNT"), QStringLiteral("Фактурирано|Сума")},
        {QStringLiteral("KARV_AMOUNT_CURRENCY"), QStringLiteral("Фактурирано|Валута")},
        {QStringLiteral("KARV_BGN"), QStringLiteral("Фактурирано|Лева")},
        {QStringLiteral("KARV_IVAT"), QStringLiteral("Фактурирано|ДДС")},
        {QStringLiteral("S_GROSS"), QStringLiteral("Фактурирано|Общо")},
        {QStringLiteral("KARV_PAID"), QStringLiteral("Плащания към превозвач|Платено(лв)")},
        {QStringLiteral("KARV_DUE"), QStringLiteral("Плащания към превозвач|Остатък")},
        {QStringLiteral("KARV_DUE_D"), QStringLiteral("Плащания към превозвач|Остатък")},
    };
    return titles;
}

// Reads the current record when row is negative, otherwise the value at that dataset row. A null
// field, i.e. one the query does not return, reads as an invalid QVariant, so callers need not
// check for it.
QVariant V(const TField *f, int row)
{
    if (!f)
        return QVariant();
    return row < 0 ? f->Value() : f->ValueAt(row);
}

}  // namespace

// The fields the pass reads and the computed ones, found once per open.
struct TfrmDealReportBase::FieldRefs
{
    // Each lookup yields null for a field the query lacks; V and SetCalc accept null, so a report
    // may omit columns. The pointers belong to the dataset's current field set, which is why the
    // owner resets this object before every open and refresh.
    explicit FieldRefs(const TDataSet &ds)
    {
        auto f = [&ds](const char *name) { return ds.FindField(QLatin1String(name)); };
        Id = f("ID");
        RfqId = f("RFQ_ID");
        ClientBgn = f("CLIENT_BGN");
        ClientIvat = f("CLIENT_IVAT");
        ClientTotal = f("CLIENT_TOTAL");
        ClientPaid = f("CLIENT_PAID");
        ClientDue = f("CLIENT_DUE");
        KarvBgn = f("KARV_BGN");
        KarvIvat = f("KARV_IVAT");
        KarvTotal = f("KARV_TOTAL");
        KarvPaid = f("KARV_PAID");
        KarvDue = f("KARV_DUE");
        SPrice = f("S_PRICE");
        KarvVat = f("KARV_VAT");
        ClientSendDate = f("CLIENT_SEND_DATE");
        ConfDays = f("CONF_PRICE_DAYS");
        ConfPcs = f("CONF_PRICE_PCS");
        KarvSendDate = f("KARV_SEND_DATE");
        SDays = f("S_PRICE_DAYS");
        SPcs = f("S_PRICE_PCS");
        SVat = f("S_VAT");
        CGross = f("C_GROSS");
        SGross = f("S_GROSS");
        ClientDueD = f("CLIENT_DUE_D");
        KarvDueD = f("KARV_DUE_D");
        ConfDeadline = f("CONF_DEADLINE");
        SDeadline = f("S_DEADLINE");
        // Fills one Sums from suffixed names, e.g. "CLIENT_BGN" + "_N" gives "CLIENT_BGN_N". The
        // temporary QByteArray lives until the end of the full expression, so its buffer is still
        // valid while f runs.
        const auto side = [&f](Sums &s, const char *suffix) {
            const auto g = [&f, suffix](const char *name) {
                return f((QLatin1String(name) + QLatin1String(suffix)).toLatin1().constData());
            };
            s.ClientBgn = g("CLIENT_BGN");
            s.ClientIvat = g("CLIENT_IVAT");
            s.ClientTotal = g("CLIENT_TOTAL");
            s.ClientPaid = g("CLIENT_PAID");
            s.ClientDue = g("CLIENT_DUE");
            s.KarvBgn = g("KARV_BGN");
            s.KarvIvat = g("KARV_IVAT");
            s.KarvTotal = g("KARV_TOTAL");
            s.KarvPaid = g("KARV_PAID");
            s.KarvDue = g("KARV_DUE");
        };
        side(N, "_N");
        side(B, "_B");
        NSPrice = f("S_PRICE_N");
        RfqDate = f("RFQ_DATE");
        NGrossPrize = f("RFQ_GROSS_PRIZE_N");
        NExpenses = f("DEAL_EXPENSES_N");
        GrossPrize = f("RFQ_GROSS_PRIZE");
        Expenses = f("DEAL_EXPENSES");
    }
    struct Sums
    {
        TField *ClientBgn, *ClientIvat, *ClientTotal, *ClientPaid, *ClientDue, *KarvBgn, *KarvIvat, *KarvTotal,
            *KarvPaid, *KarvDue;
    };
    Sums N{}, B{};  // as stored; the part dated before the changeover
    TField *NSPrice, *RfqDate, *NGrossPrize, *NExpenses, *GrossPrize, *Expenses;
    // The national amounts as read (-1: the row being computed).
    TDealNational National(int row) const
    {
        TDealNational n;
        // Each pair is {the "_N" value, the "_B" value}. The totals and dues have no "_B" column,
        // so their second half is an invalid QVariant.
        n.ClientBgn = {V(N.ClientBgn, row), V(B.ClientBgn, row)};
        n.ClientIvat = {V(N.ClientIvat, row), V(B.ClientIvat, row)};
        n.ClientTotal = {V(N.ClientTotal, row), QVariant()};
        n.ClientPaid = {V(N.ClientPaid, row), V(B.ClientPaid, row)};
        n.ClientDue = {V(N.ClientDue, row), QVariant()};
        n.KarvBgn = {V(N.KarvBgn, row), V(B.KarvBgn, row)};
        n.KarvIvat = {V(N.KarvIvat, row), V(B.KarvIvat, row)};
        n.KarvTotal = {V(N.KarvTotal, row), QVariant()};
        n.KarvPaid = {V(N.KarvPaid, row), V(B.KarvPaid, row)};
        n.KarvDue = {V(N.KarvDue, row), QVariant()};
        n.SPrice = V(NSPrice, row);
        n.RfqDate = V(RfqDate, row).toDate();
        // Runs last, once every read value and RfqDate are already in n.
        DeriveBeforeDay(n);
        return n;
    }
    // The values of the pass from a row (-1: the row being computed).
    TDealRow Read(int row) const
    {
        // toInt on a null value gives 0, and toDate gives an invalid QDate. So missing day counts,
        // piece counts and VAT flags read as 0, and missing dates read as invalid.
        TDealRow r;
        r.RfqId = V(RfqId, row);
        r.ClientBgn = V(ClientBgn, row);
        r.ClientIvat = V(ClientIvat, row);
        r.ClientTotal = V(ClientTotal, row);
        r.ClientPaid = V(ClientPaid, row);
        r.ClientDue = V(ClientDue, row);
        r.KarvBgn = V(KarvBgn, row);
        r.KarvIvat = V(KarvIvat, row);
        r.KarvTotal = V(KarvTotal, row);
        r.KarvPaid = V(KarvPaid, row);
        r.KarvDue = V(KarvDue, row);
        r.SPrice = V(SPrice, row);
        r.KarvVat = V(KarvVat, row).toInt();
        r.ClientSendDate = V(ClientSendDate, row).toDate();
        r.ConfDays = V(ConfDays, row).toInt();
        r.ConfPcs = V(ConfPcs, row).toInt();
        r.KarvSendDate = V(KarvSendDate, row).toDate();
        r.SDays = V(SDays, row).toInt();
        r.SPcs = V(SPcs, row).toInt();
        return r;
    }
    // The fields Read takes its values from. CLIENT_BGN through S_PRICE are also the calc fields
    // that CalcFields writes back after conversion.
    TField *Id, *RfqId, *ClientBgn, *ClientIvat, *ClientTotal, *ClientPaid, *ClientDue, *KarvBgn, *KarvIvat,
        *KarvTotal, *KarvPaid, *KarvDue, *SPrice, *KarvVat, *ClientSendDate, *ConfDays, *ConfPcs, *KarvSendDate,
        *SDays, *SPcs;
    // Calc fields only CalcFields writes; none of them is read back by Read.
    TField *SVat, *CGross, *SGross, *ClientDueD, *KarvDueD, *ConfDeadline, *SDeadline;
};

namespace {
}  // namespace

// --- TfrmDealReportBase ----------------------------------------------------

TfrmDealReportBase::TfrmDealReportBase(QWidget *owner, TMasterDataDM &dm, const TBalanceQuery &query)
    : TfrmBaseGridReport(owner, dm)
{
    setObjectName(QStringLiteral("frmDealReportBase"));
    // Carrier-side columns. HookRequestFields blanks them on every row that is not its request's
    // first. A descendant adds to this list before the first open.
    RequestFields = {QStringLiteral("S_NAME"),      QStringLiteral("S_DEADLINE"),  QStringLiteral("KARV_SEND_DATE"),
                     QStringLiteral("S_TERM_DAYS"), QStringLiteral("S_PRICE"),     QStringLiteral("S_VAT"),
                     QStringLiteral("KARV_AMOUNT"), QStringLiteral("KARV_AMOUNT_CURRENCY"),
                     QStringLiteral("KARV_BGN"),    QStringLiteral("KARV_IVAT"),   QStringLiteral("S_GROSS"),
                     QStringLiteral("KARV_PAID"),   QStringLiteral("KARV_DUE"),    QStringLiteral("KARV_DUE_D"),
                     QStringLiteral("KARV_INVOICE")};

    qPaymentsReport.setObjectName(QStringLiteral("qPaymentsReport"));
    qPaymentsReport.SetTransaction(&dm.IBTransaction);
    // Calc fields must be added before the statement is set and opened, so they exist when
    // FieldRefs resolves the names.
    for (const char *name : {"S_VAT", "C_GROSS", "S_GROSS", "CLIENT_DUE_D", "KARV_DUE_D"})
        qPaymentsReport.AddCalcField(QLatin1String(name), TFieldType::Float).DisplayFormat = QStringLiteral("0.00");
    // The national amounts in the report's currency (from the "_N" columns).
    for (const char *name : {"CLIENT_BGN", "CLIENT_IVAT", "CLIENT_TOTAL", "CLIENT_PAID", "CLIENT_DUE", "KARV_BGN",
                             "KARV_IVAT", "KARV_TOTAL", "KARV_PAID", "KARV_DUE", "S_PRICE"})
        qPaymentsReport.AddCalcField(QLatin1String(name), TFieldType::Float).DisplayFormat = QStringLiteral("0.00");
    qPaymentsReport.AddCalcField(QStringLiteral("CONF_DEADLINE"), TFieldType::Date);
    qPaymentsReport.AddCalcField(QStringLiteral("S_DEADLINE"), TFieldType::Date);
    // The base form's default options give the plain balance statement. TfrmUnpaidReport passes
    // UnpaidQuery(kind) here instead.
    qPaymentsReport.SetSelectSQL(BalanceQuery(query));
    // Called once per record as it is fetched. It fills that record's computed columns from that
    // record only.
    qPaymentsReport.OnCalcFields = [this](TDataSet &ds) { CalcFields(ds); };
    // Drops the cached field pointers so the next Refs() resolves against the new field set.
    // Re-reads the holidays so the deadlines use the table as it is now.
    qPaymentsReport.BeforeOpen = [this](TDataSet &) {
        FRefs.reset();
        ReadHolidays();
    };
    // The pass needs every row, so it can only run after the open completes. The refresh hooks
    // below repeat the same pair of steps.
    qPaymentsReport.AfterOpen = [this](TDataSet &) { RunPass(); };
    qPaymentsReport.BeforeRefresh = [this](TDataSet &) {
        FRefs.reset();
        ReadHolidays();
    };
    qPaymentsReport.AfterRefresh = [this](TDataSet &) { RunPass(); };
    SetReportDataSet(&qPaymentsReport);
    // The money fields plus DEAL_EXPENSES and RFQ_GROSS_PRIZE, the two detailed-report fields that
    // CalcFields converts by request date.
    for (const char *name : {"CLIENT_BGN", "CLIENT_IVAT", "CLIENT_TOTAL", "C_GROSS", "CLIENT_PAID", "CLIENT_DUE",
                             "CLIENT_DUE_D", "S_PRICE", "S_VAT", "KARV_BGN", "KARV_IVAT", "KARV_TOTAL", "S_GROSS",
                             "KARV_PAID", "KARV_DUE", "KARV_DUE_D", "DEAL_EXPENSES", "RFQ_GROSS_PRIZE"})
        NationalFields.insert(QLatin1String(name));

    // The requests' bands are the rows' only colours.
    Grid->SetAlternateRowColor(false);
    // Only rows the pass flags with AltRec false take the band colour. Header cells (negative Row)
    // and rows beyond the pass keep the default background.
    Grid->Model()->OnGetCellParams = [this](TCellParams &p) {
        if (p.Row >= 0 && !AltRecRow(p.Row))
            p.Background = BandColor();
    };
    AddPeriodFilter();
}

TfrmDealReportBase::~TfrmDealReportBase()
{
    // The grid and the fields' text hooks go before the pass they read.
    Grid->SetDataSet(nullptr);
    // Closing comes second, after the grid has been detached from the dataset.
    qPaymentsReport.Close();
}

QColor TfrmDealReportBase::BandColor() const
{
    // Taken from the current palette's Base colour, so the band follows the theme.
    return BlendColor(palette().color(QPalette::Base), QColor(128, 128, 128), 0.1);
}

QString TfrmDealReportBase::DefaultTitle(const QString &Field)
{
    // Unknown fields fall back to their own name, e.g. "ID" gets the title "ID".
    return Titles().value(Field, Field);
}

void TfrmDealReportBase::ShowColumns(const QStringList &Fields)
{
    // Replaces every column, so a later call drops titles set earlier with SetColumnTitle.
    Grid->Model()->ClearColumns();
    // Widths of the text columns; the numbers take their own.
    static const QHash<QString, int> widths = {
        {QStringLiteral("DEAL_NO"), 90},        {QStringLiteral("RFQ_DATE"), 80},
        {QStringLiteral("DESTINATION"), 70},    {QStringLiteral("C_NAME"), 160},
        {QStringLiteral("S_NAME"), 160},        {QStringLiteral("CLIENT_INVOICE"), 130},
        {QStringLiteral("KARV_INVOICE"), 130},  {QStringLiteral("CLIENT_SEND_DATE"), 80},
        {QStringLiteral("KARV_SEND_DATE"), 80}, {QStringLiteral("CONF_DEADLINE"), 80},
        {QStringLiteral("S_DEADLINE"), 80},     {QStringLiteral("C_TERM_DAYS"), 85},
        {QStringLiteral("S_TERM_DAYS"), 75},
    };
    for (const QString &f : Fields) {
        TGridColumn c;
        c.FieldName = f;
        c.Title = DefaultTitle(f);
        // Examples: "DESTINATION" is in the table and gets 70; "CLIENT_BGN" is not, but is a money
        // field, so it gets 95; any other field gets 0.
        c.Width = widths.value(f, MoneyFields.contains(f) ? 95 : 0);
        Grid->AddColumn(c);
    }
    // Signalled once, after all columns are added, rather than once per column.
    Grid->ColumnsChanged();
}

// Does nothing for a field that is not shown, so it must be called after ShowColumns.
void TfrmDealReportBase::SetColumnTitle(const QString &Field, const QString &Title)
{
    const int c = Grid->FindColumn(Field);
    if (c < 0)
        return;
    Grid->Column(c).Title = Title;
    Grid->ColumnsChanged();
}

// Does nothing for a column that is not shown. It does not signal ColumnsChanged; RunPass does
// that once after all footers are set.
void TfrmDealReportBase::SetFooter(const QString &Field, double Value)
{
    const int c = Grid->FindColumn(Field);
    if (c < 0)
        return;
    Grid->Column(c).Footer = TFooterKind::Text;
    Grid->Column(c).FooterText = FormatMoney(Value);
}

// False before any pass and for rows outside the last pass, so HookRequestFields shows text for
// such rows. AltRecRow defaults the other way, to true.
bool TfrmDealReportBase::IsRfqRow(int DataSetRow) const
{
    return DataSetRow >= 0 && DataSetRow < int(FPass.Flags.size()) && FPass.Flags[DataSetRow].IsRfq;
}

bool TfrmDealReportBase::AltRecRow(int DataSetRow) const
{
    // Rows the pass has not seen are plain.
    return DataSetRow < 0 || DataSetRow >= int(FPass.Flags.size()) || FPass.Flags[DataSetRow].AltRec;
}

void TfrmDealReportBase::ReadHolidays()
{
    // The set is cleared first, so a holiday removed from the table since the last open no longer
    // counts. Duplicate days collapse into one entry.
    FHolidays.clear();
    // A local dataset on the form's transaction; it is discarded when this method returns.
    TDataSet q;
    q.SetTransaction(&Dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select THE_DAY from HOLIDAYS"));
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r)
        FHolidays.insert(q.Fields(0).ValueAt(r).toDate());
}

const TfrmDealReportBase::FieldRefs &TfrmDealReportBase::Refs() const
{
    // Built lazily on first use after each reset. FRefs is mutable so const readers such as
    // ReadRow can create it.
    if (!FRefs)
        FRefs = std::make_unique<FieldRefs>(qPaymentsReport);
    return *FRefs;
}

namespace {

// Skips fields the query does not have, matching the null entries FieldRefs allows.
void SetCalc(TField *f, const QVariant &v)
{
    if (f)
        f->SetValue(v);
}

// An invalid date is stored as null, so an uncomputable deadline shows an empty cell.
QVariant DateOrNull(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

}  // namespace

void TfrmDealReportBase::CalcFields(TDataSet &)
{
    const FieldRefs &f = Refs();
    // Both reads take the record being computed (-1). ConvertDealRow then receives the national
    // amounts and the report's Currency together with row.
    TDealRow row = f.Read(-1);
    const TDealNational national = f.National(-1);
    ConvertDealRow(national, Currency, row);
    // The converted amounts are written back to the same fields they were read from.
    SetCalc(f.ClientBgn, row.ClientBgn);
    SetCalc(f.ClientIvat, row.ClientIvat);
    SetCalc(f.ClientTotal, row.ClientTotal);
    SetCalc(f.ClientPaid, row.ClientPaid);
    SetCalc(f.ClientDue, row.ClientDue);
    SetCalc(f.KarvBgn, row.KarvBgn);
    SetCalc(f.KarvIvat, row.KarvIvat);
    SetCalc(f.KarvTotal, row.KarvTotal);
    SetCalc(f.KarvPaid, row.KarvPaid);
    SetCalc(f.KarvDue, row.KarvDue);
    SetCalc(f.SPrice, row.SPrice);
    // The detailed report's gross profit and costs belong to the request's date.
    if (f.GrossPrize && f.NGrossPrize)
        SetCalc(f.GrossPrize, Currency.Convert(V(f.NGrossPrize, -1), national.RfqDate));
    if (f.Expenses && f.NExpenses)
        SetCalc(f.Expenses, Currency.Convert(V(f.NExpenses, -1), national.RfqDate));
    // Must follow the conversion, so VAT, gross, dues and deadlines are computed from the values
    // just written back and from the current holiday set.
    const TDealRowCalc c = CalcDealRow(row, FHolidays);
    SetCalc(f.SVat, c.SVat);
    SetCalc(f.CGross, c.CGross);
    SetCalc(f.SGross, c.SGross);
    SetCalc(f.ClientDueD, c.ClientDueD);
    SetCalc(f.KarvDueD, c.KarvDueD);
    SetCalc(f.ConfDeadline, DateOrNull(c.ConfDeadline));
    SetCalc(f.SDeadline, DateOrNull(c.SDeadline));
}

TDealRow TfrmDealReportBase::ReadRow(int Row) const
{
    return Refs().Read(Row);
}

void TfrmDealReportBase::HookRequestFields()
{
    // Reapplied after every pass because the fields can be recreated on open.
    for (const QString &name : MoneyFields)
        if (TField *f = qPaymentsReport.FindField(name))
            f->DisplayFormat = QStringLiteral("0.00");
    TField *id = qPaymentsReport.FindField(QStringLiteral("ID"));
    if (!id)
        return;
    for (const QString &name : RequestFields) {
        TField *f = qPaymentsReport.FindField(name);
        if (!f)
            continue;
        // The hook finds the current record's row through its ID in FRowById. IDs not in the map
        // (row -1) show their text; rows the pass marks as not the request's first show an empty
        // string. The captured id pointer belongs to this open's field set, which is why hooking
        // is redone after every pass.
        f->OnGetText = [this, id](TField &field, bool displayText) {
            const int row = FRowById.value(id->Value().toLongLong(), -1);
            if (row >= 0 && !IsRfqRow(row))
                return QString();
            return field.FormatText(field.Value(), displayText);
        };
    }
}

void TfrmDealReportBase::RunPass()
{
    // Reads the rows by index, without moving the cursor (see ReadRow), so the grid's current
    // record is kept.
    const int n = qPaymentsReport.RecordCount();
    std::vector<TDealRow> rows;
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r)
        rows.push_back(ReadRow(r));
    // Runs with the same holiday set CalcFields used for this open.
    FPass = PassDealRows(rows, FHolidays);
    FRowById.clear();
    if (TField *id = Refs().Id) {
        FRowById.reserve(n);
        for (int r = 0; r < n; ++r)
            FRowById.insert(id->ValueAt(r).toLongLong(), r);
    }
    // The order matters: the map must exist before the hooks use it, and footers are set before
    // the single ColumnsChanged.
    HookRequestFields();
    ApplyTotals(FPass.Totals);
    Grid->ColumnsChanged();
    // Repaints so the new AltRec flags recolour rows that are already visible.
    Grid->viewport()->update();
}

void TfrmDealReportBase::ApplyTotals(const TDealTotals &t)
{
    // The dues go on the "_D" columns (CLIENT_DUE_D, KARV_DUE_D), not on CLIENT_DUE or KARV_DUE.
    // Columns a form does not show are skipped by SetFooter.
    SetFooter(QStringLiteral("CLIENT_BGN"), t.ClientBgn);
    SetFooter(QStringLiteral("CLIENT_IVAT"), t.ClientIvat);
    SetFooter(QStringLiteral("C_GROSS"), t.CGross);
    SetFooter(QStringLiteral("CLIENT_PAID"), t.ClientPaid);
    SetFooter(QStringLiteral("CLIENT_DUE_D"), t.ClientDueD);
    SetFooter(QStringLiteral("KARV_BGN"), t.KarvBgn);
    SetFooter(QStringLiteral("KARV_IVAT"), t.KarvIvat);
    SetFooter(QStringLiteral("S_GROSS"), t.SGross);
    SetFooter(QStringLiteral("KARV_PAID"), t.KarvPaid);
    SetFooter(QStringLiteral("KARV_DUE_D"), t.KarvDueD);
}

void TfrmDealReportBase::PrepareQuery()
{
    // The filters are read once, so the bound parameters, the currency and the caption all come
    // from the same choices.
    const TReportFilters f = Filters();
    BindParams(qPaymentsReport, ReportParams(f));
    const QString note = UseReportCurrency(f);
    // The unpaid reports keep their commands' captions ("... - лева" names
    // the family of Bulgarian parties); the note names the figures' currency.
    setWindowTitle(ReportCaption(BaseTitle, f) + note);
}

// --- TfrmPaymentsReport ----------------------------------------------------

TfrmPaymentsReport::TfrmPaymentsReport(QWidget *owner, TMasterDataDM &dm) : TfrmDealReportBase(owner, dm)
{
    setObjectName(QStringLiteral("frmPaymentsReport"));
    setWindowTitle(QStringLiteral("Справка БАЛАНС"));
    BaseTitle = QStringLiteral("Справка баланс");
    AddClientFilter();
    AddKarvonelFilter();
    // The client side is followed by the carrier side, with both dues on their "_D" columns, which
    // the base ApplyTotals footers.
    ShowColumns({QStringLiteral("DEAL_NO"), QStringLiteral("RFQ_DATE"), QStringLiteral("DESTINATION"),
                 QStringLiteral("CLIENT_INVOICE"), QStringLiteral("C_NAME"), QStringLiteral("CLIENT_AMOUNT"),
                 QStringLiteral("CLIENT_AMOUNT_CURRENCY"), QStringLiteral("CLIENT_BGN"), QStringLiteral("CLIENT_IVAT"),
                 QStringLiteral("C_GROSS"), QStringLiteral("CLIENT_PAID"), QStringLiteral("CLIENT_DUE_D"),
                 QStringLiteral("KARV_INVOICE"), QStringLiteral("S_NAME"), QStringLiteral("KARV_AMOUNT"),
                 QStringLiteral("KARV_AMOUNT_CURRENCY"), QStringLiteral("KARV_BGN"), QStringLiteral("KARV_IVAT"),
                 QStringLiteral("S_GROSS"), QStringLiteral("KARV_PAID"), QStringLiteral("KARV_DUE_D")});
    // Opens on the current month, taken from Clock::today().
    SetPeriod(QuickPeriod(QuickPeriodKind::ThisMonth, Clock::today()));

    pnlSummary = new QWidget(this);
    pnlSummary->setObjectName(QStringLiteral("pnlSummary"));
    // The layout is 4 rows by 6 columns: row 0 holds the column titles, column 0 holds the row
    // names, and the values sit at rows 1 to 3 and columns 1 to 5.
    auto *grid = new QGridLayout(pnlSummary);
    grid->setContentsMargins(8, 4, 8, 4);
    // The initial titles. ApplyTotals replaces them after every pass with the currency-specific
    // form from NationalTitle.
    const char *columns[] = {"Сума Лева", "ДДС", "Общо Лева", "Платено", "Остатък"};
    const char *rows[] = {"КЛИЕНТИ", "ПРЕВОЗВАЧИ", "РАЗЛИКА"};
    for (int c = 0; c < 5; ++c) {
        auto *l = new QLabel(QString::fromUtf8(columns[c]), pnlSummary);
        l->setObjectName(QStringLiteral("lblSummaryTitle%1").arg(c));
        SummaryTitle[c] = l;
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, 0, c + 1);
    }
    for (int r = 0; r < 3; ++r) {
        auto *title = new QLabel(QString::fromUtf8(rows[r]), pnlSummary);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        grid->addWidget(title, r + 1, 0);
        for (int c = 0; c < 5; ++c) {
            auto *v = new QLabel(QStringLiteral("0.00"), pnlSummary);
            v->setObjectName(QStringLiteral("lblSummary%1%2").arg(r).arg(c));
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setMinimumWidth(90);
            grid->addWidget(v, r + 1, c + 1);
            SummaryValue[r][c] = v;
        }
    }
    // Column 6 holds no widget and takes all spare width, which keeps the labels packed to the
    // left.
    grid->setColumnStretch(6, 1);
    // Under the grid, above the status line.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(layout->indexOf(StatusLine), pnlSummary);
}

void TfrmPaymentsReport::ApplyTotals(const TDealTotals &t)
{
    TfrmDealReportBase::ApplyTotals(t);
    const char *titles[] = {"Сума Лева", "ДДС", "Общо Лева", "Платено", "Остатък"};
    for (int c = 0; c < 5; ++c)
        SummaryTitle[c]->setText(NationalTitle(QString::fromUtf8(titles[c]), Currency));
    const double clients[5] = {t.ClientBgn, t.ClientIvat, t.CGross, t.ClientPaid, t.ClientDueD};
    const double carriers[5] = {t.KarvBgn, t.KarvIvat, t.SGross, t.KarvPaid, t.KarvDueD};
    for (int c = 0; c < 5; ++c) {
        SummaryValue[0][c]->setText(FormatMoney(clients[c]));
        SummaryValue[1][c]->setText(FormatMoney(carriers[c]));
        // Each side is rounded before subtracting, so the difference matches the two printed
        // figures. For example, clients 100.00 and carriers 80.00 give 20.00.
        SummaryValue[2][c]->setText(FormatMoney(roundx2(clients[c]) - roundx2(carriers[c])));
    }
}

// --- the unpaid family -----------------------------------------------------

namespace {

// One unpaid form: the object name and caption as string literals, the visible columns in order,
// and title overrides applied after DefaultTitle.
struct UnpaidForm
{
    const char *objectName;
    const char *title;
    QStringList columns;
    QHash<QString, QString> titles;
};

UnpaidForm UnpaidFormOf(UnpaidKind kind)
{
    // The client layouts share this head and tail. ClientsEUR inserts the invoice amount and its
    // currency between them.
    const QStringList clientHead = {QStringLiteral("CONF_DEADLINE"), QStringLiteral("DEAL_NO"),
                                    QStringLiteral("RFQ_DATE"),      QStringLiteral("DESTINATION"),
                                    QStringLiteral("CLIENT_INVOICE"), QStringLiteral("CLIENT_SEND_DATE"),
                                    QStringLiteral("C_TERM_DAYS"),   QStringLiteral("C_NAME")};
    const QStringList clientTail = {QStringLiteral("CLIENT_BGN"), QStringLiteral("CLIENT_IVAT"), QStringLiteral("C_GROSS"),
                                    QStringLiteral("CLIENT_PAID"), QStringLiteral("CLIENT_DUE_D")};
    // KarvonelsEUR shows S_PRICE, S_VAT and KARV_DUE instead of KARV_BGN, KARV_IVAT and
    // KARV_DUE_D. Its ApplyTotals moves those totals onto these columns.
    const QStringList carrierHead = {QStringLiteral("S_DEADLINE"),   QStringLiteral("DEAL_NO"),
                                     QStringLiteral("RFQ_DATE"),     QStringLiteral("DESTINATION"),
                                     QStringLiteral("KARV_INVOICE"), QStringLiteral("KARV_SEND_DATE"),
                                     QStringLiteral("S_TERM_DAYS"),  QStringLiteral("S_NAME")};
    switch (kind) {
    case UnpaidKind::ClientsBGN:
        return {"frmClientPaymentsReportBGN", "Клиенти неплатени - лева", clientHead + clientTail,
                {{QStringLiteral("CLIENT_BGN"), QStringLiteral("Фактурирано|Сума лева")},
                 {QStringLiteral("CLIENT_PAID"), QStringLiteral("Плащания от клиент|Сума лв")}}};
    case UnpaidKind::ClientsEUR:
        return {"frmClientPaymentsReportEUR", "Клиенти неплатени - валута",
                clientHead + QStringList{QStringLiteral("CLIENT_AMOUNT"), QStringLiteral("CLIENT_AMOUNT_CURRENCY")} +
                    clientTail,
                {{QStringLiteral("CLIENT_PAID"), QStringLiteral("Плащания от клиент|Сума")}}};
    case UnpaidKind::KarvonelsBGN:
        return {"frmTransPaymentsReportBGN", "Превозващи неплатени - лева",
                carrierHead + QStringList{QStringLiteral("KARV_BGN"), QStringLiteral("KARV_IVAT"), QStringLiteral("S_GROSS"),
                                          QStringLiteral("KARV_PAID"), QStringLiteral("KARV_DUE_D")},
                {{QStringLiteral("KARV_BGN"), QStringLiteral("Фактурирано|Сума лева")},
                 {QStringLiteral("KARV_PAID"), QStringLiteral("Плащания към превозвач|Сума лв")}}};
    case UnpaidKind::KarvonelsEUR:
        return {"frmTransPaymentsReportEUR", "Превозващи неплатени - валута",
                carrierHead + QStringList{QStringLiteral("KARV_AMOUNT"), QStringLiteral("KARV_AMOUNT_CURRENCY"),
                                          QStringLiteral("S_PRICE"), QStringLiteral("S_VAT"), QStringLiteral("S_GROSS"),
                                          QStringLiteral("KARV_PAID"), QStringLiteral("KARV_DUE")},
                {{QStringLiteral("S_PRICE"), QStringLiteral("Фактурирано|Лева")},
                 {QStringLiteral("S_VAT"), QStringLiteral("Фактурирано|ДДС")},
                 {QStringLiteral("KARV_PAID"), QStringLiteral("Плащания към превозвач|Сума лв")}}};
    }
    // An unlisted kind gets an empty form with no columns.
    return {};
}

}  // namespace

TfrmUnpaidReport::TfrmUnpaidReport(QWidget *owner, TMasterDataDM &dm, UnpaidKind kind)
    : TfrmDealReportBase(owner, dm, UnpaidQuery(kind)), Kind(kind)
{
    // The base constructor has already set up the dataset with UnpaidQuery(kind). Only the layout
    // and the filter side are chosen here.
    const UnpaidForm form = UnpaidFormOf(kind);
    setObjectName(QLatin1String(form.objectName));
    BaseTitle = QString::fromUtf8(form.title);
    setWindowTitle(BaseTitle);
    if (IsClientSide(kind))
        AddClientFilter();
    else
        AddKarvonelFilter();
    ShowColumns(form.columns);
    // Runs after ShowColumns, since SetColumnTitle ignores columns that are not shown.
    for (auto it = form.titles.cbegin(); it != form.titles.cend(); ++it)
        SetColumnTitle(it.key(), it.value());

    actnClosure = new QAction(QStringLiteral("Приключване на сделка"), this);
    actnClosure->setObjectName(QStringLiteral("actnClosure"));
    actnClosure->setToolTip(QStringLiteral("Приключване на сделка"));
    addAction(actnClosure);
    connect(actnClosure, &QAction::triggered, this, [this] { Run([this] { actnClosureExecute(); }); });
    // Every layout from UnpaidFormOf includes its paid column: CLIENT_PAID in the client tail, and
    // KARV_PAID in both carrier lists. So this index is valid.
    const int paid = Grid->FindColumn(PaidField());
    Grid->Column(paid).EditButton = true;
    Grid->Column(paid).EditButtonHint = QStringLiteral("Приключване на сделка");
    Grid->ColumnsChanged();
    // Clicks on other columns' edit buttons are ignored. The paid column goes through the action,
    // so the button and the action share one path.
    connect(Grid, &TDataGrid::editButtonClicked, this, [this](int Column, int) {
        if (Column == Grid->FindColumn(PaidField()))
            actnClosure->trigger();
    });
    // The default opens the deal closure form for the given ID. It can be replaced to avoid the
    // modal form.
    OpenDealClosure = [this](int LoadId) { ShowDealClosure(this, Dm, LoadId); };
}

QString TfrmUnpaidReport::PaidField() const
{
    // Follows the same client/carrier split as the filter chosen in the constructor.
    return IsClientSide(Kind) ? QStringLiteral("CLIENT_PAID") : QStringLiteral("KARV_PAID");
}

void TfrmUnpaidReport::actnClosureExecute()
{
    // Does nothing when the report is closed or empty, since there is no current deal.
    if (!qPaymentsReport.Active() || qPaymentsReport.IsEmpty())
        return;
    // Passes the current record's ID to the closure. The refresh below runs only after that call
    // returns.
    OpenDealClosure(qPaymentsReport.FieldByName(QStringLiteral("ID")).AsInteger());
    // Refreshes the report with ID as the key field, which triggers the refresh hooks that rerun
    // the pass, and then updates the status line.
    Dm.RefreshDataSet(qPaymentsReport, QStringLiteral("ID"));
    UpdateStatus();
}

void TfrmUnpaidReport::ApplyTotals(const TDealTotals &t)
{
    // The other kinds keep the base footers only. Base footers on columns a form does not show,
    // such as KARV_BGN in KarvonelsEUR, are skipped.
    TfrmDealReportBase::ApplyTotals(t);
    if (Kind == UnpaidKind::KarvonelsEUR) {
        // The agreed freight and its VAT show; their footers carry what was invoiced.
        SetFooter(QStringLiteral("S_PRICE"), t.KarvBgn);
        SetFooter(QStringLiteral("S_VAT"), t.KarvIvat);
        // The base puts this total on KARV_DUE_D, which this layout does not show, so it is
        // repeated on the KARV_DUE column that it does show.
        SetFooter(QStringLiteral("KARV_DUE"), t.KarvDueD);
    }
}

// Each of the four forms below fixes one kind. Its columns, titles, filter and query all come from
// that kind.
TfrmClientPaymentsReportBGN::TfrmClientPaymentsReportBGN(QWidget *owner, TMasterDataDM &dm)
    : TfrmUnpaidReport(owner, dm, UnpaidKind::ClientsBGN)
{
}

TfrmClientPaymentsReportEUR::TfrmClientPaymentsReportEUR(QWidget *owner, TMasterDataDM &dm)
    : TfrmUnpaidReport(owner, dm, UnpaidKind::ClientsEUR)
{
}

TfrmTransPaymentsReportBGN::TfrmTransPaymentsReportBGN(QWidget *owner, TMasterDataDM &dm)
    : TfrmUnpaidReport(owner, dm, UnpaidKind::KarvonelsBGN)
{
}

TfrmTransPaymentsReportEUR::TfrmTransPaymentsReportEUR(QWidget *owner, TMasterDataDM &dm)
    : TfrmUnpaidReport(owner, dm, UnpaidKind::KarvonelsEUR)
{
}
