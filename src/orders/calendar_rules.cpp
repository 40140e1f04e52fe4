/*
 * Date arithmetic behind the 7 x 7 holiday grid, with no widgets. MonthOffset places day 1 of a
 * month. CellDay and CellDate map a cell to its day, and DayCell maps a day back to its cell by
 * inverting the same formula. The clamped month and year steps move the calendar. The title and
 * the header names come from the shared date formatters.
 */
#include "orders/calendar_rules.h"

#include "framework/text/formats.h"

namespace calendar {

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    // Gregorian leap rule: February 2024 has 29 days, February 1900 has 28, February 2000 has 29.
    return lengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int MonthOffset(int year, int month)
{
    // Qt counts Monday 1 ... Sunday 7; the grid counts Sunday 1 ... Saturday 7.
    const int sundayFirst = QDate(year, month, 1).dayOfWeek() % 7 + 1;
    // A month starting on Monday: Qt gives 1, so 1 % 7 + 1 = 2 and the offset is 0. A month
    // starting on Sunday: Qt gives 7, so 7 % 7 + 1 = 1 and the offset is -1.
    return sundayFirst - 2;
}

int CellDay(int column, int row, int offset)
{
    // With offset 0, row 1 column 1 (Monday) gives 1 + 7 - 0 - 7 = 1. With offset -1, row 1 column
    // 0 (Sunday) gives 0 + 7 + 1 - 7 = 1.
    return column + 7 * row - offset - 7;
}

QDate CellDate(const QDate &month, int column, int row)
{
    if (!month.isValid() || row < 1 || row >= Rows || column < 0 || column >= Columns)
        return QDate();
    const int n = CellDay(column, row, MonthOffset(month.year(), month.month()));
    if (n < 1 || n > DaysInMonth(month.year(), month.month()))
        return QDate();
    return QDate(month.year(), month.month(), n);
}

void DayCell(const QDate &date, int *column, int *row)
{
    // n = c + 7r - offset - 7, so c + 7r = n + offset + 7 with c in 0..6.
    const int k = date.day() + MonthOffset(date.year(), date.month()) + 7;
    *row = k / 7;
    *column = k % 7;
}

static QDate clamped(int year, int month, int day)
{
    const int length = DaysInMonth(year, month);
    return QDate(year, month, day > length ? length : day);
}

QDate AddMonthsClamped(const QDate &date, int months)
{
    // Counts months from year 0, then splits the count back into year and month. 31 March 2023
    // moved by -1 gives the index of February 2023, and the day is clamped to 28.
    const int index = date.year() * 12 + (date.month() - 1) + months;
    return clamped(index / 12, index % 12 + 1, date.day());
}

QDate AddYearsClamped(const QDate &date, int years)
{
    return clamped(date.year() + years, date.month(), date.day());
}

QString MonthTitle(const QDate &date)
{
    return FormatDateAs(QStringLiteral("mmmm"), date) + QLatin1Char('\t') + FormatDateAs(QStringLiteral("yyyy"), date);
}

QString HeaderName(int column, bool longNames)
{
    const int dayOfWeek = column == 0 ? 7 : column;  // Qt's numbering: Sunday 7
    return longNames ? DayName(dayOfWeek) : ShortDayName(dayOfWeek);
}

bool LongHeaderNames(int width)
{
    return width >= LongNamesMinWidth;
}

}  // namespace calendar
