/*
 * A lookup box that edits a key value chosen from a list dataset and shows the text of one of the
 * list's fields. A line edit and a drop button sit side by side, and the drop-down frame with its
 * table view is built only when first needed. The table view reads the dataset through a read-only
 * TDataSetModel. Typing, clicking and keys all end in Choose or Settle, which set FKey and the
 * text together and emit keyChanged only when the key differs by SameKey. An event filter on the
 * edit and on the list sends keys between the two, so typing keeps going to the edit while the
 * list is open.
 */
#include "framework/lists/lookup_combo.h"

#include "framework/data/dataset.h"
#include "framework/lists/dataset_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keys compare as empty when invalid or null, and otherwise by their text, so an int 5 and a
// string "5" count as the same key and no keyChanged is emitted between them.
bool SameKey(const QVariant &A, const QVariant &B)
{
    const bool an = !A.isValid() || A.isNull();
    const bool bn = !B.isValid() || B.isNull();
    if (an || bn)
        return an == bn;
    return A.toString() == B.toString();
}

} // namespace

TLookupComboBox::TLookupComboBox(QWidget *Parent) : QWidget(Parent)
{
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edit"));
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("dropButton"));
    FButton->setArrowType(Qt::DownArrow);
    // With no focus the button never takes focus from the edit, so clicking it does not make the
    // edit emit editingFinished and settle the key.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(FEdit, 1);
    lay->addWidget(FButton);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);

    FModel = new TDataSetModel(this);
    FModel->ReadOnly = true;
    // The drop-down list is made when it first drops down: a window with
    // many boxes opens without building a list view for each.
    FEdit->installEventFilter(this);

    connect(FButton, &QToolButton::clicked, this, [this] {
        if (IsDroppedDown())
            CloseUp(false);
        else
            DropDown();
    });
    connect(FEdit, &QLineEdit::textEdited, this, &TLookupComboBox::TextTyped);
    // While the list is open, the focus is in the list, so the edit's focus loss there must not
    // settle the key; CloseUp and Choose give the focus back.
    connect(FEdit, &QLineEdit::editingFinished, this, [this] {
        if (!IsDroppedDown())
            Settle();
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // the list was read again: the key's text may have changed
        if (FKey.isValid() && !FKey.isNull() && !FEdit->hasFocus())
            FEdit->setText(DisplayTextOf(FKey));
    });
}

// Both the filter and the edit's connections are removed before the child widgets are destroyed,
// so neither the filter nor Settle runs on a box that is being destroyed.
TLookupComboBox::~TLookupComboBox()
{
    // The box goes while its text may have the focus: what the text says as
    // it loses it must not reach a box half destroyed.
    FEdit->removeEventFilter(this);
    disconnect(FEdit, nullptr, this, nullptr);
}

// Builds the frame and its table view once, then returns the same view; the frame is a child of
// this box with the Popup flag, so the box owns it.
QTableView *TLookupComboBox::EnsurePopup()
{
    if (FView)
        return FView;
    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setFrameShape(QFrame::Box);
    FView = new QTableView(FPopup);
    FView->setObjectName(QStringLiteral("list"));
    FView->setModel(FModel);
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->verticalHeader()->hide();
    FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 4, and DropDown sizes the frame from this
    // value.
    FView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    FView->setShowGrid(false);
    FView->setWordWrap(false);
    FView->horizontalHeader()->setStretchLastSection(true);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *pl = new QVBoxLayout(FPopup);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(FView);
    // Key presses go through both the view and its viewport, so eventFilter sees them wherever the
    // focus lands in the list.
    FView->installEventFilter(this);
    FView->viewport()->installEventFilter(this);
    FView->horizontalHeader()->setVisible(ShowTitles);
    connect(FView, &QTableView::clicked, this, [this](const QModelIndex &i) { Choose(i.row()); });
    return FView;
}

QTableView *TLookupComboBox::ListView() const
{
    // A const getter still has to build the list on first use, so it calls the non-const
    // EnsurePopup.
    return const_cast<TLookupComboBox *>(this)->EnsurePopup();
}

// FList is a QPointer, so it turns null if the dataset is destroyed, and every lookup checks it.
// The dataset is opened before the model takes it, so the model, the columns and the shown key
// text all see its rows.
void TLookupComboBox::SetListSource(TDataSet *DataSet)
{
    FList = DataSet;
    if (DataSet)
        DataSet->OpenIfOnDemand();
    FModel->SetDataSet(DataSet);
    RebuildColumns();
    if (FKey.isValid() && !FKey.isNull())
        FEdit->setText(DisplayTextOf(FKey));
}

void TLookupComboBox::SetListFields(const QString &Fields)
{
    FListFields = Fields;
    RebuildColumns();
}

// A field list such as "Code; Name" gives two columns, and each name is trimmed. An empty or
// all-";" list clears the model's columns.
void TLookupComboBox::RebuildColumns()
{
    QList<TGridColumn> cols;
    for (const QString &f : FListFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TGridColumn c;
        c.FieldName = f.trimmed();
        cols.append(c);
    }
    if (cols.isEmpty())
        FModel->ClearColumns();
    else
        FModel->SetColumns(cols);
    if (FView)
        FView->horizontalHeader()->setVisible(ShowTitles);
}

// ListFieldIndex is clamped into the list. With "Code;Name", index 5 picks "Name" and index -1
// picks "Code". With no fields the result is empty.
QString TLookupComboBox::DisplayField() const
{
    const QStringList f = FListFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (f.isEmpty())
        return QString();
    return f.value(std::clamp(ListFieldIndex, 0, int(f.size()) - 1)).trimmed();
}

// Row is a dataset row. An inactive or missing list, or an unknown display field, gives an empty
// text.
QString TLookupComboBox::RowText(int Row) const
{
    if (!FList || !FList->Active())
        return QString();
    TField *f = FList->FindField(DisplayField());
    return f ? f->DisplayTextAt(Row) : QString();
}

QVariant TLookupComboBox::RowKey(int Row) const
{
    if (!FList || !FList->Active())
        return QVariant();
    TField *f = FList->FindField(KeyField);
    return f ? f->ValueAt(Row) : QVariant();
}

QString TLookupComboBox::DisplayTextOf(const QVariant &Key) const
{
    if (!FList || !FList->Active() || !Key.isValid() || Key.isNull())
        return QString();
    // Looks up the row by KeyField; a key that has no row gives an empty text.
    const int row = FList->FindRow(KeyField, {Key});
    return row >= 0 ? RowText(row) : QString();
}

// A linear scan in dataset order that returns the first row whose display text starts with Text,
// ignoring case; FindExact scans the same way for whole-text equality.
int TLookupComboBox::FindPrefix(const QString &Text) const
{
    if (!FList || !FList->Active() || Text.isEmpty())
        return -1;
    for (int r = 0; r < FList->RecordCount(); ++r)
        if (RowText(r).startsWith(Text, Qt::CaseInsensitive))
            return r;
    return -1;
}

int TLookupComboBox::FindExact(const QString &Text) const
{
    if (!FList || !FList->Active() || Text.isEmpty())
        return -1;
    for (int r = 0; r < FList->RecordCount(); ++r)
        if (RowText(r).compare(Text, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// This is a programmatic set, so keyChanged is not emitted.
void TLookupComboBox::SetKeyValue(const QVariant &Key)
{
    FKey = Key;
    FEdit->setText(DisplayTextOf(Key));
}

QString TLookupComboBox::Text() const
{
    return FEdit->text();
}

// Clears the key, so typed text stands beside an empty key.
void TLookupComboBox::SetText(const QString &Text)
{
    FKey = QVariant();
    FEdit->setText(Text);
}

// Turning read-only on also closes an open list without choosing a row.
void TLookupComboBox::SetReadOnly(bool On)
{
    FReadOnly = On;
    FEdit->setReadOnly(On);
    FButton->setEnabled(!On);
    if (On)
        CloseUp(false);
}

bool TLookupComboBox::IsDroppedDown() const
{
    return FPopup && FPopup->isVisible();
}

// The row to show is the first prefix match of the typed text, else the row of the chosen key.
void TLookupComboBox::DropDown()
{
    if (FReadOnly || IsDroppedDown() || !FList)
        return;
    // Row to show: the typed text's first match, else the chosen key.
    int row = FindPrefix(FEdit->text());
    if (row < 0 && FKey.isValid() && !FKey.isNull() && FList->Active())
        row = FList->FindRow(KeyField, {FKey});
    EnsurePopup()->horizontalHeader()->setVisible(ShowTitles);
    // The width is ListWidth, or the box's width when ListWidth is 0, and at least 60. With 30
    // rows and DropDownRows 12, 12 rows are shown; 3 rows show 3; an empty list still keeps one
    // row of height.
    const int width = std::max(ListWidth > 0 ? ListWidth : this->width(), 60);
    const int rows = std::clamp(FModel->rowCount(), 1, std::max(1, DropDownRows));
    const int rowH = FView->verticalHeader()->defaultSectionSize();
    const int headH = ShowTitles ? FView->horizontalHeader()->sizeHint().height() : 0;
    FPopup->resize(width, rows * rowH + headH + 4);
    // Columns share the width by their fields' display widths.
    const int cols = FModel->columnCount();
    if (cols > 0) {
        int total = 0;
        QList<int> w;
        for (int c = 0; c < cols; ++c) {
            w << FModel->DefaultWidth(c, fontMetrics());
            total += w.last();
        }
        // Each column gets a share of the width in proportion to its default width, at least 20.
        // Example: widths 100 and 50 in a 300-wide frame with every row shown give avail 296, so
        // the columns are 197 and 98. When more rows exist than are shown, 16 more pixels are held
        // back.
        const int avail = width - 4 - (FModel->rowCount() > rows ? 16 : 0);
        for (int c = 0; c < cols; ++c)
            FView->setColumnWidth(c, std::max(20, w[c] * avail / std::max(1, total)));
    }
    // The frame opens below the box. If it would run past the screen's bottom it opens above the
    // box, and if it would run past the right edge it shifts left, but not past the left edge.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + FPopup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - FPopup->height());
        if (at.x() + FPopup->width() > avail.right())
            at.setX(std::max(avail.left(), avail.right() - FPopup->width()));
    }
    FPopup->move(at);
    FPopup->show();
    FView->setFocus();
    if (row >= 0) {
        // The model's view order may differ from the dataset order, so the dataset row is mapped
        // with ViewRow before it is selected.
        const QModelIndex i = FModel->index(FModel->ViewRow(row), 0);
        FView->setCurrentIndex(i);
        FView->scrollTo(i, QAbstractItemView::PositionAtCenter);
    } else {
        FView->clearSelection();
        FView->setCurrentIndex(QModelIndex());
    }
}

// Hides the frame without choosing a row and without moving the focus; callers decide both.
void TLookupComboBox::HidePopup()
{
    if (FPopup)
        FPopup->hide();
    // The box's window takes the keyboard back from the list.
    // Some platforms leave the hidden pop-up as the active window.
    if (QWidget *w = window(); w && !w->isActiveWindow())
        QApplication::setActiveWindow(w);
}

void TLookupComboBox::CloseUp(bool Accept)
{
    if (!IsDroppedDown())
        return;
    // The current index is read before the frame hides, and is then mapped back to a dataset row
    // for Choose.
    const QModelIndex cur = FView->currentIndex();
    HidePopup();
    if (Accept && cur.isValid())
        Choose(FModel->DataSetRow(cur.row()));
    FEdit->setFocus();
}

// Row is a dataset row, and a negative row only closes the list. The text becomes the row's
// display text. keyChanged is emitted only when the new key differs from the old one by SameKey.
void TLookupComboBox::Choose(int Row)
{
    if (IsDroppedDown())
        HidePopup();
    if (Row < 0)
        return;
    const QVariant key = RowKey(Row);
    const bool changed = !SameKey(key, FKey);
    FKey = key;
    FEdit->setText(RowText(Row));
    FEdit->setFocus();
    if (changed)
        emit keyChanged(FKey);
}

// textEdited is passed on first. When AutoDropDown opens the list, DropDown already places it on
// the first prefix match, so nothing more is done here.
void TLookupComboBox::TextTyped(const QString &Text)
{
    emit textEdited(Text);
    if (AutoDropDown && !IsDroppedDown() && !Text.isEmpty()) {
        DropDown();
        return;
    }
    if (IsDroppedDown()) {
        const int row = FindPrefix(Text);
        if (row >= 0) {
            const QModelIndex i = FModel->index(FModel->ViewRow(row), 0);
            FView->setCurrentIndex(i);
            FView->scrollTo(i, QAbstractItemView::PositionAtCenter);
        }
    }
}

// Turns the edit's text into a key when the user leaves the box. Empty text clears the key, and
// text equal to the current key's display text, ignoring case, keeps the key. Any other text takes
// the key of the row whose display text matches it exactly, along with that row's spelling. With
// no match, TextAllowed clears the key and keeps the text; otherwise the old key's text is put
// back. Example: "sofia" typed with the key empty selects the row "Sofia" and emits keyChanged.
void TLookupComboBox::Settle()
{
    if (FSettling || FReadOnly)
        return;
    FSettling = true;
    const QString text = FEdit->text();
    QVariant key = FKey;
    if (text.trimmed().isEmpty()) {
        key = QVariant();
    } else if (DisplayTextOf(FKey).compare(text, Qt::CaseInsensitive) != 0 || !FKey.isValid() ||
               FKey.isNull()) {
        const int row = FindExact(text);
        if (row >= 0) {
            key = RowKey(row);
            FEdit->setText(RowText(row));
        } else if (TextAllowed) {
            key = QVariant();
        } else {
            FEdit->setText(DisplayTextOf(FKey));
        }
    }
    const bool changed = !SameKey(key, FKey);
    FKey = key;
    // The guard is cleared before the signals, so handlers may settle the box again.
    FSettling = false;
    if (changed)
        emit keyChanged(FKey);
    emit editingFinished();
}

// In the list, Enter, Return and Tab accept the current row, while Esc and F4 close without
// choosing. Alt+Up accepts, and Alt with Down, PageUp or PageDown closes without choosing. Plain
// arrows and page keys move the list.
bool TLookupComboBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    auto *ke = static_cast<QKeyEvent *>(Event);
    if (Watched == FEdit) {
        const bool alt = ke->modifiers() & Qt::AltModifier;
        if ((ke->key() == Qt::Key_Down && (alt || AutoDropDown)) || ke->key() == Qt::Key_F4) {
            DropDown();
            return true;
        }
        return false;
    }
    if (FView && (Watched == FView || Watched == FView->viewport())) {
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CloseUp(true);
            return true;
        case Qt::Key_Escape:
            CloseUp(false);
            return true;
        case Qt::Key_F4:
            CloseUp(false);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (ke->modifiers() & Qt::AltModifier) {
                CloseUp(ke->key() == Qt::Key_Up);
                return true;
            }
            return false; // the list moves
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            CloseUp(true);
            return true;
        default:
            // Everything else is typing: it goes to the box, and the list
            // follows the text.
            QCoreApplication::sendEvent(FEdit, Event);
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
