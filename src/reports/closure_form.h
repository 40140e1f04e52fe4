#pragma once
// The closure of one deal: the register of the invoices to the client (this
// load) and from the carrier (the whole request) with the payments against
// them, the totals of each side, its invoicing state and notes, and the
// completion of the deal. The callers use ShowDealClosure:
//
//   ShowDealClosure(this, dm, loadId);   // modal; refresh your list afterwards
//
// The grids are read-only: rows change only through the two entry dialogs
// (TfrmEditInvoiceEntry, TfrmEditPaymentEntry). The rules are closure_rules.h
// and register_store.h.

#include "framework/data/dataset.h"
#include "framework/forms/baseform.h"
#include "framework/lists/edit_form.h"
#include "reports/closure_rules.h"
#include "reports/register_store.h"

#include <QDate>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;

// The entry of one register row ("Регистрация на фактура"), on the side's
// register dataset in insert or edit. The net recomputes the VAT (with the
// side's VAT flag), the net and the VAT the total and the due amount.
class TfrmEditInvoiceEntry : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditInvoiceEntry(QWidget *owner, TMasterDataDM &dm, bool withVat, const QString &sendDateCaption);
    ~TfrmEditInvoiceEntry() override;

    // Binds the dataset (in insert or edit) and hooks the recomputes to its
    // fields until the dialog goes.
    void Bind(TDataSet *dataSet);
    // The save of the row (fills, post, paid columns): the closure sets it.
    std::function<void(TDataSet &row)> SaveRow;

    QLineEdit *eInvoiceNo = nullptr, *eAmt = nullptr, *eAmtBg = nullptr, *eVat = nullptr, *eAmtTotal = nullptr;
    TDateEdit *eInvoiceDate = nullptr, *eSendDate = nullptr;
    TLookupComboBox *cbCurrency = nullptr;
    QLabel *lblAmtBg = nullptr;  // "НЕТО (лв):" in the national currency of the entry's date
    // The date of the entry's document, for an entry not yet dated.
    QDate DocumentDate;

    // "Запис" is enabled only while this holds.
    bool CanSave() const;
    void UpdateButtons();

protected:
    bool PostDetails() override;

private:
    void Recalc(closure::EntryChange change);
    TMasterDataDM &FDm;
    bool FWithVat;
    bool FRecalcing = false;
    std::function<void(TField &)> FPrevNetChange, FPrevVatChange;
};

// The entry of one payment ("Регистрация на плащане"), on the side's
// payment dataset; the invoice is chosen among the side's confirmed
// register rows (the dialog's own list).
class TfrmEditPaymentEntry : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditPaymentEntry(QWidget *owner, TMasterDataDM &dm, closure::Side side, int ownerId);
    ~TfrmEditPaymentEntry() override;

    void Bind(TDataSet *dataSet);
    std::function<void(TDataSet &payment)> SavePayment;

    TLookupComboBox *cbInvoice = nullptr, *cbCurrency = nullptr;
    TDateEdit *ePayDate = nullptr;
    QLineEdit *eAmt = nullptr, *eAmtBg = nullptr, *eNotes = nullptr;
    QComboBox *cbPaymentType = nullptr;
    QLabel *lblAmtBg = nullptr;  // "Сума (лв):" in the national currency of the payment date
    // The date of the side's document, for an entry not yet dated.
    QDate DocumentDate;
    // The side's confirmed register rows (PDATE set).
    TDataSet qInvoices;

    bool CanSave() const;
    void UpdateButtons();
    // The defaults of a chosen invoice (what is empty is filled).
    void InvoiceChosen();

protected:
    bool PostDetails() override;

private:
    TMasterDataDM &FDm;
};

class TfrmClosure : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmClosure(QWidget *owner, TMasterDataDM &dm);
    ~TfrmClosure() override;

    // Reads the deal of the load, its register rows, payments and states.
    void Open(int loadId);

    // How an entry dialog is shown; exec() unless replaced (tests drive the
    // dialog through it).
    std::function<void(TfrmBaseDBEditForm *editor)> ExecEditor;

    // --- Datasets ---
    TDataSet qDeal, qClientInvoices, qClientPayments, qKarvInvoices, qKarvPayments, qLoadState, qRfqState;

    // --- Components ---
    QLabel *lblDealTitle = nullptr;
    QWidget *pnlClient = nullptr, *pnlKarv = nullptr;
    QLabel *lblClientName = nullptr, *lblClientFreight = nullptr, *lblClientVat = nullptr, *lblClientTerm = nullptr,
           *lblClientExpCaption = nullptr, *lblClientExp = nullptr;
    QLabel *lblKarvName = nullptr, *lblKarvFreight = nullptr, *lblKarvVat = nullptr, *lblKarvTerm = nullptr,
           *lblKarvExpCaption = nullptr, *lblKarvExp = nullptr, *lblKarvClientExpCaption = nullptr,
           *lblKarvClientExp = nullptr;
    TDataGrid *gridClientInvoices = nullptr, *gridClientPayments = nullptr, *gridKarvInvoices = nullptr,
              *gridKarvPayments = nullptr;
    QPushButton *btnClientInvNew = nullptr, *btnClientInvEdit = nullptr, *btnClientInvDel = nullptr,
                *btnClientPmtNew = nullptr, *btnClientPmtEdit = nullptr, *btnClientPmtDel = nullptr,
                *btnClientInvoiced = nullptr, *btnClientReopen = nullptr;
    QPushButton *btnKarvInvNew = nullptr, *btnKarvInvEdit = nullptr, *btnKarvInvDel = nullptr,
                *btnKarvPmtNew = nullptr, *btnKarvPmtEdit = nullptr, *btnKarvPmtDel = nullptr,
                *btnKarvInvoiced = nullptr, *btnKarvReopen = nullptr;
    QLabel *lblClientInvoicedSum = nullptr, *lblClientPaidSum = nullptr, *lblClientRemaining = nullptr;
    QLabel *lblKarvInvoicedSum = nullptr, *lblKarvPaidSum = nullptr, *lblKarvRemaining = nullptr;
    // The currency code of each side's totals.
    QLabel *lblClientTotalsCurrency = nullptr, *lblKarvTotalsCurrency = nullptr;
    // The date of a side's document (the confirmation's, or the request's):
    // what its national amounts are in until an entry names its own date.
    QDate DocumentDate(closure::Side side) const;
    QPlainTextEdit *mClientNotes = nullptr, *mKarvNotes = nullptr;
    QPushButton *btnCompleteDeal = nullptr, *btnClose = nullptr;

    // --- What the buttons run ---
    void NewInvoice(closure::Side side);
    void EditInvoice(closure::Side side);
    void DeleteInvoice(closure::Side side);
    void NewPayment(closure::Side side);
    void EditPayment(closure::Side side);
    void DeletePayment(closure::Side side);
    void SetInvoiced(closure::Side side, bool finished);
    // Saves the side's memo when it changed; false (the error shown, the
    // text kept) when it cannot be stored.
    bool SaveNotes(closure::Side side);
    void CompleteDealClick();

    int LoadId() const { return FKeys.loadId; }
    int RfqId() const { return FKeys.rfqId; }
    QString DealNo() const;

protected:
    bool CloseQuery(int Result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SideView
    {
        closure::Side side = closure::Side::Client;
        TDataSet *invoices = nullptr, *payments = nullptr, *state = nullptr;
        TDataGrid *invoiceGrid = nullptr, *paymentGrid = nullptr;
        QPushButton *invNew = nullptr, *invEdit = nullptr, *invDel = nullptr, *pmtNew = nullptr, *pmtEdit = nullptr,
                    *pmtDel = nullptr, *finish = nullptr, *reopen = nullptr;
        QLabel *invoiced = nullptr, *paid = nullptr, *remaining = nullptr, *currency = nullptr;
        QPlainTextEdit *notes = nullptr;
    };
    SideView &View(closure::Side side);
    int OwnerId(closure::Side side) const;
    bool WithVat(closure::Side side);
    void BuildSide(SideView &v, QWidget *panel, bool client);
    void ShowDeal();
    void ReadSide(closure::Side side);
    void NameNationalColumns(SideView &v, const QDate &totalsDate);
    void UpdateButtons();
    void ExecEntry(TfrmBaseDBEditForm *editor);
    void Guard(const std::function<void()> &step);

    TMasterDataDM &FDm;
    closure::DealKeys FKeys;
    SideView FClient, FKarv;
    QString FClientNotesStored, FKarvNotesStored;
    bool FNotesFailedOnce = false;
};

// Opens the closure of the load's deal modally (owner may be null).
void ShowDealClosure(QWidget *owner, TMasterDataDM &dm, int loadId);
