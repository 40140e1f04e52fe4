// The main window's archive commands in a program folder on the embedded
// engine: rights, local mode, the progress and notes windows, the picker,
// and the other windows closed before a restore.

#include "app/app_fixture.h"

#include "app/main_form.h"
#include "framework/lists/main_lists.h"
#include "framework/lists/list_form.h"
#include "framework/forms/remarks.h"
#include "maintenance/archive_flows.h"
#include "maintenance/select_backup.h"
#include "maintenance/network_settings.h"
#include "maintenance/sql_pad.h"

#include <QCheckBox>
#include <QToolButton>
#include <QLineEdit>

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
    // Every 20 ms while the object lives, it scans the top-level windows for a visible TfrmYesNo
    // with the given object name, counts it and clicks OK. The timer fires only while an event
    // loop runs, such as the modal loop of the dialog a command opens.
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
    // Counts clicks; a window still visible on a later tick would be counted again.
    int Seen = 0;

private:
    // Destroyed with the object, which stops the answering; the tests scope each answerer in a
    // block.
    QTimer FTimer;
};

class MainArchives : public ProgramFolderTest
{
protected:
    // The pause and the admin flag are set after Startup, so these values hold for each test.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Prepare(dm);
        ASSERT_TRUE(dm.Startup());
        dm.ArchivePauseMs = 0;
        dm.IsAdmin = true;
    }
    // The main window is destroyed, and pending deferred deletions are run, before the fixture's
    // other members go.
    void TearDown() override
    {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Built on first use, so a test can set up dm before the window exists; later calls return the
    // same window.
    TfrmMain &Main()
    {
        if (!main)
            main = std::make_unique<TfrmMain>(&dm);
        return *main;
    }
    // Lists only the files in the backup folder that match BackupFileMask.
    QStringList Backups() const { return QDir(dm.BackupFolder).entryList({TBaseDM::BackupFileMask}, QDir::Files); }

    Tdm dm;
    std::unique_ptr<TfrmMain> main;
};

TEST_F(MainArchives, EnabledInLocalModeOnly)
{
    // In both modes, the three archive actions and the archives menu must follow LocalMode after
    // UpdateArchiveCommands.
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
    // Admin is off and user-based rights are on, for user id 4242; triggering the backup leaves no
    // backup file.
    dm.UserBasedRights = true;
    dm.CurrentUserId = 4242;
    m.actnBackupDB->trigger();
    EXPECT_TRUE(Backups().isEmpty());
    dm.IsAdmin = true;

    {
        // The notes window is answered exactly once. The backup then succeeds without any message
        // and stays connected.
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
    // The list's current row is put into edit with an empty NAME; closing the list cannot post
    // that row.
    dm.qCities.Edit();
    dm.qCities.FieldByName(QStringLiteral("NAME")).Clear();
    {
        TAnswerWindows picker(QStringLiteral("frmSelectBackupToRestore"));
        m.actnRestoreDB->trigger();
        // The wait lets the answerer's timer run; Seen stays 0 because the picker never opened.
        QTest::qWait(100);
        EXPECT_EQ(picker.Seen, 0);
    }
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    // The inserted row is still there, so nothing was restored.
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from CITIES where ID = 1")), 1);

    // Mended, the window closes and the restore brings the backup's state back.
    dm.qCities.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("София"));
    messages.Clear();
    {
        TAnswerWindows picker(QStringLiteral("frmSelectBackupToRestore"));
        m.actnRestoreDB->trigger();
        EXPECT_EQ(picker.Seen, 1);
    }
    // Deferred deletions are run, so a list window that deleted itself on close reads as null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    EXPECT_EQ(messages.Texts(), QStringList{TArchiveFlows::RestoredText});
    EXPECT_TRUE(dm.IsConnected());
    // The backup was taken before the insert, so after the restore the row with ID 1 is gone.
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from CITIES where ID = 1")), 0);
    // The cities dataset is open again after the restore.
    EXPECT_TRUE(dm.qCities.Active());
}

// Types the text into the input dialog that shows up and presses OK.
class TTypeIntoInput
{
public:
    // Polls like TAnswerWindows, but for the window named dlgInput. It fills that window's Edit
    // child and clicks btnOk. Caption keeps the title seen, and stays empty if no input dialog
    // appeared.
    explicit TTypeIntoInput(const QString &text)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this, text] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->objectName() == QLatin1String("dlgInput")) {
                    Caption = w->windowTitle();
                    w->findChild<QLineEdit *>(QStringLiteral("Edit"))->setText(text);
                    w->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
                }
            }
        });
        FTimer.start();
    }
    QString Caption;

private:
    QTimer FTimer;
};

TEST_F(MainArchives, UndoStornoFindsTheTypedNumberBoundAndTellsAnUnknownOne)
{
    // RFQ 11 and one of its loads both start at STATUS 4.
    Exec(database(), QStringLiteral("insert into RFQ (ID, RFQ_NO_D, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, "
                                    "RECV_CLIENT_ID) values (11, '11/2009', 4, 1, 1, 1)"));
    Exec(database(), QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS) values (201, 11, 0, 4)"));
    const QString number = Value(database(), QStringLiteral("select RFQ_NO_D from RFQ where ID = 11")).value_or(QString());
    ASSERT_FALSE(number.isEmpty());
    TfrmMain &m = Main();
    // An unknown number and a text with quotes both get the not-found message. The quoted text is
    // looked up as a literal number, and RFQ 11 keeps status 4.
    for (const QString &typed : {QStringLiteral("99/1999"), QStringLiteral("11' or '1'='1")}) {
        SCOPED_TRACE(typed.toStdString());
        messages.Clear();
        TTypeIntoInput input(typed);
        m.miUndoStorno->trigger();
        EXPECT_EQ(input.Caption, QStringLiteral("Undo Сторниране"));
        EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Заявка с номер %1 не е открита!").arg(typed)});
    }
    EXPECT_EQ(Value(database(), QStringLiteral("select STATUS from RFQ where ID = 11")), QStringLiteral("4"));
    messages.Clear();
    {
        // With the real number, both the RFQ and its load go from status 4 to 1, with no message.
        TTypeIntoInput input(number);
        m.miUndoStorno->trigger();
    }
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(Value(database(), QStringLiteral("select STATUS from RFQ where ID = 11")), QStringLiteral("1"));
    EXPECT_EQ(Value(database(), QStringLiteral("select STATUS from RFQ_LOADS where ID = 201")), QStringLiteral("1"));
}

TEST_F(MainArchives, PadAndUndoNeedAnAdministratorOrElevation)
{
    // Giving the USER_TYPE 0 users a password means the prompt's answer "wrong" never matches.
    Exec(database(), QStringLiteral("update USERS set PASS = 'secret' where USER_TYPE = 0"));
    dm.RefreshDataSet(dm.qUsers);
    dm.IsAdmin = false;
    dm.UserBasedRights = true;
    dm.CurrentUserId = 4242;
    int asked = 0;
    dm.UserPrompts.EnterPassword = [&](QString &password) {
        ++asked;
        password = QStringLiteral("wrong");
        return true;
    };
    TfrmMain &m = Main();
    TTypeIntoInput input(QStringLiteral("1"));
    m.miSQLPad->trigger();
    m.miUndoStorno->trigger();
    // Between them, the two commands ask six times. Neither opens: no input dialog caption was
    // seen, and no pad exists.
    EXPECT_EQ(asked, 6);
    EXPECT_TRUE(input.Caption.isEmpty());
    EXPECT_TRUE(m.findChildren<TfrmMaintenance *>().isEmpty());

    dm.IsAdmin = true;
    m.miSQLPad->trigger();
    // Each use as admin adds another pad as a child of the main window.
    m.miSQLPad->trigger();
    EXPECT_EQ(m.findChildren<TfrmMaintenance *>().size(), 2) << "a new pad at each use";
}

TEST_F(MainArchives, NetworkSettingsShowTheDefaultsAndOkWritesThemBack)
{
    // A fresh settings store shows localhost, the default database file, SYSDBA and the default
    // password, masked, with network off.
    TfrmNetworkSettings form(settings(), dm.DefaultDatabaseFile(), TBaseDM::DefaultServerPassword);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Network Settings"));
    EXPECT_EQ(form.eServer->text(), QStringLiteral("localhost"));
    EXPECT_EQ(form.eDBFile->text(), file(QStringLiteral("karvonel.fdb")));
    EXPECT_EQ(form.eDBLogin->text(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(form.eDBPass->text(), TBaseDM::DefaultServerPassword);
    EXPECT_EQ(form.eDBPass->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.cbNetwork->isChecked());

    // Browsing fails in this setup and shows BrowseFailedText.
    form.btnBrowse->click();
    EXPECT_EQ(messages.Last().Text, TfrmNetworkSettings::BrowseFailedText);

    // Cancel writes nothing.
    form.eServer->setText(QStringLiteral("server1"));
    // Cancel writes nothing, so reading host returns the "none" default.
    form.btnCancel->click();
    EXPECT_EQ(settings().ReadString(QStringLiteral("db_server\\host"), QStringLiteral("none")), QStringLiteral("none"));

    TfrmNetworkSettings again(settings(), dm.DefaultDatabaseFile(), TBaseDM::DefaultServerPassword);
    again.eServer->setText(QStringLiteral("server1/3051"));
    again.eDBFile->setText(QStringLiteral("karvonel"));
    again.cbNetwork->setChecked(true);
    // OK writes the host with its port part, the database, the unchanged SYSDBA login, and network
    // as "1" to the file on disk.
    again.btnOk->click();
    EXPECT_EQ(SettingOnDisk(settingsFile(), QStringLiteral("db_server\\host")), QStringLiteral("server1/3051"));
    EXPECT_EQ(SettingOnDisk(settingsFile(), QStringLiteral("db_server\\database")), QStringLiteral("karvonel"));
    EXPECT_EQ(SettingOnDisk(settingsFile(), QStringLiteral("db_server\\user")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(SettingOnDisk(settingsFile(), QStringLiteral("db_server\\network")), QStringLiteral("1"));
}

}  // namespace
