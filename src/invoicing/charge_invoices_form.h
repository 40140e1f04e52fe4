#pragma once
// "Разходни фактури": the invoices of customs agents and warehouses for the
// extra charges of loads. The list (TfrmChargeInvoices) owns its dataset;
// "Нов" and "Редакция" open TfrmEditChargeInvoice modally on its row. An
// expense line (TfrmEditChargeInvoiceDetails) is one load of one request
// with that load's charges; a payment is TfrmCrgInvPmts. The amount due is
// the sum of the lines and the amount paid the sum of the payments, both
// kept in the unit of every line and payment (supplier_invoice_store.h).

#include "framework/data/dataset.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/list_form.h"

#include <functional>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataGrid;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;

// The expense line dialog over the editor's lines, in insert or edit.
class TfrmEditChargeInvoiceDetails : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditChargeInvoiceDetails(QWidget *owner, TMasterDataDM &dm);

    // invoiceDate: the expense invoice's date, whose national currency the
    // line's amount is in (a load's charges of the other side of the
    // changeover are converted at the fixed rate); null: today.
    void OpenLine(int invoiceId, const QDate &invoiceDate = QDate());
    int LineId() const { return FLineId; }

    TLookupComboBox *cbRFQ = nullptr, *cbLoader = nullptr, *cbLoad = nullptr;
    TDateEdit *eChargeDate = nullptr;
    QLineEdit *eChargePrice = nullptr;
    QLabel *lblChargePrice = nullptr;
    // The request's loaders and the loader's loads, with CAPTION_D.
    TDataSet qLoaders, qLoads;

    // The cascade of the three choices.
    void RequestChanged();
    void LoaderChanged();
    // The load step: a load without charges is refused with a warning, a
    // load on another line is cleared silently, else the amount is its
    // charges. False when the load was refused.
    bool LoadChanged();
    bool Validate() override;
    bool SaveLine();

protected:
    void btnOkClick() override;

private:
    void OpenLoaders(bool keep);
    void OpenLoads(bool keep);
    void ShowAmount();
    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    int FLineId = 0;
    QDate FInvoiceDate;
};

// The payment dialog over the editor's payments, in insert or edit.
class TfrmCrgInvPmts : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmCrgInvPmts(QWidget *owner, TMasterDataDM &dm);

    // A new payment: amount = what is left; an existing one: amount = the
    // amount due, and what is left is due - the other payments.
    void OpenPayment(int invoiceId, double amount);
    double Remaining() const { return FRemaining; }

    TDateEdit *ePmtDate = nullptr;
    QLineEdit *ePmtSum = nullptr;
    // "Сума" with the national currency of the invoice's date.
    QLabel *lblPmtSum = nullptr;

    bool SavePayment();

protected:
    void btnOkClick() override;

private:
    TMasterDataDM &FDm;
    int FInvoiceId = 0;
    double FRemaining = 0;
};

class TfrmEditChargeInvoice : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditChargeInvoice(QWidget *owner, TMasterDataDM &dm);
    ~TfrmEditChargeInvoice() override;

    void OpenRecord();
    int InvoiceId() const { return FId; }
    bool Stored() const { return FStored; }

    // Shows a line or payment dialog modally (tests replace it); null: exec().
    std::function<int(QDialog *)> ExecDialog;

    QLineEdit *eInvoiceNo = nullptr, *ePayDue = nullptr, *ePrice = nullptr;
    // Captions that name the national currency of the invoice's date.
    QLabel *lblPayDue = nullptr, *lblPrice = nullptr;
    TDateEdit *eInvoiceDate = nullptr;
    TDataGrid *gridLines = nullptr, *gridLoader = nullptr, *gridLoad = nullptr, *gridPayments = nullptr;
    QPushButton *btnLineAdd = nullptr, *btnLineEdit = nullptr, *btnLineDel = nullptr, *btnPmtAdd = nullptr,
                *btnPmtEdit = nullptr, *btnPmtDel = nullptr;

    // The lines, the payments, and the loader and load of the current line.
    TDataSet qLines, qPayments, qLineLoader, qLineLoad;

    bool Validate() override;
    bool SaveRecord(bool close);
    // The date changed: refused across the changeover while lines or
    // payments exist (the date is put back).
    bool DateChanged();
    void AddLine();
    void EditLine();
    void DeleteLine();
    void AddPayment();
    void EditPayment();
    void DeletePayment();

protected:
    void btnOkClick() override;
    bool CloseQuery(int Result) override;

private:
    // The invoice's date (today while it has none).
    QDate DocumentDate() const;
    bool HasLinesOrPayments() const;
    void ShowCurrency();
    bool Check(bool ok, const QString &message, QWidget *control);
    void TakeSums();
    void ShowSums();
    void FollowLine();
    bool Prepare();
    void RunLineDialog(bool isNew);
    void RunPaymentDialog(bool isNew, double amount);

    TMasterDataDM &FDm;
    int FId = 0;
    bool FStored = false;
    TDataSet::TDataSetNotifyEvent FPrevAfterPost;
    QDate FDocDate;  // the date the amounts are in
};

class TfrmChargeInvoices : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmChargeInvoices(QWidget *owner, TMasterDataDM &dm);

    TDataSet qChargeInvoices;

    // Shows the editor modally (tests replace it); null: exec().
    std::function<int(TfrmEditChargeInvoice *)> ExecEditor;

    void actnInsertExecute() override;
    void actnEditExecute() override;
    void BeforeDeleteRow() override;

private:
    void OpenEditor();
    TMasterDataDM &FDm;
};
