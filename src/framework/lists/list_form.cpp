/*
 * Provides a base list window built around a data grid over a dataset, plus two specialisations.
 * Toolbar buttons and a popup menu trigger actions for insert, edit, delete, find, filter, column
 * choice and print, and ExportCsv writes the grid to a file. Each handler runs through Run, which
 * reports exceptions and then refreshes which actions are enabled. SetDataSet attaches the dataset
 * and ties UpdateActions to its signals, and the placement methods store the comment panel and the
 * grid layout in settings. A picker mode, requested through named global values when the form
 * opens modally, turns the list into a chooser that publishes the chosen key on close. TIBGridForm
 * filters by rewriting the WHERE anchor in the dataset's SELECT text and reopening it, and
 * TfrmList is a preset with lists, filter and search turned off.
 */
#include "framework/lists/list_form.h"

#include "framework/data/dbtransaction.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/listchoose.h"
#include "framework/forms/notifypopup.h"
#include "framework/forms/searchact.h"
#include "framework/lists/grid_header.h"
#include "framework/lists/list_error.h"
#include "framework/lists/list_icons.h"
#include "framework/lists/print_preview.h"
#include "framework/settings/settings.h"
#include "framework/text/base64.h"
#include "framework/text/format.h"
#include "framework/text/win1251.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Treats both an invalid QVariant and a valid but null one as having no value.
bool IsNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Equality of a field's value with a value given by a caller (a key read
// from the named-value store may be text for an integer field).
bool FieldEquals(TField &Field, const QVariant &Stored, const QVariant &Wanted)
{
    // A null never matches, not even another null, so locating on a null key always fails.
    if (IsNullValue(Stored) || IsNullValue(Wanted))
        return false;
    QVariant w;
    try {
        // The wanted value is first converted to the field's own type. A value that cannot be
        // converted counts as no match instead of raising an error.
        w = Field.Convert(Wanted);
    } catch (...) {
        return false;
    }
    // Doubles compare numerically, so 2 and 2.0 match. Other types match when the variants are
    // equal or their texts are equal, which covers an integer stored as 5 against a converted
    // value of "5".
    if (Stored.typeId() == QMetaType::Double || w.typeId() == QMetaType::Double)
        return Stored.toDouble() == w.toDouble();
    return Stored == w || Stored.toString() == w.toString();
}

QString QuoteCsv(const QString &Value)
{
    QString v = Value;
    // Inner quotes are doubled and the whole value is wrapped, so the text a"b becomes "a""b".
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// The largest number of criteria kept in a search history.
constexpr int kHistoryMax = 10;

} // namespace

// --- helpers -----------------------------------------------------------

QStringList UpdateSearchHistory(const QStringList &History, const QString &Criterion)
{
    QStringList h = History;
    // An existing criterion moves to the front by swapping places with the first item, not by
    // shifting the rest: the history A,B,C searched with C becomes C,B,A. A new criterion is
    // prepended, and anything beyond ten entries is dropped from the end.
    const qsizetype at = h.indexOf(Criterion);
    if (at < 0)
        h.prepend(Criterion);
    else if (at > 0)
        h.swapItemsAt(0, at);
    while (h.size() > kHistoryMax)
        h.removeLast();
    return h;
}

bool ReplaceWhere(QString &Sql, const QString &Old, const QString &New)
{
    // Only the first exact, case-sensitive occurrence of Old is replaced. A false result tells the
    // caller that the statement lacks that text.
    const qsizetype at = Sql.indexOf(Old);
    if (at < 0)
        return false;
    Sql.replace(at, Old.size(), New);
    return true;
}

QString WithOrderBy(const QString &Sql, const QString &List)
{
    // Finds the first "order by" in any case and replaces everything after it with List, keeping
    // the original spelling of the keyword. For example, "select * from t Order By a" with "b ASC"
    // becomes "select * from t Order By b ASC". A statement without the keyword gets " Order by "
    // and List appended.
    const qsizetype at = Sql.indexOf(QStringLiteral("order by"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        return Sql.left(at + 8) + QLatin1Char(' ') + List;
    return Sql + QStringLiteral(" Order by ") + List;
}

QString GridToCsv(TDataGrid *Grid)
{
    TDataSetModel *m = Grid->Model();
    TDataSet *ds = Grid->DataSet();
    // An absent, closed or empty dataset yields an empty string and no header line.
    if (!ds || !ds->Active() || m->RowCount() == 0)
        return QString();
    // Only the visible columns are written, in the grid's order, and the first line holds their
    // titles, always quoted.
    const QList<int> cols = Grid->VisibleColumns();
    QString out;
    QStringList head;
    for (int c : cols)
        head << QuoteCsv(m->ColumnTitle(c));
    out += head.join(QLatin1Char(';'));
    // Controls stay disabled while rows are read. They are re-enabled on both the normal path and
    // the exception path, and the exception is then rethrown.
    ds->DisableControls();
    try {
        for (int v = 0; v < m->RowCount(); ++v) {
            // Rows follow the model's view order, which can differ from the dataset's order, and
            // each view row is mapped to its dataset row before values are read.
            const int r = m->DataSetRow(v);
            // Lines are separated by CRLF and cells by semicolons.
            out += QStringLiteral("\r\n");
            QStringList line;
            for (int c : cols) {
                TField *f = m->ColumnField(c);
                // A column with no field becomes an empty quoted cell, so every line keeps the
                // same number of separators.
                if (!f) {
                    line << QStringLiteral("\"\"");
                    continue;
                }
                const QVariant value = f->ValueAt(r);
                // Null values and empty text are written as "". String and memo values are always
                // quoted, while other values are quoted only when their text contains a double
                // quote.
                const QString text = IsNullValue(value) ? QString() : f->FormatText(value, false);
                const bool isText =
                    f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo;
                if (text.isEmpty())
                    line << QStringLiteral("\"\"");
                else if (isText || text.contains(QLatin1Char('"')))
                    line << QuoteCsv(text);
                else
                    line << text;
            }
            out += line.join(QLatin1Char(';'));
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    return out;
}

QString CsvReportsFolder()
{
    // Creates CSV_REPORTS next to the executable when it is missing, then returns its full path.
    QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("CSV_REPORTS"));
    return dir.filePath(QStringLiteral("CSV_REPORTS"));
}

QString CsvFileName(const QString &Prefix, const QString &Caption)
{
    QString filter;
    // The filter text comes from the first bracketed part of the caption, with its double quotes
    // removed. For example, prefix "Sales_" and caption "Orders [north]" give "Sales_north.CSV". A
    // caption without a closing bracket contributes nothing.
    const qsizetype open = Caption.indexOf(QLatin1Char('['));
    const qsizetype close = open >= 0 ? Caption.indexOf(QLatin1Char(']'), open) : -1;
    if (open >= 0 && close > open)
        filter = Caption.mid(open + 1, close - open - 1);
    filter.remove(QLatin1Char('"'));
    QString name = (Prefix + filter).trimmed();
    // Control characters and the characters Windows forbids in file names are replaced by
    // underscores.
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Trailing dots and spaces are removed because Windows drops them from names. A name left
    // empty becomes "export".
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("export");
    return name + QStringLiteral(".CSV");
}

void WriteCsvFile(const QString &Path, const QString &Text)
{
    // The text is encoded before the file is opened, so a failure to encode leaves any existing
    // file at Path untouched.
    const QByteArray bytes = ToWin1251OrThrow(Text);
    QSaveFile f(Path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves the old file in place and raises
    // EListError.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EListError(QStringLiteral("Файлът не може да се запише! Пробвайте отново с друго име!"));
}

// --- TfrmBaseGridForm ----------------------------------------------------

TfrmBaseGridForm::TfrmBaseGridForm(QWidget *owner) : TfrmBaseForm(owner)
{
    setObjectName(QStringLiteral("frmBaseGridForm"));
    resize(820, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolbarPanel = new QWidget(this);
    ToolbarPanel->setObjectName(QStringLiteral("ToolbarPanel"));
    ToolbarPanel->setFixedHeight(36);
    // The form watches the toolbar's resize events so that the right-hand buttons stay anchored to
    // the right edge.
    ToolbarPanel->installEventFilter(this);
    layout->addWidget(ToolbarPanel);

    FiltersPanel = new QWidget(this);
    FiltersPanel->setObjectName(QStringLiteral("FiltersPanel"));
    FiltersPanel->hide();
    layout->addWidget(FiltersPanel);

    CommentSplitter = new QSplitter(Qt::Vertical, this);
    CommentSplitter->setObjectName(QStringLiteral("CommentSplitter"));
    CommentSplitter->setChildrenCollapsible(false);
    Grid = new TDataGrid(CommentSplitter);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetMultiSelect(true);
    Grid->SetAutoFitColWidths(true);
    Grid->SetAlternateRowColor(true);
    // Editing starts from the edit key or from any typed key, not from clicks.
    Grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    pnlComments = new QWidget(CommentSplitter);
    pnlComments->setObjectName(QStringLiteral("pnlComments"));
    pnlComments->setMinimumHeight(40);
    new QVBoxLayout(pnlComments);
    pnlComments->layout()->setContentsMargins(2, 2, 2, 2);
    CommentSplitter->addWidget(Grid);
    CommentSplitter->addWidget(pnlComments);
    // Extra height goes to the grid only. The comment panel starts hidden, with a 400:90 split
    // ready for when it is shown.
    CommentSplitter->setStretchFactor(0, 1);
    CommentSplitter->setStretchFactor(1, 0);
    pnlComments->hide();
    CommentSplitter->setSizes({400, 90});
    layout->addWidget(CommentSplitter, 1);

    // MakeAction adds each action to the form with a widget-with-children shortcut context, so its
    // key works wherever focus is inside this form.
    actnInsert = MakeAction("actnInsert", QStringLiteral("Нов"), QStringLiteral("Нов"),
                            QKeySequence(Qt::CTRL | Qt::Key_N));
    actnEdit = MakeAction("actnEdit", QStringLiteral("Редакция"), QStringLiteral("Редакция"),
                          QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Edit answers both the main Return key and the keypad Enter key.
    actnEdit->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    actnDelete = MakeAction("actnDelete", QStringLiteral("Изтриване"), QStringLiteral("Изтриване"),
                            QKeySequence(Qt::CTRL | Qt::Key_Delete));
    actnList = MakeAction("actnList", QString(), QString(), QKeySequence());
    actnFilter = MakeAction("actnFilter", QStringLiteral("Филтър"), QStringLiteral("Филтър"), QKeySequence());
    actnRemoveFilter = MakeAction("actnRemoveFilter", QStringLiteral("без Филтър"),
                                  QStringLiteral("без Филтър"), QKeySequence());
    actnFind = MakeAction("actnFind", QStringLiteral("Търсене"), QStringLiteral("Търсене"),
                          QKeySequence(Qt::CTRL | Qt::Key_F));
    actnFindNext = MakeAction("actnFindNext", QStringLiteral("Търси следващ"),
                              QStringLiteral("Търси следващ"), QKeySequence(Qt::Key_F3));
    actnPrint = MakeAction("actnPrint", QStringLiteral("Печат"), QStringLiteral("Печат"),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
    actnExit = MakeAction("actnExit", QStringLiteral("Затвори"), QStringLiteral("Затвори"),
                          QKeySequence(Qt::ALT | Qt::Key_F4));
    actnColumns = MakeAction("actnColumns", QStringLiteral("Избор на колони"), QString(), QKeySequence());
    actnRefresh = MakeAction("actnRefresh", QStringLiteral("Обнови"), QStringLiteral("Обнови списъка"),
                             QKeySequence(Qt::Key_F5));
    actnRestore = MakeAction("actnRestore", QStringLiteral("Възстанови"),
                             QStringLiteral("Възстанови прозорец"), QKeySequence());
    actnSelectionPick = MakeAction("actnSelectionPick", QStringLiteral("Избери"), QString(), QKeySequence());

    // Every handler except exit goes through Run, so a thrown exception is reported and the action
    // states are recomputed afterwards.
    connect(actnInsert, &QAction::triggered, this, [this] { Run([this] { actnInsertExecute(); }); });
    connect(actnEdit, &QAction::triggered, this, [this] { Run([this] { actnEditExecute(); }); });
    connect(actnDelete, &QAction::triggered, this, [this] { Run([this] { actnDeleteExecute(); }); });
    connect(actnList, &QAction::triggered, this, [this] { Run([this] { actnListExecute(); }); });
    connect(actnFilter, &QAction::triggered, this, [this] { Run([this] { actnFilterExecute(); }); });
    connect(actnRemoveFilter, &QAction::triggered, this,
            [this] { Run([this] { actnRemoveFilterExecute(); }); });
    connect(actnFind, &QAction::triggered, this, [this] { Run([this] { actnFindExecute(); }); });
    connect(actnFindNext, &QAction::triggered, this, [this] { Run([this] { actnFindNextExecute(); }); });
    connect(actnPrint, &QAction::triggered, this, [this] { Run([this] { actnPrintExecute(); }); });
    connect(actnExit, &QAction::triggered, this, [this] { close(); });
    connect(actnColumns, &QAction::triggered, this, [this] { Run([this] { actnColumnsExecute(); }); });
    connect(actnRefresh, &QAction::triggered, this, [this] { Run([this] { actnRefreshExecute(); }); });
    connect(actnSelectionPick, &QAction::triggered, this,
            [this] { Run([this] { actnSelectionPickExecute(); }); });

    btnAdd = MakeButton("btnAdd", actnInsert, "list-add");
    btnEdit = MakeButton("btnEdit", actnEdit, "document-edit");
    btnDel = MakeButton("btnDel", actnDelete, "edit-delete");
    // The comment toggle has no action; its checked state drives ToggleComments directly.
    btnCommentPanel = MakeButton("btnCommentPanel", nullptr, "view-split-top-bottom");
    btnCommentPanel->setCheckable(true);
    btnCommentPanel->setToolTip(QStringLiteral("Коментари (Показване / Скриване)"));
    connect(btnCommentPanel, &QToolButton::toggled, this, &TfrmBaseGridForm::ToggleComments);
    btnLists = MakeButton("btnLists", actnList, "view-list-details");
    btnFind = MakeButton("btnFind", actnFind, "edit-find");
    btnFindNext = MakeButton("btnFindNext", actnFindNext, "go-down-search");
    btnFilter = MakeButton("btnFilter", actnFilter, "view-filter");
    btnFilter_Remove = MakeButton("btnFilter_Remove", actnRemoveFilter, "edit-clear-all");
    btnPrint = MakeButton("btnPrint", actnPrint, "document-print");
    btnPick = MakeButton("btnPick", actnSelectionPick, "dialog-ok-apply");
    btnPick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Pick shows its text beside the icon, so its width comes from its own size hint plus 8 pixels
    // instead of the fixed 30 pixels.
    btnPick->setFixedSize(btnPick->sizeHint().width() + 8, 30);
    btnRestoreWindow = MakeButton("btnRestoreWindow", actnRestore, "window-restore");
    btnRestoreWindow->hide(); // no window of this program is an MDI child
    btnExit = MakeButton("btnExit", actnExit, "window-close");

    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    GridPopupMenu->addAction(actnInsert);
    GridPopupMenu->addAction(actnEdit);
    GridPopupMenu->addAction(actnDelete);
    GridPopupMenu->addSeparator();
    GridPopupMenu->addAction(actnColumns);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, which is mapped from the grid's viewport to screen
    // coordinates.
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { GridPopupMenu->popup(Grid->viewport()->mapToGlobal(p)); });
    connect(Grid, &TDataGrid::rowDoubleClicked, this, &TfrmBaseGridForm::GridDoubleClicked);
    // Returning true tells the grid that a change of sort marks has been handled by reloading from
    // the server. With ServerSort off it returns false and nothing is reloaded.
    Grid->OnSortMarkingChanged = [this] {
        if (!ServerSort)
            return false;
        Run([this] { actnRefreshExecute(); });
        return true;
    };
    UpdateActions();
}

TfrmBaseGridForm::~TfrmBaseGridForm()
{
    // The AfterPost hook is undone so that the dataset keeps no handler capturing this form. The
    // signal connections to the dataset are cut as well.
    FinishPlacement();
    UnhookAfterPost();
    for (const auto &c : FDataSetConnections)
        disconnect(c);
}

QAction *TfrmBaseGridForm::MakeAction(const char *Name, const QString &Caption, const QString &Hint,
                                      const QKeySequence &Shortcut)
{
    auto *a = new QAction(Caption, this);
    a->setObjectName(QLatin1String(Name));
    // The tooltip falls back to the caption when no hint is given; the status tip is always the
    // hint, even when it is empty.
    a->setToolTip(Hint.isEmpty() ? Caption : Hint);
    a->setStatusTip(Hint);
    if (!Shortcut.isEmpty())
        a->setShortcut(Shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    return a;
}

QToolButton *TfrmBaseGridForm::MakeButton(const char *Name, QAction *Action, const char *Icon)
{
    auto *b = new QToolButton(ToolbarPanel);
    b->setObjectName(QLatin1String(Name));
    // When the named icon is not found, the style's file icon is used. With an action, the icon is
    // set on the action itself, so menus showing the same action get it too.
    QIcon icon = ListIcon(QLatin1String(Icon));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    if (Action) {
        Action->setIcon(icon);
        b->setDefaultAction(Action);
    } else {
        b->setIcon(icon);
    }
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(30, 30);
    // y = 3 centres a 30-pixel button in the 36-pixel panel; the toolbar layout sets the
    // horizontal position.
    b->move(0, 3);
    return b;
}

void TfrmBaseGridForm::Run(const std::function<void()> &Handler)
{
    // Exceptions of any type are passed to HandleException. UpdateActions runs in both cases,
    // because the handler may have changed the dataset's state before it failed.
    try {
        Handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
    UpdateActions();
}

void TfrmBaseGridForm::SetDataSet(TDataSet *DataSet)
{
    // The old connections and the AfterPost hook are removed before switching, so no signal or
    // hook still refers to the previous dataset.
    for (const auto &c : FDataSetConnections)
        disconnect(c);
    FDataSetConnections.clear();
    UnhookAfterPost();
    FDataSet = DataSet;
    // OpenIfOnDemand is called before the grid receives the dataset.
    if (DataSet)
        DataSet->OpenIfOnDemand();
    Grid->SetDataSet(DataSet);
    if (DataSet) {
        auto update = [this] { UpdateActions(); };
        // Any open, close, refresh, state change or row change re-evaluates the actions. On
        // destruction only the pointer is cleared and the list emptied, since Qt removes a
        // destroyed sender's connections itself.
        FDataSetConnections << connect(DataSet, &TDataSet::opened, this, update)
                            << connect(DataSet, &TDataSet::closed, this, update)
                            << connect(DataSet, &TDataSet::refreshed, this, update)
                            << connect(DataSet, &TDataSet::stateChanged, this, update)
                            << connect(DataSet, &TDataSet::rowInserted, this, update)
                            << connect(DataSet, &TDataSet::rowRemoved, this, update)
                            << connect(DataSet, &QObject::destroyed, this, [this] {
                                   FDataSet = nullptr;
                                   FDataSetConnections.clear();
                               });
    }
    UpdateActions();
}

void TfrmBaseGridForm::UpdateActions()
{
    // There are three nested conditions: open, non-empty and browsing. For example, an open but
    // empty dataset in browse mode enables insert when allowed, filter and print, but not edit,
    // delete, find or pick.
    const bool open = FDataSet && FDataSet->Active();
    const bool notEmpty = open && !FDataSet->IsEmpty();
    const bool browsing = open && FDataSet->State() == TDataSetState::Browse;
    actnInsert->setEnabled(CanEdit && CanInsert && open);
    actnEdit->setEnabled(CanEdit && notEmpty);
    actnDelete->setEnabled(CanEdit && CanDelete && notEmpty);
    actnList->setEnabled(HasLists);
    actnFilter->setEnabled(CanFilter && browsing);
    actnRemoveFilter->setEnabled(FilterActive && CanFilter && browsing);
    actnFind->setEnabled(CanFind && notEmpty);
    // Find-next also needs an earlier successful search, which FoundOnce records.
    actnFindNext->setEnabled(CanFind && notEmpty && FoundOnce);
    actnPrint->setEnabled(browsing);
    actnExit->setEnabled(true);
    actnColumns->setEnabled(true);
    actnRefresh->setEnabled(true);
    actnRestore->setEnabled(false); // the windows of this program are never MDI children
    actnSelectionPick->setEnabled(notEmpty);
}

void TfrmBaseGridForm::AfterCreate()
{
    // Captures the window title before any filter suffix is added to it.
    EnsureBaseCaption();
    FCreatedHookRan = true;
    RelayoutToolbar();
    UpdateActions();
}

void TfrmBaseGridForm::FirstShow()
{
    EnsureBaseCaption();
}

void TfrmBaseGridForm::showEvent(QShowEvent *Event)
{
    TfrmBaseForm::showEvent(Event);
    // The toolbar is laid out again on every show, because the flags that control button
    // visibility may have changed while the form was hidden.
    RelayoutToolbar();
    UpdateActions();
}

void TfrmBaseGridForm::AfterShow()
{
    // Picker requests are read only when the form is shown modally.
    if (isModal())
        ReadPickerRequest();
}

// --- toolbar ---

void TfrmBaseGridForm::LayoutToolbar()
{
    // Visibility is set from the flags before the buttons are added. The first argument of
    // AddButton groups the buttons: add, edit and delete share group 1, find and find-next share
    // group 4, and filter and remove-filter share group 5.
    ToolbarLayout.ClearLayout();
    btnAdd->setVisible(CanInsert);
    btnEdit->setVisible(CanEdit);
    btnDel->setVisible(CanDelete);
    btnCommentPanel->setVisible(HasComments);
    btnLists->setVisible(HasLists);
    btnFind->setVisible(CanFind);
    btnFindNext->setVisible(CanFind);
    btnFilter->setVisible(CanFilter);
    btnFilter_Remove->setVisible(CanFilter);
    btnPrint->setVisible(CanPrint);
    btnPick->setVisible(ShowPick);
    ToolbarLayout.AddButton(1, btnAdd);
    ToolbarLayout.AddButton(1, btnEdit);
    ToolbarLayout.AddButton(1, btnDel);
    ToolbarLayout.AddButton(2, btnCommentPanel);
    ToolbarLayout.AddButton(3, btnLists);
    ToolbarLayout.AddButton(4, btnFind);
    ToolbarLayout.AddButton(4, btnFindNext);
    ToolbarLayout.AddButton(5, btnFilter);
    ToolbarLayout.AddButton(5, btnFilter_Remove);
    ToolbarLayout.AddButton(6, btnPrint);
    ToolbarLayout.AddButton(7, btnPick);
}

void TfrmBaseGridForm::ApplyToolbarLayout()
{
    // Any failure while applying the layout or placing the right-hand buttons is replaced by an
    // EListError with a fixed message.
    try {
        ToolbarLayout.ApplyLayout();
        PlaceRightButtons();
    } catch (...) {
        throw EListError(QStringLiteral(
            "Error! You might have set form.visible=true or trying to create a designtime MDIChild!"));
    }
}

void TfrmBaseGridForm::RelayoutToolbar()
{
    LayoutToolbar();
    ApplyToolbarLayout();
}

void TfrmBaseGridForm::PlaceRightButtons()
{
    // Places buttons from right to left, starting 4 pixels inside the panel's edge with 2 pixels
    // between them. In a 500-pixel panel, exit lands at x 466 and a visible restore button at x
    // 434.
    int x = ToolbarPanel->width() - 4;
    for (QToolButton *b : {btnExit, btnRestoreWindow}) {
        if (b->isHidden())
            continue;
        x -= b->width();
        b->move(x, b->y());
        x -= 2;
    }
}

bool TfrmBaseGridForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ToolbarPanel && Event->type() == QEvent::Resize)
        PlaceRightButtons();
    return TfrmBaseForm::eventFilter(Watched, Event);
}

bool TfrmBaseGridForm::EnterMovesFocus(QWidget *focused) const
{
    // When focus is in an item view, or in a widget nested inside one such as a cell editor, Enter
    // is left to the view. Elsewhere the base form's rule applies.
    for (QWidget *w = focused; w && w != this; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return false;
    return TfrmBaseForm::EnterMovesFocus(focused);
}

// --- placement and layout ---

int TfrmBaseGridForm::LayoutVersion() const
{
    // The first positive tag wins: the grid's, then DataSourceTag, then the dataset's. The result
    // is 0 when none of them is set.
    if (Grid->Tag > 0)
        return Grid->Tag;
    if (DataSourceTag > 0)
        return DataSourceTag;
    return FDataSet ? FDataSet->Tag : 0;
}

QString TfrmBaseGridForm::LayoutKey() const
{
    // For example, "grid_layout(Grid)" for the grid created in the constructor.
    return QStringLiteral("grid_layout(") + Grid->objectName() + QLatin1Char(')');
}

void TfrmBaseGridForm::LoadPlacement()
{
    TfrmBaseForm::LoadPlacement();
    if (!HasSettings())
        return;
    TXMLSettings *s = Settings();
    if (HasComments) {
        const bool show = s->ReadBool(QStringLiteral("ShowCommentPanel"), false);
        const int h = s->ReadInteger(QStringLiteral("CommentsPanelHeight"), 0);
        // The height is applied even while the panel is hidden, because SavePlacement reads a
        // hidden panel's own height.
        if (h > 0)
            pnlComments->resize(pnlComments->width(), h);
        btnCommentPanel->setChecked(show);
        ToggleComments(show);
        if (show && h > 0) {
            // The panel gets h and the grid gets the rest of a total of at least h+60. For
            // example, a 300-pixel splitter and h = 120 give sizes 180 and 120.
            const int total = std::max(CommentSplitter->height(), h + 60);
            CommentSplitter->setSizes({total - h, h});
        }
    }
    if (SaveLayout) {
        const int stored = s->ReadInteger(QStringLiteral("grid_layout_version"), 0);
        // A saved grid layout is used only when its stored version equals the current one, so
        // changing a tag discards layouts saved earlier. With no version stored and a current
        // version of 0, the layout is used.
        if (stored == LayoutVersion()) {
            const QString text = s->ReadString(LayoutKey(), QString());
            if (!text.isEmpty())
                Grid->LoadLayout(Base64DecodeNoFill(text.toLatin1()));
        }
    }
}

void TfrmBaseGridForm::SavePlacement()
{
    TfrmBaseForm::SavePlacement();
    if (!HasSettings())
        return;
    TXMLSettings *s = Settings();
    if (HasComments) {
        s->WriteBool(QStringLiteral("ShowCommentPanel"), !pnlComments->isHidden());
        // A hidden panel saves its own height, while a visible one saves the splitter's second
        // size, which is the height the user dragged.
        const int h = pnlComments->isHidden() ? pnlComments->height() : CommentSplitter->sizes().value(1);
        if (h > 0)
            s->WriteInteger(QStringLiteral("CommentsPanelHeight"), h);
    }
    if (SaveLayout) {
        s->WriteString(LayoutKey(), QString::fromLatin1(Base64EncodeNoFill(Grid->SaveLayout())));
        const int version = LayoutVersion();
        // A version of 0 is never written, so any version already in the file stays.
        if (version > 0)
            s->WriteInteger(QStringLiteral("grid_layout_version"), version);
    }
}

void TfrmBaseGridForm::ToggleComments(bool Show)
{
    // A form without comments never shows the panel, whatever is requested.
    if (!HasComments)
        Show = false;
    pnlComments->setVisible(Show);
    // The button is updated under a signal blocker, because its toggled signal is connected back
    // to this method.
    if (btnCommentPanel->isChecked() != Show) {
        const QSignalBlocker b(btnCommentPanel);
        btnCommentPanel->setChecked(Show);
    }
}

// --- notices ---

void TfrmBaseGridForm::PrepareNotice(TNotifyPopup *Popup, int Kind)
{
    // Every notice hides after 4 seconds. Each known kind gets a pale background and a list icon,
    // falling back to the style's standard icon, while an unknown kind keeps the popup's own
    // colour and image.
    Popup->SetHideDelay(4000);
    switch (Kind) {
    case lnInfo:
        Popup->SetColor(QColor(255, 255, 224));
        Popup->SetImage(ListIcon(QStringLiteral("dialog-information"),
                                 style()->standardIcon(QStyle::SP_MessageBoxInformation)));
        break;
    case lnError:
        Popup->SetColor(QColor(255, 224, 224));
        Popup->SetImage(ListIcon(QStringLiteral("dialog-error"),
                                 style()->standardIcon(QStyle::SP_MessageBoxCritical)));
        break;
    case lnNote:
        Popup->SetColor(QColor(224, 224, 255));
        Popup->SetImage(ListIcon(QStringLiteral("dialog-warning"),
                                 style()->standardIcon(QStyle::SP_MessageBoxWarning)));
        break;
    default:
        break;
    }
}

// --- rows ---

int TfrmBaseGridForm::RecordCount() const
{
    return FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
}

QVariant TfrmBaseGridForm::CurrentKey() const
{
    // Returns an empty QVariant when there is no open, non-empty dataset or the key field is
    // missing, and callers treat that as no value.
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty())
        return QVariant();
    TField *f = FDataSet->FindField(KeyField);
    return f ? f->Value() : QVariant();
}

void TfrmBaseGridForm::RememberCurrent()
{
    FRememberedKey = CurrentKey();
}

void TfrmBaseGridForm::ReturnToRemembered()
{
    if (!FDataSet || !FDataSet->Active())
        return;
    // Falls back to the first row when nothing was remembered or when the remembered key can no
    // longer be found.
    if (IsNullValue(FRememberedKey) || !LocateRecord(FDataSet, KeyField, {FRememberedKey}))
        FDataSet->First();
}

bool TfrmBaseGridForm::LocateRecord(TDataSet *DataSet, const QString &Fields, const QVariantList &Values)
{
    if (!DataSet)
        return false;
    // Fields is a semicolon list, such as "A; B", matched by position with Values. An unknown name
    // throws before any other check, even when the dataset is closed.
    const QStringList names = Fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::vector<TField *> fields;
    for (const QString &n : names) {
        TField *f = DataSet->FindField(n.trimmed());
        if (!f)
            throw EListError(Format(QStringLiteral("Bad seek field name! %s"), n.trimmed()));
        fields.push_back(f);
    }
    // A closed dataset, fewer values than fields, or any null value returns false without moving
    // the cursor.
    if (!DataSet->Active() || fields.empty() || Values.size() < qsizetype(fields.size()))
        return false;
    for (const QVariant &v : Values)
        if (IsNullValue(v))
            return false;
    // A single whole-number key takes a faster path. A value that cannot be converted to the key's
    // type returns false.
    if (fields.size() == 1 && (fields[0]->DataType() == TFieldType::Integer ||
                               fields[0]->DataType() == TFieldType::LargeInt)) {
        QVariant key;
        try {
            key = fields[0]->Convert(Values[0]);
        } catch (...) {
            return false;
        }
        // A list returning to the row it stands on stays there; otherwise
        // the dataset's index of the whole-number key finds it.
        DataSet->CheckBrowseMode();
        // CheckBrowseMode runs first, so a row still being edited is settled before the current
        // row is read.
        const int current = DataSet->CurrentRow();
        if (current >= 0) {
            const QVariant here = fields[0]->ValueAt(current);
            // The values are compared as 64-bit integers, so an int key and a long long key of
            // equal value match.
            if (!IsNullValue(here) && here.toLongLong() == key.toLongLong())
                return true;
        }
        return DataSet->Locate(fields[0]->FieldName(), key);
    }
    // Scan without moving, then move once (one BeforeScroll, one AfterScroll).
    const int rows = DataSet->RecordCount();
    for (int r = 0; r < rows; ++r) {
        bool all = true;
        for (size_t i = 0; i < fields.size() && all; ++i)
            all = FieldEquals(*fields[i], fields[i]->ValueAt(r), Values[qsizetype(i)]);
        if (all) {
            if (DataSet->CurrentRow() != r)
                DataSet->SetRecNo(r + 1);
            return true;
        }
    }
    return false;
}

bool TfrmBaseGridForm::LocateKey(const QVariant &Value)
{
    // The current key is saved first. If Value is not found, the form tries to return to the saved
    // row and reports false.
    RememberCurrent();
    if (LocateRecord(FDataSet, KeyField, {Value}))
        return true;
    if (FDataSet && FDataSet->Active() && !IsNullValue(FRememberedKey))
        LocateRecord(FDataSet, KeyField, {FRememberedKey});
    return false;
}

QString GridStatusText(int RecNo, int Count)
{
    // A count of 0 gives the no-records text whatever RecNo is; otherwise both numbers are
    // formatted in, so (3, 10) reads record 3 of 10.
    if (Count == 0)
        return QStringLiteral(" Няма намерени записи.");
    return Format(QStringLiteral(" Запис № %d от общо %d"), RecNo, Count);
}

QString TfrmBaseGridForm::StatusText() const
{
    if (RecordCount() == 0)
        return GridStatusText(0, 0);
    // Prefers the grid's current row plus one, which follows the display order. It uses the
    // dataset's RecNo when the grid has no current index.
    int no = Grid->currentIndex().isValid() ? Grid->currentIndex().row() + 1 : FDataSet->RecNo();
    if (no <= 0)
        no = FDataSet->RecNo();
    return GridStatusText(no, RecordCount());
}

void TfrmBaseGridForm::ShowStatus(QLabel *Panel) const
{
    if (Panel)
        Panel->setText(StatusText());
}

// --- actions ---

void TfrmBaseGridForm::HookAfterPost()
{
    // The hook is installed only once. It chains to the previous AfterPost so that handler still
    // runs, and it sets PostedInPicker whenever a post completes.
    if (!FDataSet || FAfterPostHooked)
        return;
    FPreviousAfterPost = FDataSet->AfterPost;
    FAfterPostHooked = true;
    PostedInPicker = false;
    auto previous = FPreviousAfterPost;
    // The lambda captures this, which is why both the destructor and SetDataSet undo the hook.
    FDataSet->AfterPost = [this, previous](TDataSet &ds) {
        PostedInPicker = true;
        if (previous)
            previous(ds);
    };
}

void TfrmBaseGridForm::UnhookAfterPost()
{
    if (!FAfterPostHooked)
        return;
    FAfterPostHooked = false;
    // If the dataset is already gone, only the flag and the saved handler are reset.
    if (FDataSet)
        FDataSet->AfterPost = FPreviousAfterPost;
    FPreviousAfterPost = nullptr;
}

void TfrmBaseGridForm::actnInsertExecute()
{
    if (!FDataSet)
        return;
    // In picker mode the hook goes in before the insert, so a row posted from it sets
    // PostedInPicker and ReadPickerRequest can pick it at once.
    if (PickerMode)
        HookAfterPost();
    FDataSet->Append();
}

void TfrmBaseGridForm::actnEditExecute()
{
    if (!FDataSet)
        return;
    if (PickerMode)
        HookAfterPost();
    FDataSet->Edit();
}

void TfrmBaseGridForm::actnDeleteExecute()
{
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty())
        return;
    // A subclass can veto the delete through DeleteBlocked before the user is asked to confirm.
    if (DeleteBlocked())
        return;
    if (CyrMessageDlg(QStringLiteral("Моля, потвърдете изтриване!"), mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // The row's own deletes (BeforeDeleteRow) and the row stand or fall
    // together: a failure rolls back both and leaves the list as it was.
    if (TDBTransaction *tr = FDataSet->Transaction()) {
        TUnitOfWork unit(*tr, {FDataSet});
        BeforeDeleteRow();
        FDataSet->Delete();
        unit.Commit();
        return;
    }
    // Without a transaction, the same two steps run in the same order.
    BeforeDeleteRow();
    FDataSet->Delete();
}

void TfrmBaseGridForm::GridDoubleClicked()
{
    if (!FDataSet || !FDataSet->Active() || FDataSet->IsEmpty())
        return;
    // In picker mode a double click chooses the row. Otherwise it edits the row, but only when the
    // edit action is enabled.
    if (PickerMode)
        Run([this] { Pick(); });
    else if (actnEdit->isEnabled())
        actnEdit->trigger();
}

void TfrmBaseGridForm::Pick()
{
    // Picked records whether there was a row to choose; the modal result is OK in either case.
    Picked = FDataSet && FDataSet->Active() && !FDataSet->IsEmpty();
    UnhookAfterPost();
    SetModalResult(mrOk);
}

void TfrmBaseGridForm::StoreSelection()
{
    // The key is published under "<ListName>::SELECTION" for the caller. Nothing is stored unless
    // the form is a picker and a row was picked.
    if (PickerMode && Picked)
        PutGlobalValue(ListName + QStringLiteral("::SELECTION"), CurrentKey());
}

bool TfrmBaseGridForm::CloseQuery(int Result)
{
    if (FDataSet && FDataSet->IsEditing()) {
        // A row that cannot be posted keeps the list open, in edit; when the
        // program ends on the system's request it is cancelled instead.
        try {
            FDataSet->Post();
        } catch (...) {
            if (!ClosingForShutdown()) {
                HandleException(std::current_exception());
                return false;
            }
            FDataSet->Cancel();
        }
    }
    // If the base form refuses to close, the selection is not stored and the hook stays in place.
    if (!TfrmBaseForm::CloseQuery(Result))
        return false;
    StoreSelection();
    UnhookAfterPost();
    return true;
}

void TfrmBaseGridForm::ReadPickerRequest()
{
    const QString ret = TakeGlobalValue(ListName + QStringLiteral("::RETURN_SELECTION"), QString()).toString();
    const QString cmd = TakeGlobalValue(ListName + QStringLiteral("::SHOWCMD"), QString()).toString();
    // The default marker string stands for "no key given", so any real key of another value or
    // type can be told apart from it.
    const QVariant key = TakeGlobalValue(ListName + QStringLiteral("::KEY"), QStringLiteral("-EMPTY-"));
    // Nothing addressed to this list outlives its opening.
    DropGlobalValues(ListName);
    // A RETURN_SELECTION value of "1" turns on picker mode. The grid becomes read-only, the title
    // gets the picker suffix once, forms that cannot edit select whole rows, and the toolbar is
    // rebuilt to show Pick.
    if (ret == QLatin1String("1")) {
        PickerMode = true;
        ShowPick = true;
        Picked = false;
        PostedInPicker = false;
        if (!windowTitle().endsWith(QStringLiteral(" [избор]")))
            setWindowTitle(windowTitle() + QStringLiteral(" [избор]"));
        Grid->SetReadOnly(true);
        if (!CanEdit)
            Grid->SetRowSelect(true);
        RelayoutToolbar();
    }
    // isKey is false only for the marker string itself, so any stored key, even a null one, counts
    // as given.
    const bool isKey = !(key.typeId() == QMetaType::QString && key.toString() == QLatin1String("-EMPTY-"));
    // NEW appends a row, POS moves to the key, and EDIT moves to the key and then edits. After NEW
    // or EDIT in picker mode, a post that happened during the action picks the row at once and
    // closes the form with OK.
    if (cmd == QLatin1String("NEW")) {
        Run([this] { actnInsertExecute(); });
        if (PickerMode && PostedInPicker)
            Pick();
    } else if (cmd == QLatin1String("POS")) {
        if (isKey)
            LocateKey(key);
    } else if (cmd == QLatin1String("EDIT")) {
        if (isKey)
            LocateKey(key);
        Run([this] { actnEditExecute(); });
        if (PickerMode && PostedInPicker)
            Pick();
    }
    UpdateActions();
}

void TfrmBaseGridForm::TakeCommand()
{
    // Nothing happens unless a SHOWCMD is pending for this list.
    if (!GlobalValues().Contains(ListName + QStringLiteral("::SHOWCMD")))
        return;
    ShowAllForCommand();
    ReadPickerRequest();
}

void TfrmBaseGridForm::actnRefreshExecute()
{
    ReopenKeepPosition();
}

void TfrmBaseGridForm::ReopenKeepPosition()
{
    if (!FDataSet)
        return;
    if (FDataSet->Active())
        FDataSet->CheckBrowseMode(); // a row in edit is posted, not dropped
    // The dataset is closed and reopened with its controls disabled. Server sort is applied in
    // between, so the new ORDER BY takes effect on Open. Controls are re-enabled on both the
    // normal path and the exception path.
    FDataSet->DisableControls();
    try {
        RememberCurrent();
        FDataSet->Close();
        if (ServerSort)
            ApplyServerSort();
        FDataSet->Open();
        // Moves to the last row and back to the first before the remembered key is located.
        FDataSet->Last();
        FDataSet->First();
        ReturnToRemembered();
    } catch (...) {
        FDataSet->EnableControls();
        throw;
    }
    FDataSet->EnableControls();
}

void TfrmBaseGridForm::SetSortFields(const QStringList &FieldNames, const QStringList &SqlExpressions)
{
    // Two parallel lists: the field names that can be sorted on the server, and the SQL expression
    // to order by for each one. A missing expression falls back to the field name.
    FSortFieldNames = FieldNames;
    FSortExpressions = SqlExpressions;
}

QString TfrmBaseGridForm::ServerSortList() const
{
    QStringList parts;
    TDataSetModel *m = Grid->Model();
    // In the order the user marked the columns.
    for (int c : m->SortedColumns()) {
        const QString field = m->Column(c).FieldName;
        // The column's field is looked up among the sort field names without regard to case.
        // Columns not listed are left out of the server's ORDER BY.
        const qsizetype at = [&] {
            for (qsizetype i = 0; i < FSortFieldNames.size(); ++i)
                if (FSortFieldNames[i].compare(field, Qt::CaseInsensitive) == 0)
                    return i;
            return qsizetype(-1);
        }();
        if (at < 0)
            continue;
        // Marker 2 sorts descending and any other marker ascending. For example, marks on NAME (2)
        // and then ID (1), with expressions "c.NAME" and "c.ID", give "c.NAME DESC, c.ID ASC".
        parts << FSortExpressions.value(at, field) +
                     (m->Column(c).SortMarker == 2 ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return parts.join(QStringLiteral(", "));
}

void TfrmBaseGridForm::ApplyServerSort()
{
    if (!FDataSet)
        return;
    const QString list = ServerSortList();
    // When no marked column is sortable on the server, the statement is left as it is, including
    // any ORDER BY it already has.
    if (list.isEmpty())
        return;
    const QString sql = WithOrderBy(FDataSet->SelectSQL(), list);
    if (sql == FDataSet->SelectSQL())
        return;
    const bool wasActive = FDataSet->Active();
    QVariantMap saved;
    // Parameter values are saved by name before the SQL text changes. Afterwards they are put back
    // into every parameter of the same name that still exists.
    for (int i = 0; i < FDataSet->ParamCount(); ++i)
        saved.insert(FDataSet->Param(i).Name(), FDataSet->Param(i).Value);
    if (wasActive)
        RememberCurrent();
    FDataSet->SetSelectSQL(sql);
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        if (TParam *p = FDataSet->FindParam(it.key()))
            p->Value = it.value();
    // The dataset is reopened here only if it was open. ReopenKeepPosition calls this while the
    // dataset is closed and opens it itself.
    if (wasActive) {
        FDataSet->Open();
        ReturnToRemembered();
    }
}

void TfrmBaseGridForm::SetDSParam(const QString &Name, const QVariant &Value)
{
    // The base form ignores parameter requests; TIBGridForm overrides this method to set a named
    // parameter.
    Q_UNUSED(Name);
    Q_UNUSED(Value);
}

void TfrmBaseGridForm::SetParamAndOpen(TDataSet *DataSet, const QString &Name, const QVariant &Value)
{
    if (!DataSet)
        return;
    DataSet->ParamByName(Name).SetValue(Value);
    // An open dataset is refreshed with the new value, while a closed one is opened.
    if (DataSet->Active())
        DataSet->Refresh();
    else
        DataSet->Open();
}

void TfrmBaseGridForm::SetParamsAndOpen(TDataSet *DataSet, const QString &Names, const QVariantList &Values)
{
    if (!DataSet)
        return;
    // Names pair with Values by position, and names without a matching value are set to an empty
    // QVariant. An empty name list sets nothing and opens nothing.
    const QStringList names = Names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        return;
    for (qsizetype i = 0; i < names.size(); ++i)
        DataSet->ParamByName(names[i].trimmed()).SetValue(Values.value(i));
    if (DataSet->Active())
        DataSet->Refresh();
    else
        DataSet->Open();
}

// --- filter ---

bool TfrmBaseGridForm::ApplyWhere(const QString &, const QVariantMap &)
{
    // The base form accepts every filter without touching the data; an override returns false to
    // reject one.
    return true;
}

void TfrmBaseGridForm::EnsureBaseCaption()
{
    // The plain title is captured only once, and never while a filter is active, because the title
    // then carries the filter text.
    if (BaseCaption.isEmpty() && !FilterActive)
        BaseCaption = windowTitle();
}

void TfrmBaseGridForm::RemoveFilter()
{
    EnsureBaseCaption();
    // "where (1=1)" is the anchor text that TIBGridForm looks for and replaces in the SQL.
    WhereClause = QStringLiteral("where (1=1)");
    FilterActive = false;
    setWindowTitle(BaseCaption);
    UpdateActions();
}

void TfrmBaseGridForm::ShowFilterCaption(const QString &Text)
{
    EnsureBaseCaption();
    setWindowTitle(BaseCaption + QStringLiteral(" [") + Text + QLatin1Char(']'));
}

void TfrmBaseGridForm::SetFilter(const QString &Expression, const QString &Caption, const QVariantMap &Params)
{
    // Wraps the expression, so "A > 1" gives "where (A > 1)". WhereClause takes the new text only
    // after ApplyWhere succeeds, because the next filter searches the SQL for WhereClause in order
    // to replace it.
    const QString where = QStringLiteral("where (") + Expression + QLatin1Char(')');
    if (!ApplyWhere(where, Params))
        return;
    WhereClause = where;
    ShowFilterCaption(Caption);
    FilterActive = true;
    UpdateActions();
}

// --- search ---

bool TfrmBaseGridForm::ExecSearchDialog(TfrmSearchAct *Dialog)
{
    return Dialog->exec() == mrOk;
}

void TfrmBaseGridForm::actnFindExecute()
{
    if (!FDataSet || !FDataSet->Active())
        return;
    // Without application settings, there is no stored history, and the fields checked last time
    // in this form are used instead.
    TXMLSettings *root = AppSettingsExists() ? &AppSettings() : nullptr;
    const QString historyKey = ListName + QStringLiteral("_SearchHistory");
    const QString fieldsKey = ListName + QStringLiteral("_SearchFields");
    // Splits the stored text on LF, strips CR and drops empty lines, so text saved with CRLF
    // separators reads back as the same list.
    auto lines = [](const QString &text) {
        QStringList out;
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (!QString(l).remove(QLatin1Char('\r')).isEmpty())
                out << QString(l).remove(QLatin1Char('\r'));
        return out;
    };
    const QStringList history = root ? lines(root->ReadString(historyKey, QString())) : QStringList();
    const QStringList storedFields = root ? lines(root->ReadString(fieldsKey, QString())) : SearchFields;

    TfrmSearchAct dlg(this);
    dlg.SetCriteria(history);
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        TField &f = FDataSet->Fields(i);
        if (!f.Visible)
            continue;
        // Only visible fields are offered. A field is pre-checked when its name appears in the
        // stored list, compared without regard to case.
        dlg.AddField(f.DisplayName(), f.FieldName(), storedFields.contains(f.FieldName(), Qt::CaseInsensitive));
    }
    if (!ExecSearchDialog(&dlg))
        return;
    SearchText = dlg.CriteriaText();
    SearchFields = dlg.CheckedFields();
    if (root) {
        // The history keeps one line per criterion in the settings file: a
        // criterion of several lines, or one the file cannot hold, is searched
        // for but not remembered.
        const bool remembered = !SearchText.isEmpty() && IsWin1251Text(SearchText)
                                && !SearchText.contains(QLatin1Char('\n')) && !SearchText.contains(QLatin1Char('\r'));
        // The history is written back even when the criterion is not remembered, and in that case
        // the old list is kept unchanged.
        const QStringList h = remembered ? UpdateSearchHistory(history, SearchText) : history;
        root->WriteString(historyKey, h.join(QStringLiteral("\r\n")));
        root->WriteString(fieldsKey, SearchFields.join(QStringLiteral("\r\n")));
    }
    Search(false);
}

void TfrmBaseGridForm::actnFindNextExecute()
{
    Search(true);
}

bool TfrmBaseGridForm::Search(bool Next)
{
    if (!FDataSet || !FDataSet->Active())
        return false;
    TDataSetModel *m = Grid->Model();
    int start = 0;
    if (Next) {
        // Find-next starts one view row after the current one, so searching follows the grid's
        // display order. For example, a current row shown at view row 4 starts the search at 5.
        const int cur = m->ViewRow(FDataSet->CurrentRow());
        start = cur + 1;
    }
    int found = -1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FDataSet->DisableControls();
    try {
        // The result is a dataset row index, or -1 when nothing matches. SetRecNo needs that index
        // plus one.
        found = Grid->FindDataSetRow(SearchFields, SearchText, start);
        if (found >= 0 && found != FDataSet->CurrentRow())
            FDataSet->SetRecNo(found + 1);
    } catch (...) {
        // The wait cursor and the controls are restored on both the normal path and the exception
        // path.
        FDataSet->EnableControls();
        QApplication::restoreOverrideCursor();
        throw;
    }
    FDataSet->EnableControls();
    QApplication::restoreOverrideCursor();
    if (found >= 0) {
        FoundOnce = true;
        // The grid is synced only after controls are back on.
        Grid->SyncToDataSet();
    } else {
        // A miss clears FoundOnce, which disables find-next until the next hit.
        FoundOnce = false;
        ShowNotice(lnInfo, Next ? QStringLiteral("Друг такъв запис не е намерен!")
                                : QStringLiteral("Такъв запис не е намерен!"));
    }
    UpdateActions();
    return found >= 0;
}

// --- columns, printing, export ---

bool TfrmBaseGridForm::ExecColumnChooser(TdlgListChoose *Dialog)
{
    return Dialog->exec() == mrOk;
}

void TfrmBaseGridForm::actnColumnsExecute()
{
    TdlgListChoose dlg(this);
    dlg.setWindowTitle(QStringLiteral("Избор на колони за визуализация"));
    dlg.ShowAllNone(true);
    dlg.SetAllowDrag(false);
    TDataSetModel *m = Grid->Model();
    for (int c = 0; c < m->ColumnCount(); ++c)
        dlg.AddItem(m->ColumnTitle(c), m->Column(c).Visible, c);
    if (!ExecColumnChooser(&dlg))
        return;
    for (int i = 0; i < dlg.Count(); ++i)
        Grid->SetColumnVisible(dlg.ItemObject(i).toInt(), dlg.Checked(i));
}

void TfrmBaseGridForm::actnPrintExecute()
{
    PreviewGridPrint(Grid->PrintData(windowTitle()), this, PrintLandscape);
}

QString TfrmBaseGridForm::AskCsvFileName(const QString &Proposed)
{
    QFileDialog dlg(this, QStringLiteral("Запис на справката"), Proposed,
                    QStringLiteral("CSV файлове (*.CSV *.csv);;Всички файлове (*)"));
    // Uses Qt's own dialog, with .CSV added when the user types a name without a suffix.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("CSV"));
    dlg.selectFile(Proposed);
    // A cancelled dialog, or one with no selected file, returns an empty path.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

void TfrmBaseGridForm::OpenExportedFile(const QString &Path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}

void TfrmBaseGridForm::ExportCsv(const QString &Prefix)
{
    // The text is built before the user is asked for a name, so a cancelled dialog discards it.
    const QString text = GridToCsv(Grid);
    const QString proposed = QDir(CsvReportsFolder()).filePath(CsvFileName(Prefix, windowTitle()));
    const QString path = AskCsvFileName(proposed);
    if (path.isEmpty())
        return;
    try {
        WriteCsvFile(path, text);
    } catch (const ENotWin1251 &) {
        throw;
    } catch (...) {
        CyrMessageDlg(QStringLiteral("Файлът не може да се запише! Пробвайте отново с друго име!"), mtError,
                      {mbOK});
        return;
    }
    if (CyrMessageDlg(QStringLiteral("Справката е експортирана. Желаете ли да отворите файла в excel?"),
                      mtInformation, {mbYes, mbNo}) == mrYes)
        OpenExportedFile(path);
}

// --- TIBGridForm ---------------------------------------------------------

TIBGridForm::TIBGridForm(QWidget *owner) : TfrmBaseGridForm(owner)
{
    setObjectName(QStringLiteral("IBGridForm"));
    PagerPanel = new QWidget(this);
    PagerPanel->setObjectName(QStringLiteral("PagerPanel"));
    PagerPanel->hide();
    // layout() is the vertical layout created by the base form, so the hidden pager sits below the
    // grid splitter.
    layout()->addWidget(PagerPanel);
}

bool TIBGridForm::ApplyWhere(const QString &WhereText, const QVariantMap &Params)
{
    TDataSet *ds = DataSet();
    if (!ds)
        return false;
    const QString oldSql = ds->SelectSQL();
    QString sql = oldSql;
    const bool wasActive = ds->Active();
    if (wasActive)
        ds->CheckBrowseMode();
    // Controls are disabled and the current row is remembered up front. done returns to that row
    // and re-enables controls, and it is used on every exit.
    ds->DisableControls();
    RememberCurrent();
    auto done = [&] {
        ReturnToRemembered();
        ds->EnableControls();
    };
    // Swaps the current WhereClause for the new text. If the statement lacks that text, or the
    // text is unchanged and no parameters are given, nothing is reopened. Returning found tells
    // SetFilter whether to record the filter.
    const bool found = ReplaceWhere(sql, WhereClause, WhereText);
    // The same text with other bound values is read again.
    if (!found || (sql == oldSql && Params.isEmpty())) {
        try {
            done();
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        return found; // a statement without the anchor cannot be filtered
    }
    // The current parameter values are saved by name so that they survive the change of SQL text.
    QVariantMap saved;
    for (int i = 0; i < ds->ParamCount(); ++i)
        saved.insert(ds->Param(i).Name(), ds->Param(i).Value);
    auto restoreParams = [&] {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            if (TParam *p = ds->FindParam(it.key()))
                p->Value = it.value();
    };
    try {
        ds->Close();
        ds->SetSelectSQL(sql);
        restoreParams();
        // The filter's own parameters are set after the old values are restored, so they take
        // precedence over them.
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            ds->ParamByName(it.key()).SetValue(it.value());
        ds->Open();
    } catch (...) {
        // The filter cannot run: back to the statement as it was.
        const std::exception_ptr error = std::current_exception();
        // The old SQL text and parameters are restored, and the dataset is reopened only if it had
        // been open.
        try {
            ds->Close();
            ds->SetSelectSQL(oldSql);
            restoreParams();
            if (wasActive)
                ds->Open();
            done();
        } catch (...) {
            ds->EnableControls();
            throw;
        }
        // A typed value the database cannot take is told, with why.
        try {
            // Only encoding and text-length errors are reported to the user. Any other error ends
            // the filter quietly with false, and SetFilter then keeps the previous filter.
            std::rethrow_exception(error);
        } catch (const ENotWin1251 &) {
            HandleException(error);
        } catch (const ETextTooLong &) {
            HandleException(error);
        } catch (...) {
        }
        return false;
    }
    try {
        done();
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    return true;
}

void TIBGridForm::RemoveFilter()
{
    // Nothing to do when the list is already unfiltered.
    if (WhereClause == QLatin1String("where (1=1)"))
        return;
    TDataSet *ds = DataSet();
    if (ds) {
        // Unlike a filter, the plain statement must run: its error reaches the caller.
        const QString oldSql = ds->SelectSQL();
        QString sql = oldSql;
        // When the current WHERE text is not found in the SQL, the statement is left alone, but
        // the base method still resets the filter state and the title.
        if (ReplaceWhere(sql, WhereClause, QStringLiteral("where (1=1)"))) {
            if (ds->Active())
                ds->CheckBrowseMode();
            QVariantMap saved;
            for (int i = 0; i < ds->ParamCount(); ++i)
                saved.insert(ds->Param(i).Name(), ds->Param(i).Value);
            ds->DisableControls();
            try {
                RememberCurrent();
                ds->Close();
                ds->SetSelectSQL(sql);
                for (auto it = saved.cbegin(); it != saved.cend(); ++it)
                    if (TParam *p = ds->FindParam(it.key()))
                        p->Value = it.value();
                ds->Open();
                ReturnToRemembered();
            } catch (...) {
                ds->EnableControls();
                throw;
            }
            ds->EnableControls();
        }
    }
    TfrmBaseGridForm::RemoveFilter();
}

void TIBGridForm::SetDSParam(const QString &Name, const QVariant &Value)
{
    TDataSet *ds = DataSet();
    TParam *p = ds ? ds->FindParam(Name) : nullptr;
    // A missing dataset or parameter raises EListError naming the parameter.
    if (!p)
        throw EListError(Format(QStringLiteral("SetDSParam:Parameter does not exist \"%s\""), Name));
    p->SetValue(Value);
}

// --- TfrmList ------------------------------------------------------------

TfrmList::TfrmList(QWidget *owner) : TfrmBaseGridForm(owner)
{
    setObjectName(QStringLiteral("frmList"));
    // A preset with the list, filter and search buttons turned off. ListName prefixes the keys of
    // this list's global values and of its search settings.
    HasLists = false;
    CanFilter = false;
    CanFind = false;
    ListName = QStringLiteral("LIST_FORM");
}
