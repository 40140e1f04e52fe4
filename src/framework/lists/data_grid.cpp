/*
 * Shows a TDataSet through a TDataSetModel in a QTableView, with a painted footer line, sort
 * markers set from the header, incremental search, saved column layouts and an optional
 * fit-to-width mode. The grid keeps the view's current row and the dataset's current record in
 * step in both directions; FSyncing marks a move the grid makes itself, so the other direction
 * does not echo it back. FBaseWidths holds each column's chosen width, from which FitColumns
 * scales the shown widths. FFitting marks the widths the grid sets itself, so SectionResized does
 * not take them for the user's. TGridDelegate draws edit buttons, check boxes, icons and the
 * current-row highlight, and edits pick-list columns in combo boxes.
 */
#include "framework/lists/data_grid.h"

#include "framework/data/dataset.h"
#include "framework/forms/application.h"
#include "framework/lists/grid_header.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

// The footer line of the grid: one cell under every visible column, drawn
// over the bottom of the rows' area and moving with the columns.
class TGridFooter : public QWidget
{
public:
    // No automatic background fill, because paintEvent fills its whole rectangle itself.
    TGridFooter(TDataGrid *Grid) : QWidget(Grid), Grid(Grid) { setAutoFillBackground(false); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        TDataSetModel *m = Grid->Model();
        QHeaderView *h = Grid->horizontalHeader();
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int c : Grid->VisibleColumns()) {
            // sectionViewportPosition follows horizontal scrolling and moved sections, so each
            // footer cell stays under its column's header; hidden columns are not in
            // VisibleColumns and get no cell.
            const int x = h->sectionViewportPosition(c);
            const int w = h->sectionSize(c);
            QRect r(x, 0, w, height());
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(r.topRight(), r.bottomRight());
            const TGridColumn &col = m->Column(c);
            if (col.Footer == TFooterKind::None)
                continue;
            Qt::Alignment a = col.Alignment & Qt::AlignHorizontal_Mask;
            // A column's own horizontal alignment wins. Without one, the alignment of the first
            // row's cell is used, or left when it has none, and Sum and Count footers are forced
            // to the right.
            if (!a) {
                const QVariant v = m->data(m->index(0, c), Qt::TextAlignmentRole);
                a = v.isValid() ? Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask
                                : Qt::Alignment(Qt::AlignLeft);
                if (col.Footer == TFooterKind::Sum || col.Footer == TFooterKind::Count)
                    a = Qt::AlignRight;
            }
            p.setPen(pal.color(QPalette::ButtonText));
            // Four pixels of padding on each side, with the text centred vertically.
            p.drawText(r.adjusted(4, 0, -4, 0), int(a | Qt::AlignVCenter), m->FooterText(c));
        }
        p.setPen(pal.color(QPalette::Mid));
        // The top border separates the footer from the rows drawn above it.
        p.drawLine(0, 0, width(), 0);
    }

private:
    TDataGrid *Grid;
};

TDataGrid::TDataGrid(QWidget *Parent) : QTableView(Parent)
{
    // The footer starts hidden; updateGeometries shows it once FooterHeight is nonzero.
    FFooter = new TGridFooter(this);
    FFooter->hide();
    FModel = new TDataSetModel(this);
    FHeader = new TGridHeader(this);
    setHorizontalHeader(FHeader);
    setModel(FModel);
    setItemDelegate(new TGridDelegate(this));

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: one line of text plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any printable key starts editing a cell, but keyPressEvent can take keys first for
    // incremental search.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    SetAlternateRowColor(true);
    setTabKeyNavigation(true);

    // Model errors go through ShowError, so a grid-level OnError handler sees them as well.
    FModel->OnError = [this](std::exception_ptr e) { ShowError(e); };
    connect(FHeader, &QHeaderView::sectionClicked, this, &TDataGrid::HeaderClicked);
    connect(FHeader, &QHeaderView::sectionResized, this, &TDataGrid::SectionResized);
    // The footer repaints whenever columns move, the grid scrolls sideways or the footer totals
    // change.
    connect(FHeader, &QHeaderView::sectionMoved, FFooter, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FModel, &TDataSetModel::footersChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FModel, &TDataSetModel::columnsReset, this, &TDataGrid::ApplyColumns);
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // the current cell follows the dataset after new rows
        QTimer::singleShot(0, this, &TDataGrid::SyncToDataSet);
        // The direct call places the cell now, and the queued call repeats it once the reset has
        // settled in the view.
        SyncToDataSet();
    });
    connect(FModel, &QAbstractItemModel::headerDataChanged, FHeader, [this] {
        FHeader->viewport()->update();
        // A new title can change the header's height, so the geometry is worked out again.
        updateGeometries();
    });
}

TDataGrid::~TDataGrid() = default;

void TDataGrid::SetDataSet(TDataSet *DataSet)
{
    // The row link to the previous dataset is dropped before the new one is attached, so only one
    // dataset moves the grid.
    disconnect(FRowConnection);
    FModel->SetDataSet(DataSet);
    if (DataSet)
        FRowConnection = connect(DataSet, &TDataSet::rowChanged, this, &TDataGrid::DataSetRowChanged);
    // Column widths, visibility and the current cell are rebuilt for the new dataset.
    ApplyColumns();
    SyncToDataSet();
}

TDataSet *TDataGrid::DataSet() const
{
    return FModel->DataSet();
}

int TDataGrid::AddColumn(const TGridColumn &Column)
{
    const int i = FModel->AddColumn(Column);
    return i;
}

// Builds a column with only its field, title and width set; every other setting keeps
// TGridColumn's default.
int TDataGrid::AddColumn(const QString &FieldName, const QString &Title, int Width)
{
    TGridColumn c;
    c.FieldName = FieldName;
    c.Title = Title;
    c.Width = Width;
    return AddColumn(c);
}

void TDataGrid::ColumnsChanged()
{
    FModel->ColumnsChanged();
    // After the model rebuilds its columns, the view's hidden state is copied from each column's
    // Visible flag.
    for (int i = 0; i < FModel->ColumnCount(); ++i)
        setColumnHidden(i, !FModel->Column(i).Visible);
    if (FAutoFit)
        FitColumns();
    updateGeometries();
    FFooter->update();
}

bool TDataGrid::ColumnVisible(int Index) const
{
    // An index out of range answers false instead of failing.
    return Index >= 0 && Index < FModel->ColumnCount() && FModel->Column(Index).Visible;
}

void TDataGrid::SetColumnVisible(int Index, bool Visible)
{
    if (Index < 0 || Index >= FModel->ColumnCount())
        return;
    // Both the definition and the view change, so SaveLayout and a later ColumnsChanged agree with
    // what is shown.
    FModel->Column(Index).Visible = Visible;
    setColumnHidden(Index, !Visible);
    if (FAutoFit)
        FitColumns();
    FHeader->viewport()->update();
    updateGeometries();
    FFooter->update();
}

void TDataGrid::SetColumnWidth(int Index, int Width)
{
    if (Index < 0 || Index >= FModel->ColumnCount())
        return;
    // Missing base widths are padded with 64, so a width can be set before ApplyColumns has filled
    // the list.
    while (FBaseWidths.size() <= Index)
        FBaseWidths.append(64);
    FBaseWidths[Index] = Width;
    FModel->Column(Index).Width = Width;
    // FFitting keeps SectionResized from taking this change for a user's drag. With auto-fit on,
    // FitColumns then scales from the new base width.
    FFitting = true;
    setColumnWidth(Index, Width);
    FFitting = false;
    if (FAutoFit)
        FitColumns();
}

QList<int> TDataGrid::VisibleColumns() const
{
    QList<int> out;
    // Walks the visual positions, so the answer is in screen order rather than model order,
    // without hidden sections. For example, three columns with column 2 dragged to the front and
    // column 1 hidden give [2, 0].
    for (int v = 0; v < FHeader->count(); ++v) {
        const int l = FHeader->logicalIndex(v);
        if (l >= 0 && l < FModel->ColumnCount() && !FHeader->isSectionHidden(l))
            out.append(l);
    }
    return out;
}

void TDataGrid::ApplyColumns(int First)
{
    // New columns (from First on; the ones before it are shown as they
    // were): their widths and visibility from their definitions, then any
    // layout that waited for them. A column added to many is set up alone,
    // so a grid of many columns is built in time linear in their number.
    First = std::clamp(First, 0, FModel->ColumnCount());
    // A First of 0 starts over. Otherwise the old columns' base widths are padded with defaults
    // and trimmed to First, so the loop below appends exactly one entry for each new column.
    if (First == 0)
        FBaseWidths.clear();
    for (int i = int(FBaseWidths.size()); i < First; ++i)
        FBaseWidths.append(FModel->DefaultWidth(i, fontMetrics()));
    FBaseWidths.resize(First);
    FFitting = true;
    for (int i = First; i < FModel->ColumnCount(); ++i) {
        const int w = FModel->DefaultWidth(i, fontMetrics());
        FBaseWidths.append(w);
        setColumnWidth(i, w);
        setColumnHidden(i, !FModel->Column(i).Visible);
    }
    FFitting = false;
    // A layout loaded before any column existed is applied here. It is cleared before use, so it
    // is applied once.
    if (!FPendingLayout.isEmpty() && FModel->ColumnCount() > 0) {
        const QByteArray l = FPendingLayout;
        FPendingLayout.clear();
        LoadLayout(l);
    }
    if (FAutoFit)
        FitColumns();
    updateGeometries();
}

void TDataGrid::SetAutoFitColWidths(bool On)
{
    FAutoFit = On;
    // Fitted columns always fill the viewport, so the horizontal scroll bar is turned off.
    setHorizontalScrollBarPolicy(On ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (On)
        FitColumns();
}

void TDataGrid::SetMultiSelect(bool On)
{
    FMultiSelect = On;
    // Multi-select always selects whole rows. Turning it off goes back to single cells only when
    // row select is off too.
    setSelectionMode(On ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (On)
        setSelectionBehavior(QAbstractItemView::SelectRows);
    else if (!FRowSelect)
        setSelectionBehavior(QAbstractItemView::SelectItems);
}

void TDataGrid::SetRowSelect(bool On)
{
    FRowSelect = On;
    setSelectionBehavior(On || FMultiSelect ? QAbstractItemView::SelectRows
                                            : QAbstractItemView::SelectItems);
}

void TDataGrid::SetAlternateRowColor(bool On)
{
    setAlternatingRowColors(On);
    // Only turning the colours on changes the palette's alternate row colour; turning them off
    // leaves the palette as it is.
    if (On) {
        QPalette p = palette();
        p.setColor(QPalette::AlternateBase, QColor(240, 245, 252));
        setPalette(p);
    }
}

void TDataGrid::SetReadOnly(bool On)
{
    FModel->ReadOnly = On;
}

int TDataGrid::FooterHeight() const
{
    // One line of text plus 8 pixels when the model has footers, otherwise 0, which hides the
    // footer.
    return FModel->HasFooters() ? fontMetrics().height() + 8 : 0;
}

void TDataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // FInGeometry keeps this from running again while the footer and the scroll bar are being
    // adjusted.
    if (FInGeometry || !FModel || !FFooter)
        return;
    FInGeometry = true;
    const int fh = FooterHeight();
    if (fh > 0) {
        const QRect vg = viewport()->geometry();
        // The footer covers the bottom fh pixels of the viewport, lying over the rows rather than
        // beside them.
        FFooter->setGeometry(vg.left(), vg.bottom() - fh + 1, vg.width(), fh);
        FFooter->show();
        FFooter->raise();
        // The rows can scroll above the footer.
        const int avail = std::max(1, viewport()->height() - fh);
        const int content = verticalHeader()->length();
        verticalScrollBar()->setPageStep(avail);
        verticalScrollBar()->setRange(0, std::max(0, content - avail));
        FFooter->update();
    } else {
        FFooter->hide();
    }
    FInGeometry = false;
}

void TDataGrid::scrollTo(const QModelIndex &Index, ScrollHint Hint)
{
    QTableView::scrollTo(Index, Hint);
    const int fh = FooterHeight();
    if (fh > 0 && Index.isValid()) {
        const QRect r = visualRect(Index);
        // The base scrollTo does not know about the footer, so a row whose bottom lies under the
        // footer is scrolled up by the overlap. For example, with a viewport of 300, a footer of
        // 24 and a row bottom at 290, the limit is 276 and the bar moves by 14.
        const int limit = viewport()->height() - fh;
        if (r.bottom() > limit)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + r.bottom() - limit);
    }
}

void TDataGrid::resizeEvent(QResizeEvent *Event)
{
    QTableView::resizeEvent(Event);
    // The viewport's width changes with the widget, so the fitted widths are worked out again.
    if (FAutoFit)
        FitColumns();
}

void TDataGrid::FitColumns()
{
    const QList<int> cols = VisibleColumns();
    if (cols.isEmpty())
        return;
    while (FBaseWidths.size() < FModel->ColumnCount())
        FBaseWidths.append(64);
    const int avail = viewport()->width();
    // A viewport with no width yet leaves the widths alone.
    if (avail <= 0)
        return;
    double total = 0;
    // Each visible column gets the share of the viewport width that its base width has of the
    // total; a base width under 1 counts as 1.
    for (int c : cols)
        total += std::max(1, FBaseWidths[c]);
    FFitting = true;
    int used = 0;
    for (int i = 0; i < cols.size(); ++i) {
        const int c = cols[i];
        // The last column takes whatever is left, so the rounding error ends up there, and every
        // width is at least 10. For example, base widths 100 and 50 in 300 pixels give 200, then
        // 300 - 200 = 100.
        int w = i + 1 == cols.size() ? avail - used
                                     : int(std::lround(std::max(1, FBaseWidths[c]) * avail / total));
        w = std::max(w, 10);
        setColumnWidth(c, w);
        used += w;
    }
    FFitting = false;
    FFooter->update();
}

void TDataGrid::SectionResized(int Logical, int, int NewSize)
{
    // Any change of width moves the footer cells, so the footer repaints even for the grid's own
    // changes.
    FFooter->update();
    // Widths the grid sets itself, and sections outside the model, stop here.
    if (FFitting || Logical < 0 || Logical >= FModel->ColumnCount())
        return;
    while (FBaseWidths.size() < FModel->ColumnCount())
        FBaseWidths.append(64);
    FModel->Column(Logical).Width = NewSize;
    // Without auto-fit, the user's width simply becomes the new base width.
    if (!FAutoFit) {
        FBaseWidths[Logical] = NewSize;
        return;
    }
    // The user resized a column: the columns to its right share what is left.
    const QList<int> cols = VisibleColumns();
    // The columns up to and including the resized one keep their widths. The columns to its right
    // share the rest of the viewport in proportion to their base widths, with at least 10 each.
    // For example, in a viewport of 500 with the left part now 300 wide, right base widths of 60
    // and 40 become 120 and 80.
    const int k = int(cols.indexOf(Logical));
    const int avail = viewport()->width();
    int used = 0;
    for (int i = 0; i <= k; ++i)
        used += columnWidth(cols[i]);
    double rightBase = 0;
    for (int i = k + 1; i < cols.size(); ++i)
        rightBase += std::max(1, FBaseWidths[cols[i]]);
    FFitting = true;
    if (k + 1 < cols.size()) {
        const int rest = std::max(avail - used, 10 * int(cols.size() - k - 1));
        int given = 0;
        for (int i = k + 1; i < cols.size(); ++i) {
            int w = i + 1 == cols.size()
                        ? rest - given
                        : int(std::lround(std::max(1, FBaseWidths[cols[i]]) * rest / rightBase));
            w = std::max(w, 10);
            setColumnWidth(cols[i], w);
            given += w;
        }
    }
    FFitting = false;
    // The widths now shown become the base widths, so a later fit keeps the user's choice.
    for (int c : cols)
        FBaseWidths[c] = columnWidth(c);
}

void TDataGrid::SetSortMarker(int Column, int Marker)
{
    if (Column < 0 || Column >= FModel->ColumnCount())
        return;
    // In single-column marking, every other column's marker and index are cleared.
    if (!MultiSortMarking) {
        for (int i = 0; i < FModel->ColumnCount(); ++i)
            if (i != Column) {
                FModel->Column(i).SortMarker = 0;
                FModel->Column(i).SortIndex = 0;
            }
    }
    TGridColumn &c = FModel->Column(Column);
    if (Marker == 0) {
        c.SortMarker = 0;
        c.SortIndex = 0;
    } else {
        // A column that gets its first marker goes after every column already marked. A column
        // that already has a marker keeps its place and changes only its direction.
        if (c.SortMarker == 0) {
            int maxIndex = 0;
            for (int i = 0; i < FModel->ColumnCount(); ++i)
                maxIndex = std::max(maxIndex, FModel->Column(i).SortIndex);
            c.SortIndex = maxIndex + 1;
        }
        c.SortMarker = Marker;
    }
    // renumber 1..n in their order
    const QList<int> sorted = FModel->SortedColumns();
    for (int i = 0; i < sorted.size(); ++i)
        FModel->Column(sorted[i]).SortIndex = i + 1;
    FHeader->viewport()->update();
}

void TDataGrid::ClearSortMarkers()
{
    // Rows are sorted again here only when SortLocal is set; otherwise only the markers go.
    FModel->ClearSortMarkers();
    if (SortLocal)
        FModel->SortRows();
    FHeader->viewport()->update();
}

void TDataGrid::HeaderClicked(int Section)
{
    // Only columns whose TitleButton is set react to a click.
    if (Section < 0 || Section >= FModel->ColumnCount() || !FModel->Column(Section).TitleButton)
        return;
    // Ctrl adds this column to the others only when multi-sort marking is on.
    const bool add = MultiSortMarking && (QApplication::keyboardModifiers() & Qt::ControlModifier);
    const int old = FModel->Column(Section).SortMarker;
    // A column with marker 1 flips to 2, and a column with 0 or 2 gets 1.
    const int marker = old == 1 ? 2 : 1;
    // A plain click marks this column alone: MultiSortMarking is turned off for the call and
    // restored afterwards.
    if (!add) {
        const bool keep = MultiSortMarking;
        MultiSortMarking = false;
        SetSortMarker(Section, marker);
        MultiSortMarking = keep;
    } else {
        SetSortMarker(Section, marker);
    }
    FHeader->viewport()->update();
    // An OnSortMarkingChanged that answers true replaces the local sort: the signal is still sent,
    // but the rows are not reordered here.
    if (OnSortMarkingChanged && OnSortMarkingChanged()) {
        emit sortMarkingChanged();
        return;
    }
    if (SortLocal) {
        TDataSet *ds = DataSet();
        if (ds && ds->Active()) {
            try {
                // A pending edit is posted before the rows are reordered. If posting fails, the
                // error is shown and the rows stay unsorted, with no sortMarkingChanged sent.
                ds->CheckBrowseMode();
            } catch (...) {
                ShowError(std::current_exception());
                return;
            }
        }
        FModel->SortRows();
        // The current cell follows the current record to its new row after the sort.
        SyncToDataSet();
    }
    emit sortMarkingChanged();
}

int TDataGrid::CurrentDataSetRow() const
{
    return FModel->DataSetRow(currentIndex().row());
}

QList<int> TDataGrid::SelectedDataSetRows() const
{
    QList<int> rows;
    if (selectionModel()) {
        QList<int> views;
        // The selected rows are taken in view order, top to bottom on screen, and mapped to
        // dataset rows; rows the model cannot map are dropped.
        for (const QModelIndex &i : selectionModel()->selectedRows())
            views.append(i.row());
        std::sort(views.begin(), views.end());
        for (int v : views) {
            const int r = FModel->DataSetRow(v);
            if (r >= 0)
                rows.append(r);
        }
    }
    // With nothing selected, the current row alone is answered, so callers can treat single and
    // multiple selection alike.
    if (rows.isEmpty() && CurrentDataSetRow() >= 0)
        rows.append(CurrentDataSetRow());
    return rows;
}

void TDataGrid::SyncToDataSet()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->CurrentRow() < 0)
        return;
    const int v = FModel->ViewRow(ds->CurrentRow());
    // Nothing happens when the current record has no row in the view, or is already the current
    // row.
    if (v < 0)
        return;
    if (currentIndex().row() == v)
        return;
    // The current column is kept. When there is none, or it is hidden, the first visible column is
    // used, or 0 when no column is visible.
    int col = currentIndex().isValid() ? currentIndex().column() : -1;
    if (col < 0 || isColumnHidden(col)) {
        const QList<int> vis = VisibleColumns();
        col = vis.isEmpty() ? 0 : vis.first();
    }
    // FSyncing keeps currentChanged from moving the dataset back while the grid follows it.
    FSyncing = true;
    const QModelIndex idx = FModel->index(v, col);
    if (selectionModel()) {
        // In multi-select, the selection is left as it is so the user's selection survives.
        // Otherwise the selection becomes the new cell, or its whole row under row select.
        selectionModel()->setCurrentIndex(idx, FMultiSelect ? QItemSelectionModel::NoUpdate
                                                            : QItemSelectionModel::ClearAndSelect |
                                                                  (FRowSelect ? QItemSelectionModel::Rows
                                                                              : QItemSelectionModel::NoUpdate));
    }
    FSyncing = false;
    // This is the grid's own scrollTo, so the row also comes clear of the footer.
    scrollTo(idx);
}

void TDataGrid::DataSetRowChanged()
{
    // The dataset moves the grid unless the grid itself is moving the dataset.
    if (!FSyncing)
        SyncToDataSet();
}

void TDataGrid::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTableView::currentChanged(Current, Previous);
    if (Previous.row() != Current.row())
        viewport()->update(); // the row highlight moves
    FFooter->update();
    // Moves that the grid made to follow the dataset are not sent back to it.
    if (FSyncing || !Current.isValid())
        return;
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    const int r = FModel->DataSetRow(Current.row());
    if (r < 0 || r == ds->CurrentRow())
        return;
    FSyncing = true;
    try {
        // SetRecNo counts from 1, so mapped row r is record r + 1. Leaving an edited record can
        // fail, which the catch below handles.
        ds->SetRecNo(r + 1);
        FSyncing = false;
    } catch (...) {
        FSyncing = false;
        // The row that could not be posted stays current, in edit.
        QTimer::singleShot(0, this, &TDataGrid::SyncToDataSet);
        ShowError(std::current_exception());
    }
}

void TDataGrid::ShowError(std::exception_ptr Error)
{
    // A grid's own OnError takes precedence over the application's default error box.
    if (OnError)
        OnError(Error);
    else
        HandleException(Error);
}

int TDataGrid::FindDataSetRow(const QStringList &FieldNames, const QString &Text, int FromViewRow) const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    std::vector<TField *> fields;
    // Unknown field names are skipped, and with none left there is nothing to search.
    for (const QString &n : FieldNames)
        if (TField *f = ds->FindField(n))
            fields.push_back(f);
    if (fields.empty())
        return -1;
    // Compared without regard to case in place: no upper-case copy of
    // every cell's text.
    const int rows = FModel->RowCount();
    // Searches in view order from FromViewRow down, without wrapping, and answers the dataset row
    // where any of the listed fields' display text contains Text.
    for (int v = std::max(0, FromViewRow); v < rows; ++v) {
        const int r = FModel->DataSetRow(v);
        for (TField *f : fields)
            if (f->DisplayTextAt(r).contains(Text, Qt::CaseInsensitive))
                return r;
    }
    return -1;
}

bool TDataGrid::IncSearchFrom(const QString &Text, int ViewRow)
{
    // Searches the current column, or the first visible column when there is no current cell.
    const int column = currentIndex().isValid() ? currentIndex().column() : VisibleColumns().value(0, -1);
    if (column < 0)
        return false;
    const int rows = FModel->RowCount();
    // A cell matches when its text starts with Text, ignoring case; the search runs from ViewRow
    // down and does not wrap.
    for (int v = std::max(0, ViewRow); v < rows; ++v)
        if (FModel->CellText(v, column).startsWith(Text, Qt::CaseInsensitive)) {
            // Moving the current cell also moves the dataset, through currentChanged.
            setCurrentIndex(FModel->index(v, column));
            return true;
        }
    return false;
}

void TDataGrid::EndIncSearch()
{
    // The empty text is signalled only when a search was going on.
    if (FIncText.isEmpty())
        return;
    FIncText.clear();
    emit incSearchChanged(FIncText);
}

bool TDataGrid::IncSearchKey(QKeyEvent *Event)
{
    // Shift and keypad do not count as modifiers, so capitals and keypad digits can be typed.
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const int key = Event->key();
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_CapsLock:
        return false; // a modifier pressed before the key it changes
    default:
        break;
    }
    // The search starts at the current row, so a longer text that still matches it stays there; no
    // current cell (-1) becomes row 0.
    const int row = std::max(0, currentIndex().row());
    if (!FIncText.isEmpty()) {
        // Backspace shortens the text and searches again from the current row. The key is always
        // taken, even when nothing matches.
        if (mods == Qt::NoModifier && key == Qt::Key_Backspace) {
            FIncText.chop(1);
            if (!FIncText.isEmpty())
                IncSearchFrom(FIncText, row);
            emit incSearchChanged(FIncText);
            return true;
        }
        // Ctrl+Enter looks for the next match below the current row, and beeps when there is none.
        if (mods == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            if (!IncSearchFrom(FIncText, row + 1))
                QApplication::beep();
            return true;
        }
        if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
            EndIncSearch();
            return true;
        }
    }
    const QString typed = Event->text();
    // A printable character extends the text only if the longer text matches somewhere; otherwise
    // the grid beeps and the text stays as it was. A space as the first character is not taken and
    // goes on to the view.
    if (mods == Qt::NoModifier && typed.size() == 1 && typed[0].isPrint()
        && !(FIncText.isEmpty() && typed[0].isSpace())) {
        const QString text = FIncText + typed;
        if (IncSearchFrom(text, row)) {
            FIncText = text;
            emit incSearchChanged(FIncText);
        } else {
            QApplication::beep();
        }
        return true;
    }
    // Any other key ends the search and goes on to the view.
    EndIncSearch();
    return false;
}

void TDataGrid::keyPressEvent(QKeyEvent *Event)
{
    // Incremental search runs only in read-only grids, and only while no cell editor is open.
    if (IncSearch && ReadOnly() && state() != QAbstractItemView::EditingState && IncSearchKey(Event)) {
        Event->accept();
        return;
    }
    const int key = Event->key();
    const bool plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Enter as Tab moves to the next visible column, or to the first visible column of the next
    // row. On the last cell it stays put, but the key is still taken.
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter) && EnterAsTab &&
        state() != QAbstractItemView::EditingState) {
        const QList<int> vis = VisibleColumns();
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && !vis.isEmpty()) {
            const int at = int(vis.indexOf(cur.column()));
            QModelIndex next;
            if (at >= 0 && at + 1 < vis.size())
                next = FModel->index(cur.row(), vis[at + 1]);
            else if (cur.row() + 1 < FModel->rowCount())
                next = FModel->index(cur.row() + 1, vis.first());
            if (next.isValid())
                setCurrentIndex(next);
        }
        Event->accept();
        return;
    }
    // Esc outside a cell editor cancels the dataset's pending edit. With nothing being edited, the
    // key goes on to the view.
    if (plain && key == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        TDataSet *ds = DataSet();
        if (ds && ds->IsEditing()) {
            try {
                ds->Cancel();
            } catch (...) {
                ShowError(std::current_exception());
            }
            Event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(Event);
}

void TDataGrid::mouseDoubleClickEvent(QMouseEvent *Event)
{
    const QModelIndex idx = indexAt(Event->pos());
    // A double click on a cell that will not open an editor is reported as rowDoubleClicked;
    // editable cells open their editor as usual.
    if (idx.isValid() && (!(FModel->flags(idx) & Qt::ItemIsEditable) ||
                          !(editTriggers() & QAbstractItemView::DoubleClicked))) {
        emit rowDoubleClicked();
        Event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(Event);
}

QByteArray TDataGrid::SaveLayout() const
{
    QJsonArray cols;
    for (int i = 0; i < FModel->ColumnCount(); ++i) {
        const TGridColumn &c = FModel->Column(i);
        QJsonObject o;
        o[QStringLiteral("field")] = c.FieldName;
        o[QStringLiteral("title")] = FModel->ColumnTitle(i);
        // The base width is stored where it is known, so a fitted grid saves the user's widths
        // rather than the scaled ones. The index is the column's visual position.
        o[QStringLiteral("width")] = i < FBaseWidths.size() ? FBaseWidths[i] : columnWidth(i);
        o[QStringLiteral("visible")] = c.Visible;
        o[QStringLiteral("index")] = FHeader->visualIndex(i);
        o[QStringLiteral("sort")] = c.SortMarker;
        o[QStringLiteral("sortIndex")] = c.SortIndex;
        cols.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("columns")] = cols;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

bool TDataGrid::LoadLayout(const QByteArray &Layout)
{
    if (Layout.isEmpty())
        return false;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Layout, &err);
    // Bad JSON, or JSON that is not an object, answers false and changes nothing.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonArray cols = doc.object().value(QStringLiteral("columns")).toArray();
    if (FModel->ColumnCount() == 0) {
        // the columns come when the dataset opens
        FPendingLayout = Layout;
        // True means the layout was accepted: ApplyColumns applies it once the columns appear.
        return true;
    }
    struct Stored
    {
        int Column;
        int Index;
    };
    QList<Stored> order;
    QList<bool> used(FModel->ColumnCount(), false);
    while (FBaseWidths.size() < FModel->ColumnCount())
        FBaseWidths.append(64);
    FFitting = true;
    for (const QJsonValue &v : cols) {
        const QJsonObject o = v.toObject();
        const QString field = o.value(QStringLiteral("field")).toString();
        int col = -1;
        // Columns are matched by field name, ignoring case. Each model column takes at most one
        // stored entry, so two columns of one field take the first and the second entry in turn.
        // Stored fields no longer in the grid are skipped.
        for (int i = 0; i < FModel->ColumnCount(); ++i)
            if (!used[i] && FModel->Column(i).FieldName.compare(field, Qt::CaseInsensitive) == 0) {
                col = i;
                break;
            }
        if (col < 0)
            continue;
        used[col] = true;
        TGridColumn &c = FModel->Column(col);
        const int w = o.value(QStringLiteral("width")).toInt(0);
        // A stored width of 0 or less, or no width at all, leaves the current width.
        if (w > 0) {
            FBaseWidths[col] = w;
            c.Width = w;
            setColumnWidth(col, w);
        }
        // Visibility defaults to true. The sort marker is clamped to 0..2, and a column without a
        // marker gets sort index 0.
        c.Visible = o.value(QStringLiteral("visible")).toBool(true);
        setColumnHidden(col, !c.Visible);
        c.SortMarker = std::clamp(o.value(QStringLiteral("sort")).toInt(0), 0, 2);
        c.SortIndex = c.SortMarker ? o.value(QStringLiteral("sortIndex")).toInt(0) : 0;
        // The stored visual index, or the column's own number when it is missing, orders the
        // columns below.
        order.append({col, o.value(QStringLiteral("index")).toInt(col)});
    }
    FFitting = false;
    // stable_sort keeps entries with equal stored indexes in their file order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Stored &a, const Stored &b) { return a.Index < b.Index; });
    // Put the stored columns in their stored order, at the places they held.
    QList<int> places;
    // The places the matched columns hold now are sorted, and the k-th place goes to the k-th
    // stored column. For example, with A at place 1, X at 2 and B at 3, and B stored before A, B
    // moves to 1 (A to 2, X to 3), then A moves to 3, which brings X back to 2.
    for (const Stored &s : order)
        places.append(FHeader->visualIndex(s.Column));
    std::sort(places.begin(), places.end());
    for (int i = 0; i < order.size(); ++i) {
        const int from = FHeader->visualIndex(order[i].Column);
        if (from != places[i])
            FHeader->moveSection(from, places[i]);
    }
    // The model takes in the new definitions; with a local sort, the restored markers reorder the
    // rows at once.
    FModel->ColumnsChanged();
    if (SortLocal && !FModel->SortedColumns().isEmpty()) {
        FModel->SortRows();
        SyncToDataSet();
    }
    if (FAutoFit)
        FitColumns();
    updateGeometries();
    return true;
}

TGridPrintData TDataGrid::PrintData(const QString &Title) const
{
    TGridPrintData d;
    d.Title = Title;
    // The visible columns are taken in screen order with their shown widths; the alignment comes
    // from the first row's cell, or is left when there are no rows.
    const QList<int> cols = VisibleColumns();
    for (int c : cols) {
        d.Captions << FModel->ColumnTitle(c);
        d.Widths << columnWidth(c);
        const QVariant a = FModel->rowCount() > 0
                               ? FModel->data(FModel->index(0, c), Qt::TextAlignmentRole)
                               : QVariant();
        d.Alignments << (a.isValid() ? Qt::Alignment(a.toInt()) : Qt::Alignment(Qt::AlignLeft));
    }
    d.RowCount = FModel->rowCount();
    TDataSetModel *m = FModel;
    // The callbacks keep the model pointer and a copy of the column list, and read the model each
    // time they are called, so they must not be used after the grid is gone. Their c counts among
    // the visible columns only.
    d.Text = [m, cols](int r, int c) {
        const int col = cols[c];
        // Check-box columns print a check mark when checked and nothing otherwise.
        if (m->Column(col).CheckBox)
            return m->data(m->index(r, col), Qt::CheckStateRole).toInt() == Qt::Checked
                       ? QStringLiteral("✓")
                       : QString();
        return m->CellText(r, col);
    };
    d.Background = [m, cols](int r, int c) { return m->CellParams(r, cols[c]).Background; };
    d.Foreground = [m, cols](int r, int c) { return m->CellParams(r, cols[c]).Foreground; };
    if (m->HasFooters())
        for (int c : cols)
            d.Footers << m->FooterText(c);
    return d;
}

// --- TGridDelegate ---

TGridDelegate::TGridDelegate(TDataGrid *AGrid) : QStyledItemDelegate(AGrid), Grid(AGrid) {}

QRect TGridDelegate::EditButtonRect(const QRect &Cell)
{
    // The button takes the right 18 pixels of the cell, or half the cell when the cell is narrower
    // than 36.
    const int w = std::min(18, Cell.width() / 2);
    return QRect(Cell.right() - w + 1, Cell.top(), w, Cell.height());
}

bool TGridDelegate::HasEditButton(const QModelIndex &Index) const
{
    const TDataSetModel *m = Grid->Model();
    return Index.isValid() && Index.column() < m->ColumnCount() && m->Column(Index.column()).EditButton;
}

void TGridDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const
{
    if (HasEditButton(Index)) {
        // The cell without the button's place, then the button.
        const QRect button = EditButtonRect(Option.rect);
        QStyleOptionViewItem cell = Option;
        cell.rect.setRight(button.left() - 1);
        PaintCell(Painter, cell, Index);
        QStyleOptionButton b;
        b.rect = button.adjusted(0, 1, -1, -1);
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.text = QStringLiteral("...");
        b.fontMetrics = Option.fontMetrics;
        QStyle *style = Grid->style();
        // The style draws the bevel, and the three dots are drawn afterwards in the button-text
        // colour; the painter's state is saved and restored around them.
        style->drawControl(QStyle::CE_PushButtonBevel, &b, Painter, Grid);
        Painter->save();
        Painter->setPen(Option.palette.color(QPalette::ButtonText));
        Painter->drawText(b.rect, Qt::AlignCenter, b.text);
        Painter->restore();
        return;
    }
    PaintCell(Painter, Option, Index);
}

void TGridDelegate::PaintCell(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const TDataSetModel *m = Grid->Model();
    // Icon columns centre the icon and the text, and get the current-row highlight unless the cell
    // is selected or has a background of its own.
    if (Index.column() < m->ColumnCount() && !m->Column(Index.column()).Icons.isEmpty()) {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        opt.decorationAlignment = Qt::AlignCenter;
        opt.decorationPosition = QStyleOptionViewItem::Top;
        opt.displayAlignment = Qt::AlignCenter;
        if (Index.row() == Grid->currentIndex().row() && !(Option.state & QStyle::State_Selected) &&
            !Index.data(Qt::BackgroundRole).isValid())
            opt.backgroundBrush = QColor(214, 230, 250);
        Grid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, Grid);
        return;
    }
    if (Index.column() < m->ColumnCount() && m->Column(Index.column()).CheckBox) {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        // For check-box columns, the style's own indicator and the text are turned off, the item
        // background is drawn, and then a check box centred in the cell.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        QStyle *style = Grid->style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, Grid);
        QStyleOptionButton box;
        box.state = QStyle::State_Enabled;
        box.state |= Index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                            : QStyle::State_Off;
        const QRect ind = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, Grid);
        box.rect = QRect(Option.rect.center().x() - ind.width() / 2,
                         Option.rect.center().y() - ind.height() / 2, ind.width(), ind.height());
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, Painter, Grid);
        return;
    }
    // The row under the cursor is highlighted even when it is not selected.
    if (Index.row() == Grid->currentIndex().row() && !(Option.state & QStyle::State_Selected) &&
        !Index.data(Qt::BackgroundRole).isValid()) {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        opt.backgroundBrush = QColor(214, 230, 250);
        Grid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, Grid);
        return;
    }
    QStyledItemDelegate::paint(Painter, Option, Index);
}

QWidget *TGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                                     const QModelIndex &Index) const
{
    const TDataSetModel *m = Grid->Model();
    const TGridColumn &c = m->Column(Index.column());
    // List-source and pick-list columns are edited in a combo box filled with the model's item
    // names.
    if (c.ListSource || !c.PickList.isEmpty()) {
        QStringList names, keys;
        m->ColumnItems(Index.column(), names, keys);
        auto *cb = new QComboBox(Parent);
        if (c.ListSource)
            cb->addItem(QString());  // the way back to no value
        cb->addItems(names);
        // Free text is allowed only for a pick list without a key list; a list source or a keyed
        // list allows only its items.
        cb->setEditable(c.KeyList.isEmpty() && !c.ListSource);
        cb->setFrame(false);
        // The popup opens once control is back in the event loop, and only if the editor is
        // visible by then.
        if (c.AutoDropDown)
            QTimer::singleShot(0, cb, [cb] {
                if (cb->isVisible())
                    cb->showPopup();
            });
        return cb;
    }
    QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    // A cell takes no more text than its column holds.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        if (TField *f = m->ColumnField(Index.column()); f && f->DataType() == TFieldType::String && f->Size > 0)
            edit->setMaxLength(f->Size);
    // For example, a string field of Size 30 limits the line edit to 30 characters.
    return editor;
}

void TGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    if (auto *cb = qobject_cast<QComboBox *>(Editor)) {
        const QString text = Index.data(Qt::EditRole).toString();
        // The cell's text selects the matching entry. With no match, an editable combo shows the
        // text, and a fixed one keeps its current item.
        const int i = cb->findText(text);
        if (i >= 0)
            cb->setCurrentIndex(i);
        else if (cb->isEditable())
            cb->setEditText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(Editor, Index);
}

void TGridDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{

    if (auto *cb = qobject_cast<QComboBox *>(Editor)) {
        // The combo's shown text is what gets written, as edit data.
        Model->setData(Index, cb->currentText(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(Editor)) {
        const QString text = edit->text();
        // setData answering true ends the edit.
        if (Model->setData(Index, text, Qt::EditRole))
            return;
        // Refused (its message is shown): while the grid keeps the focus the
        // cell opens again with the typed text, to be mended or left with Esc.
        // (By position: the refusal may reset the model.)
        const int row = Index.row(), column = Index.column();
        // QPointer, because the grid may be gone by the time the queued call runs.
        const QPointer<TDataGrid> grid(Grid);
        QTimer::singleShot(0, Grid, [grid, row, column, text] {
            if (!grid)
                return;
            const QModelIndex at = grid->model()->index(row, column);
            if (!at.isValid())
                return;
            QWidget *focus = QApplication::focusWidget();
            // The cell opens again only while the focus is still in the grid, so leaving the grid
            // with a refused value does not pull the user back.
            if (!focus || !(focus == grid || grid->isAncestorOf(focus)))
                return;
            grid->setCurrentIndex(at);
            grid->edit(at);
            // edit() fills the new editor from the model, so the visible line edit in the viewport
            // is then given the refused text.
            for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
                if (e->isVisible())
                    e->setText(text);
        });
        return;
    }
    QStyledItemDelegate::setModelData(Editor, Model, Index);
}

bool TGridDelegate::helpEvent(QHelpEvent *Event, QAbstractItemView *View, const QStyleOptionViewItem &Option,
                              const QModelIndex &Index)
{
    // Over the edit button, the column's EditButtonHint is shown. Elsewhere, or when there is no
    // hint, the usual cell tooltip applies.
    if (Event && Event->type() == QEvent::ToolTip && HasEditButton(Index) &&
        EditButtonRect(Option.rect).contains(Event->pos())) {
        const QString hint = Grid->Column(Index.column()).EditButtonHint;
        if (!hint.isEmpty()) {
            QToolTip::showText(Event->globalPos(), hint, View);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
}

bool TGridDelegate::editorEvent(QEvent *Event, QAbstractItemModel *Model,
                                const QStyleOptionViewItem &Option, const QModelIndex &Index)
{
    const TDataSetModel *m = Grid->Model();
    // Left-button presses, releases and double clicks on the edit button are all swallowed. Only
    // the release makes the cell current and reports editButtonClicked, with the model column and
    // the dataset row.
    if (HasEditButton(Index) &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease ||
         Event->type() == QEvent::MouseButtonDblClick)) {
        auto *me = static_cast<QMouseEvent *>(Event);
        if (me->button() == Qt::LeftButton && EditButtonRect(Option.rect).contains(me->position().toPoint())) {
            if (Event->type() == QEvent::MouseButtonRelease) {
                const int column = Index.column();
                const int row = m->DataSetRow(Index.row());
                Grid->setCurrentIndex(Index);
                emit Grid->editButtonClicked(column, row);
            }
            return true;  // the button's click: no editing, no double click
        }
    }
    if (Index.column() < m->ColumnCount() && m->Column(Index.column()).CheckBox) {
        // A check-box column that the model does not mark as checkable leaves the event unhandled.
        if (!(Model->flags(Index) & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        if (Event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(Event);
            // A left-button release inside the cell toggles the box, and so does the space key.
            toggle = me->button() == Qt::LeftButton && Option.rect.contains(me->position().toPoint());
        } else if (Event->type() == QEvent::MouseButtonDblClick) {
            return true; // no second toggle
        } else if (Event->type() == QEvent::KeyPress) {
            toggle = static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space;
        }
        if (!toggle)
            return false;
        const bool checked = Index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The answer is whatever setData answers for the toggled state.
        return Model->setData(Index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
}
