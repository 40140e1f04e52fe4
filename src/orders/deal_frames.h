#pragma once
// The two lists of the deals window, each a frame over its own dataset:
// TframeDealsConfList, the client documents (confirmations and contracts),
// and TframeDealsCargoList, the deals. Both stand on TDealListFrame: a grid
// under a filter row, the tabs below, the date shortcuts, refresh with the
// condition rebuilt and the current row kept, the server sort of the marked
// titles, the search and the administrator's CSV export.

#include "framework/data/dataset.h"
#include "orders/deal_rules.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TfrmBaseForm;

class TDealListFrame : public QWidget
{
    Q_OBJECT
public:
    TDealListFrame(QWidget *parent, TMasterDataDM &dm, const QString &name, const QString &selectSql);

    TDataSet qList;
    TDataGrid *Grid = nullptr;
    QWidget *FilterPanel = nullptr;
    QTabBar *tsDocuments = nullptr;
    TDateEdit *eDateFrom = nullptr, *eDateTo = nullptr;
    QAction *aRefresh = nullptr, *aFind = nullptr, *aDataDnes = nullptr, *aDataVchera = nullptr,
            *aDataSedmica = nullptr, *aDataMesec = nullptr;
    QToolButton *btnExcelExport = nullptr;
    QMenu *GridPopupMenu = nullptr;

    // The condition of the filter controls.
    virtual deals::TDealFilter BuildFilter() const = 0;
    // The select whose "(1=1)" the condition replaces.
    virtual QString SelectFor(const deals::TDealFilter &) const { return FBaseSql; }
    // Rebuilds the condition and the sort, reopens and goes back to the row
    // of key (the current row when key is NULL).
    void aRefreshExecute(const QVariant &key = QVariant());
    // Both dates to a shortcut's period, then refresh.
    void SetPeriod(int period);
    // The key of the current row (NULL when none).
    QVariant CurrentKey() const;
    // The text search of aFind: the next row from the current one whose
    // checked columns hold the text (any case); false when none.
    bool FindText(const QString &text, const QStringList &fields);
    // The CSV export (administrators only) with the file prefix.
    void ExportCsv(const QString &prefix);
    // The SQL the list runs now, for tests.
    QString CurrentSql() const { return qList.SelectSQL(); }

    // The window's settings node keeps each frame's layout under its name.
    void LoadLayout(TfrmBaseForm *window);
    void SaveLayout(TfrmBaseForm *window);
    // Administrator: the export button shows.
    void SetAdmin(bool admin);

    // The file the export writes (tests replace it); null: a save dialog.
    std::function<QString(const QString &proposed)> AskCsvFileName;
    // The search dialog (tests replace it): true with text and fields on OK.
    std::function<bool(QString &text, QStringList &fields)> AskSearch;

protected:
    // Adds a control with its label to the filter row.
    void AddFilter(const QString &label, QWidget *control);
    QLineEdit *NumberEdit(const char *name);
    void AddColumns(const QList<std::pair<QString, QString>> &columns, const QList<int> &widths);
    void SetSortFields(const QStringList &fields, const QStringList &expressions);
    void Guarded(const std::function<void()> &f);
    void aFindExecute();

    TMasterDataDM &FDm;
    QHBoxLayout *FFilterLayout = nullptr;
    QString FBaseSql;
    QStringList FSortFields, FSortExpressions;
    QStringList FSearchHistory;
};

class TframeDealsCargoList : public TDealListFrame
{
    Q_OBJECT
public:
    TframeDealsCargoList(QWidget *parent, TMasterDataDM &dm);

    QLineEdit *eNoFrom = nullptr, *eNoTo = nullptr;
    TLookupComboBox *cbCarrier = nullptr, *cbClient = nullptr;
    QAction *actnEditRFQ = nullptr, *actnPickConfirmation = nullptr, *actnNewConfirmation = nullptr,
            *actnEditConfirmation = nullptr, *actnPickContract = nullptr, *actnEditContract = nullptr,
            *actnDealClosure = nullptr, *actnDealExpenses = nullptr, *actnUnattach = nullptr,
            *actnUndoComplete = nullptr;
    QMenu *ClientMenu = nullptr, *CarrierMenu = nullptr;

    deals::TDealFilter BuildFilter() const override;
    QString SelectFor(const deals::TDealFilter &f) const override;
};

class TframeDealsConfList : public TDealListFrame
{
    Q_OBJECT
public:
    TframeDealsConfList(QWidget *parent, TMasterDataDM &dm);

    QLineEdit *eNoFrom = nullptr, *eNoTo = nullptr, *eDealNo = nullptr;
    TLookupComboBox *cbClient = nullptr;
    QAction *actnLinkDeal = nullptr;  // "Към Сделка №"

    deals::TDealFilter BuildFilter() const override;
};
