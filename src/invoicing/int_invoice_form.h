#pragma once
// The editor of one foreign-currency invoice ("Инвойс") and the dialog of
// one payment received against it. The caller puts the shared dataset into
// insert or edit, binds it (SetDataSet), calls OpenInvoice and shows the
// editor modally:
//
//   dm.qIntInvoices.Append();
//   TfrmEditIntInvoice ed(list, dm);
//   ed.SetDataSet(&dm.qIntInvoices);
//   ed.OpenInvoice();
//   ed.exec();
//
// The number runs on over the years and is drawn again in the save's unit
// under the invoices' lock; the paid amount follows the payments in their
// own unit; while payments exist, the request, the loader and the amounts
// stay as they are.

#include "framework/data/dataset.h"
#include "framework/lists/edit_form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;

// "Плащане към INVOICE": the date and amount of one payment, in the national
// currency of the invoice's date.
class TfrmIntInvoicePayments : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmIntInvoicePayments(QWidget *owner, TMasterDataDM &dm);

    // Reads the bound payment row: a new one takes a key, today's date and
    // the largest amount; an existing one computes its largest amount from
    // the other payments.
    void OpenPayment(int invoiceId, double invoiceValue, double largest);

    double Largest() const { return FLargest; }
    // The amount's caption names the currency of the invoice's date.
    void ShowCurrencyOf(const QDate &invoiceDate);

    TDateEdit *ePmtDate = nullptr;
    QLineEdit *ePmtSum = nullptr;
    QLabel *lblPmtSum = nullptr;

    bool Validate() override;

private:
    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    int FReservedId = 0;
    double FLargest = 0;
};

class TfrmEditIntInvoice : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditIntInvoice(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditIntInvoice() override;

    // Shows the payment dialog modally (tests replace it); null: exec().
    std::function<int(TfrmIntInvoicePayments *)> ExecPaymentDialog;

    // Reads the bound row: a new invoice reserves a key and proposes the
    // next number; a stored one opens its loaders and client.
    void OpenInvoice();
    int InvoiceId() const { return FInvoiceId; }
    bool IsNewInvoice() const { return FFirstSave; }

    // --- Components ---
    QLineEdit *eNumber = nullptr, *eOurRefNo = nullptr, *eYourRefNo = nullptr, *eLoadPlace = nullptr,
              *eUnloadPlace = nullptr, *eTruckNum = nullptr, *eCurrencyValue = nullptr, *eCurrencyRate = nullptr,
              *eBGNPrice = nullptr, *eTermsOfPay = nullptr, *eActualPrice = nullptr;
    // The client group, read from the client's row.
    QLineEdit *eClientCountry = nullptr, *eClientCity = nullptr, *eClientMol = nullptr, *eClientAddress = nullptr,
              *eClientIdentNum = nullptr, *eClientIdentNumLaw = nullptr;
    TDateEdit *eDate = nullptr, *eOurRefDate = nullptr, *eYourRefDate = nullptr, *eArrivalDate = nullptr;
    TLookupComboBox *cbRFQ = nullptr, *cbRFQLoader = nullptr, *cbCustomer = nullptr, *cbCurrencyType = nullptr;
    QPlainTextEdit *mNotes = nullptr;
    TDataGrid *gridPayments = nullptr;
    QPushButton *btnAddPayment = nullptr, *btnEditPayment = nullptr, *btnDelPayment = nullptr,
                *btnPreview = nullptr;
    // Captions that name the national currency of the invoice's date.
    QLabel *lblCurrencyRate = nullptr, *lblBGNPrice = nullptr;

    // The payments, the loaders of the request, the client's row.
    TDataSet qPayments, qLoaders, qClient;

    // --- Steps (also what the controls run) ---
    bool Validate() override;
    // Validation, save preparation and the save's unit; closes with OK when
    // close, else goes on editing the saved invoice.
    bool SaveInvoice(bool close);
    void RequestChosen();
    void LoaderChosen();
    // Leaving the loader: one foreign invoice per loader. False when refused.
    bool LoaderLeft();
    // The currency chosen: the national one of the date fixes the rate at 1
    // and the national amount at the currency amount; the lev and the euro
    // across the day propose the fixed rate; any other the remembered one.
    void CurrencyChosen();
    // Leaving the currency amount or the rate: the national amount follows
    // for the national currency, and is proposed when empty otherwise.
    void AmountsLeft();
    // The date changed: refused across the changeover while payments exist
    // (the date is put back); otherwise a move across it converts the
    // national amount and the rate to the new date's currency.
    bool DateChanged();
    void AddPayment();
    void EditPayment();
    void DeletePayment();
    // Validation and save preparation, the 13 values put, the document
    // printed; the invoice is not stored.
    void Preview();

protected:
    void btnOkClick() override;
    bool CloseQuery(int Result) override;
    void AfterShow() override;

private:
    QString CurrencyCode() const;
    // The invoice's date (today while it has none).
    QDate DocumentDate() const;
    void ShowCurrency();
    void MoveAmounts(const QDate &from, const QDate &to);
    bool CheckRate();
    bool PrepareAndCheck();
    void PrepareSave();
    void OpenClient();
    void OpenLoaders();
    void ReadPaid();
    bool Frozen() const;
    void ApplyFrozen();
    bool Check(bool ok, const QString &message, QWidget *control);
    void FocusField(QWidget *w);
    void ReEdit();
    void TakeStoredPaid();
    void StoreLevaValue();
    int RunPaymentDialog(TfrmIntInvoicePayments *dialog);
    void Guard(const std::function<void()> &step);

    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    qint64 FProposed = 0;
    bool FFirstSave = false;
    bool FOpening = false;
    bool FLoaderChecking = false;
    bool FHasPayments = false;
    bool FFocused = false;
    QDate FDocDate;  // the date the amounts are in
    bool FNational = false;  // the currency is the national one of the date
};
