// The holiday calendar: where the days of a month stand, how it moves, and
// the window marking and unmarking days in HOLIDAYS.

#include "framework/data/basedm.h"
#include "framework/forms/messagerecorder.h"
#include "framework/text/clock.h"
#include "orders/calendar_form.h"
#include "orders/calendar_rules.h"
#include "orders/push_button_calendar.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace calendar;

namespace {

struct LayoutCase {
    QDate month;
    int length;
    int firstColumn, firstRow;  // where the 1st stands
    int lastColumn, lastRow;    // where the last day stands
};

TEST(CalendarRules, DaysStandWhereTheirWeekdayIs)
{
    const LayoutCase cases[] = {
        {QDate(2024, 9, 1), 30, 0, 1, 1, 5},   // starts on a Sunday: first column of the first week
        {QDate(2025, 3, 1), 31, 6, 1, 1, 6},   // 31 days from a Saturday: ends in the sixth week
        {QDate(2024, 2, 1), 29, 4, 1, 4, 5},   // leap February from a Thursday
        {QDate(2023, 2, 1), 28, 3, 1, 2, 5},
        {QDate(2015, 2, 1), 28, 0, 1, 6, 4},   // fills exactly four weeks
        {QDate(1900, 2, 1), 28, 4, 1, 3, 5},   // divisible by 100: not a leap year
        {QDate(2000, 2, 1), 29, 2, 1, 2, 5},   // divisible by 400: a leap year
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        const int y = c.month.year(), m = c.month.month();
        EXPECT_EQ(DaysInMonth(y, m), c.length);
        EXPECT_EQ(CellDate(c.month, c.firstColumn, c.firstRow), QDate(y, m, 1));
        EXPECT_EQ(CellDate(c.month, c.lastColumn, c.lastRow), QDate(y, m, c.length));
        int column = -1, row = -1;
        DayCell(QDate(y, m, c.length), &column, &row);
        EXPECT_EQ(column, c.lastColumn);
        EXPECT_EQ(row, c.lastRow);
        // Every cell before the 1st and after the last day is empty, and
        // every day stands once.
        int days = 0;
        for (int r = 0; r < Rows; ++r)
            for (int col = 0; col < Columns; ++col) {
                const QDate d = CellDate(c.month, col, r);
                if (d.isValid()) {
                    ++days;
                    EXPECT_EQ(d.dayOfWeek() % 7, col);
                }
            }
        EXPECT_EQ(days, c.length);
    }
    EXPECT_EQ(MonthOffset(2024, 9), -1);
    EXPECT_EQ(MonthOffset(2025, 3), 5);
}

TEST(CalendarRules, MovesKeepTheDayClampedToTheMonth)
{
    struct Move {
        QDate from;
        int months, years;
        QDate to;
    };
    const Move moves[] = {
        {QDate(2024, 3, 31), -1, 0, QDate(2024, 2, 29)},
        {QDate(2023, 3, 31), -1, 0, QDate(2023, 2, 28)},
        {QDate(2024, 2, 29), 0, -1, QDate(2023, 2, 28)},
        {QDate(2024, 2, 29), 0, 1, QDate(2025, 2, 28)},
        {QDate(2024, 2, 29), 0, 4, QDate(2028, 2, 29)},
        {QDate(2024, 1, 15), -1, 0, QDate(2023, 12, 15)},
        {QDate(2024, 12, 31), 1, 0, QDate(2025, 1, 31)},
        {QDate(2025, 1, 31), 1, 0, QDate(2025, 2, 28)},
        {QDate(2024, 5, 31), 1, 0, QDate(2024, 6, 30)},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.from.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(m.years ? AddYearsClamped(m.from, m.years) : AddMonthsClamped(m.from, m.months), m.to);
    }
}

TEST(CalendarRules, TitleAndHeaderNamesAreTheProgramsOwn)
{
    EXPECT_EQ(MonthTitle(QDate(2024, 2, 29)), QStringLiteral("февруари\t2024"));
    EXPECT_EQ(HeaderName(0, true), QStringLiteral("неделя"));
    EXPECT_EQ(HeaderName(1, true), QStringLiteral("понеделник"));
    EXPECT_EQ(HeaderName(6, false), QStringLiteral("сб"));
    EXPECT_FALSE(LongHeaderNames(329));
    EXPECT_TRUE(LongHeaderNames(330));
}

// The window on a fresh database with two holidays.
class CalendarWindow : public ::testing::Test
{
protected:
    CalendarWindow() : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows) {}

    void SetUp() override
    {
        tdb.exec(QStringLiteral("delete from HOLIDAYS"));
        tdb.exec(QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('2024-03-03')"));
        tdb.exec(QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('2024-03-01')"));
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        ASSERT_TRUE(dm.Connect());
        form = std::make_unique<TfrmCalendar>(nullptr, dm);
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        dm.Disconnect();
    }

    // The cell of a date in the month shown.
    void click(const QDate &date)
    {
        int column = -1, row = -1;
        DayCell(date, &column, &row);
        try {
            form->cal->ClickCell(column, row);
        } catch (...) {
            HandleShown();
        }
    }
    void HandleShown() { ++failures; }

    int stored(const QDate &date)
    {
        return tdb.value(QStringLiteral("select count(*) from HOLIDAYS where THE_DAY = '%1'")
                             .arg(date.toString(Qt::ISODate)))
            .toInt();
    }
    void idle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    FixedClock clock{QDateTime(QDate(2024, 3, 13), QTime(10, 0))};
    testsupport::TestDatabase tdb;
    TBaseDM dm;
    std::unique_ptr<TfrmCalendar> form;
    int failures = 0;
};

TEST_F(CalendarWindow, OpensOnTodaysMonthWithTheStoredDaysMarked)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Календар на празниците"));
    EXPECT_EQ(form->cal->CalendarDate(), QDate(2024, 3, 13));
    EXPECT_EQ(form->lMonth->text(), QStringLiteral("март\t2024"));
    // 1 March 2024 is a Friday: column 5 of the first week.
    EXPECT_EQ(form->cal->CellText(5, 1), QStringLiteral("1"));
    EXPECT_TRUE(form->cal->CellMarked(5, 1));
    EXPECT_TRUE(form->cal->CellMarked(0, 2));   // Sunday the 3rd
    EXPECT_FALSE(form->cal->CellMarked(6, 1));  // the 2nd
    EXPECT_EQ(form->cal->CellText(0, 1), QString());
    EXPECT_EQ(form->cal->currentRow(), 3);      // the 13th: a Wednesday of the third week
    EXPECT_EQ(form->cal->currentColumn(), 3);
}

TEST_F(CalendarWindow, HeaderNamesFollowTheWidth)
{
    form->cal->setMinimumSize(100, 100);
    for (int width : {320, 400}) {
        SCOPED_TRACE(width);
        form->cal->resize(width, 300);
        EXPECT_EQ(form->cal->CellText(0, 0), width >= 330 ? QStringLiteral("неделя") : QStringLiteral("нд"));
        EXPECT_EQ(form->cal->CellText(6, 0), width >= 330 ? QStringLiteral("събота") : QStringLiteral("сб"));
    }
}

TEST_F(CalendarWindow, MonthTitleFollowsMovesAndClicks)
{
    form->btnPrevYear->click();
    EXPECT_EQ(form->lMonth->text(), QStringLiteral("март\t2023"));
    form->btnNextMonth->click();
    EXPECT_EQ(form->lMonth->text(), QStringLiteral("април\t2023"));
    form->btnNextYear->click();
    form->btnPrevMonth->click();
    EXPECT_EQ(form->lMonth->text(), QStringLiteral("март\t2024"));
    EXPECT_EQ(form->cal->CalendarDate(), QDate(2024, 3, 13));

    // A click changes the current date, and with it a title that changed.
    form->cal->SetCalendarDate(QDate(2024, 1, 31));
    QSignalSpy spy(form->cal, &TDBPushButtonCalendar::OnCalendarDateChange);
    form->lMonth->setText(QString());
    click(QDate(2024, 1, 2));
    EXPECT_EQ(form->lMonth->text(), QStringLiteral("януари\t2024"));
    EXPECT_EQ(form->cal->CalendarDate(), QDate(2024, 1, 2));
    ASSERT_GE(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(0).toBool());
}

TEST_F(CalendarWindow, ClickDeletesExactlyThatDayAndASecondClickInsertsItAgain)
{
    // The dataset's current row is another holiday than the clicked one.
    form->qHolidays.Locate(QStringLiteral("THE_DAY"), QDate(2024, 3, 1));
    click(QDate(2024, 3, 3));
    idle();
    EXPECT_EQ(stored(QDate(2024, 3, 3)), 0);
    EXPECT_EQ(stored(QDate(2024, 3, 1)), 1);
    EXPECT_FALSE(form->cal->CellMarked(0, 2));
    EXPECT_TRUE(form->cal->CellMarked(5, 1));

    click(QDate(2024, 3, 3));
    idle();
    EXPECT_EQ(stored(QDate(2024, 3, 3)), 1);
    EXPECT_TRUE(form->cal->CellMarked(0, 2));
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from HOLIDAYS")).toInt(), 2);
}

TEST_F(CalendarWindow, HeaderEmptyCellsAndKeysChangeNothing)
{
    const QDate before = form->cal->CalendarDate();
    form->cal->ClickCell(0, 1);  // before the 1st
    form->cal->ClickCell(3, 0);  // the header
    form->cal->ClickCell(6, 6);  // after the 31st
    form->cal->setFocus();
    QTest::keyClick(form->cal, Qt::Key_Left);
    QTest::keyClick(form->cal, Qt::Key_Up);
    QTest::keyClick(form->cal, Qt::Key_Space);
    QTest::keyClick(form->cal, Qt::Key_Return);
    idle();
    EXPECT_EQ(form->cal->CalendarDate(), before);
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from HOLIDAYS")).toInt(), 2);
    EXPECT_EQ(form->qHolidays.RecordCount(), 2);
}

// Another station marked the same day meanwhile: the insert fails once with
// the database's error, and the day then shows marked, so the next click
// unmarks it instead of failing again.
TEST_F(CalendarWindow, ADayMarkedMeanwhileElsewhereFailsOnceThenShowsMarked)
{
    const QDate day(2024, 3, 20);
    tdb.exec(QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('2024-03-20')"));
    EXPECT_FALSE(form->cal->DateMarked(day));
    TMessageRecorder messages;
    int column = -1, row = -1;
    DayCell(day, &column, &row);
    emit form->cal->cellClicked(row, column);  // as the mouse gives it
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(form->qHolidays.State(), TDataSetState::Browse);
    EXPECT_TRUE(form->cal->CellMarked(column, row));
    EXPECT_EQ(form->qHolidays.RecordCount(), 3);

    emit form->cal->cellClicked(row, column);
    idle();
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_FALSE(form->cal->CellMarked(column, row));
    EXPECT_EQ(stored(day), 0);
}

}  // namespace
