/*
 * Runs the deals window: a vertical splitter holds the document list above and the deal (load)
 * list below. Every toolbar action, grid button and cell click is routed through Guarded, so an
 * exception goes to HandleException instead of escaping a slot. UpdateActions sets which actions
 * are enabled from the current deal row and from which hooks are set, and each handler checks its
 * own action and the orders right again before acting. Link changes go through DealLinkService;
 * the form then posts confirmation and request notices to other windows and reloads both lists
 * through RefreshBoth, which finishes by calling UpdateActions.
 */
#include "orders/deals_form.h"

#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/lists/data_grid.h"
#include "framework/settings/settings.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_frames.h"
#include "orders/deal_links.h"
#include "orders/deal_pick.h"
#include "orders/expenses_form.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString UnlinkQuestion =
    QStringLiteral("Това действие ще промени статуса на всички свързани документи. Желаете ли да продължите?");
const QString BackQuestion = QStringLiteral(
    "Това действие ще промени статуса на всички свързани документи в документация. Желаете ли да продължите?");
const QString AlreadyLinkedText = QStringLiteral("Вече има свързана сделка!");

// Treats an invalid QVariant and a valid but null one alike as no value, so a missing cell is not
// read as 0 by the caller.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

}  // namespace

TfrmDeals::TfrmDeals(QWidget *owner, TMasterDataDM &dm) : TfrmBaseForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmDeals"));
    setWindowTitle(QStringLiteral("Сделки"));
    resize(1180, 720);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    frameConf = new TframeDealsConfList(Splitter, dm);
    frameCargo = new TframeDealsCargoList(Splitter, dm);
    Splitter->addWidget(frameConf);
    Splitter->addWidget(frameCargo);
    Splitter->setStretchFactor(0, 2);
    Splitter->setStretchFactor(1, 3);
    l->addWidget(Splitter);

    // Wraps each handler in Guarded; f is captured by value in the slot's closure, so the
    // temporary lambdas passed below stay usable.
    auto on = [this](QAction *a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { Guarded(f); });
    };
    TframeDealsCargoList *c = frameCargo;
    on(c->actnEditRFQ, [this] { actnEditRFQExecute(); });
    on(c->actnPickConfirmation, [this] { LinkDocument(DocumentKind::PickConfirmation); });
    on(c->actnNewConfirmation, [this] { LinkDocument(DocumentKind::NewConfirmation); });
    on(c->actnPickContract, [this] { LinkDocument(DocumentKind::PickContract); });
    on(c->actnEditConfirmation, [this] { actnEditConfirmationExecute(); });
    // Contract and confirmation edits share one handler, which picks the guarding action and the
    // list name from the current row's IS_CONTRACT.
    on(c->actnEditContract, [this] { actnEditConfirmationExecute(); });
    on(c->actnDealClosure, [this] { actnDealClosureExecute(); });
    on(c->actnDealExpenses, [this] { actnDealExpensesExecute(); });
    on(c->actnUnattach, [this] { actnUnattachExecute(); });
    on(c->actnUndoComplete, [this] { actnUndoCompleteExecute(); });
    on(frameConf->actnLinkDeal, [this] { GridColumns3EditButtons0Click(); });
    connect(c->btnExcelExport, &QToolButton::clicked, this, [this] { Guarded([this] { frameCargobtnExcelExportClick(); }); });
    // The grid reports view coordinates; the handler dispatches on the column alone and ignores
    // row.
    connect(c->Grid, &TDataGrid::editButtonClicked, this,
            [this](int column, int row) { Guarded([this, column, row] { frameCargoEditButtonClick(column, row); }); });
    connect(c->Grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        Guarded([this, index] {
            // The clicked view row is mapped through the grid's model to the dataset's row, which
            // is the index the handler reads INVOICED_D with.
            frameCargoGridCellClick(index.column(), frameCargo->Grid->Model()->DataSetRow(index.row()));
        });
    });
    // On the document grid only the DEAL_NO column's button links a deal; buttons in other columns
    // do nothing.
    connect(frameConf->Grid, &TDataGrid::editButtonClicked, this, [this](int column, int) {
        if (frameConf->Grid->Column(column).FieldName == QLatin1String("DEAL_NO"))
            Guarded([this] { GridColumns3EditButtons0Click(); });
    });
    // A double click opens expenses only while that action is enabled, which needs a current deal
    // row.
    connect(c->Grid, &TDataGrid::rowDoubleClicked, this, [this] {
        if (frameCargo->actnDealExpenses->isEnabled())
            Guarded([this] { actnDealExpensesExecute(); });
    });
    // Both datasets re-run UpdateActions on a row move, a refresh and opening, because enablement
    // depends on the deal row and on whether the document list has rows.
    for (TDealListFrame *f : std::initializer_list<TDealListFrame *>{frameConf, frameCargo}) {
        connect(&f->qList, &TDataSet::rowChanged, this, [this] { UpdateActions(); });
        connect(&f->qList, &TDataSet::refreshed, this, [this] { UpdateActions(); });
        connect(&f->qList, &TDataSet::opened, this, [this] { UpdateActions(); });
    }
    // Sets the starting state; hooks assigned after construction take effect at the next
    // UpdateActions, at the latest after the first RefreshBoth.
    UpdateActions();
}

TfrmDeals::~TfrmDeals()
{
    FinishPlacement();
}

// Any exception from f is caught and handed to HandleException, so one failed action leaves the
// window usable.
void TfrmDeals::Guarded(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TfrmDeals::FirstShow()
{
    frameConf->LoadLayout(this);
    frameCargo->LoadLayout(this);
    // Grid layouts load first; the splitter sizes are stored Base64-encoded under "Splitter", and
    // an empty value keeps the 2:3 stretch factors.
    if (HasSettings()) {
        const QString sizes = Settings()->ReadString(QStringLiteral("Splitter"), QString());
        if (!sizes.isEmpty())
            Splitter->restoreState(QByteArray::fromBase64(sizes.toLatin1()));
    }
    // The admin flag reaches the deal frame before the first load of both lists.
    frameCargo->SetAdmin(FDm.IsAdmin);
    Guarded([this] { RefreshBoth(); });
}

void TfrmDeals::SavePlacement()
{
    TfrmBaseForm::SavePlacement();
    if (!HasSettings())
        return;
    frameConf->SaveLayout(this);
    frameCargo->SaveLayout(this);
    // Stored in the same Base64 form that FirstShow decodes.
    Settings()->WriteString(QStringLiteral("Splitter"), QString::fromLatin1(Splitter->saveState().toBase64()));
}

void TfrmDeals::FormNotify(QObject *, int action, int kind)
{
    // Another window changed documents or requests: both lists follow.
    if (action == naPosted && (kind == nkConfirmations || kind == nkRequests) && isVisible())
        Guarded([this] { RefreshBoth(); });
}

// The document list gets docKey and the deal list dealKey; UpdateActions runs last because
// enablement depends on the rows the refresh leaves current.
void TfrmDeals::RefreshBoth(const QVariant &dealKey, const QVariant &docKey)
{
    frameConf->aRefreshExecute(docKey);
    frameCargo->aRefreshExecute(dealKey);
    UpdateActions();
}

int TfrmDeals::CurrentLoad() const
{
    // toInt gives 0 for a key that is null or not a number.
    return frameCargo->CurrentKey().toInt();
}

void TfrmDeals::UpdateActions()
{
    // Called from dataset signals, so it returns early while frameCargo is still null.
    if (!frameCargo)
        return;
    TframeDealsCargoList *c = frameCargo;
    TDataSet &q = c->qList;
    const bool row = q.Active() && !q.IsEmpty();
    // A deal counts as linked when RFQ_ADDRESS_ID is above 0; NULL or 0 reads as unlinked.
    const bool linked = row && q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID")).toInt() > 0;
    // With no row, status is -1, which matches none of the status tests below.
    const int status = row ? q.FieldValue(QStringLiteral("STATUS")).toInt() : -1;
    const bool contract = linked && q.FieldValue(QStringLiteral("IS_CONTRACT")).toInt() == 1;
    // The std::function hooks convert to bool, so an action that needs an unset hook stays
    // disabled. Example: a row with RFQ_ADDRESS_ID 0 and PickDocument set enables the three link
    // actions and neither edit action.
    c->actnPickConfirmation->setEnabled(row && !linked && PickDocument);
    c->actnNewConfirmation->setEnabled(row && !linked && PickDocument);
    c->actnPickContract->setEnabled(row && !linked && PickDocument);
    c->actnEditConfirmation->setEnabled(linked && !contract && ShowDocument);
    c->actnEditContract->setEnabled(contract && ShowDocument);
    c->actnEditRFQ->setEnabled(row && ShowDocument);
    c->actnDealClosure->setEnabled(row && OpenDealClosure);
    c->actnDealExpenses->setEnabled(row);
    // Unlinking is offered only for a linked deal with status 1; undoing completion only to
    // administrators for status 2 or 4.
    c->actnUnattach->setEnabled(linked && status == 1);
    c->actnUndoComplete->setEnabled(row && FDm.IsAdmin && (status == 2 || status == 4));
    frameConf->actnLinkDeal->setEnabled(frameConf->qList.Active() && !frameConf->qList.IsEmpty());
}

bool TfrmDeals::OrdersAllowed()
{
    return FDm.IsAllowed(OrdersRightItem);
}

void TfrmDeals::LinksChanged()
{
    // Both notices go out because a link touches a document and a request at once.
    NotifyForms(naPosted, nkConfirmations);
    NotifyForms(naPosted, nkRequests);
    RefreshBoth();
}

void TfrmDeals::actnEditRFQExecute()
{
    // Each handler checks its action's enabled state itself, because it is also reached from grid
    // buttons and double clicks, not only from the action.
    if (!frameCargo->actnEditRFQ->isEnabled() || !OrdersAllowed())
        return;
    ShowDocument(QStringLiteral("RFQS"), frameCargo->qList.FieldValue(QStringLiteral("RFQ_ID")).toInt());
}

void TfrmDeals::actnEditConfirmationExecute()
{
    TDataSet &q = frameCargo->qList;
    const bool contract = q.Active() && !q.IsEmpty() && q.FieldValue(QStringLiteral("IS_CONTRACT")).toInt() == 1;
    QAction *a = contract ? frameCargo->actnEditContract : frameCargo->actnEditConfirmation;
    if (!a->isEnabled() || !OrdersAllowed())
        return;
    // The key passed is RFQ_ADDRESS_ID, the linked document, not the request.
    ShowDocument(contract ? QStringLiteral("RFQ_CONTRACTS") : QStringLiteral("RFQ_CONF"),
                 q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID")).toInt());
}

void TfrmDeals::LinkDocument(DocumentKind kind)
{
    // All three link actions share one enable condition in UpdateActions, so the pick-confirmation
    // action stands in for each kind.
    if (!frameCargo->actnPickConfirmation->isEnabled() || !OrdersAllowed())
        return;
    const int load = CurrentLoad();
    const int doc = PickDocument(kind, load);
    // 0 or less means nothing was chosen.
    if (doc <= 0) {
        RefreshBoth();  // a new document may have been made meanwhile
        return;
    }
    DealLinkService links(FDm);
    // Any result other than Linked is shown as an error or a warning, as LinkResultIsError
    // decides, and the lists reload because the data may have changed.
    const LinkResult result =
        kind == DocumentKind::PickContract ? links.LinkContract(doc, load) : links.LinkConfirmation(doc, load);
    if (result != LinkResult::Linked) {
        CyrMessageDlg(LinkResultText(result), LinkResultIsError(result) ? mtError : mtWarning, {mbOK});
        RefreshBoth();
        return;
    }
    LinksChanged();
}

void TfrmDeals::GridColumns3EditButtons0Click()
{
    TDataSet &q = frameConf->qList;
    if (!q.Active() || q.IsEmpty() || !OrdersAllowed())
        return;
    // A document that already has a DEAL_NO only gets the warning.
    if (!q.FieldValue(QStringLiteral("DEAL_NO")).toString().trimmed().isEmpty()) {
        CyrMessageDlg(AlreadyLinkedText, mtWarning, {mbOK});
        return;
    }
    const int doc = q.FieldValue(QStringLiteral("ID")).toInt();
    QString number;
    if (!AskDealNumber(this, FDm, number, ExecPickDeal))
        return;
    DealLinkService links(FDm);
    // The load key is looked up before LinkToDocument runs, so the refresh can put the deal list
    // on it; 0 or less leaves the deal list on its own row.
    const int load = links.FindUnlinkedDeal(number);
    const LinkResult result = links.LinkToDocument(doc, number);
    if (result != LinkResult::Linked) {
        CyrMessageDlg(LinkResultText(result), LinkResultIsError(result) ? mtError : mtWarning, {mbOK});
        RefreshBoth();
        return;
    }
    NotifyForms(naPosted, nkConfirmations);
    NotifyForms(naPosted, nkRequests);
    RefreshBoth(load > 0 ? QVariant(load) : QVariant(), doc);
}

void TfrmDeals::actnDealClosureExecute()
{
    if (!frameCargo->actnDealClosure->isEnabled() || !OrdersAllowed())
        return;
    const int load = CurrentLoad();
    // The closure window is a hook; once it returns, the deal list reloads on the same load.
    OpenDealClosure(load);
    RefreshBoth(load);
}

void TfrmDeals::actnDealExpensesExecute()
{
    if (!frameCargo->actnDealExpenses->isEnabled() || !OrdersAllowed())
        return;
    const int load = CurrentLoad();
    {
        // The dialog lives only in this block, so it is destroyed before the refresh; ExecExpenses
        // replaces the modal exec when it is set.
        std::unique_ptr<TfrmExpenses> dlg(CreateChildForm<TfrmExpenses>(FDm));
        dlg->Open(load);
        if (ExecExpenses)
            ExecExpenses(dlg.get());
        else
            dlg->exec();
    }
    RefreshBoth(load);
}

void TfrmDeals::actnUnattachExecute()
{
    if (!frameCargo->actnUnattach->isEnabled() || !OrdersAllowed())
        return;
    const int load = CurrentLoad();
    // Cancel or closing the question leaves everything untouched.
    if (CyrMessageDlg(UnlinkQuestion, mtWarning, {mbYes, mbCancel}) != mrYes)
        return;
    DealLinkService(FDm).Unlink(load);
    NotifyForms(naPosted, nkConfirmations);
    NotifyForms(naPosted, nkRequests);
    RefreshBoth(load);
}

void TfrmDeals::actnUndoCompleteExecute()
{
    // IsAdmin is checked here as well as through the action's state.
    if (!frameCargo->actnUndoComplete->isEnabled() || !FDm.IsAdmin || !OrdersAllowed())
        return;
    const int load = CurrentLoad();
    if (CyrMessageDlg(BackQuestion, mtWarning, {mbYes, mbCancel}) != mrYes)
        return;
    DealLinkService(FDm).BackToDocumentation(load);
    NotifyForms(naPosted, nkConfirmations);
    NotifyForms(naPosted, nkRequests);
    RefreshBoth(load);
}

void TfrmDeals::frameCargoEditButtonClick(int column, int row)
{
    Q_UNUSED(row);
    const QString field = frameCargo->Grid->Column(column).FieldName;
    // Dispatches by field name: the client and carrier columns pop up their menus at the cursor,
    // and the expenses and status columns run actions that check their own enablement.
    if (field == QLatin1String("CLIENT_D"))
        frameCargo->ClientMenu->popup(QCursor::pos());
    else if (field == QLatin1String("KARVONEL_D"))
        frameCargo->CarrierMenu->popup(QCursor::pos());
    else if (field == QLatin1String("EXPENSES"))
        actnDealExpensesExecute();
    else if (field == QLatin1String("STATUS_D"))
        actnDealClosureExecute();
}

void TfrmDeals::frameCargoGridCellClick(int column, int row)
{
    TDataGrid *g = frameCargo->Grid;
    // Only clicks in the INVOICED_D column count; a column index outside the grid is ignored.
    if (column < 0 || column >= g->ColumnCount() || g->Column(column).FieldName != QLatin1String("INVOICED_D"))
        return;
    TField *f = frameCargo->qList.FindField(QStringLiteral("INVOICED_D"));
    // Opens closure only when INVOICED_D is present and equals 0; NULL does not count as 0.
    if (f && row >= 0 && !isNull(f->ValueAt(row)) && f->ValueAt(row).toInt() == 0)
        actnDealClosureExecute();
}

void TfrmDeals::frameCargobtnExcelExportClick()
{
    // Export is for administrators only; the frame writes the file using the given name prefix.
    if (!FDm.IsAdmin)
        return;
    frameCargo->ExportCsv(QStringLiteral("Сделки-"));
}
