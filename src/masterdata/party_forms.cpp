/*
 * Builds a partner register's list and editor from a TPartyRegister description. The list shows
 * the partners read-only beside a right-hand panel of detail strips, and reopens those strips for
 * the current row. It does this through a zero-interval single-shot timer, so a burst of dataset
 * signals ends in one ShowInfo, and ShowInfo rereads only when the key changed or its cache was
 * invalidated. The editor binds the partner's own fields, runs the country and city lookups and
 * edits each detail in its own page. Its FirstShow must run before the details are usable: it
 * fixes RecordKey, opens every detail on it, and each detail's BeforePost stamps that key. The
 * pickers pass keys and answers through global values named "<list>::...", which are put before
 * and dropped after each modal run.
 */
#include "masterdata/party_forms.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/insertcity.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/format.h"
#include "masterdata/cities_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/reference_lists.h"
#include "masterdata/refdata_rules.h"
#include "masterdata/table_statements.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool isNull(const QVariant &v) { return db::isNull(v); }

// Sentinel that the pickers' TakeGlobalValue calls default to, so "nothing was selected" stays
// distinct from a selected NULL key.
const QString EmptySelection = QStringLiteral("-EMPTY-");

bool isEmptySelection(const QVariant &v)
{
    // Only a string equal to the sentinel counts as no selection; an integer key or a NULL value
    // is a real answer.
    return v.typeId() == QMetaType::QString && v.toString() == EmptySelection;
}

// A grid column of a detail from its description (width in characters).
TGridColumn gridColumn(const TPartyColumn &c, const QFontMetrics &metrics)
{
    TGridColumn g;
    g.FieldName = c.Field;
    g.Title = c.Title;
    // The width is capped at 30 characters and then turned into pixels plus 8 for padding: width
    // 12 with a 7 px average character gives 92 px. A width of 0 or less keeps the grid's default
    // width.
    if (c.Width > 0)
        g.Width = std::min(c.Width, 30) * metrics.averageCharWidth() + 8;
    // The lookup settings are copied only when the column names a list source; otherwise the
    // column shows the raw field value.
    if (c.List) {
        g.ListSource = c.List;
        g.ListKeyField = c.ListKeyField;
        g.ListField = c.ListField;
        g.AutoDropDown = c.AutoDropDown;
    }
    g.CheckBox = c.CheckBox;
    g.PickList = c.PickList;
    g.Visible = c.Visible;
    return g;
}

bool isInside(QWidget *w, QWidget *container)
{
    // Walks up the QObject parent chain starting at w itself, so a widget counts as inside itself;
    // a null w, or a widget of another tree, gives false.
    for (QObject *o = w; o; o = o->parent())
        if (o == container)
            return true;
    return false;
}

}  // namespace

// ===========================================================================
// TfrmPartyList

TfrmPartyList::TfrmPartyList(QWidget *owner, TMasterDataDM &dm, const TPartyRegister &reg, TDataSet &parties)
    : TIBGridForm(owner), FDm(dm), FReg(reg), FParties(parties)
{
    // The object name, captions, list name and the panel's width all come from the register.
    setObjectName(reg.ListObjectName);
    setWindowTitle(reg.BaseCaption);
    BaseCaption = reg.BaseCaption;
    ListName = reg.ListName;
    // The base's lists and filter commands are switched off and only find stays; the type tabs
    // filter through ApplyServerSort instead.
    HasLists = false;
    CanFilter = false;
    CanFind = true;
    resize(1000, 600);

    // The grid on the left, the information panel on the right.
    auto *main = static_cast<QVBoxLayout *>(layout());
    // The base layout holds CommentSplitter. Its index is kept so that the new horizontal splitter
    // takes its exact place in the main column.
    const int at = main->indexOf(CommentSplitter);
    InfoSplitter = new QSplitter(Qt::Horizontal, this);
    InfoSplitter->setObjectName(QStringLiteral("InfoSplitter"));
    InfoSplitter->setChildrenCollapsible(false);
    // CommentSplitter is taken out of the layout before it is reparented into InfoSplitter, so the
    // layout keeps no stale item for it.
    main->removeWidget(CommentSplitter);
    InfoSplitter->addWidget(CommentSplitter);
    pnlInfo = new QWidget(InfoSplitter);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setMinimumWidth(120);
    auto *infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    InfoStrips = new QSplitter(Qt::Vertical, pnlInfo);
    InfoStrips->setObjectName(QStringLiteral("InfoStrips"));
    InfoStrips->setChildrenCollapsible(false);
    infoLayout->addWidget(InfoStrips);
    InfoSplitter->addWidget(pnlInfo);
    // Stretch 1 for the grid and 0 for the panel: widening the window widens the grid while the
    // panel keeps its width.
    InfoSplitter->setStretchFactor(0, 1);
    InfoSplitter->setStretchFactor(1, 0);
    main->insertWidget(at, InfoSplitter, 1);
    // The first split measures the register's panel width against the 1000 px set above;
    // LoadPlacement later replaces it with the saved width.
    InfoSplitter->setSizes({width() - reg.InfoPanelWidth, reg.InfoPanelWidth});

    // The top memo exists only when the register names a field, which is why ShowInfo checks
    // mmoTopMemo for null.
    if (!reg.TopMemoField.isEmpty()) {
        mmoTopMemo = new QPlainTextEdit;
        mmoTopMemo->setObjectName(QStringLiteral("mmoTopMemo"));
        mmoTopMemo->setReadOnly(true);
        AddStrip(reg.TopMemoCaption, mmoTopMemo);
    }
    const QFontMetrics metrics(font());
    // One strip is made per detail that has a panel caption. Uncaptioned details get no list
    // dataset, so index i of FPanelSets counts only captioned details, and ShowInfo repeats the
    // same skip to keep the indexes aligned.
    for (const TPartyDetail &d : reg.Details) {
        if (d.PanelCaption.isEmpty())
            continue;
        auto ds = std::make_unique<TDataSet>(this);
        // The list dataset and grid names reuse DataSetName without its first character: a detail
        // "qX" gives "qListX" and "grdX".
        ds->setObjectName(QStringLiteral("qList") + d.DataSetName.mid(1));
        ds->SetTransaction(&dm.IBTransaction);
        ds->SetSelectSQL(d.ListSQL);
        // An optional register hook adjusts the list dataset before its grid binds to it.
        if (d.SetupList)
            d.SetupList(*ds);
        auto *grid = new TDataGrid;
        grid->setObjectName(QStringLiteral("grd") + d.DataSetName.mid(1));
        grid->SetReadOnly(true);
        grid->SetRowSelect(true);
        grid->SetAutoFitColWidths(true);
        grid->verticalHeader()->hide();
        grid->SetDataSet(ds.get());
        for (const TPartyColumn &c : d.ListColumns)
            grid->AddColumn(gridColumn(c, metrics));
        grid->ColumnsChanged();
        AddStrip(d.PanelCaption, grid);
        FPanelGrids << grid;
        // The grid already holds the raw pointer; ownership moves into FPanelSets, and the
        // destructor unbinds the grids before these sets are destroyed.
        FPanelSets.push_back(std::move(ds));
    }
    mmoNotes = new QPlainTextEdit;
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setReadOnly(true);
    // The notes memo is disabled as well as read-only.
    mmoNotes->setEnabled(false);
    AddStrip(QStringLiteral(" Бележки"), mmoNotes);

    // The bottom bar: the record position and the (hidden) type tabs.
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(4, 1, 4, 1);
    StatusPanel = new QLabel(bottom);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(200);
    // The bar gets one tab per register type and starts hidden; FTypeTab still selects the type
    // filter through SetTypeTab.
    TypeTabs = new QTabBar(bottom);
    TypeTabs->setObjectName(reg.TypeTabsName);
    for (const TPartyTypeTab &t : reg.TypeTabs)
        TypeTabs->addTab(t.Tab);
    TypeTabs->setShape(QTabBar::RoundedSouth);
    TypeTabs->hide();
    bottomRow->addWidget(StatusPanel);
    bottomRow->addWidget(TypeTabs);
    bottomRow->addStretch(1);
    main->addWidget(bottom);
    // Only a switch to a tab other than FTypeTab refreshes. SetTypeTab syncs the bar under a
    // signal blocker, so this handler is not re-entered.
    connect(TypeTabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab != FTypeTab)
            try {
                SetTypeTab(tab);
            } catch (...) {
                HandleException(std::current_exception());
            }
    });

    // The refresh button is parented to the toolbar panel; LayoutToolbar slots it in after the
    // print button.
    btnRefresh = new QToolButton(ToolbarPanel);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setDefaultAction(actnRefresh);
    btnRefresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnRefresh->setIconSize(QSize(22, 22));
    btnRefresh->setAutoRaise(true);
    btnRefresh->setFocusPolicy(Qt::NoFocus);
    btnRefresh->setFixedHeight(30);
    btnRefresh->move(0, 3);

    // The partners in the grid, read only.
    SetDataSet(&parties);
    // The grid never edits; changes go through the editor opened by insert or edit.
    Grid->SetReadOnly(true);
    // ListWidths.value(i) yields 0 for a missing width, so ListFields may be longer than
    // ListWidths.
    for (int i = 0; i < reg.ListFields.size(); ++i)
        Grid->AddColumn(reg.ListFields[i], QString(), reg.ListWidths.value(i));
    // Hidden columns are added only for fields the dataset has, so a register may name fields that
    // its query lacks.
    for (const QString &f : reg.HiddenListFields) {
        if (!parties.FindField(f))
            continue;
        TGridColumn c;
        c.FieldName = f;
        c.Visible = false;
        Grid->AddColumn(c);
    }
    // The first TitleButtons columns get clickable titles, capped at the grid's column count.
    for (int i = 0; i < reg.TitleButtons && i < Grid->ColumnCount(); ++i)
        Grid->Column(i).TitleButton = true;
    Grid->ColumnsChanged();
    Grid->MultiSortMarking = true;
    // Sorting is not done locally: title clicks go to the server sort, whose ApplyServerSort below
    // also reapplies the type filter.
    Grid->SortLocal = false;
    ServerSort = true;
    SetSortFields(reg.SortFields, reg.SortExpressions);

    // A zero-interval single shot means any number of dataset signals within one pass of the event
    // loop yields a single ShowInfo once control returns.
    FInfoTimer.setSingleShot(true);
    FInfoTimer.setInterval(0);
    connect(&FInfoTimer, &QTimer::timeout, this, [this] {
        try {
            ShowInfo();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    // Row moves, refreshes, opening and closing only schedule the panel; ShowInfo rereads the
    // details only if the key changed.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed})
        connect(&parties, signal, this, [this] { ScheduleInfo(); });
    // An updated row keeps its key but may have changed details, so the cached key is invalidated
    // to force a reread.
    connect(&parties, &TDataSet::rowUpdated, this, [this] {
        FInfoKeyValid = false;
        ScheduleInfo();
    });
    RelayoutToolbar();
}

TfrmPartyList::~TfrmPartyList()
{
    // Placement is saved while the widgets still exist; then the panel grids drop their dataset
    // pointers before FPanelSets destroys those sets.
    FinishPlacement();
    for (TDataGrid *g : std::as_const(FPanelGrids))
        g->SetDataSet(nullptr);
}

QWidget *TfrmPartyList::AddStrip(const QString &caption, QWidget *content)
{
    // Each strip is a child of InfoStrips, a vertical splitter, so the user can resize the strips
    // against each other. The bold title takes the window's Mid and BrightText colours, and the
    // content is reparented into the strip and gets all the spare height.
    auto *strip = new QWidget(InfoStrips);
    auto *l = new QVBoxLayout(strip);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *title = new QLabel(caption, strip);
    title->setAutoFillBackground(true);
    QPalette p = title->palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Mid));
    p.setColor(QPalette::WindowText, palette().color(QPalette::BrightText));
    title->setPalette(p);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(2, 2, 2, 2);
    l->addWidget(title);
    content->setParent(strip);
    l->addWidget(content, 1);
    InfoStrips->addWidget(strip);
    return strip;
}

void TfrmPartyList::LayoutToolbar()
{
    TIBGridForm::LayoutToolbar();
    // Guarded because a toolbar layout run before the constructor makes btnRefresh finds the
    // button null.
    if (btnRefresh) {
        btnRefresh->adjustSize();
        // adjustSize can change the height, so the fixed 30 px is applied again.
        btnRefresh->setFixedHeight(30);
        ToolbarLayout.InsertButtonAfter(btnPrint, btnRefresh);
    }
}

void TfrmPartyList::ScheduleInfo()
{
    // Restarting a running single shot only postpones it, so repeated calls still end in one
    // ShowInfo.
    FInfoTimer.start();
}

void TfrmPartyList::ShowInfo()
{
    // Stopping first lets a direct call, such as from FirstShow, cancel a pending run, so the
    // panel is not read twice.
    FInfoTimer.stop();
    // With the dataset closed or empty, key is a null QVariant, and a later partner still differs
    // from it.
    const bool has = FParties.Active() && !FParties.IsEmpty();
    const QVariant key = has ? FParties.FieldValue(QStringLiteral("ID")) : QVariant();
    // The details are reopened only when the key differs from the last read or the cache was
    // invalidated; FInfoReads counts these real rereads.
    if (!(FInfoKeyValid && key == FInfoKey)) {
        ++FInfoReads;
        int i = 0;
        for (const TPartyDetail &d : FReg.Details) {
            if (d.PanelCaption.isEmpty())
                continue;
            // With no current partner, each detail reopens on -1 instead of on a NULL key.
            FDm.SetParamAndReopen(*FPanelSets.at(i), d.ListParam, has ? key : QVariant(QVariant::fromValue(-1)),
                                  QStringLiteral("ID"));
            ++i;
        }
        FInfoKey = key;
        FInfoKeyValid = true;
    }
    // A field the dataset lacks reads as empty text, so the register's top memo field need not be
    // in every query.
    const auto text = [this, has](const QString &field) {
        return has && FParties.FindField(field) ? FParties.FieldByName(field).AsString() : QString();
    };
    // The text is set only when it differs, so an unchanged memo keeps its cursor and scroll
    // position.
    if (mmoTopMemo && mmoTopMemo->toPlainText() != text(FReg.TopMemoField))
        mmoTopMemo->setPlainText(text(FReg.TopMemoField));
    if (mmoNotes->toPlainText() != text(QStringLiteral("NOTES")))
        mmoNotes->setPlainText(text(QStringLiteral("NOTES")));
    ShowStatus(StatusPanel);
}

void TfrmPartyList::FirstShow()
{
    TIBGridForm::FirstShow();
    // The first refresh puts the type filter on (and its caption).
    RefreshList();
    // ShowInfo runs at once instead of waiting for the timer, so the panel is filled when the
    // window first appears.
    ShowInfo();
}

void TfrmPartyList::FormNotify(QObject *sender, int action, int kind)
{
    TIBGridForm::FormNotify(sender, action, kind);
    // The panel's names of countries, cities and types follow their lists.
    for (TDataGrid *g : std::as_const(FPanelGrids))
        g->viewport()->update();
}

void TfrmPartyList::SetTypeTab(int tab)
{
    // An out-of-range tab, including the -1 an emptied bar reports, falls back to the first tab.
    if (tab < 0 || tab >= FReg.TypeTabs.size())
        tab = 0;
    FTypeTab = tab;
    // The bar is synced under a signal blocker so that its currentChanged handler does not call
    // SetTypeTab again.
    if (TypeTabs->currentIndex() != tab) {
        const QSignalBlocker block(TypeTabs);
        TypeTabs->setCurrentIndex(tab);
    }
    // The refresh runs the server sort, which puts on the filter of the new FTypeTab.
    RefreshList();
}

void TfrmPartyList::SetWhereWhileClosed(const QString &expression, const QString &caption)
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // With the dataset open, the base filter applies the expression as usual.
    if (ds->Active()) {
        SetFilter(expression, caption);
        return;
    }
    // The closed path writes the clause straight into the SQL: expression "A = 1" becomes "where
    // (A = 1)".
    const QString where = QStringLiteral("where (") + expression + QLatin1Char(')');
    QString sql = ds->SelectSQL();
    // If the current where clause cannot be replaced in the SQL, nothing changes, not even the
    // caption or FilterActive.
    if (!ReplaceWhere(sql, WhereClause, where))
        return;
    // Parameter values are saved by name across SetSelectSQL and put back only on the parameters
    // the new text still has.
    QVariantMap saved;
    for (int i = 0; i < ds->ParamCount(); ++i)
        saved.insert(ds->Param(i).Name(), ds->Param(i).Value);
    ds->SetSelectSQL(sql);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        if (TParam *p = ds->FindParam(it.key()))
            p->Value = it.value();
    // WhereClause keeps the clause text so the next call can find and replace it.
    WhereClause = where;
    ShowFilterCaption(caption);
    FilterActive = true;
    UpdateActions();
}

void TfrmPartyList::ApplyServerSort()
{
    // The base sort runs first; then the current tab's filter and its caption go on, by SQL edit
    // when the dataset is closed at this point.
    TIBGridForm::ApplyServerSort();
    QString caption;
    const QString expression = PartyTypeFilter(FReg, FTypeTab, &caption);
    SetWhereWhileClosed(expression, caption);
}

void TfrmPartyList::RemoveFilter()
{
    TIBGridForm::RemoveFilter();
    // Removing the filter also returns to the first tab; the signal blocker keeps the bar from
    // starting another refresh.
    FTypeTab = 0;
    const QSignalBlocker block(TypeTabs);
    TypeTabs->setCurrentIndex(0);
}

bool TfrmPartyList::DeleteBlocked()
{
    const QVariant key = CurrentKey();
    // A row without a key is never blocked.
    if (isNull(key))
        return false;
    const int count = PartyUsageCount(FDm, FReg, key.toInt());
    // Any positive usage count shows the in-use text with that count and blocks the delete.
    if (count > 0) {
        CyrMessageDlg(Format(TMasterDataDM::InUseText, count), mtError, {mbOK});
        return true;
    }
    return false;
}

void TfrmPartyList::BeforeDeleteRow()
{
    const QVariant key = CurrentKey();
    // The partner's detail rows are deleted under its current ID before the row itself goes; a
    // NULL key skips this.
    if (!isNull(key))
        DeletePartyDetails(FDm, FReg, key.toInt());
}

// The modal run on its own; OpenEditor ignores its result.
int TfrmPartyList::ExecEditor(TfrmPartyEditor *editor) { return editor->exec(); }

void TfrmPartyList::OpenEditor(bool insert)
{
    // The editor is owned here and destroyed before the panel is reread, so its handlers are gone
    // by then.
    std::unique_ptr<TfrmPartyEditor> editor(CreateEditor());
    editor->setWindowTitle(FReg.EditorCaption + (insert ? QStringLiteral(" [добавяне]") : QStringLiteral(" [редакция]")));
    editor->SetDataSet(&FParties);
    ExecEditor(editor.get());
    // Whatever the dialog returned, an edit or insert left open is cancelled, so the list never
    // stays in edit state.
    if (FParties.IsEditing())
        FParties.Cancel();
    editor.reset();
    // The editor may have changed the current partner's details without changing its key, so the
    // cache is invalidated.
    FInfoKeyValid = false;
    ScheduleInfo();
}

void TfrmPartyList::actnInsertExecute()
{
    // The base puts the dataset into insert (in a picker, a posted row is picked).
    TIBGridForm::actnInsertExecute();
    OpenEditor(true);
}

void TfrmPartyList::actnEditExecute()
{
    // Editing needs a current row; on a closed or empty list the command does nothing.
    if (!FParties.Active() || FParties.IsEmpty())
        return;
    TIBGridForm::actnEditExecute();
    OpenEditor(false);
}

void TfrmPartyList::LoadPlacement()
{
    TIBGridForm::LoadPlacement();
    // A saved width wins; when there are no settings, or the value is 0 or less, the register's
    // width is used.
    int width = FReg.InfoPanelWidth;
    if (HasSettings())
        width = Settings()->ReadInteger(QStringLiteral("InfoPanelWidth"), width);
    if (width <= 0)
        width = FReg.InfoPanelWidth;
    pnlInfo->resize(width, pnlInfo->height());
    // The total is at least width + 200, so the grid keeps 200 px even before the splitter has its
    // size: with a 0 px splitter and width 300, the sizes are {200, 300}.
    const int total = std::max(InfoSplitter->width(), width + 200);
    InfoSplitter->setSizes({total - width, width});
}

void TfrmPartyList::SavePlacement()
{
    TIBGridForm::SavePlacement();
    if (HasSettings())
        Settings()->WriteInteger(QStringLiteral("InfoPanelWidth"), InfoSplitter->sizes().value(1, pnlInfo->width()));
}

// ===========================================================================
// TfrmPartyEditor

TfrmPartyEditor::TfrmPartyEditor(QWidget *owner, TMasterDataDM &dm, const TPartyRegister &reg)
    : TfrmBaseDBEditForm(owner), FDm(dm), FReg(reg)
{
    setObjectName(reg.EditorName);
    setWindowTitle(reg.EditorCaption);
    // Required fields are tinted with the base colour blended 0.08 toward pure green.
    FRequiredColor = BlendColor(palette().color(QPalette::Base), QColor(0, 255, 0), 0.08);
    // The editor's city list is filtered by the edited record's COUNTRY, read through this lambda
    // each time, which gives NULL when there is no dataset.
    SetupDouaneCitiesDataSet(dm, qCities, [this] { return DataSet() ? DataSet()->FieldValue(Field("COUNTRY")) : QVariant(); });
    qCities.setParent(this);
    {
        // The existing AfterPost handler is chained, not replaced. After it runs, the other forms
        // are told that cities were posted, and this editor's FormNotify ignores its own notice.
        auto previous = qCities.AfterPost;
        qCities.AfterPost = [this, previous](TDataSet &ds) {
            if (previous)
                previous(ds);
            NotifyForms(naPosted, nkCities);
        };
    }
    // The controls come first because BuildDetails adds its pages to the pcDetails that
    // BuildControls makes.
    BuildControls();
    BuildDetails();
}

TfrmPartyEditor::~TfrmPartyEditor()
{
    // The two links to the edited dataset, which the caller lends, are cut first.
    disconnect(FFieldConnection);
    disconnect(FRowConnection);
    // The controls going away (and the focus they give up) reach no handler.
    disconnect(qApp, nullptr, this, nullptr);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
    // The detail grids drop their dataset pointers before FDetails destroys those sets.
    for (TDataGrid *g : std::as_const(FGrids))
        g->SetDataSet(nullptr);
}

// Turns a Latin-1 field name into a QString unchanged.
QString TfrmPartyEditor::Field(const char *name) const { return QString::fromLatin1(name); }

// Each call takes the next row from FOwnRow on, with the label in column 0 and the control
// spanning columns 1 to 3; BuildControls reserves three such rows.
void TfrmPartyEditor::AddOwnField(const QString &caption, QWidget *control)
{
    auto *label = new QLabel(caption, control->parentWidget());
    label->setBuddy(control);
    FFieldsGrid->addWidget(label, FOwnRow, 0);
    FFieldsGrid->addWidget(control, FOwnRow, 1, 1, 3);
    ++FOwnRow;
}

// A linear search by object name, which BuildDetails set to the register's DataSetName; an unknown
// name gives nullptr.
TDataSet *TfrmPartyEditor::Detail(const QString &dataSetName) const
{
    for (const auto &ds : FDetails)
        if (ds->objectName() == dataSetName)
            return ds.get();
    return nullptr;
}

// The tab index of a page by object name, or -1; OwnPlace pages are never tabs, so they also give
// -1.
int TfrmPartyEditor::PageOf(const QString &pageName) const
{
    for (int i = 0; i < pcDetails->count(); ++i)
        if (pcDetails->widget(i)->objectName() == pageName)
            return i;
    return -1;
}

void TfrmPartyEditor::Tint(QWidget *control, const QColor &color)
{
    // A lookup combo is tinted on its line edit, where its text shows; any other control gets the
    // Base colour itself.
    QWidget *target = control;
    if (auto *lookup = qobject_cast<TLookupComboBox *>(control))
        target = lookup->LineEdit();
    QPalette p = target->palette();
    p.setColor(QPalette::Base, color);
    target->setPalette(p);
}

void TfrmPartyEditor::BuildControls()
{
    auto *outer = new QHBoxLayout(ClientArea());
    outer->setContentsMargins(8, 8, 8, 4);
    auto *fieldsBox = new QWidget(ClientArea());
    auto *grid = new QGridLayout(fieldsBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(5);
    outer->addWidget(fieldsBox, 0);

    // label() uses the current row without advancing it; each caller adds its control and then
    // increments row.
    int row = 0;
    auto label = [&](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, fieldsBox);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(fieldsBox);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto lookup = [&](const char *name, TDataSet *list, const QString &fields, int index, int listWidth) {
        auto *c = new TLookupComboBox(fieldsBox);
        c->setObjectName(QLatin1String(name));
        c->SetListFields(fields);
        c->ListFieldIndex = index;
        c->ListWidth = listWidth;
        c->SetListSource(list);
        return c;
    };
    auto button = [&](const char *name, const QString &hint) {
        auto *b = new QToolButton(fieldsBox);
        b->setObjectName(QLatin1String(name));
        b->setText(QStringLiteral("..."));
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    eName = edit("eName");
    label(FReg.NameCaption, eName);
    grid->addWidget(eName, row++, 1, 1, 3);

    cbType = new QComboBox(fieldsBox);
    // The object name follows the kind field: CLIENT_TYPE gives cbClientType, any other field
    // cbKarvonelType.
    cbType->setObjectName(FReg.KindField == QLatin1String("CLIENT_TYPE") ? QStringLiteral("cbClientType")
                                                                         : QStringLiteral("cbKarvonelType"));
    label(QStringLiteral("Тип дейност"), cbType);
    grid->addWidget(cbType, row++, 1, 1, 3);

    cbNationality = new QComboBox(fieldsBox);
    cbNationality->setObjectName(QStringLiteral("cbNationality"));
    label(QStringLiteral("Националност"), cbNationality);
    grid->addWidget(cbNationality, row++, 1, 1, 3);

    // The code box and the name box both bind COUNTRY, but over separate list datasets (qCountries
    // and qCountries1).
    cbCountryCode = lookup("cbCountryCode", &FDm.qCountries, QStringLiteral("CODE;NAME"), 0, 140);
    cbCountryCode->setFixedWidth(70);
    cbCountry = lookup("cbCountry", &FDm.qCountries1, QStringLiteral("NAME"), 0, 0);
    cbCountry->AutoDropDown = true;
    btnCountry = button("btnCountry", QStringLiteral("Избор на държава"));
    label(QStringLiteral("Държава"), cbCountryCode);
    grid->addWidget(cbCountryCode, row, 1);
    grid->addWidget(cbCountry, row, 2);
    grid->addWidget(btnCountry, row++, 3);

    // The post code and city boxes share qCities and both bind CITY. cbCity also takes free text,
    // which CityLeft then offers to add as a new city.
    cbPostCode = lookup("cbPostCode", &qCities, QStringLiteral("POST_CODE;NAME"), 0, 230);
    cbPostCode->ShowTitles = true;
    cbPostCode->setFixedWidth(70);
    cbCity = lookup("cbCity", &qCities, QStringLiteral("NAME"), 0, 0);
    cbCity->TextAllowed = true;
    cbCity->AutoDropDown = true;
    btnCity = button("btnCity", QStringLiteral("Картотека градове"));
    auto *lblPost = new QLabel(QStringLiteral("Пощ. код / Град"), fieldsBox);
    lblPost->setBuddy(cbPostCode);
    grid->addWidget(lblPost, row, 0);
    grid->addWidget(cbPostCode, row, 1);
    grid->addWidget(cbCity, row, 2);
    grid->addWidget(btnCity, row++, 3);

    auto *rels = new QHBoxLayout;
    // Three relation countries, CTRY_REL1 to CTRY_REL3, each a code box over qCountries numbered
    // 1) to 3).
    cbRel1 = lookup("cbRel1", &FDm.qCountries, QStringLiteral("CODE;NAME"), 0, 210);
    cbRel2 = lookup("cbRel2", &FDm.qCountries, QStringLiteral("CODE;NAME"), 0, 210);
    cbRel3 = lookup("cbRel3", &FDm.qCountries, QStringLiteral("CODE;NAME"), 0, 210);
    int n = 1;
    for (TLookupComboBox *c : {cbRel1, cbRel2, cbRel3}) {
        rels->addWidget(new QLabel(QStringLiteral("%1)").arg(n++), fieldsBox));
        c->setFixedWidth(70);
        rels->addWidget(c);
    }
    rels->addStretch(1);
    label(QStringLiteral("Релации"), cbRel1);
    grid->addLayout(rels, row++, 1, 1, 3);

    // Rows kept for the register's own fields (empty rows take no room).
    FFieldsGrid = grid;
    FOwnRow = row;
    // The three reserved rows are skipped; any that AddOwnField does not fill stay empty.
    row += 3;

    eIdentNum = edit("eIdentNum");
    label(QStringLiteral("ИН/ЕГН"), eIdentNum);
    grid->addWidget(eIdentNum, row++, 1, 1, 3);
    eIdentNumLaw = edit("eIdentNumLaw");
    label(QStringLiteral("ИН по ЗДДС (VAT)"), eIdentNumLaw);
    grid->addWidget(eIdentNumLaw, row++, 1, 1, 3);
    eMol = edit("eMol");
    label(QStringLiteral("МОЛ"), eMol);
    grid->addWidget(eMol, row++, 1, 1, 3);
    eAddress = edit("eAddress");
    label(QStringLiteral("Адрес"), eAddress);
    grid->addWidget(eAddress, row++, 1, 1, 3);
    eBillingAddress = edit("eBillingAddress");
    label(QStringLiteral("Дан. адрес"), eBillingAddress);
    grid->addWidget(eBillingAddress, row++, 1, 1, 3);
    mmoNotes = new QPlainTextEdit(fieldsBox);
    mmoNotes->setObjectName(QStringLiteral("mmoNotes"));
    mmoNotes->setFixedHeight(60);
    label(QStringLiteral("Бележки"), mmoNotes);
    grid->addWidget(mmoNotes, row++, 1, 1, 3);
    // The stretch below the last row keeps the fields at the top of the box.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    fieldsBox->setMinimumWidth(440);

    pcDetails = new QTabWidget(ClientArea());
    pcDetails->setObjectName(QStringLiteral("pcDetails"));
    pcDetails->setMinimumSize(480, 360);
    outer->addWidget(pcDetails, 1);

    // Bindings.
    Binder->BindEdit(eName, Field("NAME"));
    QStringList kinds;
    QVariantList kindKeys;
    // Item i stores key i, so the saved kind is an index into the register's Kinds: the third kind
    // saves 2.
    for (int i = 0; i < FReg.Kinds.size(); ++i) {
        kinds << FReg.Kinds[i];
        kindKeys << i;
    }
    Binder->BindComboBox(cbType, FReg.KindField, kinds, kindKeys);
    // Nationality stores 1 for Bulgarian and 2 for foreign; CityLeft tests for 1.
    Binder->BindComboBox(cbNationality, FReg.NationalityField,
                         {QStringLiteral("Български"), QStringLiteral("Чуждестранен")}, {1, 2});
    Binder->BindLookup(cbCountryCode, Field("COUNTRY"));
    Binder->BindLookup(cbCountry, Field("COUNTRY"));
    Binder->BindLookup(cbPostCode, Field("CITY"));
    Binder->BindLookup(cbCity, Field("CITY"));
    Binder->BindLookup(cbRel1, Field("CTRY_REL1"));
    Binder->BindLookup(cbRel2, Field("CTRY_REL2"));
    Binder->BindLookup(cbRel3, Field("CTRY_REL3"));
    Binder->BindEdit(eIdentNum, Field("IDENT_NUM"));
    Binder->BindEdit(eIdentNumLaw, Field("IDENT_NUM_LAW"));
    Binder->BindEdit(eMol, Field("MOL"));
    Binder->BindEdit(eAddress, Field("ADDRESS"));
    Binder->BindEdit(eBillingAddress, Field("BILLING_ADDRESS"));
    Binder->BindMemo(mmoNotes, Field("NOTES"));

    // The required fields' tint.
    for (QWidget *w : std::initializer_list<QWidget *>{eName, cbCountryCode, cbCountry, cbCity, cbNationality})
        Tint(w, FRequiredColor);
    // The post code box is tinted only when the register requires it.
    if (FReg.PostCodeRequired)
        Tint(cbPostCode, FRequiredColor);

    // guarded wraps a handler so that an exception from a button or key change goes to
    // HandleException instead of leaving the Qt slot.
    const auto guarded = [this](auto &&f) {
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(btnCountry, &QToolButton::clicked, this, guarded([this] { actnCountryExecute(); }));
    connect(btnCity, &QToolButton::clicked, this, guarded([this] { actnCityExecute(); }));
    // CityLeft is connected unwrapped because it catches its own exceptions.
    connect(cbCity, &TLookupComboBox::editingFinished, this, [this] { CityLeft(); });
    // A key change in either city box only retints them.
    for (TLookupComboBox *c : {cbCity, cbPostCode})
        connect(c, &TLookupComboBox::keyChanged, this, [this] { UpdateCityColors(); });
    // Choosing a country in either box runs CountryChosen, which clears a city of another country.
    for (TLookupComboBox *c : {cbCountry, cbCountryCode})
        connect(c, &TLookupComboBox::keyChanged, this, guarded([this] { CountryChosen(); }));
}

void TfrmPartyEditor::BuildDetails()
{
    const QFontMetrics metrics(font());
    for (int i = 0; i < FReg.Details.size(); ++i) {
        const TPartyDetail &d = FReg.Details[i];
        auto ds = std::make_unique<TDataSet>(this);
        ds->setObjectName(d.DataSetName);
        ds->SetTransaction(&FDm.IBTransaction);
        ds->SetSelectSQL(d.EditSQL);
        if (d.SetupEdit)
            d.SetupEdit(*ds);
        const int detail = i;
        // BeforePost captures the detail's index and looks up its description when the row is
        // posted.
        ds->BeforePost = [this, detail](TDataSet &q) {
            const TPartyDetail &d = FReg.Details[detail];
            // The row's key comes from the detail's counter.
            FDm.KeyFromCounter(q, d.Counter);
            TField &owner = q.FieldByName(d.OwnerField);
            // With OwnerOnlyWhenNull set, a row that already has an owner keeps it; otherwise
            // every post stamps RecordKey.
            if (!d.OwnerOnlyWhenNull || owner.IsNull())
                owner.SetAsInteger(RecordKey);
            // Fixed fields are paired with FixedValues by position; a shorter FixedValues gives 0
            // for the rest.
            for (int f = 0; f < d.FixedFields.size(); ++f) {
                TField &fixed = q.FieldByName(d.FixedFields[f]);
                if (!d.FixedOnlyWhenNull || fixed.IsNull())
                    fixed.SetAsInteger(d.FixedValues.value(f));
            }
            // A required field holding only spaces counts as empty.
            for (const QString &req : d.RequiredFields) {
                if (!q.FieldByName(req).AsString().trimmed().isEmpty())
                    continue;
                // The message uses the title of the last matching edit column, or the raw field
                // name if no column shows it.
                QString title = req;
                for (const TPartyColumn &c : d.EditColumns)
                    if (c.Field == req)
                        title = c.Title;
                // The throw refuses the post, so the row stays in edit as typed.
                throw TRefusal(Format("Полето \"%s\" трябва да бъдe попълнено!", title), TRefusal::Error);
            }
            if (d.BankAccounts)
                ApplyBankAccountCheck(q);
            // The register-specific hook runs last, after the standard stamping and checks.
            DetailBeforePost(detail, q);
        };

        // A detail of its own place stays with the editor until it is placed.
        auto *page = d.OwnPlace ? new QWidget(this) : new QWidget;
        page->setObjectName(d.PageName);
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        l->setSpacing(2);
        auto *buttons = new QHBoxLayout;
        auto *add = new QToolButton(page);
        add->setObjectName(QStringLiteral("btnAdd") + d.DataSetName.mid(1));
        add->setText(QStringLiteral("+"));
        add->setToolTip(QStringLiteral("Нов ред"));
        add->setFocusPolicy(Qt::NoFocus);
        auto *del = new QToolButton(page);
        del->setObjectName(QStringLiteral("btnDel") + d.DataSetName.mid(1));
        del->setText(QStringLiteral("−"));
        del->setToolTip(QStringLiteral("Изтриване на реда"));
        del->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(add);
        buttons->addWidget(del);
        buttons->addStretch(1);
        auto *grid = new TDataGrid(page);
        grid->setObjectName(QStringLiteral("grd") + d.DataSetName.mid(1));
        // Any key press starts editing, so typing goes straight into the cell.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
        grid->SetAutoFitColWidths(true);
        grid->SetDataSet(ds.get());
        for (const TPartyColumn &c : d.EditColumns)
            grid->AddColumn(gridColumn(c, metrics));
        grid->ColumnsChanged();
        l->addLayout(buttons);
        l->addWidget(grid, 1);
        // An OwnPlace page goes into FPanels but not into the tabs.
        if (!d.OwnPlace)
            pcDetails->addTab(page, d.PageCaption);
        // FPanels, FGrids, FAddButtons, FDeleteButtons and FDetails are appended in one loop, so
        // one index addresses the same detail in all of them.
        FPanels << page;

        connect(add, &QToolButton::clicked, this, [this, detail] {
            try {
                AddDetailRow(detail);
            } catch (...) {
                HandleException(std::current_exception());
            }
        });
        connect(del, &QToolButton::clicked, this, [this, detail] {
            try {
                DeleteDetailRow(detail);
            } catch (...) {
                HandleException(std::current_exception());
            }
        });
        // The add and delete buttons follow every state, open, close, refresh and row change of
        // the detail.
        for (auto signal : {&TDataSet::stateChanged, &TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed,
                            &TDataSet::rowChanged})
            connect(ds.get(), signal, this, [this] { UpdateDetailButtons(); });
        FGrids << grid;
        FAddButtons << add;
        FDeleteButtons << del;
        FDetails.push_back(std::move(ds));
    }
    // Focus is watched application-wide so that a detail row is posted when focus leaves its grid.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) { DetailFocusLeft(old, now); });
    // The details are still closed here, so every button starts disabled until FirstShow opens
    // them.
    UpdateDetailButtons();
}

void TfrmPartyEditor::UpdateDetailButtons()
{
    for (int i = 0; i < int(FDetails.size()); ++i) {
        TDataSet &ds = *FDetails[i];
        // Adding needs an open detail not already editing a row, so there is one unposted row at a
        // time; deleting needs an open detail with a row.
        FAddButtons[i]->setEnabled(ds.Active() && !ds.IsEditing());
        FDeleteButtons[i]->setEnabled(ds.Active() && !ds.IsEmpty());
    }
}

void TfrmPartyEditor::DetailFocusLeft(QWidget *old, QWidget *now)
{
    // FInPost stops re-entry, since the error dialog of a failed post moves focus itself.
    if (!old || FInPost)
        return;
    for (int i = 0; i < FGrids.size(); ++i) {
        TDataGrid *g = FGrids[i];
        // Fires only when focus moves from inside a grid to somewhere outside it.
        if (isInside(old, g) && !isInside(now, g)) {
            // A popup of the grid's own cell editor is still the grid.
            if (now && now->window() != window() && isInside(now->window(), g))
                return;
            // The first matching grid ends the search, because the old widget lies inside at most
            // one grid.
            PostDetailRow(i);
            return;
        }
    }
}

bool TfrmPartyEditor::PostDetailRow(int detail)
{
    TDataSet &ds = *FDetails.at(detail);
    // A row that is not being edited counts as posted.
    if (!ds.IsEditing())
        return true;
    FInPost = true;
    // Reset clears FInPost on every way out, the catch included.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FInPost};
    try {
        ds.Post();
        return true;
    } catch (...) {
        // Shown once; the row stays in edit as typed (Esc in the grid cancels it).
        HandleException(std::current_exception());
        return false;
    }
}

void TfrmPartyEditor::AddDetailRow(int detail)
{
    TDataSet &ds = *FDetails.at(detail);
    // Nothing happens on a closed detail or while a row is being edited.
    if (!ds.Active() || ds.IsEditing())
        return;
    ds.Append();
    TDataGrid *g = FGrids.at(detail);
    // Switches to the detail's tab when it has one; an OwnPlace page gives -1 and is left alone.
    if (const int page = pcDetails->indexOf(FPanels.at(detail)); page >= 0)
        pcDetails->setCurrentIndex(page);
    g->setFocus();
    // The new row is appended first, then the focused grid moves to it.
    g->SyncToDataSet();
}

void TfrmPartyEditor::DeleteDetailRow(int detail)
{
    TDataSet &ds = *FDetails.at(detail);
    if (!ds.Active() || ds.IsEmpty())
        return;
    // Nothing is removed unless the user confirms.
    if (CyrMessageDlg(QStringLiteral("Моля потвърдете изтриване!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // An inserted row that was never posted is only cancelled; no stored row is deleted.
    if (ds.State() == TDataSetState::Insert) {
        ds.Cancel();
        return;
    }
    // An edit in progress is cancelled before the stored row is deleted.
    if (ds.IsEditing())
        ds.Cancel();
    ds.Delete();
}

void TfrmPartyEditor::FirstShow()
{
    TfrmBaseDBEditForm::FirstShow();
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    const QVariant id = ds->FieldValue(Field("ID"));
    // An existing partner keeps its ID. A new one takes a counter value now, so detail rows can be
    // stored under it before the partner row exists; PostDetails later writes it into ID.
    RecordKey = isNull(id) ? FDm.GetCounterValue(FReg.KeyCounter) : id.toInt();
    for (int i = 0; i < FReg.Details.size(); ++i) {
        TDataSet &d = *FDetails[i];
        // Each detail is closed and reopened on the key, so it never shows rows of an earlier
        // record.
        d.Close();
        // The generated table statements are used only when the detail has no insert SQL of its
        // own.
        if (d.InsertSQL().isEmpty())
            AssignTableStatements(FDm, d, FReg.Details[i].Table);
        d.ParamByName(FReg.Details[i].EditParam).SetAsInteger(RecordKey);
        d.Open();
        // Messages about a field name it as its column does ("Размери Д").
        for (const TPartyColumn &c : FReg.Details[i].EditColumns)
            if (TField *f = d.FindField(c.Field); f && f->DisplayLabel.isEmpty())
                f->DisplayLabel = QString(c.Title).replace(QLatin1Char('|'), QLatin1Char(' '));
    }
    // Opens on the register's first page if there is such a tab, otherwise on tab 0.
    pcDetails->setCurrentIndex(std::max(0, PageOf(FReg.FirstPage)));
    // The connections are kept so the destructor can cut them. A null field, meaning the whole
    // record changed, counts as a country change.
    FFieldConnection = connect(ds, &TDataSet::fieldChanged, this, [this](TField *field) {
        try {
            if (!field || field->FieldName() == QLatin1String("COUNTRY"))
                CountryChanged();
            else if (field->FieldName() == QLatin1String("CITY"))
                UpdateCityColors();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    // Moving to another row reloads the city list for that row's country.
    FRowConnection = connect(ds, &TDataSet::rowChanged, this, [this] {
        try {
            CountryChanged();
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    // Loads the city list for the record shown now.
    CountryChanged();
    eName->setFocus();
}

void TfrmPartyEditor::CountryChanged()
{
    const QVariant country = DataSet() ? DataSet()->FieldValue(Field("COUNTRY")) : QVariant();
    // The cities command needs a country.
    btnCity->setEnabled(!isNull(country));
    if (isNull(country)) {
        // With no country the list closes; otherwise it is closed and reopened on the new country.
        qCities.Close();
    } else {
        qCities.Close();
        FDm.SetParamAndReopen(qCities, QStringLiteral("COUNTRY"), country, QStringLiteral("ID"));
    }
    FCitiesCountry = country;
    if (DataSet()) {
        const QVariant city = DataSet()->FieldValue(Field("CITY"));
        // The keys are set again from the record so the boxes resolve against the reloaded list.
        cbCity->SetKeyValue(city);
        cbPostCode->SetKeyValue(city);
    }
    UpdateCityColors();
}

void TfrmPartyEditor::CountryChosen()
{
    TDataSet *ds = DataSet();
    // Runs only while editing, so loading a record never clears its city.
    if (!ds || !ds->IsEditing())
        return;
    const QVariant country = ds->FieldValue(Field("COUNTRY"));
    const QVariant city = ds->FieldValue(Field("CITY"));
    if (isNull(city))
        return;
    // A city of another country does not stay with the new one.
    const QVariant cityCountry = FDm.QueryValue(QStringLiteral("select COUNTRY_ID from CITIES where ID = ") +
                                                QString::number(city.toInt()));
    // The city is cleared when the country is NULL, when no country is found for the city, or when
    // the two differ: a city with COUNTRY_ID 5 under country 7 is cleared.
    if (isNull(country) || isNull(cityCountry) || cityCountry.toInt() != country.toInt()) {
        ds->FieldByName(Field("CITY")).Clear();
        cbCity->SetKeyValue(QVariant());
        cbPostCode->SetKeyValue(QVariant());
        UpdateCityColors();
    }
}

void TfrmPartyEditor::UpdateCityColors()
{
    for (TLookupComboBox *c : {cbCity, cbPostCode}) {
        const QVariant key = c->KeyValue();
        // Only a key that is a row of the loaded city list counts as valid; a typed unknown city,
        // a NULL key or a closed list shows NoCityColor.
        const bool valid = !isNull(key) && qCities.Active() && qCities.FindRow(QStringLiteral("ID"), {key}) >= 0;
        Tint(c, valid ? FRequiredColor : NoCityColor());
    }
}

void TfrmPartyEditor::SetField(const QString &field, const QVariant &value)
{
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // Puts the record into edit when needed, so commands can set fields outside the binder;
    // FieldByName needs the field to exist.
    if (!ds->IsEditing())
        ds->Edit();
    ds->FieldByName(field).SetValue(value);
}

// In both modal runs only mrOk counts as accepted.
bool TfrmPartyEditor::ExecPicker(TfrmBaseGridForm *list) { return list->exec() == mrOk; }

bool TfrmPartyEditor::ExecCityDialog(TfrmBaseForm *dialog) { return dialog->exec() == mrOk; }

void TfrmPartyEditor::CityLeft()
{
    const QString typed = cbCity->Text().trimmed();
    // Runs only for typed text with no key, that is a city not in the list, and never
    // re-entrantly, since the dialogs below move focus and end editing again.
    if (FInCityLeft || typed.isEmpty() || !isNull(cbCity->KeyValue()) || !DataSet())
        return;
    FInCityLeft = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FInCityLeft};
    try {
        const QVariant country = DataSet()->FieldValue(Field("COUNTRY"));
        // A city cannot be added without a country.
        if (isNull(country)) {
            CyrMessageDlg(ChooseCountryText, mtInformation, {mbOK});
            return;
        }
        if (CyrMessageDlg(QStringLiteral("Този град не е описан в базата данни.\r\nЖелаете ли да го добавите?"),
                          mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
        std::unique_ptr<TfrmInsertCity> dialog(CreateChildForm<TfrmInsertCity>());
        dialog->setWindowTitle(QStringLiteral("Въвеждане на град"));
        // For a Bulgarian partner (nationality 1) the typed city fills the dialog's second text,
        // otherwise its third; the post code always fills the first.
        const bool bulgarian = DataSet()->FieldValue(FReg.NationalityField).toInt() == 1;
        dialog->SetTexts(cbPostCode->Text(), bulgarian ? cbCity->Text() : QString(),
                         bulgarian ? QString() : cbCity->Text());
        if (!ExecCityDialog(dialog.get()))
            return;
        // Stores the new city under the record's country with the dialog's three texts and returns
        // its ID.
        const int id = FDm.AddCity(country.toInt(), dialog->eName->text(), dialog->eCode->text(),
                                   dialog->eCityName->text());
        dialog.reset();
        // The list is refreshed first so the new ID resolves; then it goes into CITY and both
        // boxes.
        FDm.RefreshDataSet(qCities, QStringLiteral("ID"));
        SetField(Field("CITY"), id);
        cbCity->SetKeyValue(id);
        cbPostCode->SetKeyValue(id);
        UpdateCityColors();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TfrmPartyEditor::actnCountryExecute()
{
    if (!DataSet())
        return;
    // The request and the answer pass through COUNTRIES:: global values, all dropped after the run
    // so none reach the next picker.
    PutGlobalValue(QStringLiteral("COUNTRIES::RETURN_SELECTION"), QStringLiteral("1"));
    std::unique_ptr<TIBGridForm> list(CreateCountriesList(this, FDm, QStringLiteral("Избор на държава")));
    list->ShowPick = true;
    list->RelayoutToolbar();
    const bool ok = ExecPicker(list.get());
    // The key is taken from the list's current row while the list still exists; the
    // COUNTRIES::SELECTION value is only consumed.
    const QVariant picked = list->CurrentKey();
    TakeGlobalValue(QStringLiteral("COUNTRIES::SELECTION"), EmptySelection);
    DropGlobalValues(QStringLiteral("COUNTRIES"));
    list.reset();
    if (ok && !isNull(picked)) {
        SetField(Field("COUNTRY"), picked);
        // The new country drops a city that belongs to another country.
        CountryChosen();
    }
    // Both city lists are refreshed whatever the outcome of the picker.
    FDm.RefreshDataSet(FDm.qCities, QStringLiteral("ID"));
    if (qCities.Active())
        FDm.RefreshDataSet(qCities, QStringLiteral("ID"));
}

void TfrmPartyEditor::actnCityExecute()
{
    if (!DataSet())
        return;
    const QVariant country = DataSet()->FieldValue(Field("COUNTRY"));
    if (isNull(country)) {
        CyrMessageDlg(ChooseCountryText, mtInformation, {mbOK});
        cbCountry->setFocus();
        return;
    }
    PutGlobalValue(QStringLiteral("CITIES::RETURN_SELECTION"), QStringLiteral("1"));
    // Asks the cities list to open on the record's current city.
    PutGlobalValue(QStringLiteral("CITIES::SHOWCMD"), QStringLiteral("POS"));
    PutGlobalValue(QStringLiteral("CITIES::KEY"), DataSet()->FieldValue(Field("CITY")));
    std::unique_ptr<TfrmCities> list(CreateChildForm<TfrmCities>(FDm));
    // The picker runs over the editor's own qCities, already filtered by the country.
    list->SetDataSet(&qCities);
    list->setWindowTitle(QStringLiteral("Картотека градове"));
    list->BaseCaption = list->windowTitle();
    list->SetCountry(country);
    list->ShowPick = true;
    list->RelayoutToolbar();
    const bool ok = ExecPicker(list.get());
    // The answer comes from CITIES::SELECTION; the sentinel or a NULL value means nothing was
    // picked.
    const QVariant picked = TakeGlobalValue(QStringLiteral("CITIES::SELECTION"), EmptySelection);
    DropGlobalValues(QStringLiteral("CITIES"));
    list.reset();
    if (ok && !isEmptySelection(picked) && !isNull(picked)) {
        SetField(Field("CITY"), picked);
        cbCity->SetKeyValue(picked);
        cbPostCode->SetKeyValue(picked);
    }
    FDm.RefreshDataSet(FDm.qCities, QStringLiteral("ID"));
    if (qCities.Active())
        FDm.RefreshDataSet(qCities, QStringLiteral("ID"));
    UpdateCityColors();
}

bool TfrmPartyEditor::Validate()
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    // Checked in order: name, nationality, country, city. The first failure focuses its control
    // and stops the save.
    if (!CheckRequired(Field("NAME"), QString(), eName))
        return false;
    if (isNull(ds->FieldValue(FReg.NationalityField))) {
        CyrMessageDlg(QStringLiteral("Полето \"Националност\" трябва да има стойност!"), mtError, {mbOK});
        cbNationality->setFocus();
        return false;
    }
    if (!CheckRequired(Field("COUNTRY"), QString(), cbCountry))
        return false;
    if (!CheckRequired(Field("CITY"), QString(), cbCity))
        return false;
    return true;
}

bool TfrmPartyEditor::PostDetails()
{
    TDataSet *ds = DataSet();
    if (ds) {
        if (!ds->IsEditing())
            ds->Edit();
        // A new partner row gets RecordKey as its ID, the key its detail rows were stored under,
        // and kind 0 when none was chosen.
        if (ds->FieldByName(Field("ID")).IsNull())
            ds->FieldByName(Field("ID")).SetAsInteger(RecordKey);
        if (ds->FieldByName(FReg.KindField).IsNull())
            ds->FieldByName(FReg.KindField).SetAsInteger(0);
    }
    // Detail rows still open are posted before the base's PostDetails gives the result.
    for (auto &d : FDetails)
        if (d->IsEditing())
            d->Post();
    return TfrmBaseDBEditForm::PostDetails();
}

bool TfrmPartyEditor::CanCloseEditor()
{
    TDataSet *ds = DataSet();
    // For an insert never saved, but with a key already taken, the detail rows stored under that
    // key are purged so none outlive the cancel. A failure keeps the editor open.
    if (ds && ds->State() == TDataSetState::Insert && ds->FieldByName(Field("ID")).IsNull() && RecordKey > 0) {
        // A partner never saved takes its stored detail rows along.
        try {
            for (auto &d : FDetails)
                if (d->IsEditing())
                    d->Cancel();
            PurgeParty(FDm, FReg, RecordKey);
        } catch (...) {
            HandleException(std::current_exception());
            return false;
        }
    }
    return true;
}

void TfrmPartyEditor::FormNotify(QObject *sender, int action, int kind)
{
    TfrmBaseDBEditForm::FormNotify(sender, action, kind);
    // A city posted by another form refreshes this editor's list; its own notices (sender == this)
    // are skipped.
    if (action == naPosted && kind == nkCities && qCities.Active() && sender != this) {
        try {
            FDm.RefreshDataSet(qCities, QStringLiteral("ID"));
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
}

// ===========================================================================

bool PickParty(const QString &listName, const std::function<TfrmPartyList *()> &create, const QString &caption,
               QVariant &key, const std::function<bool(TfrmPartyList *)> &exec)
{
    // The request goes out under "<listName>::": position on KEY and return a selection.
    const QString prefix = listName + QStringLiteral("::");
    PutGlobalValue(prefix + QStringLiteral("SHOWCMD"), QStringLiteral("POS"));
    PutGlobalValue(prefix + QStringLiteral("KEY"), key);
    PutGlobalValue(prefix + QStringLiteral("RETURN_SELECTION"), QStringLiteral("1"));
    QVariant picked;
    try {
        std::unique_ptr<TfrmPartyList> list(create());
        list->setWindowTitle(caption);
        list->BaseCaption = caption;
        list->KeyField = QStringLiteral("ID");
        // The run's result is ignored; only the SELECTION value decides.
        if (exec)
            exec(list.get());
        else
            list->exec();
        // The answer defaults to the sentinel when the list put no selection.
        picked = TakeGlobalValue(prefix + QStringLiteral("SELECTION"), EmptySelection);
    } catch (...) {
        // On an exception the values are dropped and the error goes on to the caller.
        DropGlobalValues(listName);
        throw;
    }
    DropGlobalValues(listName);
    // Only the sentinel means no pick; a selected NULL still returns true and sets key to NULL.
    if (isEmptySelection(picked))
        return false;
    key = picked;
    return true;
}
