#pragma once
// The detailed deal report: every deal of a period, with or without a leva
// price on its confirmation, with what was invoiced on both sides, the
// company's own costs of the deal and its request's gross profit. The rows,
// bands and carrier columns follow the balance; the footers come in two
// groups: the client side, the weight and the costs over every row, the
// carrier side and the gross profit (both belong to the request) once per
// request. The costs column opens the deal's expenses, read-only.

#include "reports/deal_reports.h"

#include <functional>

class TfrmExpenses;

class TfrmDetailedReport : public TfrmDealReportBase
{
    Q_OBJECT
public:
    TfrmDetailedReport(QWidget *owner, TMasterDataDM &dm);

    // The expenses of the current row's deal, read-only, modally.
    void ShowDealExpenses();
    // Shows the opened expenses window modally (tests replace it); null: exec().
    std::function<int(TfrmExpenses &Dialog)> ExecExpenses;

    // The footer totals of the last pass, by field.
    struct TTotals
    {
        double Weight = 0, ClientBgn = 0, ClientIvat = 0, ClientTotal = 0, Expenses = 0;
        double KarvBgn = 0, KarvIvat = 0, KarvTotal = 0, GrossPrize = 0;
    };
    const TTotals &Totals() const { return FTotals; }

protected:
    void ApplyTotals(const reports::TDealTotals &Totals) override;

private:
    TTotals FTotals;
};
