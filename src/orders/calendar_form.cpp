/*
 * Builds the holiday calendar dialog around the qHolidays dataset on HOLIDAYS, whose only key is
 * THE_DAY. The dataset has insert, delete and refresh statements but no modify statement: a day is
 * marked by inserting its row and unmarked by deleting it. A TDBPushButtonCalendar is bound to the
 * dataset. The four navigation buttons call the calendar's month and year steps, and each calendar
 * date change rewrites the title label. The dataset is opened on the first show only. The
 * destructor detaches the calendar before the dataset member is destroyed.
 */
#include "orders/calendar_form.h"

#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/text/clock.h"
#include "orders/calendar_rules.h"
#include "orders/push_button_calendar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCalendar::TfrmCalendar(QWidget *owner, TBaseDM &dm) : TfrmBaseForm(owner), FDm(dm)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("Календар на празниците"));
    SetBorderStyle(TBorderStyle::Dialog);
    SetPosition(TFormPosition::DesktopCenter);

    qHolidays.setObjectName(QStringLiteral("qHolidays"));
    qHolidays.SetTransaction(&FDm.IBTransaction);
    qHolidays.SetSelectSQL(QStringLiteral("select * from HOLIDAYS"));
    qHolidays.SetInsertSQL(QStringLiteral("insert into HOLIDAYS (THE_DAY) values (:THE_DAY)"));
    qHolidays.SetDeleteSQL(QStringLiteral("delete from HOLIDAYS where THE_DAY = :OLD_THE_DAY"));
    // The row is re-read by the day itself, since THE_DAY is the row's whole content and its key.
    qHolidays.SetRefreshSQL(QStringLiteral("select * from HOLIDAYS where THE_DAY = :THE_DAY"));

    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(16);
    QFont bold = font();
    bold.setBold(true);

    // Each navigation button has autoDefault turned off, so a focused button does not become the
    // dialog's default and take the Enter key.
    auto navButton = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(bold);
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        return b;
    };
    btnPrevYear = navButton("btnPrevYear", QStringLiteral("< <"));
    btnPrevMonth = navButton("btnPrevMonth", QStringLiteral("<"));
    btnNextMonth = navButton("btnNextMonth", QStringLiteral(">"));
    btnNextYear = navButton("btnNextYear", QStringLiteral("> >"));

    lMonth = new QLabel(this);
    lMonth->setObjectName(QStringLiteral("lMonth"));
    lMonth->setFont(big);
    lMonth->setAlignment(Qt::AlignCenter);

    cal = new TDBPushButtonCalendar(this);
    cal->setFont(big);
    cal->setMinimumSize(490, 320);
    // The calendar reads and writes the THE_DAY column of qHolidays; a click on a day inserts or
    // deletes the row in this dataset.
    cal->SetDataSource(&qHolidays, QStringLiteral("THE_DAY"));

    lHint = new QLabel(
        QStringLiteral("Отбележете празничните дни на календара, като натиснете върху съответната дата."), this);
    lHint->setObjectName(QStringLiteral("lHint"));
    lHint->setWordWrap(true);

    btnClose = new QPushButton(QStringLiteral("Затвори"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    SetCancelButton(btnClose);

    auto *top = new QHBoxLayout;
    top->addWidget(btnPrevYear);
    top->addWidget(btnPrevMonth);
    top->addWidget(lMonth, 1);
    top->addWidget(btnNextMonth);
    top->addWidget(btnNextYear);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cal, 1);
    layout->addWidget(lHint);
    layout->addLayout(bottom);
    resize(460, 420);

    connect(cal, &TDBPushButtonCalendar::OnCalendarDateChange, this, &TfrmCalendar::calCalendarDateChange);
    connect(btnPrevYear, &QPushButton::clicked, cal, &TDBPushButtonCalendar::PrevYear);
    connect(btnPrevMonth, &QPushButton::clicked, cal, &TDBPushButtonCalendar::PrevMonth);
    connect(btnNextMonth, &QPushButton::clicked, cal, &TDBPushButtonCalendar::NextMonth);
    connect(btnNextYear, &QPushButton::clicked, cal, &TDBPushButtonCalendar::NextYear);
    // Closing only sets the modal result: each mark was already written to HOLIDAYS when it was
    // clicked, so there is nothing left to post.
    connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // Fills the title label at once instead of leaving it blank until the calendar first reports a
    // date change.
    calCalendarDateChange(false);
}

TfrmCalendar::~TfrmCalendar()
{
    // qHolidays is a member and is destroyed when this destructor ends, while cal, a child widget,
    // lives until the QWidget base destructor runs. Detaching first keeps the calendar from
    // holding a pointer to a destroyed dataset.
    cal->SetDataSource(nullptr, QString());
}

void TfrmCalendar::showEvent(QShowEvent *event)
{
    TfrmBaseForm::showEvent(event);
    // showEvent runs on every show. The Active check opens the dataset and jumps to today only the
    // first time, so the user's month is kept on later shows.
    if (qHolidays.Active())
        return;
    // An open failure is passed to HandleException, and the method still goes on to set today's
    // date and rebuild the grid.
    try {
        qHolidays.Open();
    } catch (...) {
        HandleException(std::current_exception());
    }
    cal->SetCalendarDate(Clock::today());
    cal->Rebuild();
}

// The bool the signal carries is ignored; the title is always taken from the calendar's current
// date.
void TfrmCalendar::calCalendarDateChange(bool)
{
    lMonth->setText(calendar::MonthTitle(cal->CalendarDate()));
}
