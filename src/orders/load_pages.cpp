#include "orders/load_pages.h"

#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_rules.h"

#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"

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

void Guard(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

QAction *action(QObject *owner, const QString &text, const QString &hint, const char *name)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    return a;
}

}  // namespace

TLoadPages::TLoadPages(TfrmEditQuery2 &editor, TMasterDataDM &dm) : QObject(&editor), FEditor(editor), FDm(dm)
{
    setObjectName(QStringLiteral("LoadPages"));
    // "Документ": the current load of annex 1.
    DocumentBlock = new TLoadBlock(dm, editor.qLoads, editor.pnlDocumentLoads);
    DocumentBlock->setObjectName(QStringLiteral("DocumentLoadBlock"));
    editor.pnlDocumentLoads->layout()->addWidget(DocumentBlock);
    BuildAnnex(LoadDirectionOut);
    BuildAnnex(LoadDirectionReturn);
    SetupRules(LoadDirectionOut);
    SetupRules(LoadDirectionReturn);
    // A city added in one block shows in every city list of the editor.
    for (TLoadBlock *b : {DocumentBlock, Annex1Block, Annex2Block})
        connect(b, &TLoadBlock::cityAdded, this, [this] {
            for (TLoadBlock *other : {DocumentBlock, Annex1Block, Annex2Block})
                other->ReopenCities(true);
        });
    // Opening "Приложение 2" while it has no load starts one.
    connect(editor.pcQuery, &QTabWidget::currentChanged, this, [this](int index) {
        TDataSet &r = FEditor.qLoadsR;
        if (FEditor.pcQuery->widget(index) == FEditor.tsAnnex2 && r.Active() && r.IsEmpty() && !FBusy &&
            actnNewLoadR->isEnabled())
            Guard([this] { actnNewLoadExecute(LoadDirectionReturn); });
    });
    UpdateActions();
}

TDataSet &TLoadPages::LoadsOf(int direction) const
{
    return direction == LoadDirectionOut ? FEditor.qLoads : FEditor.qLoadsR;
}

bool TLoadPages::IsAdmin() const { return FEditor.IsAdmin(); }

void TLoadPages::BuildAnnex(int direction)
{
    const bool out = direction == LoadDirectionOut;
    QWidget *actions = out ? FEditor.pnlAnnex1Actions : FEditor.pnlAnnex2Actions;
    QWidget *loads = out ? FEditor.pnlAnnex1Loads : FEditor.pnlAnnex2Loads;
    const QString r = out ? QString() : QStringLiteral("R");

    auto *newLoad = action(this, QStringLiteral("Нов"), QStringLiteral("Създава нов запис за товар"), "actnNewLoad");
    auto *delLoad = action(this, QStringLiteral("Изтрий"), QStringLiteral("Изтрива текущият товар"), "actnDelLoad");
    auto *prev = action(this, QStringLiteral("Предходен"), QStringLiteral("Предходен товар"), "actnPrevLoad");
    auto *next = action(this, QStringLiteral("Следващ"), QStringLiteral("Следващ товар"), "actnNextLoad");
    for (QAction *a : {newLoad, delLoad, prev, next})
        a->setObjectName(a->objectName() + r);
    connect(newLoad, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnNewLoadExecute(direction); }); });
    connect(delLoad, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnDelLoadExecute(direction); }); });
    connect(prev, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnPrevLoadExecute(direction); }); });
    connect(next, &QAction::triggered, this, [this, direction] { Guard([=, this] { actnNextLoadExecute(direction); }); });
    auto *label = new QLabel(actions);
    label->setObjectName(out ? QStringLiteral("lblLoads") : QStringLiteral("lblLoadsR"));
    label->setMinimumWidth(60);
    label->setAlignment(Qt::AlignCenter);
    auto *bar = static_cast<QBoxLayout *>(actions->layout());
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
    bar->insertWidget(at, b);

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
    cl->addStretch();
    all->setWidget(cards);
    tabs->addTab(all, QStringLiteral("Всички Адреси"));
    loads->layout()->addWidget(tabs);
    connect(tabs, &QTabWidget::currentChanged, this, [this, direction](int) { Guard([=, this] { RefreshCards(direction); }); });

    TDataSet &q = LoadsOf(direction);
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::stateChanged, &TDataSet::opened, &TDataSet::closed,
                        &TDataSet::refreshed})
        connect(&q, signal, this, [this, direction] {
            UpdateActions();
            RefreshCards(direction);
        });
    if (out) {
        actnNewLoad = newLoad, actnDelLoad = delLoad, actnPrevLoad = prev, actnNextLoad = next;
        lblLoads = label, pcAnnex1 = tabs, Annex1Block = block, tsAllLoads1 = all;
    } else {
        actnNewLoadR = newLoad, actnDelLoadR = delLoad, actnPrevLoadR = prev, actnNextLoadR = next;
        lblLoadsR = label, pcAnnex2 = tabs, Annex2Block = block, tsAllLoads2 = all;
    }
}

void TLoadPages::SetupRules(int direction)
{
    TDataSet &q = LoadsOf(direction);
    auto afterInsert = q.AfterInsert;
    q.AfterInsert = [this, direction, afterInsert](TDataSet &ds) {
        if (afterInsert)
            afterInsert(ds);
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
        const QString mask = direction == LoadDirectionOut && Annex1Block ? Annex1Block->HourMask() : QString();
        PrepareLoadForPost(FDm, ds, *FEditor.DataSet(), direction, mask);
    };
    // Loads are stored as they are edited: a cancel posts instead. When the
    // post is refused the error reaches the caller and the load stays in
    // edit with what was typed; the cancel does not happen.
    auto beforeCancel = q.BeforeCancel;
    q.BeforeCancel = [beforeCancel](TDataSet &ds) {
        if (beforeCancel)
            beforeCancel(ds);
        if (ds.IsEditing())
            ds.Post();
    };
}

void TLoadPages::Opened()
{
    SetForeign(FEditor.IsForeign());
    if (FEditor.NewRequestMark && FEditor.qLoads.Active() && FEditor.qLoads.IsEmpty())
        actnNewLoadExecute(LoadDirectionOut);
    UpdateActions();
}

void TLoadPages::SetForeign(bool foreign)
{
    for (TLoadBlock *b : {DocumentBlock, Annex1Block, Annex2Block})
        if (b->IsForeign() != foreign)
            b->SetForeign(foreign);
}

void TLoadPages::actnNewLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    UpdateActions();
    if (!q.Active() || FBusy || !(direction == LoadDirectionOut ? actnNewLoad : actnNewLoadR)->isEnabled())
        return;
    FBusy = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FBusy};
    q.Append();
    QTabWidget *tabs = direction == LoadDirectionOut ? pcAnnex1 : pcAnnex2;
    tabs->setCurrentIndex(0);
    UpdateActions();
}

void TLoadPages::actnDelLoadExecute(int direction)
{
    TDataSet &q = LoadsOf(direction);
    UpdateActions();
    QAction *del = direction == LoadDirectionOut ? actnDelLoad : actnDelLoadR;
    if (!del->isEnabled())
        return;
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
    const bool requestLocked =
        rfq && rfq->Active() && requests::IsLocked(rfq->FieldValue(QStringLiteral("STATUS")), IsAdmin());
    for (int direction : {LoadDirectionOut, LoadDirectionReturn}) {
        const bool out = direction == LoadDirectionOut;
        if (!(out ? actnNewLoad : actnNewLoadR))
            continue;
        TDataSet &q = LoadsOf(direction);
        const bool active = q.Active();
        const int count = active ? q.RecordCount() : 0;
        const int recNo = active && count > 0 ? q.RecNo() : 0;
        const bool hasRows = count > 0;
        const int status = hasRows ? q.FieldByName(QStringLiteral("STATUS")).AsInteger() : 0;
        (out ? actnNewLoad : actnNewLoadR)->setEnabled(active && !requestLocked);
        (out ? actnDelLoad : actnDelLoadR)->setEnabled(active && CanDeleteLoad(IsAdmin(), hasRows, status));
        (out ? actnPrevLoad : actnPrevLoadR)->setEnabled(recNo > 1);
        (out ? actnNextLoad : actnNextLoadR)->setEnabled(recNo > 0 && recNo < count);
        (out ? lblLoads : lblLoadsR)->setText(QStringLiteral("%1 / %2").arg(recNo).arg(count));
        QTabWidget *tabs = out ? pcAnnex1 : pcAnnex2;
        tabs->setTabText(0, QStringLiteral("Адрес %1").arg(recNo));
    }
    // The one-way types show the current load on "Документ".
    if (rfq && rfq->Active()) {
        const int type = rfq->FieldByName(QStringLiteral("DOC_TYPE")).AsInteger();
        DocumentBlock->setVisible(type != 1 && type != 2);
    }
}

QStringList TLoadPages::CardTexts(int direction) const
{
    TDataSet &q = LoadsOf(direction);
    QStringList cards;
    if (!q.Active())
        return cards;
    const bool foreign = FEditor.IsForeign();
    const QString nameField = foreign ? QStringLiteral("NAME_ENG") : QStringLiteral("NAME");
    auto value = [&q](int row, const char *field) { return q.ValueAt(row, q.FieldByName(QString::fromLatin1(field)).Index()); };
    auto text = [&](int row, const char *field) {
        const QVariant v = value(row, field);
        return v.isNull() ? QString() : v.toString();
    };
    auto nameOf = [&](TDataSet &list, const QVariant &key, const QString &field) {
        if (!key.isValid() || key.isNull())
            return QString();
        const QVariant v = list.Lookup(QStringLiteral("ID"), {QVariant(key.toInt())}, field);
        return v.isNull() ? QString() : v.toString();
    };
    auto date = [&](int row, const char *field) {
        const QVariant v = value(row, field);
        return v.isNull() ? QString() : FormatDate(v.toDate());
    };
    auto joined = [](const QStringList &parts) {
        QStringList kept;
        for (const QString &p : parts)
            if (!p.trimmed().isEmpty())
                kept << p.trimmed();
        return kept.join(QStringLiteral(", "));
    };
    for (int row = 0; row < q.RecordCount(); ++row) {
        LoadPlaceNames n;
        n.loadAddress = text(row, "LOAD_ADDRESS");
        n.loadCity = nameOf(FDm.qCities, value(row, "LOAD_CITY"), nameField);
        n.loadCountry = nameOf(FDm.qCountries, value(row, "LOAD_COUNTRY"), nameField);
        n.unloadAddress = text(row, "UNLOAD_ADDRESS");
        n.unloadCity = nameOf(FDm.qCities, value(row, "UNLOAD_CITY"), nameField);
        n.unloadCountry = nameOf(FDm.qCountries, value(row, "UNLOAD_COUNTRY"), nameField);
        n.loadDouaneAddress = text(row, "LOAD_DOUANNE_ADDRESS");
        n.loadDouaneCity = nameOf(FDm.qCities, value(row, "LOAD_DOUANNE_CITY"), nameField);
        n.loadDouaneCountryCode = nameOf(FDm.qCountries, value(row, "LOAD_DOUANNE_COUNTRY"), QStringLiteral("CODE"));
        n.unloadDouaneAddress = text(row, "UNLOAD_DOUANNE_ADDRESS");
        n.unloadDouaneCity = nameOf(FDm.qCities, value(row, "UNLOAD_DOUANNE_CITY"), nameField);
        n.unloadDouaneCountryCode = nameOf(FDm.qCountries, value(row, "UNLOAD_DOUANNE_COUTRY"), QStringLiteral("CODE"));
        const LoadInfo info = LoadInfoTexts(row + 1, n);
        QStringList lines;
        lines << QStringLiteral("Адрес %1   %2").arg(info.nomer).arg(text(row, "DEAL_NO"));
        lines << QStringLiteral("Товарене: ") + joined({date(row, "LOAD_DATE_FROM"), text(row, "LOAD_HOUR_TEXT")}) +
                     QStringLiteral("  ") + info.loadAddressInfo;
        lines << QStringLiteral("Отправна митница: ") + info.loadDouaneInfo;
        lines << QStringLiteral("Разтоварване: ") + info.unloadAddressInfo;
        lines << QStringLiteral("Получаваща митница: ") + info.unloadDouaneInfo;
        QStringList cargo{text(row, "LOAD_DESCRIPTION"), text(row, "CARGO_TYPE")};
        if (!text(row, "LOAD_LENGTH").isEmpty())
            cargo << text(row, "LOAD_LENGTH") + QStringLiteral(" л.м.");
        if (!text(row, "LOAD_GROSS_WEIGHT").isEmpty())
            cargo << text(row, "LOAD_GROSS_WEIGHT") + QStringLiteral(" кг.");
        if (!text(row, "LOAD_PACKAGE").isEmpty())
            cargo << text(row, "LOAD_PACKAGE") + QStringLiteral(" колети");
        lines << QStringLiteral("Товар: ") + joined(cargo);
        lines << QStringLiteral("Срок на доставка: ") + joined({date(row, "DEADLINE"), text(row, "UNLOAD_HOUR_TEXT")});
        cards << lines.join('\n');
    }
    return cards;
}

void TLoadPages::RefreshCards(int direction)
{
    QTabWidget *tabs = direction == LoadDirectionOut ? pcAnnex1 : pcAnnex2;
    auto *all = static_cast<QScrollArea *>(direction == LoadDirectionOut ? tsAllLoads1 : tsAllLoads2);
    if (!tabs || !all || tabs->currentWidget() != all)
        return;
    QWidget *panel = all->widget();
    auto *layout = static_cast<QVBoxLayout *>(panel->layout());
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
        layout->insertWidget(at++, frame);
    }
}
