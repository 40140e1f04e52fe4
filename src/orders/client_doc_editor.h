#pragma once
// The editors of the client documents: the confirmation "Потвърждение" of
// one load to a shipper (TfrmEditRFQConf) and the transport contract
// "Договор - Поръчка" (TfrmEditRFQContract). Both edit a row of the list's
// own dataset (RFQ_CONFIRM) with the client's data as printed, the vehicle,
// the freight (the request editor's freight box), and the document's cargo
// row in the load block the request editor uses:
//
//   qDocs.Append();
//   TfrmEditRFQConf ed(list, dm, true);
//   ed.SetDataSet(&qDocs);
//   ed.exec();                  // FormShow runs at the first show
//
// The rules are client_doc_rules.h; links go through DealLinkService. A
// save is one unit; "Сделка", "Вържи сделка", "Преглед" and "Копие" save
// first. A document never saved leaves nothing behind when the editor
// closes.

#include "framework/data/dataset.h"
#include "framework/lists/edit_form.h"
#include "orders/client_doc_lists.h"
#include "orders/request_rules.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class TDataGrid;
class TDateEdit;
class TFreightBox;
class TLoadBlock;
class TLookupComboBox;
class TMasterDataDM;
class TfrmPickDeal;

class TfrmEditClientDoc : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    ~TfrmEditClientDoc() override;

    const bool IsContract;
    // Set by the list for a new document.
    bool NewDocumentMark = false;

    // Opening: the user's type, a new document's key, number and defaults,
    // the cargo row, the client's lists, the language and the locks. Runs
    // once; the first show runs it when the caller has not.
    void FormShow();
    // The data change of the document row (null: the whole record).
    void DataSourceDataChange(TField *field);

    int DocumentId() const { return FDocId; }
    bool IsForeign() const { return FVocabulary.foreign; }
    bool IsAdmin() const { return FIsAdmin; }

    // Validation, preparation and the post in one unit, the editor staying
    // open on the document in edit. False when refused or failed (shown,
    // nothing stored).
    bool SaveFirst();

    // --- Record editor hooks ---
    bool Validate() override;
    bool PostDetails() override;
    bool CanCloseEditor() override;

    // --- Actions ---
    void actnPreviewExecute();
    void btnSaveDifferentClick();   // "Копие"
    void actnEmailExecute();
    void actnImportContactInfoExecute();
    void actnSaveClientExecute();
    void btnClientsClick();
    void cbClientExit();
    void cbContactPersonExit();
    // The editing locks of the document and its cargo row.
    virtual void ApplyLocks();

    // Seams: the client picker and the deal number dialog (null: the real ones).
    std::function<bool(QVariant &key)> PickClientSeam;
    std::function<bool(TfrmPickDeal *)> ExecPickDeal;

    // --- Components ---
    QWidget *pnlTop = nullptr;
    QLineEdit *eConfNo = nullptr;
    TDateEdit *eConfDate = nullptr;
    QLabel *lblStatus = nullptr;
    QCheckBox *chkSent = nullptr;
    QWidget *pnlActions = nullptr;
    QScrollArea *sbDocument = nullptr;
    QWidget *pnlDocument = nullptr;
    TLookupComboBox *cbClient = nullptr, *cbContactPerson = nullptr, *cbTruckType = nullptr;
    QToolButton *btnClients = nullptr;
    QLineEdit *eVatNo = nullptr, *eAddr = nullptr, *eAddr2 = nullptr;
    QComboBox *cbPhone = nullptr, *cbFax = nullptr, *cbEmail = nullptr;
    QLineEdit *eTruckRegistration = nullptr, *eTrailerRegistration = nullptr;
    QComboBox *cbTransportType = nullptr;
    QPlainTextEdit *mTruckEquipment = nullptr;
    TLoadBlock *CargoBlock = nullptr;
    TFreightBox *Freight = nullptr;
    QAction *actnPreview = nullptr, *actnCopy = nullptr, *actnEmail = nullptr, *actnImportContactInfo = nullptr,
            *actnSaveClient = nullptr;

    // The document's cargo row (the load block's dataset) and the client's
    // contact persons.
    TDataSet qLoads, qClientContactors;

protected:
    TfrmEditClientDoc(QWidget *owner, TMasterDataDM &dm, bool isContract);
    void showEvent(QShowEvent *event) override;
    bool CloseQuery(int Result) override;

    // What a kind adds: its number's kind of caption, the first opening
    // steps of a new document, the cargo row's select parameters, its
    // controls and its actions' enabling.
    virtual void OpenNewDocument() {}
    virtual void SetCargoParams();
    virtual void UpdateOwnActions() {}
    // Whether the editor appends a cargo row to a new document.
    virtual bool WantsFirstCargoRow() const { return true; }
    // Adds an action button to the action bar.
    QToolButton *AddActionButton(QAction *action);
    QAction *MakeAction(const char *name, const QString &caption, const QString &hint, std::function<void()> run);
    // Re-reads the stored document into the edited row and puts it back
    // into edit (after a statement changed it).
    void ReReadDocument();
    void RefreshStatus();
    TDataSet &Doc() const { return *DataSet(); }

    TMasterDataDM &FDm;
    int FDocId = 0;
    int FPrimeCargo = 0;       // the request load made the cargo row (0: none)
    bool FIsAdmin = false;
    bool FShown = false;
    QVBoxLayout *FBody = nullptr;   // the document page's column

private:
    void BuildControls();
    void SetupDataSets();
    void ReopenClientLists();
    void ImportContacts();
    void SwitchLanguage();
    bool Prepare();
    bool RunSave();
    bool DocumentStored() const;
    void CargoAfterInsert(TDataSet &ds);
    void CargoBeforePost(TDataSet &ds);
    void GiveBackNumberText();

    requests::TRequestVocabulary FVocabulary;
    QVariant FLastClient;
    std::function<QString(TField &, bool)> FListNumberText;
    bool FNumberTextTaken = false;
    QMetaObject::Connection FChangeConnection, FRowConnection;
};

class TfrmEditRFQConf : public TfrmEditClientDoc, public TPrimeCargoReceiver
{
    Q_OBJECT
public:
    TfrmEditRFQConf(QWidget *owner, TMasterDataDM &dm, bool newDocument = false);

    // A new confirmation from a request's load: the load becomes its cargo
    // row and gives its number; the request gives the vehicle.
    void SetPrimeCargo(int loadId, int requestId) override;
    int PrimeCargo() const { return FPrimeCargo; }

    void actnAddDealExecute();   // "Сделка"
    void actnUndoRFQExecute();   // "Сторнирай"
    void ApplyLocks() override;

    QAction *actnAddDeal = nullptr, *actnUndoRFQ = nullptr;

protected:
    void OpenNewDocument() override;
    void SetCargoParams() override;
    void UpdateOwnActions() override;
    bool WantsFirstCargoRow() const override { return FPrimeCargo == 0; }

private:
    // The deal of the confirmation: the linked request load, else the cargo row.
    int DealLoadId() const;
    int FPrimeRfq = 0;
};

class TfrmEditRFQContract : public TfrmEditClientDoc
{
    Q_OBJECT
public:
    TfrmEditRFQContract(QWidget *owner, TMasterDataDM &dm, bool newDocument = false);

    bool Validate() override;
    void actnAddDealExecute();    // "Вържи сделка"
    void actnCompleteExecute();   // "Приключване"
    // The summary labels from the record and the deals list.
    void qListAfterOpen();

    TDateEdit *eStartDate = nullptr, *eEndDate = nullptr;
    QLineEdit *eTotalDeals = nullptr, *eTotalWeight = nullptr;
    QLabel *lblRunsAgreed = nullptr, *lblRunsUsed = nullptr, *lblRunsLeft = nullptr;
    QLabel *lblTonnesAgreed = nullptr, *lblTonnesUsed = nullptr, *lblTonnesLeft = nullptr;
    QLabel *lblFreightAgreed = nullptr, *lblFreightUsed = nullptr, *lblFreightLeft = nullptr;
    QLabel *lblCarrierFreight = nullptr, *lblProfit = nullptr;
    TDataGrid *gridList = nullptr;
    QAction *actnAddDeal = nullptr, *actnComplete = nullptr;

    // The deals under the contract.
    TDataSet qList;

protected:
    void OpenNewDocument() override;
    void UpdateOwnActions() override;

private:
    void OpenList();
};
