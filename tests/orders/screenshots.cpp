// Draws the holiday calendar into PNG files (the folder given as the first
// argument), over a database with a few holidays, wide and narrow, to look
// at it.

#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/text/clock.h"
#include "orders/calendar_form.h"
#include "orders/push_button_calendar.h"

#include <QPushButton>
#include "support/db/test_database.h"

#include <QDir>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    tdb.exec("delete from HOLIDAYS");
    for (const char *day : {"2024-03-01", "2024-03-03", "2024-05-01", "2024-05-06", "2024-05-24"})
        tdb.exec(QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('%1')").arg(QLatin1String(day)));
    FixedClock clock(QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    if (!dm.Connect())
        return 1;

    TfrmCalendar form(nullptr, dm);
    form.show();
    app.processEvents();
    form.grab().save(out + "/calendar_march.png");
    form.btnNextMonth->click();
    form.btnNextMonth->click();
    app.processEvents();
    form.grab().save(out + "/calendar_may.png");
    form.cal->setMinimumSize(300, 240);
    form.cal->setFixedWidth(300);
    app.processEvents();
    form.grab().save(out + "/calendar_narrow.png");
    form.hide();
    dm.Disconnect();
    return 0;
}
