#pragma once
// "Плащания към сделки": the carriers' invoices, one per request, with the
// payments made against each. The list (TfrmKarvonelInvoices) owns its
// dataset; "Нов" and "Редакция" open TfrmEditKarvonelInvoice modally on its
// row; a payment is TfrmEditKarvonelInvoiceDetails over the editor's
// payments. The paid amount is the sum of the payments, kept in the unit of
// every payment (supplier_invoice_store.h).
//
//   auto *list = main->CreateChildForm<TfrmKarvonelInvoices>(dm);
//   list->ShowModeless();
//   list->ReadPickerRequest();   // "KARVONEL_INVOICES::SHOWCMD" = "NEW"

#include "framework/data/dataset.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/list_form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;

// The payment dialog. The caller puts the editor's payments into insert or
// edit on the payment, binds them and calls OpenPayment.
class TfrmEditKarvonelInvoiceDetails : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditKarvonelInvoiceDetails(QWidget *owner, TMasterDataDM &dm);

    // A new payment: amount = what is left (due - paid), dated today; an
    // existing one: what is left is due - the other payments.
    void OpenPayment(int invoiceId, double amount);
    double Remaining() const { return FRemaining; }

    TDateEdit *ePmtDate = nullptr;
    QLineEdit *ePmtSum = nullptr;
    // "Сума" with the national currency of the invoice's date.
    QLabel *lblPmtSum = nullptr;

    // The save: the checks, the cut to what is left, the payment and the
    // invoice's paid amount in one unit.
    bool SavePayment();

protected:
    void btnOkClick() override;

private:
    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    double FRemaining = 0;
};

class TfrmEditKarvonelInvoice : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditKarvonelInvoice(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditKarvonelInvoice() override;

    // Reads the bound row: a new one reserves its key (payments are stored
    // under it before the row exists).
    void OpenRecord();
    int InvoiceId() const { return FId; }
    bool Stored() const { return FStored; }

    // Shows a payment dialog modally (tests replace it); null: exec().
    std::function<int(QDialog *)> ExecDialog;

    TLookupComboBox *cbRFQ = nullptr, *cbKarvonel = nullptr, *cbCurrency = nullptr;
    QLineEdit *eInvoiceNo = nullptr, *eChargePrice = nullptr, *eActualPrice = nullptr, *eTermDays = nullptr,
              *eCurrencyValue = nullptr, *eCurrencyChargePrice = nullptr;
    TDateEdit *eInvoiceDate = nullptr, *eReceiveDate = nullptr, *eTermDate = nullptr;
    QComboBox *cbTermDaysType = nullptr;
    QCheckBox *chkNoVat = nullptr;
    QPlainTextEdit *mNotes = nullptr;
    TDataGrid *gridPayments = nullptr;
    QPushButton *btnPmtAdd = nullptr, *btnPmtEdit = nullptr, *btnPmtDel = nullptr;
    // Captions that name the national currency of the invoice's date.
    QLabel *lblChargePrice = nullptr, *lblActualPrice = nullptr, *lblCurrencyValue = nullptr;

    TDataSet qPayments;

    // --- Steps (also what the controls run) ---
    // Leaving the request: another invoice's request is refused (the request
    // is cleared and focused); carrier and due filled when empty.
    bool RequestLeft();
    // The currency chosen: the national one of the date fixes the rate at 1,
    // the lev and the euro across the day propose the fixed rate, any other
    // currency the rate remembered for the date's side.
    void CurrencyChanged();
    void RateLeft();
    // The invoice's date changed: refused across the changeover while
    // payments exist (the date is put back); otherwise a move across it
    // converts the amount due and the rate to the new date's currency.
    bool DateChanged();
    // Entering the due date: computed from the receive date, kind and days.
    void TermDateEntered();
    bool Validate() override;
    // Validation, preparation and the save's unit; closes with OK when
    // close, else the record stays in edit.
    bool SaveRecord(bool close);
    void AddPayment();
    void EditPayment();
    void DeletePayment();

protected:
    void btnOkClick() override;
    bool CloseQuery(int Result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString CurrencyCode() const;
    // The invoice's date (today while it has none).
    QDate DocumentDate() const;
    void ShowCurrency();
    bool Check(bool ok, const QString &message, QWidget *control);
    void LoadAmounts();
    void StoreAmounts();
    void ShowPaid();
    void TakeStoredPaid();
    void RunPaymentDialog(bool isNew, double amount);

    TMasterDataDM &FDm;
    int FId = 0;
    bool FStored = false;
    TDataSet::TDataSetNotifyEvent FPrevAfterPost;
    QDate FDocDate;  // the date the amounts are in
};

class TfrmKarvonelInvoices : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmKarvonelInvoices(QWidget *owner, TMasterDataDM &dm);

    TDataSet qKarvonelInvoices;
    QPlainTextEdit *mComments = nullptr;

    // Shows the editor modally (tests replace it); null: exec().
    std::function<int(TfrmEditKarvonelInvoice *)> ExecEditor;

    void actnInsertExecute() override;
    void actnEditExecute() override;
    void BeforeDeleteRow() override;

private:
    void OpenEditor();
    void ShowComments();
    TMasterDataDM &FDm;
};
