#pragma once
// The additional expenses of one deal (a load), in three lists by who bears
// them: the carrier (IO_TYPE 1), the own company (2) and the client (3).
//
//   TfrmExpenses dlg(owner, dm);
//   dlg.Open(loadId);
//   dlg.SetReadOnly();       // the reports only show them
//   dlg.exec();
//
// Each side has "Нов", "Редакция" and "Изтрий"; new and edited rows go
// through TfrmEditExpense, which posts the row at once; a delete is at once.
// Every write runs on the data module's main transaction. The VAT and the
// total of a row follow its net amount and its VAT box while it is edited.

#include "framework/data/dataset.h"
#include "framework/forms/yesno.h"
#include "framework/lists/edit_form.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataGrid;
class TLookupComboBox;
class TMasterDataDM;

// Which flags the expense editor shows.
enum class TExpenseSide { Carrier = 1, Cargo = 2, Client = 3 };

class TfrmEditExpense : public TfrmBaseDBEditForm
{
    Q_OBJECT
public:
    TfrmEditExpense(QWidget *owner, TMasterDataDM &dm, TExpenseSide side);

    TLookupComboBox *cbExpenseType = nullptr, *cbCurrency = nullptr;
    QLineEdit *eInfo = nullptr, *eAmt = nullptr, *eAmtBg = nullptr, *eVat = nullptr, *eTotal = nullptr;
    QCheckBox *chkHasVat = nullptr, *chkIncludeInPrice = nullptr, *chkTransit = nullptr;
    QLabel *lblIncludeInPrice = nullptr, *lblIncludeHint = nullptr, *lblTransit = nullptr, *lblTransitHint = nullptr;

    TExpenseSide Side() const { return FSide; }
    // Binds the controls to the side's dataset (in insert or edit).
    void Bind(TDataSet *DataSet);
    // The national amounts name the currency of date (the deal's document date).
    void ShowNationalCurrency(const QDate &date);
    QLabel *lblAmtBg = nullptr;

private:
    TExpenseSide FSide;
};

class TfrmExpenses : public TfrmYesNo
{
    Q_OBJECT
public:
    TfrmExpenses(QWidget *owner, TMasterDataDM &dm);
    ~TfrmExpenses() override;

    TDataSet qDeal, qKarvExpenses, qCargoExpenses, qClientExpenses;

    struct TSide
    {
        TExpenseSide side;
        TDataSet *data = nullptr;
        QGroupBox *box = nullptr;
        TDataGrid *grid = nullptr;
        QPushButton *btnNew = nullptr, *btnEdit = nullptr, *btnDelete = nullptr;
    };
    TSide Carrier, Cargo, Client;
    QPushButton *btnClose = nullptr;  // "Затвори"

    // Opens the three lists of the load and sets the captions.
    void Open(int loadId);
    // For callers that only show the expenses: every action off for good,
    // the grids do not edit; only "Затвори" works.
    void SetReadOnly();
    bool IsReadOnly() const { return FReadOnly; }
    int LoadId() const { return FLoadId; }
    // The date whose national currency the deal's amounts are in.
    QDate DocumentDate() const { return FDocumentDate; }

    // The side's actions.
    void NewExpense(TSide &side);
    void EditExpense(TSide &side);
    void DeleteExpense(TSide &side);
    void UpdateActions();

    // Shows the editor modally (tests replace it); null: exec().
    std::function<int(TfrmEditExpense *)> ExecEditor;

private:
    void SetupSide(TSide &side, TDataSet &data, TExpenseSide kind, const QString &name, const QString &caption,
                   const QString &colour);
    void SetupDataSet(TDataSet &data, TExpenseSide kind);
    void AmountsChanged(TField &field);
    void RunEditor(TSide &side);

    TMasterDataDM &FDm;
    int FLoadId = 0;
    QDate FDocumentDate;
    bool FReadOnly = false;
    bool FComputing = false;
};
