/*
 * Shows a month as a 7 by 7 item grid whose week cells show and toggle the rows of a bound
 * dataset. Rebuild lays out the month of FDate and asks DateMarked for each day. ClickCell toggles
 * a date by deleting or appending a row, then rebuilds. FDetached is a counter shared by Rebuild
 * and ClickCell: while it is above zero, dataset signals reaching DataChanged are dropped, so the
 * control's own changes never start a nested rebuild. The delegate paints each cell only from the
 * item data that Rebuild sets, including the MarkedRole flag.
 */
#include "orders/push_button_calendar.h"

#include "framework/data/dataset.h"
#include "framework/forms/application.h"
#include "framework/text/clock.h"
#include "orders/calendar_rules.h"

#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int MarkedRole = Qt::UserRole + 1;

// Draws a cell: its background, its text centred, and a frame around the
// selected cell (the selection never hides a marked day's colour).
class TCalendarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints from the item's roles instead of the default style, so a selected marked day keeps
    // its background and only gains a frame.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QBrush>());
        QFont font = option.font;
        if (index.data(MarkedRole).toBool())
            font.setBold(true);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (index.row() == 0) {
            // Day names wider than their cells are all drawn smaller alike, never cut.
            int advance = 0;
            const QFontMetrics metrics(font);
            for (int c = 0; c < index.model()->columnCount(); ++c)
                advance = std::max(advance, metrics.horizontalAdvance(index.model()->index(0, c).data().toString()));
            // Worked example: a cell 44 px wide gives a room of 40 px. A widest name of 50 px
            // gives scale 0.8, so a 12 px font becomes 9 px. The floor is 7 px, or 5 pt for
            // point-sized fonts.
            const int room = option.rect.width() - 4;
            if (advance > room && advance > 0) {
                const double scale = double(room) / advance;
                if (font.pixelSize() > 0)
                    font.setPixelSize(std::max(7, int(font.pixelSize() * scale)));
                else
                    font.setPointSizeF(std::max(5.0, font.pointSizeF() * scale));
            }
        }
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        painter->drawText(option.rect, Qt::AlignCenter, text);
        if (index.row() > 0 && (option.state & QStyle::State_Selected)) {
            QPen pen(option.palette.color(QPalette::Highlight));
            pen.setWidth(2);
            painter->setPen(pen);
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }
};

}  // namespace

TDBPushButtonCalendar::TDBPushButtonCalendar(QWidget *parent) : QTableWidget(calendar::Rows, calendar::Columns, parent)
{
    setObjectName(QStringLiteral("cal"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setItemDelegate(new TCalendarDelegate(this));
    for (int r = 0; r < calendar::Rows; ++r)
        for (int c = 0; c < calendar::Columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(r == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setItem(r, c, item);
        }
    FDate = Clock::today();
    // cellClicked gives the row first, while ClickCell takes the column first. A toggle error is
    // handed to HandleException instead of leaving the slot.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        try {
            ClickCell(column, row);
        } catch (...) {
            HandleException(std::current_exception());
        }
    });
    Rebuild();
}

void TDBPushButtonCalendar::SetDataSource(TDataSet *dataSet, const QString &fieldName)
{
    // Every signal of the previous dataset is disconnected from this control, so a replaced
    // dataset no longer triggers rebuilds. FDataSet is a QPointer, so a dataset destroyed
    // elsewhere reads as null, and DateMarked then answers false.
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    FFieldName = fieldName;
    if (dataSet) {
        for (auto signal : {&TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed})
            connect(dataSet, signal, this, &TDBPushButtonCalendar::DataChanged);
        for (auto signal : {&TDataSet::rowInserted, &TDataSet::rowRemoved, &TDataSet::rowUpdated})
            connect(dataSet, signal, this, [this](int) { DataChanged(); });
    }
    Rebuild();
}

void TDBPushButtonCalendar::DataChanged()
{
    // A signal arriving during the control's own Rebuild or ClickCell is dropped; the rebuild that
    // ends those steps shows the change.
    if (FDetached == 0)
        Rebuild();
}

void TDBPushButtonCalendar::SetCalendarDate(const QDate &date)
{
    // An invalid date is ignored. The same date skips the rebuild, so repeated calls do not emit
    // OnCalendarDateChange again.
    if (!date.isValid() || date == FDate)
        return;
    FDate = date;
    Rebuild();
}

void TDBPushButtonCalendar::PrevMonth() { SetCalendarDate(calendar::AddMonthsClamped(FDate, -1)); }
void TDBPushButtonCalendar::NextMonth() { SetCalendarDate(calendar::AddMonthsClamped(FDate, 1)); }
void TDBPushButtonCalendar::PrevYear() { SetCalendarDate(calendar::AddYearsClamped(FDate, -1)); }
void TDBPushButtonCalendar::NextYear() { SetCalendarDate(calendar::AddYearsClamped(FDate, 1)); }

QTableWidgetItem *TDBPushButtonCalendar::Cell(int column, int row)
{
    return item(row, column);
}

QString TDBPushButtonCalendar::CellText(int column, int row) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool TDBPushButtonCalendar::CellMarked(int column, int row) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell && cell->data(MarkedRole).toBool();
}

bool TDBPushButtonCalendar::DateMarked(const QDate &date) const
{
    // No dataset, a closed dataset or an invalid date all count as unmarked.
    if (!FDataSet || !FDataSet->Active() || !date.isValid())
        return false;
    return FDataSet->FindRow(FFieldName, QVariantList{QVariant(date)}) >= 0;
}

void TDBPushButtonCalendar::FillHeader()
{
    const bool longNames = calendar::LongHeaderNames(width());
    for (int c = 0; c < calendar::Columns; ++c) {
        QTableWidgetItem *cell = Cell(c, 0);
        cell->setText(calendar::HeaderName(c, longNames));
        cell->setBackground(palette().color(QPalette::Button));
        cell->setForeground(palette().color(QPalette::ButtonText));
    }
}

void TDBPushButtonCalendar::Rebuild()
{
    // Holds off dataset signals while the cells are refilled. A counter rather than a flag lets
    // Rebuild run inside ClickCell's own detached stretch without releasing it early.
    ++FDetached;
    const int year = FDate.year(), month = FDate.month();
    const int offset = calendar::MonthOffset(year, month);
    const int length = calendar::DaysInMonth(year, month);
    FillHeader();
    for (int r = 1; r < calendar::Rows; ++r)
        for (int c = 0; c < calendar::Columns; ++c) {
            // CellDay maps a cell to a day number through the month's offset. Numbers outside
            // 1..length leave the cell blank and unmarked.
            const int n = calendar::CellDay(c, r, offset);
            QTableWidgetItem *cell = Cell(c, r);
            const bool inMonth = n >= 1 && n <= length;
            const bool marked = inMonth && DateMarked(QDate(year, month, n));
            cell->setText(inMonth ? QString::number(n) : QString());
            cell->setData(MarkedRole, marked);
            cell->setBackground(marked ? SelectedColor : palette().color(QPalette::Base));
            cell->setForeground(palette().color(marked ? QPalette::Base : QPalette::Text));
            if (n == FDate.day())
                setCurrentCell(r, c);
        }
    --FDetached;
    viewport()->update();
    emit OnCalendarDateChange(DateMarked(FDate));
}

void TDBPushButtonCalendar::ClickCell(int column, int row)
{
    const QDate date = calendar::CellDate(FDate, column, row);
    if (!date.isValid())
        return;  // the header, or a cell outside the month
    // The marked state is read before FDate moves and before the toggle, so the signal and the
    // branch below both describe the day as it was clicked.
    const bool marked = DateMarked(date);
    FDate = date;
    setCurrentCell(row, column);
    emit OnCalendarDateChange(marked);
    if (!FDataSet || !FDataSet->Active())
        return;

    TDataSet &ds = *FDataSet;
    // Stays detached while the dataset appends, posts or deletes, so none of its signals rebuilds
    // the grid mid-toggle. The single Rebuild afterwards shows the outcome.
    ++FDetached;
    try {
        if (marked) {
            // Only the row of that date: never the current row when it is not found.
            if (ds.Locate(FFieldName, QVariant(date)))
                ds.Delete();
        } else {
            ds.Append();
            ds.FieldByName(FFieldName).SetAsDate(date);
            ds.Post();
        }
    } catch (...) {
        // A pending insert or edit is cancelled so the dataset is not left half-written, then the
        // dataset is re-read. Any error of this recovery is swallowed.
        try {
            if (ds.State() == TDataSetState::Insert || ds.State() == TDataSetState::Edit)
                ds.Cancel();
            ds.Refresh();  // what another station stored meanwhile
        } catch (...) {
            // The toggle's own error is the one to tell.
        }
        // The counter is released before Rebuild, so the grid shows the re-read data; the original
        // error is then rethrown.
        --FDetached;
        Rebuild();
        throw;
    }
    --FDetached;
    Rebuild();
}

void TDBPushButtonCalendar::SizeCells()
{
    const int line = showGrid() ? 1 : 0;
    // The viewport is divided evenly after one grid line per cell. For example, a 351 px viewport
    // with the grid shown gives (351 - 7) / 7 = 49, so each column is 50 px and one pixel stays
    // unused.
    const int w = (viewport()->width() - calendar::Columns * line) / calendar::Columns;
    const int h = (viewport()->height() - calendar::Rows * line) / calendar::Rows;
    for (int c = 0; c < calendar::Columns; ++c)
        setColumnWidth(c, w + line);
    for (int r = 0; r < calendar::Rows; ++r)
        setRowHeight(r, h + line);
}

void TDBPushButtonCalendar::resizeEvent(QResizeEvent *event)
{
    // The base handles the resize first, then the cell sizes follow the new viewport. The header
    // is refilled because the choice of long or short day names depends on the width.
    QTableWidget::resizeEvent(event);
    SizeCells();
    FillHeader();
}
