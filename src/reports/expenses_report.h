#pragma once
// The expenses report: the company's own costs (side 2) booked on the deals of
// a period (by request date), by carrier, client and expense type, with the
// grid's own sums of the leva amounts in the footer. Costs borne by the
// carrier or the client are not listed.

#include "reports/base_grid_report.h"

#include "framework/data/dataset.h"

class TfrmExpensesReport : public TfrmBaseGridReport
{
    Q_OBJECT
public:
    TfrmExpensesReport(QWidget *owner, TMasterDataDM &dm);
    ~TfrmExpensesReport() override;

    TDataSet qDetailedReport;

    void PrepareQuery() override;
};
