/*
 * Adapts a TDataSet to a Qt table model, with one column per grid column naming a field and one
 * row per dataset record, read either directly or through a local sort order. Dataset signals
 * drive the model: opening, closing and refreshing rebuild it, while single-row inserts, removals
 * and updates patch the row count and sort order in place. Field lookups and footer texts are
 * cached lazily and dropped whenever columns or data change. Columns are either automatic (from
 * the visible fields) or explicit, and any explicit change leaves automatic mode. Edits through
 * setData move the dataset to the row, put it in edit and store the value, and exceptions go to
 * OnError.
 */
#include "framework/lists/dataset_model.h"

#include "framework/data/dataset.h"
#include "framework/lists/grid_header.h"
#include "framework/text/formats.h"

#include <QCollator>
#include <QLocale>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {

// Both an invalid variant and a null one count as null, so such cells show empty text, sort before
// any value and are skipped in sums.
bool IsNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool IsIntegerField(const TField *f)
{
    return f && (f->DataType() == TFieldType::Integer || f->DataType() == TFieldType::LargeInt);
}

// Picks the formatter by the value's stored type. A bare time is placed on a fixed date so the
// date-time formatter can take it, every numeric type goes through the float formatter, and
// anything else is shown as plain text.
QString FormatByPattern(const QString &Pattern, const QVariant &Value)
{
    if (IsNullValue(Value))
        return QString();
    switch (Value.typeId()) {
    case QMetaType::QDate:
        return FormatDateAs(Pattern, Value.toDate());
    case QMetaType::QDateTime:
        return FormatDateTimeAs(Pattern, Value.toDateTime());
    case QMetaType::QTime:
        return FormatDateTimeAs(Pattern, QDateTime(QDate(1899, 12, 30), Value.toTime()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FormatFloatAs(Pattern, Value.toDouble());
    default:
        return Value.toString();
    }
}

// Three-way compare: -1, 0 or 1. A null sorts before any value, and two nulls are equal. The
// branch is chosen by A's type only, and B is converted to it: with A the int 5 and B the string
// "7", the integers 5 and 7 are compared, giving -1. Bools order false before true, and unordered
// defaults give 0.
int CompareValues(const QVariant &A, const QVariant &B, const QCollator &Collator)
{
    const bool an = IsNullValue(A);
    const bool bn = IsNullValue(B);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (A.typeId()) {
    case QMetaType::QString:
        return Collator.compare(A.toString(), B.toString());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qlonglong a = A.toLongLong(), b = B.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double a = A.toDouble(), b = B.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case QMetaType::QDate: {
        const QDate a = A.toDate(), b = B.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case QMetaType::QDateTime: {
        const QDateTime a = A.toDateTime(), b = B.toDateTime();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case QMetaType::QTime: {
        const QTime a = A.toTime(), b = B.toTime();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case QMetaType::Bool:
        return int(A.toBool()) - int(B.toBool());
    default: {
        const QPartialOrdering o = QVariant::compare(A, B);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        return 0;
    }
    }
}

} // namespace

TDataSetModel::TDataSetModel(QObject *Parent) : QAbstractTableModel(Parent) {}

TDataSetModel::~TDataSetModel()
{
    for (const auto &c : FConnections)
        disconnect(c);
}

// Setting the same dataset again does nothing. Otherwise the old dataset's connections are dropped
// before the new ones are made, so its signals no longer reach this model.
void TDataSetModel::SetDataSet(TDataSet *DataSet)
{
    if (FDataSet == DataSet)
        return;
    for (const auto &c : FConnections)
        disconnect(c);
    FConnections.clear();
    FDataSet = DataSet;
    if (DataSet) {
        // Opening, closing and refreshing rebuild the whole model, and row signals patch single
        // rows. Field and state changes only redraw the old and new current rows and the footers.
        FConnections << connect(DataSet, &TDataSet::opened, this, &TDataSetModel::Reset)
                     << connect(DataSet, &TDataSet::closed, this, &TDataSetModel::Reset)
                     << connect(DataSet, &TDataSet::refreshed, this, &TDataSetModel::Reset)
                     << connect(DataSet, &TDataSet::rowInserted, this, &TDataSetModel::RowInserted)
                     << connect(DataSet, &TDataSet::rowRemoved, this, &TDataSetModel::RowRemoved)
                     << connect(DataSet, &TDataSet::rowUpdated, this, &TDataSetModel::RowUpdated)
                     << connect(DataSet, &TDataSet::fieldChanged, this,
                                [this](TField *) { CurrentRowChanged(); })
                     << connect(DataSet, &TDataSet::stateChanged, this,
                                &TDataSetModel::CurrentRowChanged)
                     << connect(DataSet, &QObject::destroyed, this, [this] {
                            FConnections.clear();
                            Reset();
                        });
    }
    // Runs even for a null dataset, so views drop the old rows and columns.
    Reset();
}

// Rebuilds the model from the dataset. In automatic mode the columns are remade only when the
// ordered list of visible field names differs from the current columns. The row count comes from
// RecordCount, or 0 when there is no active dataset. Any old sort order is dropped, because row
// numbers may have changed.
void TDataSetModel::Reset()
{
    beginResetModel();
    InvalidateFields();
    InvalidateFooters();
    bool columnsMade = false;
    if (FAuto && FDataSet && FDataSet->Active()) {
        QStringList want;
        for (int i = 0; i < FDataSet->FieldCount(); ++i)
            if (FDataSet->Fields(i).Visible)
                want << FDataSet->Fields(i).FieldName();
        QStringList have;
        for (const TGridColumn &c : FColumns)
            have << c.FieldName;
        if (want != have) {
            MakeAutoColumns();
            columnsMade = true;
        }
    }
    FRows = FDataSet && FDataSet->Active() ? FDataSet->RecordCount() : 0;
    FOrder.clear();
    FInverse.clear();
    // SortRows opens its own model reset, so the outer reset is ended first and the two do not
    // nest.
    if (FRows > 0 && SortOnReset && !SortedColumns().isEmpty()) {
        // keep the local sort over the new rows
        endResetModel();
        SortRows();
    } else {
        endResetModel();
    }
    // Remembers the current row so CurrentRowChanged can redraw it after the dataset moves on.
    FLastCurrent = FDataSet && FDataSet->Active() ? FDataSet->CurrentRow() : -1;
    // columnsReset is sent only when automatic columns were actually remade, so the grid keeps its
    // widths otherwise.
    if (columnsMade)
        emit columnsReset(0);
    emit footersChanged();
}

// One default column per visible field, in field order. FDataSet must be set, which Reset checks
// before calling.
void TDataSetModel::MakeAutoColumns()
{
    FColumns.clear();
    for (int i = 0; i < FDataSet->FieldCount(); ++i) {
        const TField &f = FDataSet->Fields(i);
        if (!f.Visible)
            continue;
        TGridColumn c;
        c.FieldName = f.FieldName();
        FColumns.append(c);
    }
}

// Replaces all columns and leaves automatic mode, so a later Reset keeps them. WatchLists
// reconnects to any lookup datasets the new columns use.
void TDataSetModel::SetColumns(const QList<TGridColumn> &Columns)
{
    beginResetModel();
    FColumns = Columns;
    FAuto = false;
    WatchLists();
    InvalidateFields();
    InvalidateFooters();
    endResetModel();
    emit columnsReset(0);
    emit footersChanged();
}

// The first explicit column added in automatic mode first throws the automatic columns away. The
// new column is appended and its index returned.
int TDataSetModel::AddColumn(const TGridColumn &Column)
{
    if (FAuto) {
        FAuto = false;
        beginResetModel();
        FColumns.clear();
        endResetModel();
    }
    const int at = int(FColumns.size());
    beginInsertColumns(QModelIndex(), at, at);
    FColumns.append(Column);
    WatchLists();
    // The fields found for the columns before it stay valid.
    if (FFieldsValid && FDataSet && int(FFields.size()) == at)
        FFields.push_back(FDataSet->FindField(Column.FieldName));
    else
        InvalidateFields();
    InvalidateFooters();
    endInsertColumns();
    emit columnsReset(at);
    return at;
}

int TDataSetModel::AddColumn(const QString &FieldName, const QString &Title, int Width)
{
    TGridColumn c;
    c.FieldName = FieldName;
    c.Title = Title;
    c.Width = Width;
    return AddColumn(c);
}

// Returns to automatic mode. The Reset that follows rebuilds the columns from the visible fields
// when the dataset is active.
void TDataSetModel::ClearColumns()
{
    beginResetModel();
    FColumns.clear();
    FAuto = true;
    InvalidateFields();
    InvalidateFooters();
    endResetModel();
    Reset();
}

// The first column whose field name matches, ignoring case, or -1.
int TDataSetModel::FindColumn(const QString &FieldName) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].FieldName.compare(FieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// For use after columns were changed in place. It redoes list watching, drops both caches and
// redraws every header and cell.
void TDataSetModel::ColumnsChanged()
{
    WatchLists();
    InvalidateFields();
    InvalidateFooters();
    if (!FColumns.isEmpty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(FColumns.size()) - 1);
        if (FRows > 0)
            emit dataChanged(index(0, 0), index(FRows - 1, int(FColumns.size()) - 1));
    }
    emit footersChanged();
}

void TDataSetModel::InvalidateFields()
{
    FFieldsValid = false;
}

void TDataSetModel::InvalidateFooters()
{
    FFootersValid = false;
}

// Answers null for a column out of range, for no dataset, or for a field name the dataset does not
// have. After an invalidation the first call looks up the fields of all columns at once.
TField *TDataSetModel::ColumnField(int Column) const
{
    if (Column < 0 || Column >= FColumns.size() || !FDataSet)
        return nullptr;
    if (!FFieldsValid) {
        FFields.assign(FColumns.size(), nullptr);
        for (int i = 0; i < FColumns.size(); ++i)
            FFields[i] = FDataSet->FindField(FColumns[i].FieldName);
        FFieldsValid = true;
    }
    return FFields[Column];
}

// The column's own title comes first, then the field's display name, then the bare field name.
// Column must be in range.
QString TDataSetModel::ColumnTitle(int Column) const
{
    const TGridColumn &c = FColumns[Column];
    if (!c.Title.isEmpty())
        return c.Title;
    if (TField *f = ColumnField(Column))
        return f->DisplayName();
    return c.FieldName;
}

// A set width wins. Otherwise the field's display width in characters (10 without a field) is
// clamped to 3..40 and scaled by the font. For example, width 50 clamps to 40, giving 40 × 7 + 8 =
// 288 at an average width of 7. It is then widened to fit the last line of a '|'-separated title
// plus 12. A check-box column ignores the character width and uses only the title, at least 24
// pixels.
int TDataSetModel::DefaultWidth(int Column, const QFontMetrics &Metrics) const
{
    const TGridColumn &c = FColumns[Column];
    if (c.Width > 0)
        return c.Width;
    int chars = 10;
    if (TField *f = ColumnField(Column))
        chars = f->EffectiveDisplayWidth();
    chars = std::clamp(chars, 3, 40);
    int w = chars * Metrics.averageCharWidth() + 8;
    const QStringList parts = ColumnTitle(Column).split(QLatin1Char('|'));
    w = std::max(w, Metrics.horizontalAdvance(parts.last()) + 12);
    if (c.CheckBox)
        w = std::max(Metrics.horizontalAdvance(parts.last()) + 12, 24);
    return w;
}

int TDataSetModel::RowCount() const
{
    return FRows;
}

// Maps a view row through the sort order, where an empty order means identity. Gives -1 when the
// row is out of range, the dataset is inactive, or the mapped record no longer exists.
int TDataSetModel::DataSetRow(int ViewRow) const
{
    if (ViewRow < 0 || ViewRow >= FRows || !FDataSet || !FDataSet->Active())
        return -1;
    const int r = FOrder.empty() ? ViewRow : FOrder[size_t(ViewRow)];
    return r < FDataSet->RecordCount() ? r : -1;
}

// The inverse of DataSetRow, giving -1 outside 0..FRows-1.
int TDataSetModel::ViewRow(int DataSetRow) const
{
    if (DataSetRow < 0 || DataSetRow >= FRows)
        return -1;
    return FInverse.empty() ? DataSetRow : FInverse[size_t(DataSetRow)];
}

// The columns that carry a sort marker, in SortIndex order. The stable sort keeps equal SortIndex
// values in column order.
QList<int> TDataSetModel::SortedColumns() const
{
    QList<int> cols;
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].SortMarker != 0)
            cols.append(i);
    std::stable_sort(cols.begin(), cols.end(),
                     [this](int a, int b) { return FColumns[a].SortIndex < FColumns[b].SortIndex; });
    return cols;
}

// Only clears the markers and redraws the headers. The rows keep their present order until
// SortRows or a Reset.
void TDataSetModel::ClearSortMarkers()
{
    for (TGridColumn &c : FColumns) {
        c.SortMarker = 0;
        c.SortIndex = 0;
    }
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, int(FColumns.size()) - 1));
}

// Copies every sort column's values up front, then stable-sorts the record numbers by the keys in
// SortIndex order. Marker 2 sorts descending and any other nonzero marker ascending. Ties keep
// dataset order. Columns without a field are skipped. With no keys or fewer than two rows, the
// order stays empty, which means identity.
void TDataSetModel::SortRows()
{
    beginResetModel();
    FOrder.clear();
    FInverse.clear();
    const QList<int> cols = SortedColumns();
    if (!cols.isEmpty() && FRows > 1 && FDataSet && FDataSet->Active()) {
        struct Key
        {
            std::vector<QVariant> Values;
            bool Descending;
        };
        std::vector<Key> keys;
        for (int c : cols) {
            TField *f = ColumnField(c);
            if (!f)
                continue;
            Key k;
            k.Descending = FColumns[c].SortMarker == 2;
            k.Values.resize(size_t(FRows));
            for (int r = 0; r < FRows; ++r)
                k.Values[size_t(r)] = f->ValueAt(r);
            keys.push_back(std::move(k));
        }
        if (!keys.empty()) {
            // Strings compare in Bulgarian collation, ignoring case and without numeric mode, so
            // "10" sorts before "9".
            QCollator collator{QLocale(QLocale::Bulgarian, QLocale::Bulgaria)};
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            collator.setNumericMode(false);
            std::vector<int> order(static_cast<size_t>(FRows));
            for (int r = 0; r < FRows; ++r)
                order[size_t(r)] = r;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                for (const Key &k : keys) {
                    int c = CompareValues(k.Values[size_t(a)], k.Values[size_t(b)], collator);
                    if (c != 0)
                        return k.Descending ? c > 0 : c < 0;
                }
                return false;
            });
            FOrder = std::move(order);
            // FInverse is the inverse permutation. For values B, A, C sorted ascending, FOrder is
            // [1,0,2], and FInverse[1] = 0, FInverse[0] = 1, FInverse[2] = 2.
            FInverse.assign(FOrder.size(), 0);
            for (size_t v = 0; v < FOrder.size(); ++v)
                FInverse[size_t(FOrder[v])] = int(v);
        }
    }
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, int(FColumns.size()) - 1));
}

// Row is a dataset row number. Unsorted, it is also the view position. Sorted, the new row is not
// sorted into place; it goes just before the record that followed it in the dataset, or at the
// end.
void TDataSetModel::RowInserted(int Row)
{
    if (!FDataSet)
        return;
    int viewPos = Row;
    if (!FOrder.empty()) {
        // The new row goes before the row that now follows it in the dataset,
        // or at the end.
        const int next = Row; // the old row at this position moved to Row + 1
        viewPos = next < FRows ? FInverse[size_t(next)] : FRows;
    }
    viewPos = std::clamp(viewPos, 0, FRows);
    beginInsertRows(QModelIndex(), viewPos, viewPos);
    if (!FOrder.empty()) {
        for (int &r : FOrder)
            if (r >= Row)
                ++r;
        // For example, with FOrder [2,0,1] and Row = 1, viewPos is FInverse[1] = 2. The numbers
        // shift to [3,0,2] and the insert gives [3,0,1,2], so the new row 1 stands just before the
        // old row 1, now 2.
        FOrder.insert(FOrder.begin() + viewPos, Row);
        FInverse.assign(FOrder.size(), 0);
        for (size_t v = 0; v < FOrder.size(); ++v)
            FInverse[size_t(FOrder[v])] = int(v);
    }
    ++FRows;
    InvalidateFooters();
    endInsertRows();
    emit footersChanged();
}

// Rows out of range are ignored. The row's view position is removed, then higher record numbers
// shift down. For example, [3,0,1,2] with Row = 0 removes view position 1, giving [3,1,2] and then
// [2,0,1].
void TDataSetModel::RowRemoved(int Row)
{
    if (Row < 0 || Row >= FRows)
        return;
    const int viewPos = ViewRow(Row);
    beginRemoveRows(QModelIndex(), viewPos, viewPos);
    if (!FOrder.empty()) {
        FOrder.erase(FOrder.begin() + viewPos);
        for (int &r : FOrder)
            if (r > Row)
                --r;
        FInverse.assign(FOrder.size(), 0);
        for (size_t v = 0; v < FOrder.size(); ++v)
            FInverse[size_t(FOrder[v])] = int(v);
    }
    --FRows;
    InvalidateFooters();
    endRemoveRows();
    emit footersChanged();
}

// Redraws the row and the footers, but does not move the row to a new place in a local sort.
void TDataSetModel::RowUpdated(int Row)
{
    const int v = ViewRow(Row);
    InvalidateFooters();
    if (v >= 0 && !FColumns.isEmpty())
        emit dataChanged(index(v, 0), index(v, int(FColumns.size()) - 1));
    emit footersChanged();
}

// Redraws both the row that was current and the one that is current now, so both show their
// present values. The new current row is then remembered for the next change.
void TDataSetModel::CurrentRowChanged()
{
    if (!FDataSet)
        return;
    InvalidateFooters();
    if (!FColumns.isEmpty()) {
        for (int r : {FLastCurrent, FDataSet->Active() ? FDataSet->CurrentRow() : -1}) {
            const int v = ViewRow(r);
            if (v >= 0)
                emit dataChanged(index(v, 0), index(v, int(FColumns.size()) - 1));
        }
    }
    FLastCurrent = FDataSet->Active() ? FDataSet->CurrentRow() : -1;
    emit footersChanged();
}

bool TDataSetModel::HasFooters() const
{
    for (const TGridColumn &c : FColumns)
        if (c.Footer != TFooterKind::None)
            return true;
    return false;
}

// After an invalidation the first call computes the texts for all columns. Count is the record
// count, and Sum adds the non-null values. The format is the column's footer format, else the
// field's display format. Without either, an integer field's sum is rounded to a whole number (2,
// null, 3 gives "5"), and any other field shows 2 decimals. A column out of range gives "".
QString TDataSetModel::FooterText(int Column) const
{
    if (Column < 0 || Column >= FColumns.size())
        return QString();
    if (!FFootersValid) {
        FFooterCache.clear();
        const bool active = FDataSet && FDataSet->Active();
        const int rows = active ? FDataSet->RecordCount() : 0;
        for (int i = 0; i < FColumns.size(); ++i) {
            const TGridColumn &c = FColumns[i];
            QString text;
            switch (c.Footer) {
            case TFooterKind::None:
                break;
            case TFooterKind::Text:
                text = c.FooterText;
                break;
            case TFooterKind::Count:
                text = QString::number(rows);
                break;
            case TFooterKind::Sum: {
                TField *f = ColumnField(i);
                double sum = 0;
                if (f)
                    for (int r = 0; r < rows; ++r) {
                        const QVariant v = f->ValueAt(r);
                        if (!IsNullValue(v))
                            sum += v.toDouble();
                    }
                QString pattern = c.FooterFormat;
                if (pattern.isEmpty() && f)
                    pattern = f->DisplayFormat;
                if (!pattern.isEmpty())
                    text = FormatFloatAs(pattern, sum);
                else if (IsIntegerField(f))
                    text = QString::number(qlonglong(std::llround(sum)));
                else
                    text = FormatNumber(sum, 2);
                break;
            }
            }
            FFooterCache << text;
        }
        FFootersValid = true;
    }
    return FFooterCache.value(Column);
}

// Chooses the text in this order: lookup dataset, key list, column display format, field display
// text. A lookup shows ListField from the list row whose key equals the value, and empty text when
// the value is null, the list is inactive or no row matches.
QString TDataSetModel::CellText(int ViewRow, int Column) const
{
    TField *f = ColumnField(Column);
    const int r = DataSetRow(ViewRow);
    if (!f || r < 0)
        return QString();
    const TGridColumn &c = FColumns[Column];
    if (c.ListSource) {
        const QVariant v = f->ValueAt(r);
        TDataSet *list = c.ListSource;
        if (IsNullValue(v) || !list->Active())
            return QString();
        const int row = list->FindRow(c.ListKeyField, {v});
        TField *shown = list->FindField(c.ListField);
        return row >= 0 && shown ? shown->DisplayTextAt(row) : QString();
    }
    // Shows the PickList entry at the value's position in KeyList, else the raw value. For
    // example, KeyList ["1","2"] and PickList ["Yes","No"] show "No" for 2 and "5" for 5.
    if (!c.KeyList.isEmpty()) {
        const QVariant v = f->ValueAt(r);
        if (IsNullValue(v))
            return QString();
        const int k = c.KeyList.indexOf(v.toString());
        return k >= 0 ? c.PickList.value(k) : v.toString();
    }
    if (!c.DisplayFormat.isEmpty())
        return FormatByPattern(c.DisplayFormat, f->ValueAt(r));
    return f->DisplayTextAt(r);
}

bool TDataSetModel::IsListColumn(int Column) const
{
    const TGridColumn &c = FColumns[Column];
    return c.ListSource || !c.KeyList.isEmpty() || !c.PickList.isEmpty();
}

// Fills matching name and key lists for a list editor. Without a lookup dataset it gives the pick
// and key lists, and answers true only when there are names. With one it prefers ChoiceSource and
// answers true even when the lists stay empty because the dataset is inactive or a field is
// missing.
bool TDataSetModel::ColumnItems(int Column, QStringList &Names, QStringList &Keys) const
{
    Names.clear();
    Keys.clear();
    if (Column < 0 || Column >= FColumns.size())
        return false;
    const TGridColumn &c = FColumns[Column];
    if (!c.ListSource) {
        Names = c.PickList;
        Keys = c.KeyList;
        return !Names.isEmpty();
    }
    TDataSet *list = c.ChoiceSource ? c.ChoiceSource.data() : c.ListSource.data();
    if (!list || !list->Active())
        return true;
    TField *key = list->FindField(c.ListKeyField);
    TField *shown = list->FindField(c.ListField);
    if (!key || !shown)
        return true;
    for (int r = 0; r < list->RecordCount(); ++r) {
        Names << shown->DisplayTextAt(r);
        Keys << key->ValueAt(r).toString();
    }
    return true;
}

// Old connections are dropped first, so repeated calls do not stack them. Each distinct lookup
// dataset is opened if on demand and watched once. Any change in it redraws every cell, because
// shown lookup texts may change.
void TDataSetModel::WatchLists()
{
    for (const QMetaObject::Connection &c : std::as_const(FListConnections))
        disconnect(c);
    FListConnections.clear();
    QList<TDataSet *> watched;
    for (const TGridColumn &c : std::as_const(FColumns)) {
        if (!c.ListSource || watched.contains(c.ListSource.data()))
            continue;
        watched << c.ListSource.data();
        c.ListSource->OpenIfOnDemand();
        const auto repaint = [this] {
            if (FRows > 0 && !FColumns.isEmpty())
                emit dataChanged(index(0, 0), index(FRows - 1, int(FColumns.size()) - 1));
        };
        for (auto signal : {&TDataSet::opened, &TDataSet::closed, &TDataSet::refreshed})
            FListConnections << connect(c.ListSource.data(), signal, this, repaint);
        FListConnections << connect(c.ListSource.data(), &TDataSet::rowUpdated, this, repaint);
        FListConnections << connect(c.ListSource.data(), &TDataSet::rowInserted, this, repaint);
    }
}

// The cell callback runs only for a view row that maps to a record. p.Row is the dataset row.
TCellParams TDataSetModel::CellParams(int ViewRow, int Column) const
{
    TCellParams p;
    p.Row = DataSetRow(ViewRow);
    p.Column = Column;
    p.Field = ColumnField(Column);
    if (OnGetCellParams && p.Row >= 0)
        OnGetCellParams(p);
    return p;
}

int TDataSetModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRows;
}

int TDataSetModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FColumns.size());
}

// Check-box and icon columns give no display text; the delegate draws them. The hint is the same
// for every cell of a column. The background, foreground and font roles each call the cell
// callback separately.
QVariant TDataSetModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.column() >= FColumns.size())
        return QVariant();
    const TGridColumn &c = FColumns[Index.column()];
    switch (Role) {
    case Qt::DisplayRole:
        if (c.CheckBox || !c.Icons.isEmpty())
            return QVariant();
        return CellText(Index.row(), Index.column());
    case Qt::DecorationRole: {
        if (c.Icons.isEmpty())
            return QVariant();
        TField *f = ColumnField(Index.column());
        const int r = DataSetRow(Index.row());
        if (!f || r < 0)
            return QVariant();
        const QVariant v = f->ValueAt(r);
        bool ok = false;
        const int key = v.toInt(&ok);
        // The value must be a non-null integer within the icon list, else no icon is shown.
        if (IsNullValue(v) || !ok || key < 0 || key >= c.Icons.size())
            return QVariant();
        return c.Icons[key];
    }
    case Qt::ToolTipRole:
        return c.Hint.isEmpty() ? QVariant() : QVariant(c.Hint);
    case Qt::EditRole: {
        TField *f = ColumnField(Index.column());
        const int r = DataSetRow(Index.row());
        if (!f || r < 0)
            return QVariant();
        // List columns edit by the shown name, which StoreValue maps back to a key. The current
        // row shows the field's live text, and other rows show their stored value formatted.
        if (IsListColumn(Index.column()))
            return CellText(Index.row(), Index.column());
        if (r == FDataSet->CurrentRow())
            return f->Text();
        return f->FormatText(f->ValueAt(r), false);
    }
    case Qt::CheckStateRole: {
        if (!c.CheckBox)
            return QVariant();
        TField *f = ColumnField(Index.column());
        const int r = DataSetRow(Index.row());
        if (!f || r < 0)
            return QVariant();
        const QVariant v = f->ValueAt(r);
        // Compares string forms, so a null or any value other than CheckedValue shows unchecked.
        return !IsNullValue(v) && v.toString() == c.CheckedValue.toString() ? Qt::Checked
                                                                            : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        if (c.Alignment)
            return QVariant::fromValue(c.Alignment | Qt::AlignVCenter);
        TField *f = ColumnField(Index.column());
        // Numeric fields align right unless a key list or lookup replaces their text. A set
        // alignment is used with vertical centring.
        const bool right = f && f->IsNumeric() && c.KeyList.isEmpty() && !c.ListSource;
        return QVariant::fromValue(Qt::Alignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole: {
        if (!OnGetCellParams)
            return QVariant();
        const TCellParams p = CellParams(Index.row(), Index.column());
        return p.Background.isValid() ? QVariant(p.Background) : QVariant();
    }
    case Qt::ForegroundRole: {
        if (!OnGetCellParams)
            return QVariant();
        const TCellParams p = CellParams(Index.row(), Index.column());
        return p.Foreground.isValid() ? QVariant(p.Foreground) : QVariant();
    }
    case Qt::FontRole: {
        if (!OnGetCellParams)
            return QVariant();
        const TCellParams p = CellParams(Index.row(), Index.column());
        return p.FontChanged ? QVariant(p.Font) : QVariant();
    }
    default:
        return QVariant();
    }
}

// Only the horizontal header has data. The custom roles carry the sort marker, sort index and
// footer text to the header.
QVariant TDataSetModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= FColumns.size())
        return QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        return ColumnTitle(Section);
    case GridRoles::SortMarker:
        return FColumns[Section].SortMarker;
    case GridRoles::SortIndex:
        return FColumns[Section].SortIndex;
    case GridRoles::Footer:
        return FooterText(Section);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TGridColumn &c = FColumns[Index.column()];
    TField *field = ColumnField(Index.column());
    // A cell is editable only when the model, the column and the field all allow it and the field
    // is a data field. Check-box columns become checkable instead of editable.
    const bool editable = !ReadOnly && !c.ReadOnly && field && !field->ReadOnly &&
                          field->FieldKind() == TFieldKind::Data;
    if (editable)
        f |= c.CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool TDataSetModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || !(flags(Index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    return StoreValue(Index.row(), Index.column(), Value, Role);
}

// First makes the record current. SetRecNo takes r + 1 against the zero-based CurrentRow, and if
// the move did not happen the store fails. A check box accepts only the check-state role and
// stores CheckedValue or UncheckedValue.
bool TDataSetModel::StoreValue(int ViewRow, int Column, const QVariant &Value, int Role)
{
    TField *f = ColumnField(Column);
    const int r = DataSetRow(ViewRow);
    if (!f || r < 0)
        return false;
    const TGridColumn &c = FColumns[Column];
    try {
        if (FDataSet->CurrentRow() != r)
            FDataSet->SetRecNo(r + 1);
        if (FDataSet->CurrentRow() != r)
            return false;
        if (c.CheckBox) {
            if (Role != Qt::CheckStateRole)
                return false;
            const bool checked = Value.toInt() == Qt::Checked;
            if (!FDataSet->IsEditing())
                FDataSet->Edit();
            f->SetValue(checked ? c.CheckedValue : c.UncheckedValue);
            return true;
        }
        if (Role != Qt::EditRole)
            return false;
        QString text = Value.toString();
        // Empty text clears the field to null. Otherwise the name is matched among the list items
        // and replaced by its key. An unchanged key leaves the dataset out of edit.
        if (c.ListSource) {
            QVariant key;
            if (!text.isEmpty()) {
                QStringList names, keys;
                ColumnItems(Column, names, keys);
                const int k = names.indexOf(text);
                if (k < 0)
                    return true;  // a text that names no row changes nothing
                key = keys.value(k);
            }
            const QVariant old = f->ValueAt(r);
            if (IsNullValue(old) == IsNullValue(key) && (IsNullValue(key) || old.toString() == key.toString()))
                return true;
            if (!FDataSet->IsEditing())
                FDataSet->Edit();
            f->SetValue(key);
            return true;
        }
        // A chosen pick-list name is stored as its key.
        if (!c.KeyList.isEmpty()) {
            const int k = c.PickList.indexOf(text);
            if (k >= 0)
                text = c.KeyList.value(k);
        }
        // Nothing changed: stay in browse.
        if (!FDataSet->IsEditing() && text == data(index(ViewRow, Column), Qt::EditRole).toString() &&
            c.KeyList.isEmpty())
            return true;
        if (!FDataSet->IsEditing())
            FDataSet->Edit();
        f->SetText(text);
        return true;
    } catch (...) {
        ReportError(std::current_exception());
        return false;
    }
}

// Without a handler the error is dropped.
void TDataSetModel::ReportError(std::exception_ptr Error) const
{
    if (OnError)
        OnError(Error);
}
