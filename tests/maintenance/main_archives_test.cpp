// The main window's archive commands in a program folder on the embedded
// engine: rights, local mode, the progress and notes windows, the picker,
// and the other windows closed before a restore.

#include "app/app_fixture.h"

#include "app/main_form.h"
#include "app/main_lists.h"
#include "framework/lists/list_form.h"
#include "framework/forms/remarks.h"
#include "maintenance/archive_flows.h"
#include "maintenance/select_backup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace apptest;

namespace {

// Presses OK of every window of the class that shows up while it lives.
class TAnswerWindows
{
public:
    explicit TAnswerWindows(const QString &objectName)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this, objectName] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<TfrmYesNo *>(w);
                if (form && form->isVisible() && w->objectName() == objectName) {
                    ++Seen;
                    form->btnOk->click();
                }
            }
        });
        FTimer.start();
    }
    int Seen = 0;

private:
    QTimer FTimer;
};

class MainArchives : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Prepare(dm);
        ASSERT_TRUE(dm.Startup());
        dm.ArchivePauseMs = 0;
        dm.IsAdmin = true;
    }
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfrmMain &Main()
    {
        if (!main)
            main = std::make_unique<TfrmMain>(&dm);
        return *main;
    }
    QStringList Backups() const { return QDir(dm.BackupFolder).entryList({TBaseDM::BackupFileMask}, QDir::Files); }

    Tdm dm;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(MainArchives, EnabledInLocalModeOnly)
{
    for (bool local : {true, false}) {
        SCOPED_TRACE(local);
        dm.LocalMode = local;
        Main().UpdateArchiveCommands();
        for (QAction *a : {main->actnBackupDB, main->actnBackupDBToDir, main->actnRestoreDB})
            EXPECT_EQ(a->isEnabled(), local) << a->objectName().toStdString();
        EXPECT_EQ(main->mnuArchives->isEnabled(), local);
    }
}

TEST_F(MainArchives, BackupNeedsItsRightThenRestoreClosesTheOtherWindowsFirst)
{
    TfrmMain &m = Main();
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));

    // Without right 32 nothing happens.
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 4242;
    m.actnBackupDB->trigger();
    EXPECT_TRUE(Backups().isEmpty());
    dm.IsAdmin = true;

    {
        TAnswerWindows notes(QStringLiteral("frmRemarks"));
        m.actnBackupDB->trigger();
        EXPECT_EQ(notes.Seen, 1);
    }
    ASSERT_EQ(Backups().size(), 1);
    EXPECT_EQ(messages.Count(), 0) << messages.Texts().join(u'|').toStdString();
    EXPECT_TRUE(dm.IsConnected());

    // A list with a row it cannot post stays open: the restore does not start.
    dm.ExecSQL(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (1, 1, 'София', '1000')"));
    dm.ProcessIdle();
    dm.RefreshDataSet(dm.qCities);
    QPointer<TfrmList> list(CreateDatasetList(&m, &dm.qCities, QStringLiteral("Градове"), QStringLiteral("frmCities")));
    list->ShowModeless();
    ASSERT_TRUE(dm.qCities.Locate(QStringLiteral("ID"), 1));
    dm.qCities.Edit();
    dm.qCities.FieldByName(QStringLiteral("NAME")).Clear();
    {
        TAnswerWindows picker(QStringLiteral("frmSelectBackupToRestore"));
        m.actnRestoreDB->trigger();
        QTest::qWait(100);
        EXPECT_EQ(picker.Seen, 0);
    }
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from CITIES where ID = 1")), 1);

    // Mended, the window closes and the restore brings the backup's state back.
    dm.qCities.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("София"));
    messages.Clear();
    {
        TAnswerWindows picker(QStringLiteral("frmSelectBackupToRestore"));
        m.actnRestoreDB->trigger();
        EXPECT_EQ(picker.Seen, 1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    EXPECT_EQ(messages.Texts(), QStringList{TArchiveFlows::RestoredText});
    EXPECT_TRUE(dm.IsConnected());
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from CITIES where ID = 1")), 0);
    EXPECT_TRUE(dm.qCities.Active());
}

}  // namespace
