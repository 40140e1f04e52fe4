/*
 * Gives each load of the request editor a menu for linking or opening the client's confirmation or
 * contract. The constructor builds a menu and five actions for the outbound list (qLoads) and for
 * the return list (qLoadsR), and puts three tool buttons on screen: one beside the document page's
 * load block and one on each annex panel. Any row move, state change, open, close or refresh of
 * either list calls UpdateActions, which sets the item enabling and the button texts from
 * RFQ_ADDRESS_ID, IS_CONTRACT and CONF_NO. A triggered item runs through Guard into Link or Open,
 * which call the ClientDocuments hook and end in Reread; Link also stores the link through
 * DealLinkService and reads the request record again.
 */
#include "orders/load_link_menu.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "masterdata/masterdata_dm.h"
#include "orders/deal_links.h"
#include "orders/deal_pick.h"
#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_pages.h"
#include "orders/load_rules.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <vector>

namespace {

// Any exception from a menu step goes to HandleException, so it does not leave the Qt slot that
// ran the action.
void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// The request record as stored, in edit, with what was typed since its edit
// began (other than the status) put back.
void RereadRequest(TDataSet &rfq)
{
    // Only data fields other than STATUS whose value differs from OldValue are kept. For example,
    // a field edited from 5 to 7 is remembered as 7, lost by Cancel, and set to 7 again in the new
    // edit, while STATUS takes the stored value.
    std::vector<std::pair<TField *, QVariant>> typed;
    if (rfq.IsEditing()) {
        for (int i = 0; i < rfq.FieldCount(); ++i) {
            TField &f = rfq.Fields(i);
            if (f.FieldKind() == TFieldKind::Data && f.FieldName() != QLatin1String("STATUS") &&
                f.Value() != f.OldValue())
                typed.emplace_back(&f, f.Value());
        }
        // The edit is cancelled before the refresh; its typed values are already held in typed.
        rfq.Cancel();
    }
    rfq.RefreshRecord();
    // Edit runs even when the record was not in edit before, so the record always ends in edit.
    rfq.Edit();
    for (const auto &[field, value] : typed)
        field->SetValue(value);
}

// Button text while the load has no row or no linked document.
const QString NoDocumentText = QStringLiteral("Потвърждение");
const QString ClientDocumentLabel = QStringLiteral("Документ на клиента:");

}  // namespace

TLoadLinkMenu::TLoadLinkMenu(TfrmEditQuery2 &editor, TMasterDataDM &dm) : QObject(&editor), FEditor(editor), FDm(dm)
{
    setObjectName(QStringLiteral("LoadLinkMenu"));
    // Both menus must exist before MakeButton runs below, because the buttons take mnuConfirmation
    // and mnuConfirmationR; built later, the buttons would get null menus.
    Build(LoadDirectionOut);
    Build(LoadDirectionReturn);

    // "Документ": the current load of annex 1, shown with its load block.
    FDocPanel = new QWidget(editor.pnlDocumentLoads);
    FDocPanel->setObjectName(QStringLiteral("pnlDocConfirmation"));
    // Opening the linked document works on a locked request too; the items
    // keep their own enabling.
    FDocPanel->setProperty("keepEnabled", true);
    auto *dl = new QHBoxLayout(FDocPanel);
    dl->setContentsMargins(0, 0, 0, 0);
    btnDocConfirmation = MakeButton(FDocPanel, "btnDocConfirmation", mnuConfirmation);
    dl->addWidget(new QLabel(ClientDocumentLabel, FDocPanel));
    dl->addWidget(btnDocConfirmation);
    dl->addStretch();
    // The cast assumes the page's layout is a box layout; the panel goes just before the load
    // block.
    auto *docLayout = static_cast<QBoxLayout *>(editor.pnlDocumentLoads->layout());
    docLayout->insertWidget(docLayout->indexOf(editor.LoadPages->DocumentBlock), FDocPanel);
    // The panel starts with the block's current visibility; after that, eventFilter keeps the two
    // in step.
    FDocPanel->setVisible(!editor.LoadPages->DocumentBlock->isHidden());
    FDocBlock = editor.LoadPages->DocumentBlock;
    FDocBlock->installEventFilter(this);

    btnConfirmation = MakeButton(editor.pnlAnnex1Actions, "btnConfirmation", mnuConfirmation);
    editor.pnlAnnex1Actions->layout()->addWidget(new QLabel(ClientDocumentLabel, editor.pnlAnnex1Actions));
    editor.pnlAnnex1Actions->layout()->addWidget(btnConfirmation);
    btnConfirmationR = MakeButton(editor.pnlAnnex2Actions, "btnConfirmationR", mnuConfirmationR);
    editor.pnlAnnex2Actions->layout()->addWidget(new QLabel(ClientDocumentLabel, editor.pnlAnnex2Actions));
    editor.pnlAnnex2Actions->layout()->addWidget(btnConfirmationR);

    // Each of the five signals on both lists recomputes enabling, so the items follow the current
    // load.
    for (TDataSet *q : {&editor.qLoads, &editor.qLoadsR})
        for (auto signal : {&TDataSet::rowChanged, &TDataSet::stateChanged, &TDataSet::opened, &TDataSet::closed,
                            &TDataSet::refreshed})
            connect(q, signal, this, [this] { UpdateActions(); });
    // Sets the starting enabling: with no hook assigned yet, every item and button is disabled.
    UpdateActions();
}

TDataSet &TLoadLinkMenu::LoadsOf(int direction) const
{
    return direction == LoadDirectionOut ? FEditor.qLoads : FEditor.qLoadsR;
}

QAction *TLoadLinkMenu::Item(int direction, TLoadDocCommand command) const
{
    // Any direction other than LoadDirectionOut selects the "R" twins of annex 2.
    const bool out = direction == LoadDirectionOut;
    switch (command) {
    case TLoadDocCommand::NewConfirmation: return out ? actnNewConfirmation : actnNewConfirmationR;
    case TLoadDocCommand::PickConfirmation: return out ? actnPickConfirmation : actnPickConfirmationR;
    case TLoadDocCommand::PickContract: return out ? actnPickContract : actnPickContractR;
    case TLoadDocCommand::OpenConfirmation: return out ? actnEditConfirmation : actnEditConfirmationR;
    case TLoadDocCommand::OpenContract: return out ? actnEditContract : actnEditContractR;
    }
    // Reached only for a value outside the five commands.
    return nullptr;
}

void TLoadLinkMenu::Build(int direction)
{
    const bool out = direction == LoadDirectionOut;
    // The suffix names the return direction's objects, e.g. "mnuConfirmationR" and
    // "actnPickContractR".
    const QString r = out ? QString() : QStringLiteral("R");
    auto *menu = new QMenu(&FEditor);
    menu->setObjectName(QStringLiteral("mnuConfirmation") + r);
    auto item = [&](const char *name, const QString &caption, std::function<void()> run) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name) + r);
        // run is copied into the slot, and each trigger goes through Guard.
        connect(a, &QAction::triggered, this, [run] { Guard(run); });
        menu->addAction(a);
        return a;
    };
    QAction *newConf = item("actnNewConfirmation", QStringLiteral("Ново потвърждение"),
                            [this, direction] { actnNewConfirmationExecute(direction); });
    QAction *pickConf = item("actnPickConfirmation", QStringLiteral("Избор на потвърждение"),
                             [this, direction] { actnPickConfirmationExecute(direction); });
    QAction *editConf = item("actnEditConfirmation", QStringLiteral("Потвърждение"),
                             [this, direction] { actnEditConfirmationExecute(direction); });
    menu->addSeparator();
    QAction *pickContract = item("actnPickContract", QStringLiteral("Връзка към Договор"),
                                 [this, direction] { actnPickContractExecute(direction); });
    QAction *editContract = item("actnEditContract", QStringLiteral("Договор"),
                                 [this, direction] { actnEditContractExecute(direction); });
    // Enabling is recomputed just before the menu opens, because assigning ClientDocuments emits
    // no signal.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    if (out) {
        actnNewConfirmation = newConf, actnPickConfirmation = pickConf, actnEditConfirmation = editConf;
        actnPickContract = pickContract, actnEditContract = editContract, mnuConfirmation = menu;
    } else {
        actnNewConfirmationR = newConf, actnPickConfirmationR = pickConf, actnEditConfirmationR = editConf;
        actnPickContractR = pickContract, actnEditContractR = editContract, mnuConfirmationR = menu;
    }
}

QToolButton *TLoadLinkMenu::MakeButton(QWidget *parent, const char *name, QMenu *menu)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMenu(menu);
    // A click opens the menu at once; the button has no action of its own.
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setToolTip(QStringLiteral("Потвърждение или договор на клиента"));
    b->setMinimumWidth(110);
    return b;
}

bool TLoadLinkMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The button on "Документ" shows with the load block it belongs to.
    if (FDocPanel && watched == FDocBlock &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        FDocPanel->setVisible(event->type() == QEvent::ShowToParent);
    return QObject::eventFilter(watched, event);
}

void TLoadLinkMenu::UpdateActions()
{
    // Without a hook, all ten items and the three buttons stay disabled.
    const bool hook = bool(ClientDocuments);
    for (int direction : {LoadDirectionOut, LoadDirectionReturn}) {
        TDataSet &q = LoadsOf(direction);
        const bool row = q.Active() && !q.IsEmpty();
        // With no active row, or an empty list, doc is 0 and the load counts as unlinked; a null
        // RFQ_ADDRESS_ID also gives 0.
        const int doc = row ? q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID")).toInt() : 0;
        // A document without IS_CONTRACT is a confirmation.
        const bool contract = doc > 0 && q.FieldValue(QStringLiteral("IS_CONTRACT")).toInt() == 1;
        // The three link items are offered only while the load has no document.
        const bool free = row && doc <= 0 && hook;
        Item(direction, TLoadDocCommand::NewConfirmation)->setEnabled(free);
        Item(direction, TLoadDocCommand::PickConfirmation)->setEnabled(free);
        Item(direction, TLoadDocCommand::PickContract)->setEnabled(free);
        Item(direction, TLoadDocCommand::OpenConfirmation)->setEnabled(hook && doc > 0 && !contract);
        Item(direction, TLoadDocCommand::OpenContract)->setEnabled(hook && contract);

        QString text = NoDocumentText;
        if (doc > 0) {
            const QVariant no = q.FieldValue(QStringLiteral("CONF_NO"));
            // Contract number 3 gives "Д-00003" and confirmation number 12 gives "П-00012"; a null
            // CONF_NO leaves only "Д-" or "П-". Five is the minimum width, so longer numbers are
            // not cut.
            text = (contract ? QStringLiteral("Д-") : QStringLiteral("П-")) +
                   (db::isNull(no) ? QString() : QStringLiteral("%1").arg(no.toInt(), 5, 10, QLatin1Char('0')));
        }
        const bool any = row && hook;
        // The outbound list drives both the annex 1 button and the document-page button; the
        // return list drives only the annex 2 button.
        const std::vector<QToolButton *> buttons = direction == LoadDirectionOut
                                                       ? std::vector<QToolButton *>{btnConfirmation, btnDocConfirmation}
                                                       : std::vector<QToolButton *>{btnConfirmationR};
        for (QToolButton *b : buttons) {
            if (!b)
                continue;
            b->setText(text);
            // A button stays enabled on a linked load too, so its open items can still be reached.
            b->setEnabled(any);
        }
    }
}

void TLoadLinkMenu::actnNewConfirmationExecute(int direction) { Link(direction, TLoadDocCommand::NewConfirmation); }
void TLoadLinkMenu::actnPickConfirmationExecute(int direction) { Link(direction, TLoadDocCommand::PickConfirmation); }
void TLoadLinkMenu::actnPickContractExecute(int direction) { Link(direction, TLoadDocCommand::PickContract); }
void TLoadLinkMenu::actnEditConfirmationExecute(int direction) { Open(direction, TLoadDocCommand::OpenConfirmation); }
void TLoadLinkMenu::actnEditContractExecute(int direction) { Open(direction, TLoadDocCommand::OpenContract); }

void TLoadLinkMenu::Link(int direction, TLoadDocCommand command)
{
    UpdateActions();
    // Enabling is checked again because the public actn…Execute methods can be called directly. A
    // disabled item or a refused right returns silently.
    if (!Item(direction, command)->isEnabled() || !FDm.IsAllowed(OrdersRightItem))
        return;
    TDataSet &q = LoadsOf(direction);
    const bool contract = command == TLoadDocCommand::PickContract;
    // The pending load is posted and the RFQ row is looked up by RequestId; the request is saved
    // only when no row is found. The other commands always go through SaveFirst, and every path
    // stops when it returns false.
    if (contract) {
        // The pending load is stored first (an unposted load matches no row);
        // a request never saved is saved, so that it takes its status and
        // keeps the linked load.
        q.CheckBrowseMode();
        const bool stored = FDm.QueryHasRows(QStringLiteral("select ID from RFQ where ID = :ID"),
                                             {{QStringLiteral("ID"), FEditor.RequestId()}});
        if (!stored && !FEditor.SaveFirst())
            return;
    } else if (!FEditor.SaveFirst()) {
        return;
    }
    const int load = q.FieldByName(QStringLiteral("ID")).AsInteger();
    // Pick commands pass doc 0; the hook answers the chosen key.
    const int doc = ClientDocuments(FEditor, command, load, 0);
    TakeGlobalValue(QStringLiteral("RFQ_CONF::PRIME_CARGO"));
    // A zero or negative answer means nothing was picked, but the lists are still read again.
    if (doc <= 0) {
        Reread(load);  // a document may have been made meanwhile
        return;
    }
    DealLinkService links(FDm);
    const LinkResult result = contract ? links.LinkContract(doc, load) : links.LinkConfirmation(doc, load);
    if (result != LinkResult::Linked) {
        // LinkResultIsError decides between an error box and a warning.
        CyrMessageDlg(LinkResultText(result), LinkResultIsError(result) ? mtError : mtWarning, {mbOK});
        Reread(load);
        return;
    }
    // The link wrote the request's status: the edited record is read again
    // (what was typed since kept), so its next save meets the stored row.
    TDataSet &rfq = *FEditor.DataSet();
    RereadRequest(rfq);
    // Only for a confirmation is the request's vehicle filled in, into the record left in edit.
    // The load's cargo is copied only from a picked confirmation, not from a new one.
    if (!contract) {
        links.FillRequestVehicle(rfq, doc);
        if (command == TLoadDocCommand::PickConfirmation)
            links.FillLoadCargo(load, doc);
    }
    Reread(load);
}

void TLoadLinkMenu::Open(int direction, TLoadDocCommand command)
{
    UpdateActions();
    if (!Item(direction, command)->isEnabled() || !FDm.IsAllowed(OrdersRightItem))
        return;
    TDataSet &q = LoadsOf(direction);
    const int load = q.FieldByName(QStringLiteral("ID")).AsInteger();
    // For an open, the hook gets the linked document, and its answer is ignored.
    const int doc = q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID")).toInt();
    ClientDocuments(FEditor, command, load, doc);
    Reread(load);
}

void TLoadLinkMenu::Reread(int loadId)
{
    for (TDataSet *q : {&FEditor.qLoads, &FEditor.qLoadsR}) {
        // Inactive lists are skipped. An active list is posted first so the refresh does not drop
        // a pending edit.
        if (!q->Active())
            continue;
        q->CheckBrowseMode();
        FDm.RefreshDataSet(*q, QStringLiteral("ID"));  // back on its current load
    }
    Q_UNUSED(loadId);
    // The locks are applied only after both lists are refreshed, then enabling and texts follow
    // the refreshed rows.
    FEditor.ApplyLocks();
    UpdateActions();
}
