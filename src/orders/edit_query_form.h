#pragma once
// The request-contract editor "Заявка - Договор": the header of a request to
// a carrier (number and series, date, type, the carrier's data as printed,
// truck, freight with currency, rate and VAT, term, drivers and annex texts)
// on the request list's own row, and the request's loads in two annexes.
// The list puts its dataset into insert or edit, binds it and shows the
// editor modally:
//
//   qRFQ.Append();
//   TfrmEditQuery2 ed(list, dm);
//   ed.SetDataSet(&qRFQ);
//   ed.NewRequestMark = true;   // the list's mark of a new request
//   ed.exec();                  // FormShow runs at the first show
//
// The rules are request_rules.h; the save is one unit in which the loads
// are renumbered and the request takes its deadline and places from them.
// The pages of the loads are given their content by the load screens
// (pnlDocumentLoads, pnlAnnex1Loads, pnlAnnex2Loads).

#include "framework/lists/edit_form.h"
#include "framework/data/dataset.h"
#include "orders/request_rules.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QWidget;
class TDateEdit;
class TFreightBox;
class TLoadLinkMenu;
class TLoadPages;
class TLookupComboBox;
class TMasterDataDM;

// What the e-mail of a request document needs.
struct TRequestEmail {
    int requestId = 0;
    QString receiverName;  // the contact person
    QString address;       // the e-mail box's text
    QString subject;       // "Заявка - договор %s" with the shown number
};
// Opens the e-mail dialog of the order documents for the request and
// answers whether it ended with OK. Set by the program once the e-mail
// dialog exists; while it is empty the editor's "E-mail" is disabled and
// no question after printing offers it.
using TRequestEmailSender = std::function<bool(QWidget *owner, const TRequestEmail &mail)>;
TRequestEmailSender &RequestEmailSender();

class TfrmEditQuery2 : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditQuery2(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditQuery2() override;

    // Set by the list before the show when a new request is entered.
    bool NewRequestMark = false;

    // Opening: the user's type, a new request's key, number and defaults,
    // the loads, the language and the locks. Runs once; the first show runs
    // it when the caller has not.
    void FormShow();
    // The data change of the request row (null: the whole record).
    void DataSourceDataChange(TField *field);

    // The request key drawn at opening (the key of a stored request).
    int RequestId() const { return FRequestId; }
    bool IsForeign() const { return FVocabulary.foreign; }
    bool IsAdmin() const { return FIsAdmin; }
    const requests::TRequestVocabulary &Vocabulary() const { return FVocabulary; }

    // Validation, preparation and the post of the request in one unit, the
    // editor staying open on the request in edit. False when refused or
    // failed (the error shown, nothing stored).
    bool SaveFirst();

    // --- Record editor hooks ---
    bool Validate() override;
    // Preparation (key, status, shown number, deadline and places from
    // annex 1, deal numbers, defaults, cargo description), then the other
    // datasets' posts.
    bool PostDetails() override;
    bool CanCloseEditor() override;
    bool MayDisable(QWidget *Control) override;
    bool MayDescend(QWidget *Container) override;

    // --- Actions ---
    void actnPreviewExecute();
    void btnSaveDifferentClick();  // "Копие"
    void actnUndoRFQExecute();
    void actnUndoRFQUpdate();
    void actnEmailExecute();
    void actnImportContactInfoExecute();
    void actnSaveKarvonelExecute();
    void actnPickTruckExecute();
    // "Изберете транспорт": a free-truck offer gives the request its
    // carrier (as a chosen carrier does, contacts and language following),
    // and its truck type, registrations and contact person where the offer
    // names them; nothing changes when no offer is picked.
    void actnPickTransportExecute();
    void btnKarvonelsClick();
    void cbKarvonelExit();
    void cbContactPersonExit();
    void eKarvonelPriceEnter();
    void eCurrencyValueEnter();
    void eCurrencyValueExit();
    // Shows the pages of the document type and refreshes the status label.
    void ShowPages();
    // The editing locks of the request and the current loads.
    void ApplyLocks();

    // Seams of the pickers (null: the carrier list, the truck list).
    std::function<bool(QVariant &key)> PickCarrier;
    std::function<bool(QVariant &key)> PickTruck;
    // Seam of the free-truck offer picker (null: the offers' own picker).
    // key: the offer to start on; set to the picked one.
    std::function<bool(QVariant &key)> PickTransportOffer;

    // --- Components ---
    QWidget *pnlTop = nullptr;
    QLineEdit *eRFQNo = nullptr, *eRFQSeria = nullptr;
    TDateEdit *eRFQDate = nullptr;
    QComboBox *cbDocType = nullptr;
    QLabel *lblStatus = nullptr;
    QCheckBox *chkSent = nullptr;
    QTabWidget *pcQuery = nullptr;
    // The load pages: the load blocks, their actions and the load rules.
    TLoadPages *LoadPages = nullptr;
    // The client document of each load (the link menu and its hook).
    TLoadLinkMenu *LinkMenu = nullptr;
    QWidget *tsDocument = nullptr, *tsAnnex1 = nullptr, *tsAnnex2 = nullptr;
    QScrollArea *sbDocument = nullptr;
    TLookupComboBox *cbKarvonel = nullptr, *cbContactPerson = nullptr, *cbTruckType = nullptr,
                    *cbCurrency = nullptr;
    QToolButton *btnKarvonels = nullptr, *BitBtn2 = nullptr;
    QLineEdit *eVatNo = nullptr, *eAddr = nullptr, *eAddr2 = nullptr;
    QComboBox *cbPhone = nullptr, *cbFax = nullptr, *cbEmail = nullptr;
    QLineEdit *eTruckRegistration = nullptr, *eTrailerRegistration = nullptr;
    QComboBox *cbTransportType = nullptr;
    QPlainTextEdit *mTruckEquipment = nullptr;
    // The freight box (its controls named below as well).
    TFreightBox *Freight = nullptr;
    QLineEdit *eCurrencyValue = nullptr, *eCurrencyPayPrice = nullptr, *eKarvonelPrice = nullptr,
              *ePriceVat = nullptr, *ePriceTotal = nullptr, *ePriceDays = nullptr;
    QCheckBox *chkWithVat = nullptr;
    QComboBox *cbDaysType = nullptr;
    QPlainTextEdit *mArrangements = nullptr;
    QLabel *lblAnnexLoads = nullptr;  // "Съгласно приложение 1" on the annex layout
    // Where the load screens put their content.
    QWidget *pnlDocumentLoads = nullptr, *pnlAnnex1Loads = nullptr, *pnlAnnex2Loads = nullptr;
    // The load navigation of each annex (stay enabled on a locked page).
    QWidget *pnlAnnex1Actions = nullptr, *pnlAnnex2Actions = nullptr;
    QLineEdit *eDriver1Name = nullptr, *eDriver1Egn = nullptr, *eDriver1IdNum = nullptr, *eDriver1Mobile = nullptr,
              *eDriver2Name = nullptr, *eDriver2Egn = nullptr, *eDriver2IdNum = nullptr, *eDriver2Mobile = nullptr;
    QPlainTextEdit *mAnnex1Top = nullptr, *mAnnex1Bottom = nullptr, *mAnnex2Top = nullptr, *mAnnex2Bottom = nullptr;

    QAction *actnPreview = nullptr, *actnCopyRFQ = nullptr, *actnUndoRFQ = nullptr, *actnEmail = nullptr,
            *actnImportContactInfo = nullptr, *actnSaveKarvonel = nullptr, *actnPickTruck = nullptr,
            *actnPickTransport = nullptr,
            *actnAnnex1 = nullptr, *actnAnnex2 = nullptr;

    // The loads of annex 1 and 2, the insert target of a copy.
    TDataSet qLoads, qLoadsR, qLoadsCopy;
    // The carrier's contact values, trucks and contact persons.
    TDataSet qKarvonelContactInfo, qKarvonelTrucks, qKarvonelContactors;

protected:
    void showEvent(QShowEvent *event) override;
    bool CloseQuery(int Result) override;

private:
    void BuildControls();
    QWidget *BuildDocumentPage();
    QWidget *BuildAnnexPage(int annex);
    void SetupDataSets();
    void ReopenCarrierLists();
    void ImportContacts();
    void SwitchLanguage();
    void RefreshStatus();
    void NumberChanged();
    void DocTypeChanged();
    bool Prepare();
    bool RunSave();
    bool RequestStored() const;
    TDataSet &Rfq() const { return *DataSet(); }

    TMasterDataDM &FDm;
    int FRequestId = 0;
    bool FShown = false;
    bool FIsAdmin = false;
    bool FDetached = false;  // the data change is not followed
    bool FExisted = false;   // the request was stored when the editor opened
    QString FStoredRfqNoD;   // its shown number then
    QVariant FLastCarrier;
    QVariant FLastOffer;     // the free-truck offer picked last
    requests::TRequestVocabulary FVocabulary;
    QMetaObject::Connection FChangeConnection, FRowConnection;
};
