#pragma once
// The deal reports: one row per deal with its client side and its carrier
// side (the carrier side belongs to the request and shows on the request's
// first row only), bands of requests in two colours and footer totals.
//
// TfrmDealReportBase runs the statement of report_sql.h (BalanceQuery with the
// report's options) and, after every open, the pass of report_rows.h over the
// rows held in memory; the computed columns come from the row alone, so a
// re-read row keeps them. Descendants choose the visible columns, titles and
// footers:
//
//   class TfrmX : public TfrmDealReportBase {
//       TfrmX(QWidget *owner, TMasterDataDM &dm) : TfrmDealReportBase(owner, dm, options)
//       {
//           setObjectName("frmX");
//           RequestFields << "MY_REQUEST_COLUMN";        // before ShowColumns
//           ShowColumns({"DEAL_NO", "RFQ_DATE", ...});
//       }
//       void ApplyTotals(const reports::TDealTotals &t) override;
//   };

#include "reports/base_grid_report.h"
#include "reports/report_rows.h"
#include "reports/report_sql.h"

#include "framework/data/dataset.h"

#include <QHash>
#include <QSet>

#include <memory>

class QGridLayout;
class QLabel;

class TfrmDealReportBase : public TfrmBaseGridReport
{
    Q_OBJECT
public:
    TfrmDealReportBase(QWidget *owner, TMasterDataDM &dm, const reports::TBalanceQuery &query = {});
    ~TfrmDealReportBase() override;

    TDataSet qPaymentsReport;

    // The request's columns: blank on every row of a request but its first.
    QStringList RequestFields;

    // The grid's columns, in order, by field (titles from ColumnTitle).
    void ShowColumns(const QStringList &Fields);
    // The balance's title of a field ("upper|lower"); SetColumnTitle changes
    // the title of a shown column.
    static QString DefaultTitle(const QString &Field);
    void SetColumnTitle(const QString &Field, const QString &Title);
    // Sets a footer text of a shown column ("%.2f" of Value).
    void SetFooter(const QString &Field, double Value);

    // The pass over the rows of the last open, by dataset row.
    const reports::TDealPass &Pass() const { return FPass; }
    bool IsRfqRow(int DataSetRow) const;
    bool AltRecRow(int DataSetRow) const;
    // The colour of a row whose ALT_REC is false.
    QColor BandColor() const;

    void PrepareQuery() override;

protected:
    // After every pass: the footers (the client and carrier totals on their
    // columns); descendants add the summary or map the totals elsewhere.
    virtual void ApplyTotals(const reports::TDealTotals &Totals);
    // The values the pass reads from row Row of the dataset (no move).
    reports::TDealRow ReadRow(int Row) const;
    void RunPass();

private:
    struct FieldRefs;
    const FieldRefs &Refs() const;
    void ReadHolidays();
    void CalcFields(TDataSet &DataSet);
    void HookRequestFields();

    mutable std::unique_ptr<FieldRefs> FRefs;

    QSet<QDate> FHolidays;
    reports::TDealPass FPass;
    QHash<qlonglong, int> FRowById;  // ID -> dataset row, of the last pass
};

// "Справка баланс": every deal of a period, with the summary of the totals.
class TfrmPaymentsReport : public TfrmDealReportBase
{
    Q_OBJECT
public:
    TfrmPaymentsReport(QWidget *owner, TMasterDataDM &dm);

    QWidget *pnlSummary = nullptr;
    // Rows "КЛИЕНТИ", "ПРЕВОЗВАЧИ", "РАЗЛИКА" by the columns "Сума Лева",
    // "ДДС", "Общо Лева", "Платено", "Остатък".
    QLabel *SummaryValue[3][5] = {};
    QLabel *SummaryTitle[5] = {};

protected:
    void ApplyTotals(const reports::TDealTotals &Totals) override;
};

// The unpaid-amount reports: deals of Bulgarian or foreign clients or
// carriers with an amount still due; the paid column closes the deal.
class TfrmUnpaidReport : public TfrmDealReportBase
{
    Q_OBJECT
public:
    TfrmUnpaidReport(QWidget *owner, TMasterDataDM &dm, reports::UnpaidKind kind);

    const reports::UnpaidKind Kind;
    QAction *actnClosure = nullptr;
    // The closure of a deal, modal (replaceable for tests).
    std::function<void(int LoadId)> OpenDealClosure;
    // The paid column, which carries the closure button.
    QString PaidField() const;

    // The closure of the current row's deal, then the report again on the same deal.
    void actnClosureExecute();

protected:
    void ApplyTotals(const reports::TDealTotals &Totals) override;
};

class TfrmClientPaymentsReportBGN : public TfrmUnpaidReport
{
    Q_OBJECT
public:
    TfrmClientPaymentsReportBGN(QWidget *owner, TMasterDataDM &dm);
};

class TfrmClientPaymentsReportEUR : public TfrmUnpaidReport
{
    Q_OBJECT
public:
    TfrmClientPaymentsReportEUR(QWidget *owner, TMasterDataDM &dm);
};

class TfrmTransPaymentsReportBGN : public TfrmUnpaidReport
{
    Q_OBJECT
public:
    TfrmTransPaymentsReportBGN(QWidget *owner, TMasterDataDM &dm);
};

class TfrmTransPaymentsReportEUR : public TfrmUnpaidReport
{
    Q_OBJECT
public:
    TfrmTransPaymentsReportEUR(QWidget *owner, TMasterDataDM &dm);
};
