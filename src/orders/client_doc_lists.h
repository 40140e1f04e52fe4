#pragma once
// "Потвърждения" and "Договори": the lists of the client documents. Both
// are rows of RFQ_CONFIRM (a contract has IS_CONTRACT 1; any other value is a
// confirmation) filtered by the dates, the countries, the client, the
// tonnage and the status tab; the status column is coloured by status, the
// notes of the current document show in the comment panel; administrators
// print and export. A document goes with its own cargo rows in one unit once
// no deal links it; after a save the client entries of its deals are made
// again from the saved price.
//
// The editors are made through EditorFactory (the program sets the default
// with SetClientDocEditorFactory); without one "Нов" and "Редакция" stay
// disabled.

#include "framework/data/dataset.h"
#include "framework/lists/list_form.h"
#include "orders/doc_list_parts.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TfrmBaseDBEditForm;

// Makes the editor of a confirmation or contract owned by owner over dm;
// newDocument marks one opened for a new document (the list has appended the
// row). The list points the editor at its dataset and adopts it.
using TClientDocEditorFactory =
    std::function<TfrmBaseDBEditForm *(QWidget *owner, TMasterDataDM &dm, bool newDocument)>;

// An editor that takes the request load a new confirmation is made from
// (the list hands over what the request editor put in the store).
class TPrimeCargoReceiver
{
public:
    virtual ~TPrimeCargoReceiver() = default;
    virtual void SetPrimeCargo(int loadId, int requestId) = 0;
};

// The factory every list of the kind made afterwards starts with (empty: none).
void SetClientDocEditorFactory(bool isContract, TClientDocEditorFactory factory);
const TClientDocEditorFactory &ClientDocEditorFactory(bool isContract);

// The select of each list ("where (1=1)" is where the filter goes) and the
// re-read of one row.
extern const QString ConfirmationListSQL, ConfirmationRefreshSQL;
extern const QString ContractListSQL, ContractRefreshSQL;

// What the two lists share.
class TfrmClientDocList : public TfrmDocListBase
{
    Q_OBJECT
public:
    ~TfrmClientDocList() override;

    const bool IsContract;
    TDataSet qDocs;   // "qRFQConf" / "qRFQContracts"
    TClientDocEditorFactory EditorFactory;

    // --- Filter panel ---
    TDateEdit *eDatefrom = nullptr, *eDateto = nullptr;
    QPushButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr,
                *btnRefresh = nullptr;
    TLookupComboBox *cbCountryFrom = nullptr, *cbCountryTo = nullptr, *cbClient = nullptr;
    QLineEdit *eStartWeight = nullptr, *eEndWeight = nullptr;   // "Тонаж" "от" / "до"
    void actnRefreshExecute() override;
    void RemoveFilter() override;
    void actnInsertExecute() override;
    void actnEditExecute() override;
    void actnDeleteExecute() override;
    bool DeleteBlocked() override;
    void BeforeDeleteRow() override;
    void UpdateActions() override;
    void btnExcelExportClick();
    void DateShortcut(int period);
    // Takes "RFQ_CONF::ONLY_UNLINKED" (the deal number a picked confirmation
    // may carry: only free pending ones are offered), "::PRIME_CARGO" and
    // "::PRIME_RFQ" (the request load a new confirmation is made from, handed
    // to the first editor opened for a new document) before the base takes
    // the command and drops every other value addressed to the list.
    void ReadPickerRequest() override;

    // Picking: the deal number a confirmation may carry (null: no such filter).
    QString OnlyUnlinked;
    // The request load and request of the next new confirmation (0: none).
    int PrimeCargo = 0, PrimeRfq = 0;

protected:
    TfrmClientDocList(QWidget *owner, TMasterDataDM &dm, bool isContract);
    virtual int ExecEditor(TfrmBaseDBEditForm *editor);
    QString AskCsvFileName(const QString &Proposed) override;
    void FormNotify(QObject *sender, int action, int kind) override;
    int StatusColumn = 0;

private:
    void OpenEditor(bool newDocument, const QString &caption);
    void DataSourceDataChange();
    void AfterPost();
    void AfterDelete();

    TMasterDataDM &FDm;
};

class TfrmRFQConfList : public TfrmClientDocList
{
    Q_OBJECT
public:
    TfrmRFQConfList(QWidget *owner, TMasterDataDM &dm);
    TDataSet &qRFQConf = qDocs;
};

class TfrmRFQContractsList : public TfrmClientDocList
{
    Q_OBJECT
public:
    TfrmRFQContractsList(QWidget *owner, TMasterDataDM &dm);
    TDataSet &qRFQContracts = qDocs;
};
