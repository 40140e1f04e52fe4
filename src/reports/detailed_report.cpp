/*
 * Builds the detailed deal report on top of TfrmDealReportBase and the DetailedQuery() SQL. The
 * constructor adds the client and KARV filters, marks two columns as request fields, picks and
 * titles the grid columns, and wires the DEAL_EXPENSES edit button to ShowDealExpenses.
 * ApplyTotals is the base class's hook for footers. It ignores the totals it is passed and makes
 * its own single pass over the opened rows of qPaymentsReport. The result goes to the grid footers
 * and to FTotals, which Totals() returns until the next pass.
 */
#include "reports/detailed_report.h"

#include "framework/forms/formutils.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "orders/expenses_form.h"
#include "reports/report_sql.h"

using namespace reports;

// ShowColumns runs before the title loop because that loop and the edit-button setup look up each
// column by field name in the grid. Columns not in the own[] table keep the title and width the
// base class gave them.
TfrmDetailedReport::TfrmDetailedReport(QWidget *owner, TMasterDataDM &dm)
    : TfrmDealReportBase(owner, dm, DetailedQuery())
{
    setObjectName(QStringLiteral("frmDetailedReport"));
    setWindowTitle(QStringLiteral("Справка Сделки"));
    BaseTitle = QStringLiteral("Подробна справка за период");
    AddClientFilter();
    AddKarvonelFilter();
    // The carrier's invoice total and the gross profit belong to the request.
    RequestFields << QStringLiteral("KARV_TOTAL") << QStringLiteral("RFQ_GROSS_PRIZE");
    ShowColumns({QStringLiteral("DEAL_NO"), QStringLiteral("RFQ_DATE"), QStringLiteral("DESTINATION"),
                 QStringLiteral("LOAD_GROSS_WEIGHT"), QStringLiteral("CLIENT_INVOICE"), QStringLiteral("C_NAME"),
                 QStringLiteral("CLIENT_AMOUNT"), QStringLiteral("CLIENT_AMOUNT_CURRENCY"), QStringLiteral("CLIENT_BGN"),
                 QStringLiteral("CLIENT_IVAT"), QStringLiteral("CLIENT_TOTAL"), QStringLiteral("KARV_INVOICE"),
                 QStringLiteral("S_NAME"), QStringLiteral("KARV_AMOUNT"), QStringLiteral("KARV_AMOUNT_CURRENCY"),
                 QStringLiteral("KARV_BGN"), QStringLiteral("KARV_IVAT"), QStringLiteral("KARV_TOTAL"),
                 QStringLiteral("DEAL_EXPENSES"), QStringLiteral("RFQ_GROSS_PRIZE")});
    // Each entry sets a field's column title and the width passed to SetColumnWidth. Titles hold a
    // bar-separated pair of texts, and several entries share the same pair, e.g. CLIENT_IVAT and
    // KARV_IVAT both read "Фактурирано|ДДС".
    const struct
    {
        const char *field;
        const char *title;
        int width;
    } own[] = {
        {"LOAD_GROSS_WEIGHT", "ОТ-ДО|Бруто (кг.)", 90},
        {"CLIENT_INVOICE", "Клиент|Фактура", 150},
        {"KARV_INVOICE", "Превозвач|Фактура", 150},
        {"CLIENT_IVAT", "Фактурирано|ДДС", 85},
        {"KARV_IVAT", "Фактурирано|ДДС", 85},
        {"CLIENT_TOTAL", "Фактурирано|Общо", 90},
        {"KARV_BGN", "Фактурирано|Сума Лева", 90},
        {"KARV_TOTAL", "Фактурирано|Общо", 90},
        {"DEAL_EXPENSES", "Разходи", 90},
        {"RFQ_GROSS_PRIZE", "Бруто печалба|Сума Лв.", 100},
    };
    for (const auto &c : own) {
        // The column index is looked up by field name, so the table stays correct whatever order
        // ShowColumns produced.
        const int column = Grid->FindColumn(QLatin1String(c.field));
        Grid->Column(column).Title = QString::fromUtf8(c.title);
        Grid->SetColumnWidth(column, c.width);
    }
    // Formatted by their fields, so the request's columns stay blank on its further deals.
    for (const char *money : {"DEAL_EXPENSES", "RFQ_GROSS_PRIZE"})
        qPaymentsReport.AddCalcField(QLatin1String(money), TFieldType::Float).DisplayFormat = QStringLiteral("0.00");
    // The edit button and its hint go on the same column whose clicks the handler below
    // recognises.
    TGridColumn &expenses = Grid->Column(Grid->FindColumn(QStringLiteral("DEAL_EXPENSES")));
    expenses.EditButton = true;
    expenses.EditButtonHint = QStringLiteral("Разходи");
    // Called once, after every title, width and button change above has been made.
    Grid->ColumnsChanged();
    // The column is looked up again at click time rather than captured, so the comparison follows
    // the grid's current layout. The row argument is ignored; ShowDealExpenses works on
    // qPaymentsReport's current record.
    connect(Grid, &TDataGrid::editButtonClicked, this, [this](int Column, int) {
        if (Column == Grid->FindColumn(QStringLiteral("DEAL_EXPENSES")))
            Run([this] { ShowDealExpenses(); });
    });
    // The report opens on the current month, taken from Clock::today().
    SetPeriod(QuickPeriod(QuickPeriodKind::ThisMonth, Clock::today()));
}

// Returns silently when the query is closed or has no rows, so a click on an empty grid does
// nothing. Otherwise it opens the expenses of the current record's ID.
void TfrmDetailedReport::ShowDealExpenses()
{
    if (!qPaymentsReport.Active() || qPaymentsReport.IsEmpty())
        return;
    TfrmExpenses dialog(this, Dm);
    dialog.Open(qPaymentsReport.FieldByName(QStringLiteral("ID")).AsInteger());
    // Read-only is applied after Open, once the dialog holds the deal's data.
    dialog.SetReadOnly();
    // When ExecExpenses is set, it replaces the modal exec(); its int result is discarded here, as
    // is exec()'s.
    if (ExecExpenses)
        ExecExpenses(dialog);
    else
        dialog.exec();
}

void TfrmDetailedReport::ApplyTotals(const TDealTotals &)
{
    // One pass over the opened rows: the client side, the weight and the
    // costs over every row, the carrier side and the gross profit on the
    // first row of each request.
    TTotals t;
    // FindField is used instead of FieldByName, so a field the query lacks yields a null pointer,
    // which value() below counts as 0.0.
    const auto field = [this](const char *name) { return qPaymentsReport.FindField(QLatin1String(name)); };
    TField *weight = field("LOAD_GROSS_WEIGHT"), *cBgn = field("CLIENT_BGN"), *cVat = field("CLIENT_IVAT"),
           *cTotal = field("CLIENT_TOTAL"), *expenses = field("DEAL_EXPENSES"), *kBgn = field("KARV_BGN"),
           *kVat = field("KARV_IVAT"), *kTotal = field("KARV_TOTAL"), *prize = field("RFQ_GROSS_PRIZE");
    const auto value = [](TField *f, int row) { return f ? f->ValueAt(row).toDouble() : 0.0; };
    // An inactive query gives n = 0, so every total stays 0 and every footer shows zero.
    const int n = qPaymentsReport.Active() ? qPaymentsReport.RecordCount() : 0;
    for (int r = 0; r < n; ++r) {
        t.Weight += value(weight, r);
        t.ClientBgn += value(cBgn, r);
        t.ClientIvat += value(cVat, r);
        t.ClientTotal += value(cTotal, r);
        t.Expenses += value(expenses, r);
        // Example: two deals of one request, each row showing KARV_TOTAL 500 and CLIENT_TOTAL 300.
        // ClientTotal becomes 600, but KarvTotal is 500, because only the row IsRfqRow accepts
        // reaches the carrier sums.
        if (!IsRfqRow(r))
            continue;
        t.KarvBgn += value(kBgn, r);
        t.KarvIvat += value(kVat, r);
        t.KarvTotal += value(kTotal, r);
        t.GrossPrize += value(prize, r);
    }
    // FTotals is replaced whole, so Totals() never mixes values from two passes.
    FTotals = t;
    SetFooter(QStringLiteral("LOAD_GROSS_WEIGHT"), t.Weight);
    SetFooter(QStringLiteral("CLIENT_BGN"), t.ClientBgn);
    SetFooter(QStringLiteral("CLIENT_IVAT"), t.ClientIvat);
    SetFooter(QStringLiteral("CLIENT_TOTAL"), t.ClientTotal);
    SetFooter(QStringLiteral("DEAL_EXPENSES"), t.Expenses);
    SetFooter(QStringLiteral("KARV_BGN"), t.KarvBgn);
    SetFooter(QStringLiteral("KARV_IVAT"), t.KarvIvat);
    SetFooter(QStringLiteral("KARV_TOTAL"), t.KarvTotal);
    SetFooter(QStringLiteral("RFQ_GROSS_PRIZE"), t.GrossPrize);
}
