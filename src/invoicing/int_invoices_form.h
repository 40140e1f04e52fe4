#pragma once
// "Инвойси": the foreign-currency invoices over the data module's shared
// dataset, with the notes panel, the date and client filter and the quick
// buttons. "Нов" and "Редакция" open TfrmEditIntInvoice modally on the
// shared row; a delete takes the payments along in the same unit.

#include "framework/lists/list_form.h"

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TfrmEditIntInvoice;

class TfrmIntInvoices : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmIntInvoices(QWidget *owner, TMasterDataDM &dm);
    ~TfrmIntInvoices() override;

    // Shows the editor modally (tests replace it); null: exec().
    std::function<int(TfrmEditIntInvoice *)> ExecEditor;

    TDateEdit *eDatefrom = nullptr, *eDateto = nullptr;
    TLookupComboBox *cbClient = nullptr;
    QPushButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr,
                *btnRefresh = nullptr;
    QPlainTextEdit *mComments = nullptr;

    // Builds the filter from the dates and the client and applies it (the
    // list's refresh).
    void ApplyIntFilter();
    void QuickButton(int kind);  // invoicing::QuickPeriodKind

    void actnInsertExecute() override;
    void actnEditExecute() override;
    void actnRefreshExecute() override;
    void BeforeDeleteRow() override;
    void RemoveFilter() override;

private:
    void OpenEditor();
    void ShowNotes();
    TMasterDataDM &FDm;
};
