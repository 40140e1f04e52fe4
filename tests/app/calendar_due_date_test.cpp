// A day marked on the holiday calendar moves a working-day term, and another
// workstation sees it once the program is idle.

#include "masterdata/shared_ops.h"
#include "framework/data/basedm.h"
#include "framework/text/clock.h"
#include "orders/calendar_form.h"
#include "orders/calendar_rules.h"
#include "orders/push_button_calendar.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

TEST(CalendarDueDate, AClickedHolidayMovesTheTermAndReachesOtherStationsWhenIdle)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 13), QTime(9, 0)));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    // Emptying HOLIDAYS leaves the clicked Monday as the only holiday in the table.
    tdb.exec(QStringLiteral("delete from HOLIDAYS"));
    TBaseDM dm;
    dm.IBDatabase.Params = tdb.params();
    dm.ConnectPauseMs = 0;
    ASSERT_TRUE(dm.Connect());
    {
        TfrmCalendar form(nullptr, dm);
        form.show();
        QCoreApplication::processEvents();
        const QDate friday(2024, 3, 1), monday(2024, 3, 4);
        // A one-working-day term from Friday 1 March skips the weekend and lands on Monday 4
        // March.
        EXPECT_EQ(DueDate(dm, 1, TermWorkingDays, friday), monday);

        int column = -1, row = -1;
        calendar::DayCell(monday, &column, &row);
        // cellClicked takes the row first and the column second, the reverse of DayCell's
        // out-parameters.
        emit form.cal->cellClicked(row, column);
        // With 4 March now a holiday, the same term moves on to Tuesday 5 March.
        EXPECT_EQ(DueDate(dm, 1, TermWorkingDays, friday), QDate(2024, 3, 5));

        const QString seen = QStringLiteral("select count(*) from HOLIDAYS where THE_DAY = '2024-03-04'");
        EXPECT_EQ(tdb.value(seen).toInt(), 0);  // not yet committed
        // The separate test connection sees the new day only after a few passes of the event loop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(tdb.value(seen).toInt(), 1);
    }
    // Runs after the block, once the form has been destroyed.
    dm.Disconnect();
}
