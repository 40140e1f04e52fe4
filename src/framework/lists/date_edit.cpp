/*
 * A date entry box made of a line edit and a drop-down button that opens a calendar pop-up, built
 * on first use. Typed text is parsed by Commit when editing finishes, and a calendar choice goes
 * through Picked. Both store the result in FDate and emit dateChanged only when the date differs.
 * Unparsable text emits invalidDate instead. The event filter maps Alt+Down or F4 in the text to
 * opening the calendar, and Escape and Enter in the calendar to closing and picking.
 */
#include "framework/lists/date_edit.h"

#include "framework/text/formats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

TDateEdit::TDateEdit(QWidget *Parent) : QWidget(Parent)
{
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("edit"));
    FEdit->setPlaceholderText(QString());
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("calendarButton"));
    FButton->setArrowType(Qt::DownArrow);
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(FEdit, 1);
    lay->addWidget(FButton);
    // Giving focus to the box puts it in the text.
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    // A crowded row never squeezes the box below a whole date.
    setMinimumWidth(sizeHint().width());

    // The calendar is made when it first drops down: a window with many
    // date boxes opens without building a calendar for each.
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (IsCalendarOpen())
            CloseCalendar();
        else
            OpenCalendar();
    });
    connect(FEdit, &QLineEdit::editingFinished, this, &TDateEdit::Commit);
    // Lets eventFilter catch the keys that open the calendar.
    FEdit->installEventFilter(this);
}

QCalendarWidget *TDateEdit::EnsureCalendar()
{
    if (FCalendar)
        return FCalendar;
    // The pop-up frame is a child of the box, so it goes with it. FPopup stays null until this
    // first call, which IsCalendarOpen relies on.
    FPopup = new QFrame(this, Qt::Popup);
    FPopup->setFrameShape(QFrame::StyledPanel);
    FCalendar = new QCalendarWidget(FPopup);
    FCalendar->setLocale(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    FCalendar->setFirstDayOfWeek(Qt::Monday);
    FCalendar->setGridVisible(true);
    FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *pl = new QVBoxLayout(FPopup);
    pl->setContentsMargins(1, 1, 1, 1);
    pl->addWidget(FCalendar);
    FCalendar->installEventFilter(this);
    // Enter or double-click (activated) and a single click both take the date.
    connect(FCalendar, &QCalendarWidget::activated, this, &TDateEdit::Picked);
    connect(FCalendar, &QCalendarWidget::clicked, this, &TDateEdit::Picked);
    return FCalendar;
}

QCalendarWidget *TDateEdit::Calendar() const
{
    // Calendar() is const but may build the calendar, hence the cast.
    return const_cast<TDateEdit *>(this)->EnsureCalendar();
}

TDateEdit::~TDateEdit()
{
    // The box goes while its text or its calendar may have the focus: what
    // they say as they lose it must not reach a box half destroyed.
    FEdit->removeEventFilter(this);
    if (FCalendar) {
        FCalendar->removeEventFilter(this);
        disconnect(FCalendar, nullptr, this, nullptr);
    }
    disconnect(FEdit, nullptr, this, nullptr);
    disconnect(FButton, nullptr, this, nullptr);
}

QSize TDateEdit::sizeHint() const
{
    QSize s = FEdit->sizeHint();
    // Room for an eleven-character sample date, plus 16 pixels, plus the button's own width.
    s.setWidth(FEdit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16 +
               FButton->sizeHint().width());
    return s;
}

void TDateEdit::SetDate(const QDate &Date)
{
    // An invalid date is kept as a null QDate. No signal is sent from here.
    FDate = Date.isValid() ? Date : QDate();
    FEdit->setText(FormatDate(FDate));
}

bool TDateEdit::HasValidText() const
{
    const QString t = FEdit->text().trimmed();
    // Empty text counts as valid, since Commit treats it as clearing the date.
    return t.isEmpty() || ParseDate(t).isValid();
}

QString TDateEdit::Text() const
{
    return FEdit->text();
}

void TDateEdit::SetReadOnly(bool On)
{
    FReadOnly = On;
    FEdit->setReadOnly(On);
    // OpenCalendar and Commit also return early when read-only.
    FButton->setEnabled(!On);
}

bool TDateEdit::IsCalendarOpen() const
{
    return FPopup && FPopup->isVisible();
}

void TDateEdit::OpenCalendar()
{
    if (FReadOnly || IsCalendarOpen())
        return;
    // The calendar starts on the typed date if it parses, else the stored date, else today.
    const QDate shown = ParseDate(FEdit->text()).isValid() ? ParseDate(FEdit->text())
                                                           : (FDate.isValid() ? FDate : QDate::currentDate());
    EnsureCalendar()->setSelectedDate(shown);
    FPopup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // A pop-up that would pass the bottom of the screen's available area opens above the box
        // instead. One past the right edge is shifted left, e.g. right 1919 and width 300 give x
        // 1619.
        if (at.y() + FPopup->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - FPopup->height());
        if (at.x() + FPopup->width() > avail.right())
            at.setX(avail.right() - FPopup->width());
    }
    FPopup->move(at);
    FPopup->show();
    FCalendar->setFocus();
}

void TDateEdit::HideCalendar()
{
    if (FPopup)
        FPopup->hide();
    // The box's window takes the keyboard back from the calendar.
    // Some platforms leave the hidden pop-up as the active window.
    if (QWidget *w = window(); w && !w->isActiveWindow())
        QApplication::setActiveWindow(w);
}

void TDateEdit::CloseCalendar()
{
    HideCalendar();
    // HideCalendar alone leaves focus where it is. Closing returns it to the text.
    FEdit->setFocus();
}

void TDateEdit::Picked(const QDate &Date)
{
    HideCalendar();
    // Compared before SetDate overwrites FDate.
    const bool changed = Date != FDate;
    SetDate(Date);
    FEdit->setFocus();
    if (changed)
        emit dateChanged(FDate);
}

void TDateEdit::Commit()
{
    if (FReadOnly)
        return;
    const QString t = FEdit->text().trimmed();
    // Clearing the text clears the date and still finishes editing.
    if (t.isEmpty()) {
        if (FDate.isValid()) {
            FDate = QDate();
            emit dateChanged(FDate);
        }
        emit editingFinished();
        return;
    }
    const QDate d = ParseDate(t);
    if (!d.isValid()) {
        // Unparsable text leaves FDate and the text as they are and emits no editingFinished. The
        // untrimmed text is reported.
        emit invalidDate(FEdit->text());
        return;
    }
    const bool changed = d != FDate;
    // Rewrites the text in the standard format even when the date is unchanged.
    SetDate(d);
    if (changed)
        emit dateChanged(FDate);
    emit editingFinished();
}

bool TDateEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(Event);
        if (Watched == FEdit) {
            // Returning true keeps the key from reaching the line edit.
            if ((ke->key() == Qt::Key_Down && (ke->modifiers() & Qt::AltModifier)) || ke->key() == Qt::Key_F4) {
                OpenCalendar();
                return true;
            }
        } else if (Watched == FCalendar) {
            if (ke->key() == Qt::Key_Escape) {
                CloseCalendar();
                return true;
            }
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                // Enter takes the highlighted date, just like a click.
                Picked(FCalendar->selectedDate());
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
