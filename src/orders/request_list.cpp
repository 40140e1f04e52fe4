/*
 * Builds the request list window: a grid over the window's own qRFQ dataset, filter controls, a
 * notes panel, status tabs and an export button, plus the edit and delete flows. Filters go from
 * the controls through BuildRequestFilter into the base's WHERE clause and parameters. Editing
 * opens an editor, made by the process-wide factory, on the very row of qRFQ. After a post or a
 * delete, the data module's shared qRFQ is refreshed and other forms are notified. A requests
 * notice from elsewhere reopens this list when it is not editing.
 */
#include "orders/request_list.h"

#include "db/db_value.h"
#include "framework/forms/application.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/formutils.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/masterdata_dm.h"
#include "orders/doc_list_parts.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A function-local static, created on first use and shared by every list. A list copies it when
// constructed, so a later SetRequestEditorFactory reaches only lists built afterwards.
TRequestEditorFactory &DefaultFactory()
{
    static TRequestEditorFactory factory;
    return factory;
}

// The three pictures of the document types: one direction, one direction
// with an annex, a circular trip.
QPixmap DocTypePicture(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = index == 0 ? QColor(30, 90, 170) : index == 1 ? QColor(30, 130, 60) : QColor(190, 100, 0);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (index == 2) {
        // Qt arc angles are in sixteenths of a degree: a 300 degree arc from 30 degrees leaves a
        // 60 degree gap on the right, beside which the open head path is drawn.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(13.5, 2.5);
        head.lineTo(13.8, 6.8);
        head.lineTo(9.6, 5.8);
        p.drawPath(head);
    } else {
        if (index == 1) {
            p.setBrush(QColor(235, 245, 235));
            p.drawRect(QRectF(3.5, 0.5, 7, 9));
            p.setBrush(Qt::NoBrush);
        }
        // When the annex sheet fills the top, the arrow moves down to y 12; otherwise it is
        // centred at y 8.
        const double y = index == 1 ? 12.0 : 8.0;
        p.drawLine(QPointF(2, y), QPointF(14, y));
        p.drawLine(QPointF(14, y), QPointF(10.5, y - 3.2));
        p.drawLine(QPointF(14, y), QPointF(10.5, y + 3.2));
    }
    return pm;
}

// Draws the document-type column as its picture, centred.
class TDocTypeDelegate : public TGridDelegate
{
public:
    explicit TDocTypeDelegate(TDataGrid *grid) : TGridDelegate(grid), FGrid(grid)
    {
        for (int i = 0; i < 3; ++i)
            FPictures << DocTypePicture(i);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The type column is looked up by field name on each paint; every other column paints as
        // usual.
        if (index.column() != FGrid->FindColumn(QStringLiteral("DOC_TYPE"))) {
            TGridDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The cell's text is the stored type; it is parsed, then cleared, so only the picture
        // shows. Empty text parses as 0, and a type outside 0..2 also falls back to picture 0, so
        // 5 draws the one-direction arrow.
        const int type = opt.text.trimmed().toInt();
        opt.text.clear();
        // The current row, when it is not selected and has no background of its own, gets a light
        // blue background.
        if (index.row() == FGrid->currentIndex().row() && !(option.state & QStyle::State_Selected) &&
            !index.data(Qt::BackgroundRole).isValid())
            opt.backgroundBrush = QColor(214, 230, 250);
        FGrid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, FGrid);
        const QPixmap &pm = FPictures.at(type >= 0 && type <= 2 ? type : 0);
        // Centred in the cell, nudged one pixel to the right.
        painter->drawPixmap(option.rect.center().x() - pm.width() / 2 + 1,
                            option.rect.center().y() - pm.height() / 2, pm);
    }

private:
    TDataGrid *FGrid;
    QList<QPixmap> FPictures;
};

}  // namespace

void SetRequestEditorFactory(TRequestEditorFactory factory) { DefaultFactory() = std::move(factory); }
const TRequestEditorFactory &RequestEditorFactory() { return DefaultFactory(); }

TfrmQuerys::TfrmQuerys(QWidget *owner, TMasterDataDM &dm) : TfrmDocListBase(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmQuerys"));
    setWindowTitle(QStringLiteral("Заявки"));
    BaseCaption = QStringLiteral("Заявки");
    ListName = QStringLiteral("RFQS");
    CanFind = true;
    CanFilter = true;
    HasLists = false;
    HasComments = true;
    CanPrint = dm.IsAdmin;
    // The factory is copied here; an empty one disables insert and edit in UpdateActions.
    EditorFactory = RequestEditorFactory();
    resize(1000, 620);

    qRFQ.setObjectName(QStringLiteral("qRFQ"));
    SetupRequestDataSet(qRFQ, dm);
    // These callbacks capture this; the destructor clears them.
    qRFQ.AfterPost = [this](TDataSet &) { qRFQAfterPost(); };
    qRFQ.AfterDelete = [this](TDataSet &) { qRFQAfterDelete(); };
    SetDataSet(&qRFQ);

    // --- The grid ---
    auto col = [this](const char *field, const char *title, int width, bool sortable) {
        TGridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        c.TitleButton = sortable;
        // Returns the new column's index, which is used below to reach the type and status
        // columns.
        return Grid->AddColumn(c);
    };
    col("RFQ_NO_D", "№", 70, true);
    col("RFQ_DATE", "Дата", 80, true);
    const int typeColumn = col("DOC_TYPE", "Тип", 34, false);
    Grid->Column(typeColumn).Alignment = Qt::AlignCenter;
    col("DESTINATION_D", "ОТ - ДО", 62, true);
    col("KARVONEL_D", "Превозвач", 180, true);
    col("DEADLINE", "Дата на дост.", 90, true);
    col("PRICE", "Навло", 80, false);
    col("PRICE_CURRENCY", "Валута", 50, false);
    const int statusColumn = col("RFQ_TYPE", "Статус", 90, false);
    col("LOAD_DESCRIPTION", "Описание на товара", 220, false);
    Grid->ColumnsChanged();
    Grid->SetReadOnly(true);
    Grid->SetRowSelect(true);
    Grid->SetMultiSelect(true);
    Grid->setItemDelegate(new TDocTypeDelegate(Grid));
    Grid->MultiSortMarking = true;
    // Sorting runs on the server. SetSortFields pairs each sortable grid field with the columns it
    // orders by, so RFQ_NO_D sorts by RFQ_NO and the calculated DESTINATION_D by
    // LOAD_CODE,UNLOAD_CODE.
    Grid->SortLocal = false;
    ServerSort = true;
    SetSortFields({QStringLiteral("RFQ_NO_D"), QStringLiteral("RFQ_DATE"), QStringLiteral("DESTINATION_D"),
                   QStringLiteral("KARVONEL_D"), QStringLiteral("DEADLINE")},
                  {QStringLiteral("RFQ_NO"), QStringLiteral("RFQ_DATE"), QStringLiteral("LOAD_CODE,UNLOAD_CODE"),
                   QStringLiteral("KARVONEL_D"), QStringLiteral("DEADLINE")});
    // The status column coloured by status.
    Grid->Model()->OnGetCellParams = [this, statusColumn](TCellParams &p) {
        // Applies only to the status column, and only while the dataset is open. The row's STATUS
        // is read by grid row, and an invalid colour from StatusColor leaves the default
        // background.
        if (p.Column != statusColumn || !qRFQ.Active())
            return;
        const QColor c = StatusColor(qRFQ.FieldByName(QStringLiteral("STATUS")).ValueAt(p.Row));
        if (c.isValid())
            p.Background = c;
    };

    // --- The comment panel: the notes of the request ---
    const orders::TNotesPanel notes = orders::AddNotesPanel(pnlComments, CommentSplitter);
    lblComments = notes.label;
    mmoComments = notes.memo;
    QFont bold = lblComments->font();
    btnCommentPanel->setChecked(true);

    // --- The export button beside the print button ---
    btnExcelExport = orders::MakeExportButton(ToolbarPanel);

    // --- The filter panel ---
    auto *fl = new QHBoxLayout(FiltersPanel);
    fl->setContentsMargins(6, 2, 6, 2);
    fl->setSpacing(4);
    auto button = [this](const char *name, const char *text) { return orders::FilterButton(FiltersPanel, name, text); };
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), FiltersPanel); };
    auto lookup = [this](const char *name, TDataSet &list, const char *fields, int width) {
        return orders::FilterLookup(FiltersPanel, name, list, fields, width);
    };
    // AddPeriodFilters makes the two date edits, the four period buttons and both country lookups
    // over dm.qCountries; the form keeps a pointer to each.
    const orders::TPeriodFilters period = orders::AddPeriodFilters(FiltersPanel, dm.qCountries);
    eDatefrom = period.from;
    eDateto = period.to;
    btnToday = period.today;
    btnYesterday = period.yesterday;
    btnThisWeek = period.week;
    btnThisMonth = period.month;
    cbCountryFrom = period.countryFrom;
    cbCountryTo = period.countryTo;
    cbKarvonel = lookup("cbKarvonel", dm.qKarvonels, "NAME", 260);
    btnRefresh = button("btnRefresh", "Обнови");
    btnRefresh->setToolTip(QStringLiteral("Обнови списъка"));
    auto *lblFilter = label("Филтър:");
    lblFilter->setFont(bold);
    // Two rows, so the list fits a screen 1024 pixels wide.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(2);
    auto *dates = new QHBoxLayout;
    auto *others = new QHBoxLayout;
    dates->addWidget(label("Дата от"));
    dates->addWidget(eDatefrom);
    dates->addWidget(label("Дата до"));
    dates->addWidget(eDateto);
    for (QPushButton *b : {btnToday, btnYesterday, btnThisWeek, btnThisMonth})
        dates->addWidget(b);
    dates->addStretch(1);
    others->addWidget(label("Превоз от"));
    others->addWidget(cbCountryFrom);
    others->addWidget(label("до"));
    others->addWidget(cbCountryTo);
    others->addSpacing(8);
    others->addWidget(label("Превозвач"));
    others->addWidget(cbKarvonel, 1);
    others->addWidget(btnRefresh);
    others->addStretch(1);
    rows->addLayout(dates);
    rows->addLayout(others);
    fl->addWidget(lblFilter, 0, Qt::AlignTop);
    fl->addLayout(rows, 1);
    FiltersPanel->show();

    // --- Under the grid: the tabs, the counter, the legend ---
    const orders::TDocListStrip strip =
        orders::AddDocListStrip(this, {QStringLiteral("Всички"), QStringLiteral("Висящи"), QStringLiteral("Документация")});
    tsDocuments = strip.tabs;
    lblStatus = strip.counter;
    lblLegend = strip.legend;
    LegendSwatches = strip.swatches;

    // --- Events ---
    auto guard = [this](const std::function<void()> &f) {
        // Wraps each slot so that an exception from a refresh, shortcut or export is shown by
        // HandleException instead of leaving the Qt slot.
        return [this, f] {
            try {
                f();
            } catch (...) {
                HandleException(std::current_exception());
            }
        };
    };
    connect(tsDocuments, &QTabBar::currentChanged, this, guard([this] { actnRefreshExecute(); }));
    connect(btnRefresh, &QPushButton::clicked, this, guard([this] { actnRefreshExecute(); }));
    connect(btnToday, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::Today)); }));
    connect(btnYesterday, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::Yesterday)); }));
    connect(btnThisWeek, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::ThisWeek)); }));
    connect(btnThisMonth, &QPushButton::clicked, this, guard([this] { DateShortcut(int(RequestPeriod::ThisMonth)); }));
    connect(btnExcelExport, &QToolButton::clicked, this, guard([this] { btnExcelExportClick(); }));
    // Every change of qRFQ's data, position or state updates the counter and the notes memo.
    for (auto signal : {&TDataSet::rowChanged, &TDataSet::refreshed, &TDataSet::opened, &TDataSet::closed,
                        &TDataSet::stateChanged})
        connect(&qRFQ, signal, this, [this] { DataSourceDataChange(); });
    connect(&qRFQ, &TDataSet::rowUpdated, this, [this] { DataSourceDataChange(); });
    connect(&qRFQ, &TDataSet::rowRemoved, this, [this] { DataSourceDataChange(); });
    RelayoutToolbar();
    // Runs once, so the counter and the memo are filled before any signal arrives.
    DataSourceDataChange();
}

TfrmQuerys::~TfrmQuerys()
{
    // Clearing the callbacks, which capture this, keeps the dataset from calling into the form
    // while it is torn down.
    qRFQ.AfterPost = nullptr;
    qRFQ.AfterDelete = nullptr;
}

void TfrmQuerys::actnRefreshExecute()
{
    // Built from the tab, both countries, the carrier and the two dates.
    const TRequestFilter f =
        BuildRequestFilter(tsDocuments->currentIndex(), cbCountryFrom->KeyValue(), cbCountryTo->KeyValue(),
                           cbKarvonel->KeyValue(), eDatefrom->Date(), eDateto->Date());
    const QString where = QStringLiteral("where (") + f.condition + QLatin1Char(')');
    // The whole WHERE text is compared with the one in use. Switching the tab or the carrier
    // changes the text and goes through SetFilter. Changing only the dates keeps the text, so only
    // the parameters are rebound before reopening on the same row.
    if (where != WhereClause) {
        // The new statement opens with the dates bound.
        SetFilter(f.condition, f.description, f.params);
    } else {
        // The same statement: the dates may have changed.
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            qRFQ.ParamByName(it.key()).SetValue(it.value());
        ShowFilterCaption(f.description);
        FilterActive = true;
        ReopenKeepPosition();
    }
    DataSourceDataChange();
    UpdateActions();
}

void TfrmQuerys::RemoveFilter()
{
    // Signals are blocked so that setting the tab does not run actnRefreshExecute before the other
    // filter controls are reset.
    tsDocuments->blockSignals(true);
    tsDocuments->setCurrentIndex(rtAll);
    tsDocuments->blockSignals(false);
    cbCountryFrom->SetKeyValue(QVariant());
    cbCountryTo->SetKeyValue(QVariant());
    cbKarvonel->SetKeyValue(QVariant());
    TIBGridForm::RemoveFilter();
    DataSourceDataChange();
}

void TfrmQuerys::DateShortcut(int period)
{
    // RequestPeriodDates turns the period and today into the from and to dates; the refresh then
    // applies them at once.
    const auto [from, to] = RequestPeriodDates(RequestPeriod(period), Clock::today());
    eDatefrom->SetDate(from);
    eDateto->SetDate(to);
    actnRefreshExecute();
}

void TfrmQuerys::DataSourceDataChange()
{
    ShowStatus(lblStatus);
    const QString notes = qRFQ.Active() && !qRFQ.IsEmpty() ? qRFQ.FieldByName(QStringLiteral("NOTES")).AsString()
                                                           : QString();
    // Compared first because setPlainText resets the memo's cursor and undo history even for the
    // same text.
    if (mmoComments->toPlainText() != notes)
        mmoComments->setPlainText(notes);
}

void TfrmQuerys::UpdateActions()
{
    TIBGridForm::UpdateActions();
    // Without an editor there is nothing to add or edit with.
    if (!EditorFactory) {
        actnInsert->setEnabled(false);
        actnEdit->setEnabled(false);
    }
    // Export needs an open dataset.
    if (btnExcelExport)
        btnExcelExport->setEnabled(qRFQ.Active());
}

int TfrmQuerys::ExecEditor(TfrmBaseDBEditForm *editor) { return editor->exec(); }

void TfrmQuerys::RefreshSharedRequests()
{
    if (FDm.qRFQ.Active())
        FDm.RefreshDataSet(FDm.qRFQ, QStringLiteral("ID"));
}

void TfrmQuerys::OpenEditor(bool newRequest, const QString &caption)
{
    // The editor is owned here and destroyed before the shared refresh. A null factory result is
    // raised as an error.
    std::unique_ptr<TfrmBaseDBEditForm> editor;
    try {
        editor.reset(EditorFactory(this, FDm, newRequest));
        if (!editor)
            throw EDataSetError(QStringLiteral("Редакторът на заявки не е наличен."));
        AdoptChildForm(editor.get(), nullptr);
        editor->setWindowTitle(caption);
        editor->SetDataSet(&qRFQ);
        ExecEditor(editor.get());
    } catch (...) {
        // Any failure cancels the pending insert or edit before the error goes on, so qRFQ is not
        // left in edit.
        if (qRFQ.IsEditing())
            qRFQ.Cancel();
        throw;
    }
    // An editor closed without posting leaves the row in insert or edit, and it is cancelled here;
    // a cancelled Append drops the new row.
    if (qRFQ.IsEditing())
        qRFQ.Cancel();
    editor.reset();
    // Refreshes the data module's copy of the current request, which after a post is the posted
    // one.
    if (qRFQ.Active() && !qRFQ.IsEmpty())
        RefreshSharedRequest(FDm, qRFQ.FieldByName(QStringLiteral("ID")).AsInteger());
    DataSourceDataChange();
}

void TfrmQuerys::actnInsertExecute()
{
    if (!EditorFactory || !qRFQ.Active())
        return;
    // Append comes before the editor opens, so the editor works on the new row of qRFQ itself.
    qRFQ.Append();
    OpenEditor(true, QStringLiteral("Заявка [добавяне]"));
}

void TfrmQuerys::actnEditExecute()
{
    if (!EditorFactory || !qRFQ.Active() || qRFQ.IsEmpty())
        return;
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    // Access depends on the DOC_ISOLATION setting, the user's info and the request's creator. A
    // refusal shows a message and leaves the row browsed.
    if (!RequestEditAllowed(FDm.GetConfigValue(QStringLiteral("DOC_ISOLATION")), user, FDm.CurrentUserId,
                            qRFQ.FieldValue(QStringLiteral("RFQ_CREATOR_ID")))) {
        CyrMessageDlg(NoAccessToDealText, mtWarning, {mbOK});
        return;
    }
    qRFQ.Edit();
    OpenEditor(false, QStringLiteral("Заявка [редакция]"));
}

void TfrmQuerys::actnDeleteExecute()
{
    if (!qRFQ.Active() || qRFQ.IsEmpty())
        return;
    const users::TUserInfo user = FDm.GetUserInfo(FDm.CurrentUserId);
    if (!RequestDeleteAllowed(FDm.GetConfigValue(QStringLiteral("DOC_ISOLATION")), user)) {
        CyrMessageDlg(NoRightToDeleteDealsText, mtWarning, {mbOK});
        return;
    }
    // The guard, the question, then the request's rows and its own row in
    // one unit (the base's delete).
    FRemovedPair = 0;
    // FRemovedPair is cleared just above, so an ID from an earlier delete never causes a reopen.
    // BeforeDeleteRow sets it from DeleteRequestDetails.
    TIBGridForm::actnDeleteExecute();
    // A paired request that went along is no longer shown either.
    if (FRemovedPair && qRFQ.FindRow(QStringLiteral("ID"), {FRemovedPair}) >= 0)
        ReopenKeepPosition();
    FRemovedPair = 0;
    DataSourceDataChange();
}

bool TfrmQuerys::DeleteBlocked()
{
    // Any blocker count above zero refuses the delete with an error message; true tells the caller
    // to stop.
    if (RequestDeleteBlockers(FDm, qRFQ.FieldByName(QStringLiteral("ID")).AsInteger()) > 0) {
        CyrMessageDlg(RequestInUseText, mtError, {mbOK});
        return true;
    }
    return false;
}

void TfrmQuerys::BeforeDeleteRow()
{
    // Deletes the request's detail rows and keeps the ID that DeleteRequestDetails answers, which
    // actnDeleteExecute uses to drop the paired request from view.
    FRemovedPair = DeleteRequestDetails(FDm, qRFQ.FieldByName(QStringLiteral("ID")).AsInteger());
}

void TfrmQuerys::qRFQAfterPost()
{
    // The ID is read from the posted row. The after-post work, the refresh of the data module's
    // copy and the notice to other forms all use it, in that order.
    const int id = qRFQ.FieldByName(QStringLiteral("ID")).AsInteger();
    AfterRequestPosted(FDm, id);
    RefreshSharedRequest(FDm, id);
    NotifyForms(naPosted, nkDocuments);
}

void TfrmQuerys::qRFQAfterDelete()
{
    // No row remains to refresh by ID after a delete, so the data module's whole copy is
    // refreshed.
    RefreshSharedRequests();
    NotifyForms(naDeleted, nkDocuments);
}

void TfrmQuerys::FormNotify(QObject *sender, int action, int kind)
{
    TIBGridForm::FormNotify(sender, action, kind);
    // Only requests notices reopen the list, and never while a row is in insert or edit, so a
    // pending edit is not disturbed.
    if (kind == nkRequests && qRFQ.Active() && !qRFQ.IsEditing())
        ReopenKeepPosition();
}

void TfrmQuerys::btnExcelExportClick()
{
    // Export is for administrators only, as printing is; a click by anyone else does nothing.
    if (!FDm.IsAdmin)
        return;
    ExportCsv(QStringLiteral("Заявки-"));
}

// The CSV file name is asked for through the save dialog of orders, starting from the proposed
// name.
QString TfrmQuerys::AskCsvFileName(const QString &Proposed) { return orders::AskCsvSaveName(this, Proposed); }
