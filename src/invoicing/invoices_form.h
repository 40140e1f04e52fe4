#pragma once
// "Фактури": the issued invoices over the data module's shared dataset, with
// the state tabs, the date and client filter, the quick buttons, the quick
// search panel, the information panel and the status line. "Нов" and
// "Редакция" open TfrmInvoice modally on the shared row; a delete takes the
// lines and payments along in the same unit.

#include "framework/lists/list_form.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class TDateEdit;
class TLookupComboBox;
class TMasterDataDM;
class TfrmInvoice;

class TfrmInvoices : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmInvoices(QWidget *owner, TMasterDataDM &dm);
    ~TfrmInvoices() override;

    // Passed to every editor (recently used texts); set by the program.
    std::function<void(int list, const QString &text, int maximum)> RememberRecent;
    // Shows the editor modally (tests replace it); null: exec().
    std::function<int(TfrmInvoice *)> ExecEditor;

    QTabBar *tcState = nullptr;
    TDateEdit *eDateFrom = nullptr, *eDateTo = nullptr;
    TLookupComboBox *cbClient = nullptr;
    QPushButton *btnToday = nullptr, *btnYesterday = nullptr, *btnThisWeek = nullptr, *btnThisMonth = nullptr,
                *btnApply = nullptr;
    QWidget *pnlSearch = nullptr;
    QComboBox *cbSearchField = nullptr;
    QLineEdit *eSearchValue = nullptr;
    QPushButton *btnSearch = nullptr, *btnSearchNext = nullptr, *btnShowSearch = nullptr;
    QLabel *lblStatus = nullptr, *lblCreator = nullptr, *lblPaid = nullptr, *lblRfq = nullptr;
    QPlainTextEdit *mInfoNotes = nullptr;

    // Builds the filter from the tab, the dates and the client and applies it.
    void ApplyInvoiceFilter();
    void QuickButton(int kind);  // invoicing::QuickPeriodKind
    // The quick search: from the first shown row, or after the current one.
    bool QuickSearch(bool next);
    void ShowQuickSearch(bool on);
    void UpdateInfo();

    void actnInsertExecute() override;
    void actnEditExecute() override;
    void BeforeDeleteRow() override;
    void RemoveFilter() override;

protected:
    void FirstShow() override;

private:
    void OpenEditor();
    TMasterDataDM &FDm;
};
