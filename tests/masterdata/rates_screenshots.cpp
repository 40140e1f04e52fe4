// Draws the rate-import dialog with the rates of a 2025 and of a 2026 date,
// and the settings page with the national currency on either side of the
// changeover, into PNG files (the folder given as the first argument).

#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/client_data_form.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/rates_import_form.h"
#include "support/db/test_database.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Input files come from the test data folder of the source tree.
    const QString data = QStringLiteral(KARVONEL_SOURCE_DIR "/tests/masterdata/data/");
    QTemporaryDir tmp;
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    dm.IsAdmin = true;
    if (!dm.Connect())
        return 1;
    const auto settle = [&app] {
        for (int i = 0; i < 5; ++i)
            app.processEvents();
    };

    // Each day becomes today through the fixed clock, and the picture names take its year. So
    // rates_import_2026.png shows the 2026 side and rates_import_2025.png the 2025 one.
    for (const QDate &day : {QDate(2026, 1, 2), QDate(2025, 12, 31)}) {
        // The clock lives for one round only, so the settings page is drawn under the same day as
        // the rate dialog.
        FixedClock clock(QDateTime(day, QTime(10, 0)));
        TfrmRatesImport rates(nullptr, dm);
        rates.show();
        rates.eFile->setText(data + "ecb_history.xml");
        rates.LoadRates();
        settle();
        rates.grab().save(out + QStringLiteral("/rates_import_%1.png").arg(day.year()));

        TfrmClientData settings(nullptr, dm);
        settings.show();
        settings.ShowPage(TSettingsPage::Settings);
        settle();
        settings.grab().save(out + QStringLiteral("/settings_currency_%1.png").arg(day.year()));
    }
    {
        // A dialog with no file and no load.
        TfrmRatesImport empty(nullptr, dm);
        empty.show();
        settle();
        empty.grab().save(out + "/rates_import_empty.png");
    }
    // The data module is disconnected and the settings destroyed before tmp removes the folder
    // that holds the settings file.
    dm.Disconnect();
    DestroyAppSettings();
    return 0;
}
