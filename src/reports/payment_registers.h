#pragma once
// The payment registers: every payment received from clients or made to
// carriers in a period of payment dates, by party and payment type. A carrier
// payment belongs to its request and is listed once per deal of the request;
// the footer of the national amount counts it once. The national amounts
// are shown in the currency of the period (AMT_BG_D), each converted from
// the currency of its payment date where the period reaches the changeover.

#include "reports/base_grid_report.h"
#include "reports/report_sql.h"

#include "framework/data/dataset.h"

class TfrmPaymentsRegisterReport : public TfrmBaseGridReport
{
    Q_OBJECT
public:
    TfrmPaymentsRegisterReport(QWidget *owner, TMasterDataDM &dm, reports::RegisterSide side);
    ~TfrmPaymentsRegisterReport() override;

    const reports::RegisterSide Side;
    TDataSet qDetailedReport;

    void PrepareQuery() override;
    // The footer's sum of AMT_BG_D over the rows, once per payment.
    double AmountTotal() const;

private:
    void ApplyFooter();
};

class TfrmPaymentsReportClient : public TfrmPaymentsRegisterReport
{
    Q_OBJECT
public:
    TfrmPaymentsReportClient(QWidget *owner, TMasterDataDM &dm);
};

class TfrmPaymentsReportTrans : public TfrmPaymentsRegisterReport
{
    Q_OBJECT
public:
    TfrmPaymentsReportTrans(QWidget *owner, TMasterDataDM &dm);
};
