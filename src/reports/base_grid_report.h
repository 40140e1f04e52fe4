#pragma once
// The base of the management reports: a read-only grid over one statement
// under a toolbar (refresh, print, column choice, CSV export, close), a row
// of filter controls and a status line.
//
//   class TfrmMyReport : public TfrmBaseGridReport {
//   public:
//       TfrmMyReport(QWidget *owner, TMasterDataDM &dm) : TfrmBaseGridReport(owner, dm)
//       {
//           setObjectName("frmMyReport");
//           BaseTitle = "Справка ...";
//           AddPeriodFilter();                  // eDatefrom, eDateto, quick periods
//           AddClientFilter();                  // cbClient over dm.qClients
//           qReport.SetSelectSQL(...);
//           SetReportDataSet(&qReport);
//       }
//   protected:
//       void PrepareQuery() override { BindParams(qReport, reports::ReportParams(Filters())); ... }
//   };
//
// Refresh is PrepareQuery, then OpenQuery; the report refreshes at every
// show, on actnRefresh and on the quick-period buttons. A date typed wrong
// stops the refresh with the date binder's message.

#include "framework/forms/baseform.h"
#include "framework/lists/data_grid.h"
#include "framework/lists/toolbar_layout.h"
#include "reports/report_rules.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <functional>

class QAction;
class QComboBox;
class QFileDialog;
class QHBoxLayout;
class QLabel;
class QToolButton;
class TDataSet;
class TDateEdit;
class TdlgListChoose;
class TLookupComboBox;
class TMasterDataDM;

class TfrmBaseGridReport : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmBaseGridReport(QWidget *owner, TMasterDataDM &dm);
    ~TfrmBaseGridReport() override;

    TMasterDataDM &Dm;

    // --- Components ---
    QWidget *ToolbarPanel = nullptr;
    QWidget *FiltersPanel = nullptr;  // hidden until a filter is added
    TDataGrid *Grid = nullptr;
    QLabel *StatusLine = nullptr;
    QToolButton *btnRefresh = nullptr, *btnPrint = nullptr, *btnColumns = nullptr, *btnExcelExport = nullptr,
                *btnExit = nullptr;
    QAction *actnRefresh = nullptr, *actnPrint = nullptr, *actnColumns = nullptr, *actnExit = nullptr;
    QFileDialog *sfd = nullptr;  // the export's save dialog
    TToolbarLayout ToolbarLayout;
    QString KeyField = QStringLiteral("ID");
    // The title the caption is made from.
    QString BaseTitle;
    // The grid's columns of national amounts: their titles name the currency
    // of the figures (UseReportCurrency) and, in an export, its code.
    QSet<QString> NationalFields;
    // The currency the national amounts are shown in (of the last refresh).
    reports::TReportCurrency Currency;

    // --- Filter controls (null until added) ---
    TDateEdit *eDatefrom = nullptr, *eDateto = nullptr;
    QToolButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr,
                *btnFilterRefresh = nullptr;
    TLookupComboBox *cbClient = nullptr, *cbKarvonel = nullptr, *cbChargeType = nullptr;
    QComboBox *cbPaymentType = nullptr;

    // --- Virtual operations ---
    // Sets the statement's parameters from the filters and the caption.
    virtual void PrepareQuery() {}
    // Closes and opens the report's statement.
    virtual void OpenQuery();
    virtual void LayoutToolbar();
    virtual void ApplyToolbarLayout();
    virtual void RelayoutToolbar();

    // --- Interfaces ---
    // The dataset the grid shows (owned by the report).
    void SetReportDataSet(TDataSet *DataSet);
    TDataSet *ReportDataSet() const { return FDataSet; }
    // PrepareQuery, then OpenQuery; errors are shown, the window stays.
    void RefreshReport();
    QString StatusText() const;
    // The filter values of the controls the report has. A date typed wrong
    // is an EListError with the date binder's message.
    reports::TReportFilters Filters() const;
    // Sets both dates (and refreshes when asked).
    void SetPeriod(const reports::DatePeriod &Period);
    void QuickPeriodClick(reports::QuickPeriodKind Kind);
    // Binds every value of Params that the dataset's statement has.
    static void BindParams(TDataSet &DataSet, const QVariantMap &Params);

    // The action handlers; errors reach the caller (the toolbar shows them).
    virtual void actnRefreshExecute() { RefreshReport(); }
    virtual void actnPrintExecute();
    virtual void actnColumnsExecute();
    virtual void btnExcelExportClick();

    // The folder an export proposes: "CSV_REPORTS" beside the program, or the
    // program's folder when that cannot be made.
    static QString ExportFolder();

    // Replaceable steps (tests answer them).
    std::function<bool(TdlgListChoose &Dialog)> RunColumnChooser;  // true on OK
    std::function<QString(QFileDialog &Dialog)> RunSaveDialog;     // the chosen path, empty: none
    std::function<void(const QString &Path)> OpenExportedFile;     // the system's "open"

protected:
    // The filter row: the period (dates with the quick-period buttons and a
    // refresh button), the parties and the types.
    void AddPeriodFilter();
    void AddClientFilter();
    void AddKarvonelFilter();
    void AddPaymentTypeFilter();
    void AddChargeTypeFilter();
    QHBoxLayout *FilterLayout() const { return FFilterLayout; }
    // Sets Currency for the period of Filters and names it in the titles of
    // the NationalFields columns; answers the caption's note
    // (reports::CurrencyCaptionNote), which the export leaves out of its name.
    QString UseReportCurrency(const reports::TReportFilters &Filters);
    // Adds to DataSet (before it opens) a calculated field NAME + "_D" for
    // each national amount NAME: the row's NAME in Currency, converted from
    // the national currency of the row's DateField; the grid shows the "_D"
    // fields (they join NationalFields).
    void AddNationalFields(TDataSet &DataSet, const QStringList &Fields, const QString &DateField);

    void AfterCreate() override;
    void AfterShow() override;
    void resizeEvent(QResizeEvent *Event) override;
    void Run(const std::function<void()> &Handler);
    void UpdateStatus();

private:
    QAction *MakeAction(const char *Name, const QString &Caption, const QString &Hint, const QKeySequence &Key);
    QToolButton *MakeButton(const char *Name, QAction *Action, const char *Icon);
    QToolButton *MakeFilterButton(const char *Name, const QString &Caption, const QString &Hint,
                                  reports::QuickPeriodKind Kind);
    void PlaceExitButton();
    void ShowFilters();

    TDataSet *FDataSet = nullptr;
    QList<QMetaObject::Connection> FDataSetConnections;
    QHBoxLayout *FFilterLayout = nullptr;
    QHash<QString, QString> FNationalTitles;  // field -> the title as the report made it
    QString FCaptionNote;
};
