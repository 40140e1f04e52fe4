/*
 * Sets up the expenses report window. It builds a dataset whose expense-type and currency codes
 * get lookup texts and whose three leva amounts get national-currency fields. It then adds the
 * period, carrier, client and charge-type filters and the grid columns. On each refresh,
 * PrepareQuery binds the current filters to the query, picks the report currency and puts the
 * filters and a currency note into the title.
 */
#include "reports/expenses_report.h"

#include "framework/lists/lookup_combo.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "reports/report_sql.h"

using namespace reports;

TfrmExpensesReport::TfrmExpensesReport(QWidget *owner, TMasterDataDM &dm) : TfrmBaseGridReport(owner, dm)
{
    setObjectName(QStringLiteral("frmExpensesReport"));
    BaseTitle = QStringLiteral("Справка разходи");
    setWindowTitle(BaseTitle);

    qDetailedReport.setObjectName(QStringLiteral("qDetailedReport"));
    qDetailedReport.SetTransaction(&dm.IBTransaction);
    // EXPENSE_TYPE_D shows the NAME of the qChargeTypes row whose ID equals EXPENSE_TYPE.
    // CURRENCY_D below shows the TYPE of the matching currency row.
    qDetailedReport.AddLookupField(QStringLiteral("EXPENSE_TYPE_D"), TFieldType::String, QStringLiteral("EXPENSE_TYPE"),
                                   &dm.qChargeTypes, QStringLiteral("ID"), QStringLiteral("NAME"), 80);
    qDetailedReport.AddLookupField(QStringLiteral("CURRENCY_D"), TFieldType::String, QStringLiteral("CURRENCY"),
                                   &dm.qCurrencies, QStringLiteral("ID"), QStringLiteral("TYPE"), 10);
    qDetailedReport.SetSelectSQL(ExpensesReportQuery());
    // A deal's expense is in the national currency of its request's date.
    AddNationalFields(qDetailedReport, {QStringLiteral("AMT_BG"), QStringLiteral("VAT"), QStringLiteral("AMT_TOTAL")},
                      QStringLiteral("RFQ_DATE"));
    SetReportDataSet(&qDetailedReport);

    AddPeriodFilter();
    AddKarvonelFilter();
    AddClientFilter();
    AddChargeTypeFilter();
    // Three boxes beside the period: narrower ones, so the dates keep their room.
    for (QWidget *box : {static_cast<QWidget *>(cbKarvonel), static_cast<QWidget *>(cbClient),
                         static_cast<QWidget *>(cbChargeType)})
        box->setMinimumWidth(150);
    // The window opens on the current month, taken from Clock::today().
    SetPeriod(QuickPeriod(QuickPeriodKind::ThisMonth, Clock::today()));

    // One grid column: money columns get the "0,.00" display format, and sum columns also get a
    // summed footer in that format.
    struct Col
    {
        const char *field;
        const char *title;
        bool money;
        bool sum;
        int width;
    };
    const Col columns[] = {
        {"DEAL_NO", "Сделка|№", false, false, 100},
        {"DEAL_DATE", "Сделка|Дата", false, false, 80},
        {"EXPENSE_TYPE_D", "Вид Разход", false, false, 160},
        {"INFO", "Доп. Описание", false, false, 200},
        {"AMT", "Сума", true, false, 80},
        {"CURRENCY_D", "Валута", false, false, 50},
        {"AMT_BG_D", "НЕТО(лв)", true, true, 90},
        {"VAT_D", "ДДС (лв)", true, true, 80},
        {"AMT_TOTAL_D", "СТОЙНОСТ", true, true, 90},
        {"C_NAME", "Клиент", false, false, 180},
        {"S_NAME", "Превозвач", false, false, 180},
    };
    // Only the three national "_D" amounts get footer sums. AMT stays unsummed because each row's
    // AMT is in that row's own currency, shown beside it.
    for (const Col &c : columns) {
        TGridColumn g;
        g.FieldName = QLatin1String(c.field);
        g.Title = QString::fromUtf8(c.title);
        g.Width = c.width;
        if (c.money)
            g.DisplayFormat = QStringLiteral("0,.00");
        if (c.sum) {
            g.Footer = TFooterKind::Sum;
            g.FooterFormat = QStringLiteral("0,.00");
        }
        Grid->AddColumn(g);
    }
    // Announced once, after every column has been added.
    Grid->ColumnsChanged();
}

TfrmExpensesReport::~TfrmExpensesReport()
{
    // The grid is detached before the dataset closes, so it never reads from a closed dataset.
    Grid->SetDataSet(nullptr);
    qDetailedReport.Close();
}

void TfrmExpensesReport::PrepareQuery()
{
    const TReportFilters f = Filters();
    BindParams(qDetailedReport, ReportParams(f));
    // UseReportCurrency returns a note that is appended after the caption built from BaseTitle and
    // the filters.
    const QString note = UseReportCurrency(f);
    setWindowTitle(ReportCaption(BaseTitle, f) + note);
}
