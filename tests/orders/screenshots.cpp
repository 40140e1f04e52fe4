// Draws the holiday calendar into PNG files (the folder given as the first
// argument), over a database with a few holidays, wide and narrow, to look
// at it.

#include "framework/data/basedm.h"
#include "framework/forms/application.h"
#include "framework/text/clock.h"
#include "orders/calendar_form.h"
#include "orders/push_button_calendar.h"
#include "orders/request_list.h"
#include "masterdata/masterdata_dm.h"

#include <QPushButton>
#include "support/db/test_database.h"

#include <QDir>

// The captures run in a fixed order on one form, so each screenshot shows the state the previous
// steps left behind. The March view is saved first, two month steps give the May view, and the
// narrowed calendar is saved last.
int main(int argc, char **argv)
{
    // The application object is created before any form, as Qt widgets require.
    TApplication app(argc, argv);
    // Without an argument the images go to the current directory; each file name is appended after
    // a "/".
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    // Emptying HOLIDAYS first leaves exactly the five days below, whatever the sample rows held.
    tdb.exec("delete from HOLIDAYS");
    // Two of the days fall in March and three in May, the two months that are captured.
    for (const char *day : {"2024-03-01", "2024-03-03", "2024-05-01", "2024-05-06", "2024-05-24"})
        tdb.exec(QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('%1')").arg(QLatin1String(day)));
    // The clock is pinned to 13 March 2024, 10:00, so the images do not depend on the day the
    // program runs.
    FixedClock clock(QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    // A failed connection exits with 1 and writes no images.
    if (!dm.Connect())
        return 1;

    TfrmCalendar form(nullptr, dm);
    form.show();
    // Pending layout and paint events are handled before each grab; without this the image can
    // show an unlaid-out form.
    app.processEvents();
    form.grab().save(out + "/calendar_march.png");
    // Two steps forward from March reach May.
    form.btnNextMonth->click();
    form.btnNextMonth->click();
    app.processEvents();
    form.grab().save(out + "/calendar_may.png");
    // The minimum size is set alongside the fixed width, so the calendar can be squeezed to 300
    // pixels.
    form.cal->setMinimumSize(300, 240);
    form.cal->setFixedWidth(300);
    app.processEvents();
    form.grab().save(out + "/calendar_narrow.png");
    form.hide();
    dm.Disconnect();

    // The request list over requests of every status and document type.
    testsupport::TestDatabase rdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    // A second carrier with ID 2 is needed because requests alternate between carriers 1 and 2 (i
    // % 2 + 1).
    rdb.exec("insert into KARVONELS (ID, NAME, COUNTRY, CITY, KARVONEL_BGINT_TYPE) values (2, 'Spedition Mueller GmbH', 2, 2, 2)");
    const char *const descriptions[] = {"Мебели", "Резервни части", "Хранителни стоки", "Машини", "Хартия"};
    for (int i = 1; i <= 24; ++i) {
        // The checks run in order: multiples of 7 get 4, other multiples of 5 get 2, other
        // multiples of 3 get 1, the rest 0. For example, 14 gives 4, 15 gives 2, 9 gives 1 and 8
        // gives 0.
        const int status = i % 7 == 0 ? 4 : i % 5 == 0 ? 2 : i % 3 == 0 ? 1 : 0;
        // For example, 12 gives 2, 9 gives 1, 10 gives 100 (10 % 4 is 2 and 10 % 3 is 1) and 7
        // gives 0.
        const int docType = i % 4 == 0 ? 2 : i % 3 == 0 ? 1 : i % 5 == 0 ? 100 : 0;
        // Multiples of 6 get the "A" suffix on RFQ_NO_D. Days are zero-padded, so i = 3 is dated
        // 2024-03-04. Multiples of 8 get the deadline '1899-12-30'. The price is 850 + 37.5·i, so
        // i = 2 costs 925. Only request 1 has notes.
        rdb.exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, DOC_TYPE, KARVONEL_ID, "
                                "OWNER_CLIENT_ID, RECV_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, "
                                "DEADLINE, PRICE, WITH_VAT, LOAD_DESCRIPTION, NOTES) values (%1, %1, '%1%2', '2024-03-%3', "
                                "%4, %5, %6, -5, -5, %7, %8, '%9', '%10', %11, %12, 1, '%13', '%14')")
                     .arg(i)
                     .arg(i % 6 == 0 ? "A" : "")
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(status)
                     .arg(docType)
                     .arg(i % 2 + 1)
                     .arg(i % 2 ? 1 : 2)
                     .arg(i % 2 ? 2 : 1)
                     .arg(i % 2 ? "BG" : "DE")
                     .arg(i % 2 ? "DE" : "BG")
                     .arg(i % 8 == 0 ? QStringLiteral("'1899-12-30'") : QStringLiteral("'2024-04-%1'").arg(1 + i % 27, 2, 10, QLatin1Char('0')))
                     .arg(850 + 37.5 * i)
                     .arg(QString::fromUtf8(descriptions[i % 5]))
                     .arg(i == 1 ? QStringLiteral("Разтоварване до 16:00 ч.") : QString()));
    }
    TMasterDataDM mdm;
    mdm.ConnectPauseMs = 0;
    mdm.IBDatabase.Params = rdb.params();
    if (!mdm.Connect())
        return 1;
    mdm.IsAdmin = true;
    {
        // The block destroys the list before mdm disconnects.
        TfrmQuerys list(nullptr, mdm);
        list.resize(1100, 640);
        list.show();
        app.processEvents();
        list.grab().save(out + "/requests_all.png");
        // Switching to the second document tab gives the pending capture.
        list.tsDocuments->setCurrentIndex(1);
        app.processEvents();
        list.grab().save(out + "/requests_pending.png");
        list.hide();
    }
    mdm.Disconnect();
    return 0;
}
