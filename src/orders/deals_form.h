#pragma once
// "Сделки": the client documents on top and the deals below, where deals are
// linked to their documents and unlinked, sent back to documentation, given
// their expenses and (once the closure window exists) closed.
//
// What other windows do for it comes through hooks the program sets; an
// action whose hook is not set stays disabled:
//   PickDocument    the confirmation or contract list in pick mode
//   ShowDocument    a one-instance list brought to the front with a command
//   OpenDealClosure the closure window of a deal
// The links themselves go through DealLinkService.

#include "framework/forms/baseform.h"

#include <functional>

class QSplitter;
class TMasterDataDM;
class TframeDealsCargoList;
class TframeDealsConfList;
class TfrmExpenses;
class TfrmPickDeal;

class TfrmDeals : public TfrmBaseForm
{
    Q_OBJECT
public:
    TfrmDeals(QWidget *owner, TMasterDataDM &dm);
    ~TfrmDeals() override;

    TframeDealsConfList *frameConf = nullptr;
    TframeDealsCargoList *frameCargo = nullptr;
    QSplitter *Splitter = nullptr;

    // --- Hooks ---
    enum class DocumentKind { PickConfirmation, NewConfirmation, PickContract };
    // Shows the document list modally for the deal (load key) and answers the
    // chosen document's key, 0 for none.
    std::function<int(DocumentKind kind, int loadId)> PickDocument;
    // Brings the list window of listName ("RFQS", "RFQ_CONF",
    // "RFQ_CONTRACTS") to the front and hands it "EDIT" on key.
    std::function<void(const QString &listName, int key)> ShowDocument;
    // Opens the closure window of the deal; the lists are refreshed after.
    std::function<void(int loadId)> OpenDealClosure;
    // Shows the expenses modally (tests replace it); null: exec().
    std::function<void(TfrmExpenses *)> ExecExpenses;
    // Shows the pick-deal dialog (tests replace it); null: exec().
    std::function<bool(TfrmPickDeal *)> ExecPickDeal;

    // Both lists refreshed, each back on its row (or on the given keys).
    void RefreshBoth(const QVariant &dealKey = QVariant(), const QVariant &docKey = QVariant());
    void UpdateActions();

    // --- Actions ---
    void actnEditRFQExecute();
    void LinkDocument(DocumentKind kind);
    void actnEditConfirmationExecute();
    void actnDealClosureExecute();
    void actnDealExpensesExecute();
    void actnUnattachExecute();
    void actnUndoCompleteExecute();
    // "Към Сделка №" of the current document.
    void GridColumns3EditButtons0Click();
    // A click on the deal grid's cell buttons and cells.
    void frameCargoEditButtonClick(int column, int row);
    void frameCargoGridCellClick(int column, int row);
    void frameCargobtnExcelExportClick();

    void SavePlacement() override;

protected:
    void FirstShow() override;
    void FormNotify(QObject *sender, int action, int kind) override;

private:
    void Guarded(const std::function<void()> &f);
    bool OrdersAllowed();
    int CurrentLoad() const;
    // The two notices of a link change, then both lists by id.
    void LinksChanged();

    TMasterDataDM &FDm;
};
