/*
 * One window class serves both payment registers. The side passed to the constructor chooses the
 * object name, the title, the party filter, the party column and the query text. The footer of
 * AMT_BG_D is a text footer rather than the grid's own sum. ApplyFooter recomputes it after every
 * open and refresh, using AmountTotal, which pairs each row's ID with its amount so that a payment
 * repeated on several deals counts once.
 */
#include "reports/payment_registers.h"

#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "reports/report_rows.h"

using namespace reports;

TfrmPaymentsRegisterReport::TfrmPaymentsRegisterReport(QWidget *owner, TMasterDataDM &dm, RegisterSide side)
    : TfrmBaseGridReport(owner, dm), Side(side)
{
    const bool client = side == RegisterSide::Client;
    setObjectName(client ? QStringLiteral("frmPaymentsReportClient") : QStringLiteral("frmPaymentsReportTrans"));
    BaseTitle = client ? QStringLiteral("Справка плащания - Клиенти") : QStringLiteral("Справка плащания - Превозвачи");
    setWindowTitle(BaseTitle);

    qDetailedReport.setObjectName(QStringLiteral("qDetailedReport"));
    qDetailedReport.SetTransaction(&dm.IBTransaction);
    qDetailedReport.AddLookupField(QStringLiteral("CURRENCY_D"), TFieldType::String, QStringLiteral("CURRENCY"),
                                   &dm.qCurrencies, QStringLiteral("ID"), QStringLiteral("TYPE"), 10);
    qDetailedReport.SetSelectSQL(PaymentsRegisterQuery(side));
    // A payment's amount is in the national currency of its payment date.
    AddNationalFields(qDetailedReport, {QStringLiteral("AMT_BG")}, QStringLiteral("PAY_DATE"));
    // The row set changes on both open and refresh, so the footer is rebuilt after each; the
    // grid's Sum footer would count a repeated carrier payment on every deal row.
    qDetailedReport.AfterOpen = [this](TDataSet &) { ApplyFooter(); };
    qDetailedReport.AfterRefresh = [this](TDataSet &) { ApplyFooter(); };
    SetReportDataSet(&qDetailedReport);

    AddPeriodFilter();
    // Client registers filter by client, carrier registers by carrier. The payment-type filter
    // below is added for both.
    if (client)
        AddClientFilter();
    else
        AddKarvonelFilter();
    AddPaymentTypeFilter();
    SetPeriod(QuickPeriod(QuickPeriodKind::ThisMonth, Clock::today()));

    struct Col
    {
        const char *field;
        const char *title;
        bool money;
        int width;
    };
    const Col columns[] = {
        {"DEAL_NO", "Сделка|№", false, 90},
        {"DEAL_DATE", "Сделка|Дата", false, 80},
        {"PAY_DATE", "Дата на плащане", false, 100},
        {"PAYMENT_TYPE", "Начин на плащане", false, 120},
        {client ? "C_NAME" : "S_NAME", client ? "Клиент" : "Превозвач", false, 200},
        {"INVOICE_NO", "По фактура|№", false, 100},
        {"INVOICE_DATE", "По фактура|Дата", false, 80},
        {"AMT", "Сума", true, 90},
        {"CURRENCY_D", "Валута", false, 60},
        {"AMT_BG_D", "Сума (лв)", true, 90},
        {"NOTES", "Бележки", false, 200},
    };
    // No column gets a footer here; ApplyFooter sets the AMT_BG_D footer once data is open.
    for (const Col &c : columns) {
        TGridColumn g;
        g.FieldName = QLatin1String(c.field);
        g.Title = QString::fromUtf8(c.title);
        g.Width = c.width;
        if (c.money)
            g.DisplayFormat = QStringLiteral("0,.00");
        Grid->AddColumn(g);
    }
    Grid->ColumnsChanged();
}

TfrmPaymentsRegisterReport::~TfrmPaymentsRegisterReport()
{
    Grid->SetDataSet(nullptr);
    qDetailedReport.Close();
}

void TfrmPaymentsRegisterReport::PrepareQuery()
{
    const TReportFilters f = Filters();
    BindParams(qDetailedReport, ReportParams(f));
    const QString note = UseReportCurrency(f);
    setWindowTitle(ReportCaption(BaseTitle, f) + note);
}

double TfrmPaymentsRegisterReport::AmountTotal() const
{
    std::vector<std::pair<QVariant, QVariant>> rows;
    // Gives 0 while the dataset is closed, or when the ID or AMT_BG_D field is missing.
    if (!qDetailedReport.Active())
        return 0;
    TField *id = qDetailedReport.FindField(QStringLiteral("ID"));
    TField *amt = qDetailedReport.FindField(QStringLiteral("AMT_BG_D"));
    if (!id || !amt)
        return 0;
    const int n = qDetailedReport.RecordCount();
    rows.reserve(size_t(n));
    // Rows are read by index through ValueAt. The ID is the key, so if payment 17 sits on two deal
    // rows at 100.00 each, the footer shows 100.00, not 200.00.
    for (int r = 0; r < n; ++r)
        rows.emplace_back(id->ValueAt(r), amt->ValueAt(r));
    return SumOncePerKey(rows);
}

void TfrmPaymentsRegisterReport::ApplyFooter()
{
    const int c = Grid->FindColumn(QStringLiteral("AMT_BG_D"));
    // Nothing happens if the grid has no AMT_BG_D column.
    if (c < 0)
        return;
    Grid->Column(c).Footer = TFooterKind::Text;
    // The total is rounded to two decimals, then written in the same "0,.00" format the money
    // columns use. ColumnsChanged then makes the grid show the new text.
    Grid->Column(c).FooterText = FormatFloatAs(QStringLiteral("0,.00"), roundx2(AmountTotal()));
    Grid->ColumnsChanged();
}

// The client register; the carrier one below differs only by the side it passes.
TfrmPaymentsReportClient::TfrmPaymentsReportClient(QWidget *owner, TMasterDataDM &dm)
    : TfrmPaymentsRegisterReport(owner, dm, RegisterSide::Client)
{
}

TfrmPaymentsReportTrans::TfrmPaymentsReportTrans(QWidget *owner, TMasterDataDM &dm)
    : TfrmPaymentsRegisterReport(owner, dm, RegisterSide::Karvonel)
{
}
