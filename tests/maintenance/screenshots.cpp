// Draws the archive and maintenance windows into PNG files (the folder given
// as the first argument), to look at them.

#include "framework/data/basedm.h"
#include "framework/forms/remarks.h"
#include "framework/settings/settings.h"
#include "framework/text/win1251.h"
#include "maintenance/archive_progress.h"
#include "maintenance/network_settings.h"
#include "maintenance/select_backup.h"
#include "maintenance/sql_pad.h"
#include "support/db/test_database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Processing events five times lets layout and painting settle before the grab. Hiding afterwards
// means each shot shows one window.
static void Shot(QWidget &w, const QString &file)
{
    w.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The PNG files go to the folder given as the first argument, or else to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir tmp;
    // The settings store lives in a temporary folder and is destroyed before exit.
    CreateAppSettings(tmp.filePath("s.xdb"));
    testsupport::TestDatabase tdb(testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows);
    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = tdb.params();
    // The result of Connect is not checked; the SQL pad shot below uses this connection.
    dm.Connect();

    const QString notes = QStringLiteral("Архив база данни на ИС Карвонел 4\r\n\r\nдата: 05.3.2009 14:32:10\r\n"
                                         "файл: /opt/karvonel/Backup/20090305_1432.DBbackup");
    TfrmRemarks remarks;
    remarks.setWindowTitle(QStringLiteral("Бележки към архив"));
    remarks.SetText(notes);
    Shot(remarks, out + "/notes.png");

    // Two empty backup files, of which only the first gets a notes file, so the picker lists both.
    QFile(tmp.filePath("20090305_1432.DBbackup")).open(QIODevice::WriteOnly);
    QFile(tmp.filePath("20090410_0915.DBbackup")).open(QIODevice::WriteOnly);
    {
        QFile n(tmp.filePath("20090305_1432.txt"));
        n.open(QIODevice::WriteOnly);
        n.write(ToWin1251OrThrow(notes));
    }
    TfrmSelectBackupToRestore picker;
    picker.SetFolders({tmp.path(), QStringLiteral("/opt/karvonel/Backup")}, tmp.path());
    Shot(picker, out + "/picker.png");

    TfrmArchiveProgress progress;
    TBaseDM::TArchiveProgress p;
    // The restore phase is shown at 37 of 88 MiB; the index phase that follows is shown at index
    // 46 of 91.
    p.phase = TBaseDM::TArchiveProgress::Restore;
    p.bytes = 37 * 1024 * 1024;
    p.total = 88 * 1024 * 1024;
    progress.ShowProgress(p);
    Shot(progress, out + "/progress_restore.png");
    p.phase = TBaseDM::TArchiveProgress::Indexes;
    p.index = QStringLiteral("PK_RFQ_LOADS");
    p.indexNo = 46;
    p.indexCount = 91;
    progress.ShowProgress(p);
    Shot(progress, out + "/progress_indexes.png");

    TfrmMaintenance pad(dm);
    pad.SynEdit1->setPlainText(QStringLiteral("select c.NAME, c.POST_CODE\n  from CITIES c\n  where c.COUNTRY_ID = 1 -- България\n"));
    pad.cbTable->setCurrentIndex(pad.cbTable->findText(QStringLiteral("CITIES")));
    // Opens the chosen CITIES table, so the grid has rows for the shot.
    pad.aOpenExecute();
    Shot(pad, out + "/sql_pad.png");

    TfrmNetworkSettings network(AppSettings(), QStringLiteral("/opt/karvonel/karvonel.fdb"), TBaseDM::DefaultServerPassword);
    Shot(network, out + "/network.png");
    DestroyAppSettings();
    return 0;
}
