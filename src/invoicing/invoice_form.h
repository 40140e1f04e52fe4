#pragma once
// The editor of one issued invoice (or credit/debit note) in the national
// currency of its date (leva before 1 January 2026, euro from it): the
// header bound to the shared invoice row, the lines, the totals, the
// payments received and "Преглед". A date that would move an invoice with
// lines or payments across the changeover is refused and put back. The caller puts the shared dataset into
// insert or edit, binds it (SetDataSet), calls OpenInvoice and shows the
// editor modally:
//
//   dm.qInvoices.Append();
//   TfrmInvoice ed(list, dm);
//   ed.SetDataSet(&dm.qInvoices);
//   ed.OpenInvoice();
//   ed.exec();
//
// The rules are invoice_rules.h and invoice_store.h; the save is one unit
// in which the number is drawn under the invoices' lock.

#include "framework/lists/edit_form.h"
#include "framework/data/dataset.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TSettings;

class TfrmInvoice : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmInvoice(QWidget *owner, TMasterDataDM &dm);
    ~TfrmInvoice() override;

    // Records a recently used text (list, text, maximum); the program sets
    // it. Without it nothing is recorded.
    std::function<void(int list, const QString &text, int maximum)> RememberRecent;

    // Reads the bound row: reserves a key and proposes a number for a new
    // invoice (taking the "INVOICE:" values once), or shows a stored one.
    void OpenInvoice();

    int InvoiceId() const { return FInvoiceId; }
    bool IsNewInvoice() const { return FFirstSave; }

    // --- Components ---
    QTabWidget *pcInvoice = nullptr;
    QLineEdit *eNumber = nullptr, *ePlace = nullptr, *eInvoiceNumber = nullptr, *eCompany = nullptr,
              *eAddress = nullptr, *eCity = nullptr, *eDannum = nullptr, *eBulstat = nullptr, *eMol = nullptr,
              *eDistEik = nullptr, *eDistVat = nullptr, *eDistCash = nullptr, *eReciever = nullptr,
              *eLkno = nullptr, *eMvr = nullptr, *eLaNumber = nullptr, *eRate = nullptr, *eRvDetails = nullptr,
              *eNvDetails = nullptr, *eBank = nullptr, *eCode = nullptr, *ePaySumPaid = nullptr,
              *ePaySum = nullptr, *eCreator = nullptr;
    TDateEdit *eIDate = nullptr, *eSellDate = nullptr, *eInvNotifDate = nullptr, *ePublished = nullptr,
              *eLaDate = nullptr, *ePayDate = nullptr;
    QCheckBox *chkNotification = nullptr, *chkNonChargeVat = nullptr, *chkRequestedVat = nullptr,
              *chkNovoSredstvo = nullptr, *chkCopy = nullptr;
    QRadioButton *rbCash = nullptr, *rbBank = nullptr;
    QComboBox *cbState = nullptr, *cbNotifType = nullptr, *cbBankAccount = nullptr;
    TLookupComboBox *cbClient = nullptr, *cbRFQ = nullptr, *cbRFQLoader = nullptr;
    TDataGrid *gridLines = nullptr, *gridPayments = nullptr;
    QPlainTextEdit *mNotes = nullptr;
    QWidget *pnlPayment = nullptr;
    // The totals under the lines: "Сума:", "ДДС(20%):", "Общо:".
    QLabel *lblSumCaption = nullptr, *lblSum = nullptr, *lblVatCaption = nullptr, *lblVat = nullptr,
           *lblTotalCaption = nullptr, *lblTotal = nullptr;
    // The invoice's currency beside the totals, the paid sum and the payment
    // typed, and the leva equivalent of the total while it is printed.
    QLabel *lblSumCurrency = nullptr, *lblVatCurrency = nullptr, *lblTotalCurrency = nullptr,
           *lblEquivalent = nullptr, *lblPaidCurrency = nullptr, *lblPayCurrency = nullptr;
    QPushButton *btnAddLine = nullptr, *btnDelLine = nullptr, *btnNewPayment = nullptr,
                *btnEditPayment = nullptr, *btnDelPayment = nullptr, *btnPaySave = nullptr,
                *btnPayCancel = nullptr, *btnPreview = nullptr;

    // The lines, the payments, the loaders of the request, the own accounts.
    TDataSet qLines, qPayments, qLoaders, qAccounts;

    // --- Steps (also what the controls run) ---
    bool Validate() override;
    // Validation, save preparation and the save's unit; the editor closes
    // with OK when close, else it goes on editing the saved invoice.
    bool SaveInvoice(bool close);
    void ClientChosen();
    void RequestChosen();
    // Leaving the loader: uniqueness, then the lines rebuilt. False when
    // refused.
    bool LoaderLeft();
    void AccountChosen();
    bool RateLeft();
    void RecalcTotals();
    void AddLine();
    void DeleteLine();
    void NewPayment();
    void EditPayment();
    void DeletePayment();
    bool SavePayment();
    void CancelPayment();
    void Preview();

    double NetSum() const { return FNet; }
    double VatSum() const { return FVat; }
    double GrandTotal() const { return FTotal; }

protected:
    void btnOkClick() override;
    bool CloseQuery(int Result) override;
    bool CanCloseEditor() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Frozen(bool tell);
    void PrepareSave();
    void ApplyRateText(const QString &text);
    void OpenLoaders();
    void AddCityIfMissing(QLineEdit *edit, bool ask);
    void ShowNumber(qint64 n);
    void TintStateBox();
    void UpdateNotificationControls();
    void FocusField(QWidget *w);
    bool Check(bool ok, const QString &message, QWidget *control);
    void ReadPaid();
    void TakeStoredPaySum();
    void Guard(const std::function<void()> &step);
    void DateChanged(TField &field);
    void ShowCurrency();
    QDate InvoiceDate() const;

    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    qint64 FProposed = 0;
    bool FFirstSave = false;
    int FNextRowNum = 1;
    QString FDefaultRate;
    double FRate = 0.2;
    double FNet = 0, FVat = 0, FTotal = 0;
    QVariant FLoaderAtEnter;
    bool FLoaderChecking = false;
    TDataSet::TDataSetNotifyEvent FPrevBeforePost;
    std::function<void(TField &)> FPrevDateChange;
    QDate FAcceptedDate;   // the date the lines and payments are in
    bool FDateReverting = false;
    QDate FDualDisplayEnd;
};
