#pragma once
// The rules of the month calendar of holidays, without widgets: where each
// day of a month stands in the 7 x 7 grid (row 0 the header, Sunday in the
// first column), how the calendar moves by months and years, its title and
// its header names.

#include <QDate>
#include <QString>

namespace calendar {

inline constexpr int Columns = 7;
inline constexpr int Rows = 7;              // row 0 is the header, rows 1-6 the weeks
inline constexpr int LongNamesMinWidth = 330;  // narrower: the short day names

bool IsLeapYear(int year);
// 28 to 31; 0 for a month outside 1-12.
int DaysInMonth(int year, int month);

// The day of the week of the month's first day with Sunday 1 and Saturday 7,
// less 2: -1 when the month starts on a Sunday, 5 on a Saturday.
int MonthOffset(int year, int month);
// The day number of a week cell (row 1-6, column 0-6) of a month with that
// offset; outside 1..DaysInMonth the cell is empty.
int CellDay(int column, int row, int offset);
// The date of the week cell in the month of `month` (any day of it); an
// invalid date for an empty cell or the header row.
QDate CellDate(const QDate &month, int column, int row);
// Where a day of its month stands: row 1-6 and column 0-6.
void DayCell(const QDate &date, int *column, int *row);

// The date `months` months (or years) away, the day clamped to the length
// of the target month (31 March back one month: 28 or 29 February).
QDate AddMonthsClamped(const QDate &date, int months);
QDate AddYearsClamped(const QDate &date, int years);

// The title above the grid: the month's long name, a tab, the four-digit year.
QString MonthTitle(const QDate &date);
// The header of a column (0 Sunday ... 6 Saturday): long or short day name.
QString HeaderName(int column, bool longNames);
bool LongHeaderNames(int width);

}  // namespace calendar
