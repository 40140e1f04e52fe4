/*
 * Builds and drives the load pages of the request editor. The constructor creates the document
 * block, builds both annex pages through BuildAnnex and attaches the dataset rules through
 * SetupRules, so every action, label and tab exists before the first UpdateActions. The two
 * directions share one code path: LoadsOf picks qLoads or qLoadsR, and ternaries pick the matching
 * paired members. Dataset signals call UpdateActions and RefreshCards. Every triggered handler
 * runs inside Guard, and FBusy keeps a second append from starting while one is running.
 */
#include "orders/load_pages.h"

#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_rules.h"

#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/offers_forms.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QToolButton>

#include <utility>

namespace {

const QString DeleteQuestion = QStringLiteral("Желаете ли да изтриете този товар?");
const QString DeleteRefused = QStringLiteral("Товарът вече е свързан с документ и не може да бъде изтрит!");

// Runs one UI step and passes any exception, of any type, to HandleException, so a failing handler
// does not escape from the Qt slot that called it.
void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// The action is parented to owner, so Qt deletes it with the owner. BuildAnnex later adds "R" to
// this object name for the return direction.
QAction *action(QObject *owner, const QString &text, const QString &hint, const char *name)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

}  // namespace

// QObject(&editor) makes the editor own this object. FEditor and FDm are references, so the editor
// and the data module must outlive it.
TLoadPages::TLoadPages(TfrmEditQuery2 &editor, TMasterDataDM &dm) : QObject(&editor), FEditor(editor), FDm(dm)
{
    setObjectName(QStringLiteral("LoadPages"));
    // "Документ": the current load of annex 1.
    DocumentBlock = new TLoadBlock(dm, editor.qLoads, editor.pnlDocumentLoads);
    DocumentBlock->setObjectName(QStringLiteral("DocumentLoadBlock"));
    // "Изберете товар" of the one load of a one-way document: only while
    // that load is being entered, so a stored load is never overwritten.
    actnPickCargoDocument = action(this, QStringLiteral("Изберете товар"),
                                   QStringLiteral("Товарът от оферта за товар"), "actnPickCargoDocument");
    // This action always works on the outgoing direction, because DocumentBlock is bound to
    // qLoads.
    connect(actnPickCargoDocument, &QAction::triggered, this,
            [this] { Guard([this] { actnPickCargoExecute(LoadDirectionOut); }); });
    btnPickCargoDocument = new QToolButton(editor.pnlDocumentLoads);
    btnPickCargoDocument->setObjectName(QStringLiteral("btnPickCargoDocument"));
    btnPickCargoDocument->setDefaultAction(actnPickCargoDocument);
    btnPickCargoDocument->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is added before the block, so it sits above the block in the panel's layout.
    editor.pnlDocumentLoads->layout()->addWidget(btnPickCargoDocument);
    editor.pnlDocumentLoads->layout()->setAlignment(btnPickCargoDocument, Qt::AlignLeft);
    editor.pnlDocumentLoads->layout()->addWidget(DocumentBlock);
    // Both annexes are built before the rules and before UpdateActions at the end. UpdateActions
    // uses their labels, tabs and actions, and it also uses DocumentBlock and
    // actnPickCargoDocument without a null check.
    BuildAnnex(LoadDirectionOut);
    BuildAnnex(LoadDirectionReturn);
    SetupRules(LoadDirectionOut);
    SetupRules(LoadDirectionReturn);
    // A city added in one block shows in every city list of the editor.
    for (TLoadBlock *b : {DocumentBlock, Annex1Block, Annex2Block})
        connect(b, &TLoadBlock::cityAdded, this, [this] {
            // Every block reopens its city list with true, including the block that raised the
            // signal.
            for (TLoadBlock *other : {DocumentBlock, Annex1Block, Annex2Block})
                other->ReopenCities(true);
        });
    // Opening "Приложение 2" while it has no load starts one.
    connect(editor.pcQuery, &QTabWidget::currentChanged, this, [this](int index) {
        TDataSet &r = FEditor.qLoadsR;
        // A load is started only when qLoadsR is open and empty, no append is running, and
        // actnNewLoadR is enabled, which requires an active dataset and an unlocked request.
        // Switching to a filled or locked annex changes nothing.
        if (FEditor.pcQuery->widget(index) == FEditor.tsAnnex2 && r.Active() && r.IsEmpty() && !FBusy &&
            actnNewLoadR->isEnabled())
            Guard([this] { actnNewLoadExecute(LoadDirectionReturn); });
    });
    UpdateActions();
}

TDataSet &TLoadPages::LoadsOf(int direction) const
{
    // Any direction other than LoadDirectionOut maps to qLoadsR.
    return direction == LoadDirectionOut ? FEditor.qLoads : FEditor.qLoadsR;
}

bool TLoadPages::IsAdmin() const { return FEditor.IsAdmin(); }

void TLoadPages::BuildAnnex(int direction)
{
    const bool out = direction == LoadDirectionOut;
    QWidget *actions = out ? FEditor.pnlAnnex1Actions : FEditor.pnlAnnex2Actions;
    QWidget *loads = out ? FEditor.pnlAnnex1Loads : FEditor.pnlAnnex2Loads;
    // The suffix is empty for the outgoing direction and "R" for the return one. For example,
    // "actnNewLoad" becomes "actnNewLoadR".
    const QString r = out ? QString() : QStringLiteral("R");

    auto *newLoad = action(this, QStringLiteral("Нов"), QStringLiteral("Създава нов запис за товар"), "actnNewLoad");
    auto *delLoad = action(this, QStringLiteral("Изтрий"), QStringLiteral("Изтрива текущият товар"), "actnDelLoad");
    auto *prev = action(this, QStringLiteral("Предходен"), QStringLiteral("Предходен товар"), "actnPrevLoad");
    auto *next = action(this, QStringLiteral("Следващ"), QStringLiteral("Следващ товар"), "actnNextLoad");
    auto *pickCargo = action(this, QStringLiteral("Изберете товар"),
                             QStringLiteral("Нов товар от оферта за товар"), "actnPickCargo");
    for (QAction *a : {newLoad, delLoad, prev, next, pickCargo})
        a->setObjectName(a->objectName() + r);
    // Each handler captures direction by value, so the same slot bodies serve both annexes.
    connect(newLoad, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnNewLoadExecute(direction); }); });
    connect(delLoad, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnDelLoadExecute(direction); }); });
    connect(prev, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnPrevLoadExecute(direction); }); });
    connect(next, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnNextLoadExecute(direction); }); });
    connect(pickCargo, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnPickCargoExecute(direction); }); });
    auto *label = new QLabel(actions);
    label->setObjectName(out ? QStringLiteral("lblLoads") : QStringLiteral("lblLoadsR"));
    label->setMinimumWidth(60);
    label->setAlignment(Qt::AlignCenter);
    // The actions panel must already have a QBoxLayout, because this cast is not checked.
    auto *bar = static_cast<QBoxLayout *>(actions->layout());
    // at counts insert positions: New, Delete and Previous go to 0–2, the label to 3, Next to 4
    // and the cargo button to 5. All of them land ahead of any widgets the layout already held.
    int at = 0;
    for (QAction *a : {newLoad, delLoad, prev}) {
        auto *b = new QToolButton(actions);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->insertWidget(at++, b);
    }
    bar->insertWidget(at++, label);
    auto *b = new QToolButton(actions);
    b->setDefaultAction(next);
    bar->insertWidget(at++, b);
    auto *cargoButton = new QToolButton(actions);
    cargoButton->setDefaultAction(pickCargo);
    cargoButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->insertWidget(at, cargoButton);

    // Tab 0 holds the detail block and tab 1 the scroll area of cards. UpdateActions renames tab
    // 0, and RefreshCards draws only while tab 1 is current.
    auto *tabs = new QTabWidget(loads);
    tabs->setObjectName(out ? QStringLiteral("pcAnnex1") : QStringLiteral("pcAnnex2"));
    auto *block = new TLoadBlock(FDm, LoadsOf(direction), tabs);
    block->setObjectName(out ? QStringLiteral("Annex1LoadBlock") : QStringLiteral("Annex2LoadBlock"));
    tabs->addTab(block, QStringLiteral("Детайли"));
    auto *all = new QScrollArea(tabs);
    all->setObjectName(out ? QStringLiteral("tsAllLoads1") : QStringLiteral("tsAllLoads2"));
    all->setWidgetResizable(true);
    auto *cards = new QWidget(all);
    cards->setObjectName(QStringLiteral("pnlCards"));
    auto *cl = new QVBoxLayout(cards);
    // The stretch stays last, because RefreshCards inserts cards from index 0 upward. This keeps
    // the cards stacked at the top.
    cl->addStretch();
    all->setWidget(cards);
    tabs->addTab(all, QStringLiteral("Всички Адреси"));
    loads->layout()->addWidget(tabs);
    // Choosing the cards tab redraws them. Going back to the details tab also calls RefreshCards,
    // but it returns at once.
    connect(tabs, &QTabWidget::currentChanged, this, [this, direction](int) { Guard([=, this] { RefreshCards(direction); }); });

    TDataSet &q = LoadsOf(direction);
    // Any move, state change, open, close or refresh of this dataset updates the actions and
    // redraws this direction's cards.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::stateChanged, &TDataSet::opened, &TDataSet::closed,
                        &TDataSet::refreshed})
        connect(&q, signal, this, [this, direction] {
            UpdateActions();
            RefreshCards(direction);
        });
    // The per-direction members are assigned only at the end of BuildAnnex. Until then actnNewLoad
    // or actnNewLoadR stays null, which UpdateActions checks before touching that direction.
    if (out) {
        actnNewLoad = newLoad, actnDelLoad = delLoad, actnPrevLoad = prev, actnNextLoad = next;
        actnPickCargo = pickCargo;
        lblLoads = label, pcAnnex1 = tabs, Annex1Block = block, tsAllLoads1 = all;
    } else {
        actnNewLoadR = newLoad, actnDelLoadR = delLoad, actnPrevLoadR = prev, actnNextLoadR = next;
        actnPickCargoR = pickCargo;
        lblLoadsR = label, pcAnnex2 = tabs, Annex2Block = block, tsAllLoads2 = all;
    }
}

void TLoadPages::SetupRules(int direction)
{
    TDataSet &q = LoadsOf(direction);
    // The names of the places over the reference lists, and the texts of
    // "Всички Адреси" (qLoadsCalcFields).
    struct Lookup {
        const char *name, *key, *result;
        TDataSet *list;
    };
    // Each lookup field shows the result column of the row in list whose ID equals the key field,
    // with a width of 60. A field is added only when missing, so repeated setup does not duplicate
    // it.
    for (const Lookup &l : {Lookup{"LOAD_COUNTRY_D", "LOAD_COUNTRY", "NAME", &FDm.qCountries},
                            Lookup{"UNLOAD_COUNTRY_D", "UNLOAD_COUNTRY", "NAME", &FDm.qCountries},
                            Lookup{"LOAD_CITY_D", "LOAD_CITY", "NAME", &FDm.qCities},
                            Lookup{"UNLOAD_CITY_D", "UNLOAD_CITY", "NAME", &FDm.qCities},
                            Lookup{"LOAD_DOUANNE_CITY_D", "LOAD_DOUANNE_CITY", "NAME", &FDm.qCities},
                            Lookup{"UNLOAD_DOUANNE_CITY_D", "UNLOAD_DOUANNE_CITY", "NAME", &FDm.qCities},
                            Lookup{"LOAD_DOUANNE_COUNTRY_D", "LOAD_DOUANNE_COUNTRY", "CODE", &FDm.qCountries},
                            Lookup{"UNLOAD_DOUANNE_COUNTRY_D", "UNLOAD_DOUANNE_COUTRY", "CODE", &FDm.qCountries}})
        if (!q.FindField(QString::fromLatin1(l.name)))
            q.AddLookupField(QString::fromLatin1(l.name), TFieldType::String, QString::fromLatin1(l.key), l.list,
                             QStringLiteral("ID"), QString::fromLatin1(l.result), 60);
    // "nomer" stands for the whole group: when it already exists, the four info fields are not
    // added again.
    if (!q.FindField(QStringLiteral("nomer"))) {
        q.AddCalcField(QStringLiteral("nomer"), TFieldType::Integer);
        for (const char *f : {"LOAD_ADDRESS_INFO", "UNLOAD_ADDRESS_INFO", "LOAD_DOUANE_INFO", "UNLOAD_DOUANE_INFO"})
            q.AddCalcField(QString::fromLatin1(f), TFieldType::String, 1000);
    }
    // This replaces any earlier OnCalcFields handler. The three events below instead keep the
    // earlier handler and call it first.
    q.OnCalcFields = [this](TDataSet &ds) { qLoadsCalcFields(ds); };
    auto afterInsert = q.AfterInsert;
    q.AfterInsert = [this, direction, afterInsert](TDataSet &ds) {
        if (afterInsert)
            afterInsert(ds);
        // The new row gets its ID from the load counter. For example, when the stored loads of
        // this direction are numbered 1 and 2, LOAD_NUMBER becomes 3.
        const int requestId = FEditor.RequestId();
        ds.FieldByName(QStringLiteral("ID")).SetValue(FDm.GetCounterValue(requests::LoadCounter));
        ds.FieldByName(QStringLiteral("RFQ_ID")).SetValue(requestId);
        ds.FieldByName(QStringLiteral("LOAD_CREATOR_ID")).SetValue(FDm.CurrentUserId);
        ds.FieldByName(QStringLiteral("LOAD_NUMBER")).SetValue(NextLoadNumber(FDm, requestId, direction));
        ds.FieldByName(QStringLiteral("DIRECTION")).SetValue(direction);
    };
    auto beforePost = q.BeforePost;
    q.BeforePost = [this, direction, beforePost](TDataSet &ds) {
        if (beforePost)
            beforePost(ds);
        // What is typed in a box that has the focus is written first.
        for (TLoadBlock *b : {DocumentBlock, Annex1Block, Annex2Block})
            if (b && &b->Loads() == &ds)
                b->Binder->UpdateRecord();
        // The hour mask is used only for the outgoing direction and only when Annex1Block exists.
        // Otherwise the mask is empty, maskTime returns an invalid time and LOAD_TIME_FROM is left
        // unchanged.
        const QString mask = direction == LoadDirectionOut && Annex1Block ? Annex1Block->HourMask() : QString();
        // FEditor.DataSet() is dereferenced here, so the request dataset must exist whenever a
        // load is posted. PrepareLoadForPost may put the request into edit to change its deadline.
        PrepareLoadForPost(FDm, ds, *FEditor.DataSet(), direction, mask);
    };
    // Loads are stored as they are edited: a cancel posts instead. When the
    // post is refused the error reaches the caller and the load stays in
    // edit with what was typed; the cancel does not happen.
    auto beforeCancel = q.BeforeCancel;
    q.BeforeCancel = [beforeCancel](TDataSet &ds) {
        if (beforeCancel)
            beforeCancel(ds);
        // Only a row that is being edited is posted. The earlier handler has already run by this
        // point.
        if (ds.IsEditing())
            ds.Post();
    };
}

void TLoadPages::Opened()
{
    // The language is applied first, so the blocks show names in the right language before any
    // first load is appended.
    SetForeign(FEditor.IsForeign());
    // Only the outgoing direction gets an automatic first load here. The call is not wrapped in
    // Guard, so its exceptions reach whoever called Opened.
    if (FEditor.NewRequestMark && FEditor.qLoads.Active() && FEditor.qLoads.IsEmpty())
        actnNewLoadExecute(LoadDirectionOut);
    UpdateActions();
}

void TLoadPages::SetForeign(bool foreign)
{
    // A block already in the wanted language is skipped. All three blocks must be non-null.
    for (TLoadBlock *b : {DocumentBlock, Annex1Block, Annex2Block})
        if (b->IsForeign() != foreign)
            b->SetForeign(foreign);
}

void TLoadPages::actnNewLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    // Updating first means the enabled check below reflects the current dataset and request
    // status, not an earlier state.
    UpdateActions();
    if (!q.Active() || FBusy || !(direction == LoadDirectionOut ? actnNewLoad : actnNewLoadR)->isEnabled())
        return;
    // Clear resets FBusy in its destructor, so the flag is cleared even when Append throws. While
    // the flag is set, the tab handler and a nested call return early.
    FBusy = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FBusy};
    // Appending runs the AfterInsert rule, which fills ID, RFQ_ID, LOAD_CREATOR_ID, LOAD_NUMBER
    // and DIRECTION.
    q.Append();
    QTabWidget *tabs = direction == LoadDirectionOut ? pcAnnex1 : pcAnnex2;
    // Tab 0, the detail block, is shown so the new row can be edited.
    tabs->setCurrentIndex(0);
    UpdateActions();
}

void TLoadPages::actnPickCargoExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    UpdateActions();
    if (!q.Active() || FBusy || !(direction == LoadDirectionOut ? actnPickCargo : actnPickCargoR)->isEnabled())
        return;
    // The offers of the client of the current load's document.
    QVariant client;
    // client stays a null QVariant when there are no loads or RFQ_ADDRESS_ID is null or not
    // positive. The picker then gets no client.
    if (!q.IsEmpty()) {
        const QVariant link = q.FieldValue(QStringLiteral("RFQ_ADDRESS_ID"));
        if (!link.isNull() && link.toInt() > 0)
            client = FDm.QueryValue(QStringLiteral("select CLIENT_ID from RFQ_CONFIRM where ID = :ID"), {},
                                    {{QStringLiteral("ID"), link.toInt()}});
    }
    // The picker starts on the last picked offer. FLastCargo is updated only after the offer is
    // found below.
    QVariant key = FLastCargo;
    // When PickCargoOffer is set, it replaces ChooseCargoOffer.
    const bool picked = PickCargoOffer ? PickCargoOffer(client, key) : ChooseCargoOffer(&FEditor, FDm, client, key);
    if (!picked || !key.isValid() || key.isNull())
        return;
    // The offer is read again by key, because it can be deleted after the list was shown. Its
    // fields come from this fresh row.
    TDataSet offer;
    offer.SetTransaction(&FDm.IBTransaction);
    offer.SetSelectSQL(QStringLiteral("select * from CARGO where ID = :ID"));
    offer.ParamByName(QStringLiteral("ID")).Value = key.toInt();
    offer.Open();
    if (offer.IsEmpty()) {
        CyrMessageDlg(QStringLiteral("Офертата вече не съществува!"), mtError, {mbOK});
        return;
    }
    FLastCargo = key;
    // A row already in insert is filled instead of a new one. If the append returns early (busy or
    // disabled), the state is still not Insert and the next check leaves without copying.
    if (q.State() != TDataSetState::Insert)
        actnNewLoadExecute(direction);
    if (q.State() != TDataSetState::Insert)
        return;
    struct Copy {
        const char *to, *from;
    };
    // Each pair maps a load field to an offer field. For example, LOADING_DATE goes to
    // LOAD_DATE_FROM and WEIGHT to LOAD_GROSS_WEIGHT. A null offer value leaves the load field as
    // it was.
    for (const Copy &c : {Copy{"LOAD_COUNTRY", "LOAD_COUNTRY"}, Copy{"LOAD_CITY", "LOAD_CITY"},
                          Copy{"LOAD_ADDRESS", "LOAD_ADDRESS"}, Copy{"UNLOAD_COUNTRY", "UNLOAD_COUNTRY"},
                          Copy{"UNLOAD_CITY", "UNLOAD_CITY"}, Copy{"UNLOAD_ADDRESS", "UNLOAD_ADDRESS"},
                          Copy{"LOAD_DATE_FROM", "LOADING_DATE"}, Copy{"DEADLINE", "DEADLINE"},
                          Copy{"LOAD_DESCRIPTION", "CARGO_DESCRIPTION"}, Copy{"LOAD_GROSS_WEIGHT", "WEIGHT"},
                          Copy{"LOAD_LENGTH", "CARGO_LENGTH"}, Copy{"LOAD_PACKAGE", "PACKAGE"},
                          Copy{"LOAD_VOLUME", "VOLUME"}, Copy{"LOAD_DIMENSIONS", "DIMENSIONS"}}) {
        const QVariant v = offer.FieldValue(QString::fromLatin1(c.from));
        if (!v.isNull())
            q.FieldByName(QString::fromLatin1(c.to)).SetValue(v);
    }
    (direction == LoadDirectionOut ? pcAnnex1 : pcAnnex2)->setCurrentIndex(0);
    UpdateActions();
}

void TLoadPages::actnDelLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    UpdateActions();
    QAction *del = direction == LoadDirectionOut ? actnDelLoad : actnDelLoadR;
    // Delete is enabled only for an active dataset with rows where the user is an admin or the
    // load's STATUS is 0, as decided by CanDeleteLoad in UpdateActions.
    if (!del->isEnabled())
        return;
    // The question is asked before either branch, so declining it leaves the row untouched, even a
    // new one.
    if (CyrMessageDlg(DeleteQuestion, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    if (q.State() == TDataSetState::Insert) {
        // Never stored: nothing to delete but the new row, dropped without
        // the post a cancel makes otherwise.
        const auto autoPost = std::exchange(q.BeforeCancel, nullptr);
        q.Cancel();
        q.BeforeCancel = autoPost;
    } else {
        q.CheckBrowseMode();
        const int id = q.FieldByName(QStringLiteral("ID")).AsInteger();
        // DeleteLoad returns false when no row was removed, for example when a non-admin deletes a
        // load whose STATUS is not 0. The dataset is refreshed in both cases.
        if (!DeleteLoad(FDm, id, IsAdmin()))
            CyrMessageDlg(DeleteRefused, mtWarning, {mbOK});
        FDm.RefreshDataSet(q, QStringLiteral("ID"));
    }
    FEditor.ApplyLocks();
    UpdateActions();
}

void TLoadPages::actnPrevLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    // RecNo counts from 1. Previous moves only from record 2 onward, and Next only while RecNo is
    // below RecordCount.
    if (q.Active() && q.RecNo() > 1)
        q.Prior();
    UpdateActions();
}

void TLoadPages::actnNextLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    if (q.Active() && q.RecNo() < q.RecordCount())
        q.Next();
    UpdateActions();
}

void TLoadPages::UpdateActions()
{
    // A locked request takes no new loads.
    TDataSet *rfq = FEditor.DataSet();
    // requestLocked is false when the request dataset is null or closed. In that case only the
    // load dataset's state decides New and Pick.
    const bool requestLocked =
        rfq && rfq->Active() && requests::IsLocked(rfq->FieldValue(QStringLiteral("STATUS")), IsAdmin());
    for (int direction : {LoadDirectionOut, LoadDirectionReturn}) {
        const bool out = direction == LoadDirectionOut;
        // Skips a direction whose annex has not been built yet.
        if (!(out ? actnNewLoad : actnNewLoadR))
            continue;
        TDataSet &q = LoadsOf(direction);
        const bool active = q.Active();
        const int count = active ? q.RecordCount() : 0;
        // recNo 0 means there is no current row. With 3 loads and the second current, the label
        // reads "2 / 3" and both Previous and Next are enabled. An empty set gives "0 / 0" and tab
        // "Адрес 0".
        const int recNo = active && count > 0 ? q.RecNo() : 0;
        const bool hasRows = count > 0;
        // Status 0 for an empty set does not allow a delete, because CanDeleteLoad also needs
        // hasRows.
        const int status = hasRows ? q.FieldByName(QStringLiteral("STATUS")).AsInteger() : 0;
        (out ? actnNewLoad : actnNewLoadR)->setEnabled(active && !requestLocked);
        (out ? actnPickCargo : actnPickCargoR)->setEnabled(active && !requestLocked);
        (out ? actnDelLoad : actnDelLoadR)->setEnabled(active && CanDeleteLoad(IsAdmin(), hasRows, status));
        (out ? actnPrevLoad : actnPrevLoadR)->setEnabled(recNo > 1);
        (out ? actnNextLoad : actnNextLoadR)->setEnabled(recNo > 0 && recNo < count);
        (out ? lblLoads : lblLoadsR)->setText(QStringLiteral("%1 / %2").arg(recNo).arg(count));
        QTabWidget *tabs = out ? pcAnnex1 : pcAnnex2;
        tabs->setTabText(0, QStringLiteral("Адрес %1").arg(recNo));
    }
    TDataSet &loads = FEditor.qLoads;
    // The document action is enabled while qLoads is open, the request is unlocked, and qLoads is
    // either empty or inserting.
    actnPickCargoDocument->setEnabled(loads.Active() && !requestLocked &&
                                      (loads.IsEmpty() || loads.State() == TDataSetState::Insert));
    // The one-way types show the current load on "Документ".
    if (rfq && rfq->Active()) {
        const int type = rfq->FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
        // DOC_TYPE 1 and 2 hide the document block and its button, and every other type shows
        // them. While the request is closed, visibility is left as it was.
        DocumentBlock->setVisible(type != 1 && type != 2);
        btnPickCargoDocument->setVisible(type != 1 && type != 2);
    }
}

// Values arrive through a callback, so the same code serves the row being calculated (FieldValue)
// and any row of CardTexts (ValueAt).
LoadPlaceNames TLoadPages::PlaceNames(const std::function<QVariant(const char *)> &value) const
{
    // The names follow the document's language; the customs countries show
    // their codes.
    const QString nameField = FEditor.IsForeign() ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME");
    // A null value gives an empty string rather than the text of a null QVariant.
    auto text = [&value](const char *field) {
        const QVariant v = value(field);
        return v.isNull() ? QString() : v.toString();
    };
    auto nameOf = [&value](TDataSet &list, const char *keyField, const QString &field) {
        const QVariant key = value(keyField);
        // A missing key or a closed list gives an empty name instead of a lookup.
        if (!key.isValid() || key.isNull() || !list.Active())
            return QString();
        // The key is converted to int before the lookup, so its type matches the integer ID
        // column.
        const QVariant v = list.Lookup(QStringLiteral("ID"), {QVariant(key.toInt())}, field);
        return v.isNull() ? QString() : v.toString();
    };
    LoadPlaceNames n;
    n.loadAddress = text("LOAD_ADDRESS");
    n.loadCity = nameOf(FDm.qCities, "LOAD_CITY", nameField);
    n.loadCountry = nameOf(FDm.qCountries, "LOAD_COUNTRY", nameField);
    n.unloadAddress = text("UNLOAD_ADDRESS");
    n.unloadCity = nameOf(FDm.qCities, "UNLOAD_CITY", nameField);
    n.unloadCountry = nameOf(FDm.qCountries, "UNLOAD_COUNTRY", nameField);
    n.loadDouaneAddress = text("LOAD_DOUANNE_ADDRESS");
    n.loadDouaneCity = nameOf(FDm.qCities, "LOAD_DOUANNE_CITY", nameField);
    n.loadDouaneCountryCode = nameOf(FDm.qCountries, "LOAD_DOUANNE_COUNTRY", QStringLiteral("CODE"));
    n.unloadDouaneAddress = text("UNLOAD_DOUANNE_ADDRESS");
    n.unloadDouaneCity = nameOf(FDm.qCities, "UNLOAD_DOUANNE_CITY", nameField);
    n.unloadDouaneCountryCode = nameOf(FDm.qCountries, "UNLOAD_DOUANNE_COUTRY", QStringLiteral("CODE"));
    return n;
}

void TLoadPages::qLoadsCalcFields(TDataSet &ds)
{
    const LoadPlaceNames n = PlaceNames([&ds](const char *f) { return ds.FieldValue(QString::fromLatin1(f)); });
    // The record number of the row being calculated (a new row is the last).
    const QVariant id = ds.FieldValue(QStringLiteral("ID"));
    // FindRow's 0-based index becomes a 1-based number. An ID found at row 2 gives nomer 3, and -1
    // from a null or unfound ID falls back to RecordCount.
    const int at = id.isNull() ? -1 : ds.FindRow(QStringLiteral("ID"), {QVariant(id.toInt())});
    const LoadInfo info = LoadInfoTexts(at >= 0 ? at + 1 : ds.RecordCount(), n);
    ds.FieldByName(QStringLiteral("nomer")).SetValue(info.nomer);
    ds.FieldByName(QStringLiteral("LOAD_ADDRESS_INFO")).SetValue(info.loadAddressInfo);
    ds.FieldByName(QStringLiteral("UNLOAD_ADDRESS_INFO")).SetValue(info.unloadAddressInfo);
    ds.FieldByName(QStringLiteral("LOAD_DOUANE_INFO")).SetValue(info.loadDouaneInfo);
    ds.FieldByName(QStringLiteral("UNLOAD_DOUANE_INFO")).SetValue(info.unloadDouaneInfo);
}

QStringList TLoadPages::CardTexts(int direction) const
{
    TDataSet &q = LoadsOf(direction);
    QStringList cards;
    if (!q.Active())
        return cards;
    // value reads a single cell by row and field index. The field is looked up by name on each
    // call.
    auto value = [&q](int row, const char *field) { return q.ValueAt(row, q.FieldByName(QString::fromLatin1(field)).Index()); };
    auto text = [&](int row, const char *field) {
        const QVariant v = value(row, field);
        return v.isNull() ? QString() : v.toString();
    };
    auto date = [&](int row, const char *field) {
        const QVariant v = value(row, field);
        return v.isNull() ? QString() : FormatDate(v.toDate());
    };
    // Parts are trimmed and empty ones dropped. For example, {"A", " ", "B "} gives "A, B" with no
    // stray comma.
    auto joined = [](const QStringList &parts) {
        QStringList kept;
        for (const QString &p : parts)
            if (!p.trimmed().isEmpty())
                kept << p.trimmed();
        return kept.join(QStringLiteral(", "));
    };
    for (int row = 0; row < q.RecordCount(); ++row) {
        // Read at the show, so the names follow a language changed meanwhile.
        const LoadInfo info = LoadInfoTexts(row + 1, PlaceNames([&](const char *f) { return value(row, f); }));
        QStringList lines;
        lines << QStringLiteral("Адрес %1   %2").arg(info.nomer).arg(text(row, "DEAL_NO"));
        lines << QStringLiteral("Товарене: ") + joined({date(row, "LOAD_DATE_FROM"), text(row, "LOAD_HOUR_TEXT")}) +
                     QStringLiteral("  ") + info.loadAddressInfo;
        lines << QStringLiteral("Отправна митница: ") + info.loadDouaneInfo;
        lines << QStringLiteral("Разтоварване: ") + info.unloadAddressInfo;
        lines << QStringLiteral("Получаваща митница: ") + info.unloadDouaneInfo;
        QStringList cargo{text(row, "LOAD_DESCRIPTION"), text(row, "CARGO_TYPE")};
        // Length, weight and package count are added with their units only when they have a value.
        if (!text(row, "LOAD_LENGTH").isEmpty())
            cargo << text(row, "LOAD_LENGTH") + QStringLiteral(" л.м.");
        if (!text(row, "LOAD_GROSS_WEIGHT").isEmpty())
            cargo << text(row, "LOAD_GROSS_WEIGHT") + QStringLiteral(" кг.");
        if (!text(row, "LOAD_PACKAGE").isEmpty())
            cargo << text(row, "LOAD_PACKAGE") + QStringLiteral(" колети");
        lines << QStringLiteral("Товар: ") + joined(cargo);
        lines << QStringLiteral("Срок на доставка: ") + joined({date(row, "DEADLINE"), text(row, "UNLOAD_HOUR_TEXT")});
        // Lines are joined with '\n'. RefreshCards splits them back into one label per line and
        // makes the first one bold.
        cards << lines.join('\n');
    }
    return cards;
}

void TLoadPages::RefreshCards(int direction)
{
    QTabWidget *tabs = direction == LoadDirectionOut ? pcAnnex1 : pcAnnex2;
    auto *all = static_cast<QScrollArea *>(direction == LoadDirectionOut ? tsAllLoads1 : tsAllLoads2);
    // Nothing is drawn unless the cards tab is current, so hidden annexes cost no widget work.
    if (!tabs || !all || tabs->currentWidget() != all)
        return;
    QWidget *panel = all->widget();
    auto *layout = static_cast<QVBoxLayout *>(panel->layout());
    // Only direct children named "LoadCard" are deleted. The layout's stretch stays, and old cards
    // do not pile up.
    for (QFrame *old : panel->findChildren<QFrame *>(QStringLiteral("LoadCard"), Qt::FindDirectChildrenOnly))
        delete old;
    const QStringList cards = CardTexts(direction);
    int at = 0;
    for (const QString &card : cards) {
        auto *frame = new QFrame(panel);
        frame->setObjectName(QStringLiteral("LoadCard"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *fl = new QVBoxLayout(frame);
        const QStringList lines = card.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            auto *label = new QLabel(lines.at(i), frame);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            if (i == 0)
                label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
            fl->addWidget(label);
        }
        // Inserting at 0, 1, 2 and so on keeps the dataset's row order, with the stretch after the
        // last card.
        layout->insertWidget(at++, frame);
    }
}
