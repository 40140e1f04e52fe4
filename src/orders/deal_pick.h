#pragma once
// Picking a deal by its number from any screen.
//
//   QString number;
//   if (AskDealNumber(this, dm, number))
//       ...   // number: the trimmed text of "Сделка №"
//
// TfrmPickDeal ("Избор на Сделка") asks for the number; its button
// "от списък ..." (orders right) opens TfrmDealsPickList ("Избор на
// сделка"), the unlinked pending deals, positioned on the typed number.
// The list is keyed by ID like every list, so the typed number is located
// by DEAL_NO there; the chosen row's DEAL_NO is read back by its ID.

#include "framework/data/dataset.h"
#include "framework/forms/yesno.h"
#include "framework/lists/list_form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TDateEdit;
class TMasterDataDM;
class TfrmBaseForm;

// The right item of the order screens.
inline constexpr int OrdersRightItem = 19;

class TfrmDealsPickList : public TIBGridForm
{
    Q_OBJECT
public:
    TfrmDealsPickList(QWidget *owner, TMasterDataDM &dm);
    ~TfrmDealsPickList() override;

    TDataSet qList;
    QLineEdit *eNoFrom = nullptr, *eNoTo = nullptr;
    TDateEdit *eDateFrom = nullptr, *eDateTo = nullptr;
    QTabBar *tsDocuments = nullptr;  // "Всички", "Активни"
    QPushButton *btnApply = nullptr;

    // Rebuilds the condition from the filter controls and reopens, back on
    // the current row.
    void actnRefreshExecute() override;
    void RemoveFilter() override;
    // The typed text of a "POS" request is a deal number: located by DEAL_NO.
    void ReadPickerRequest() override;

protected:
    void FirstShow() override;

private:
    TMasterDataDM &FDm;
};

class TfrmPickDeal : public TfrmYesNo
{
    Q_OBJECT
public:
    TfrmPickDeal(QWidget *owner, TMasterDataDM &dm);

    QLabel *lblDealNo = nullptr;
    QLineEdit *eDealNo = nullptr;
    QPushButton *btnPickDeal = nullptr;

    // The trimmed number in the field.
    QString DealNumber() const;

    // "от списък ...": the pick list in pick mode on the typed number; the
    // chosen deal's number goes into the field. Needs the orders right.
    void btnPickDealClick();
    // Shows the pick list modally (tests replace it); null: exec().
    std::function<bool(TfrmDealsPickList *)> ExecList;

private:
    TMasterDataDM &FDm;
};

// Shows TfrmPickDeal with number in the field; true on OK with the trimmed
// text in number (number is unchanged otherwise). exec (tests) replaces the
// modal show: it answers whether OK was pressed.
bool AskDealNumber(TfrmBaseForm *owner, TMasterDataDM &dm, QString &number,
                   const std::function<bool(TfrmPickDeal *)> &exec = {});
