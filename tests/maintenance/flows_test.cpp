// The archive commands on the embedded engine, with their dialogs answered:
// names, notes, the picker and a restore end to end.

#include "app/schema/restore_indexes.h"
#include "framework/data/basedm.h"
#include "framework/forms/messagerecorder.h"
#include "framework/forms/remarks.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/win1251.h"
#include "maintenance/archive_flows.h"
#include "maintenance/select_backup.h"
#include "support/db/test_database.h"
#include "db/services.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing notes file
// compares unequal to any non-empty expected bytes.
QByteArray ReadBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from this helper on failure, and the calling test
// goes on with the file unwritten.
void WriteBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The flows with their dialogs answered by the test.
class TestFlows : public TArchiveFlows
{
public:
    using TArchiveFlows::TArchiveFlows;
    // By default the notes are accepted unchanged, so each backup writes its notes file unless a
    // test swaps in a refusing answer.
    std::function<bool(QString &)> Notes = [](QString &) { return true; };
    // Returned as the chosen folder by AskBackupFolder; empty until a test sets it.
    QString Folder;
    // Each text offered to the notes dialog is appended in order, whether or not Notes accepts it.
    QStringList NotesShown;
    std::function<bool(TfrmSelectBackupToRestore &)> Picker;

protected:
    QString AskBackupFolder(const QString &) override { return Folder; }
    bool EditNotes(QString &text) override
    {
        NotesShown << text;
        return Notes(text);
    }
    // An unset Picker counts as a cancelled picker, so a restore test must assign one before
    // calling RestoreFromBackup.
    bool RunPicker(TfrmSelectBackupToRestore &picker) override { return Picker && Picker(picker); }
};

class ArchiveFlows : public ::testing::Test
{
protected:
    // The settings store lives in the temporary folder, so each test starts with an empty one. The
    // pauses are zeroed so that connecting and archiving do not wait. All connection fields are
    // set before ApplyConnectionParams and Connect.
    void SetUp() override
    {
        tdb.detach();
        settings.SetFileName(dir.filePath(QStringLiteral("karvonel.xdb")));
        dm.ConnectPauseMs = 0;
        dm.ArchivePauseMs = 0;
        dm.EmbeddedServer = true;
        dm.DatabaseFile = tdb.path();
        dm.ApplyConnectionParams();
        // The backup folder is a subfolder of the temporary folder that does not exist yet. The
        // failure test puts a plain file at this very path.
        dm.BackupFolder = dir.filePath(QStringLiteral("Backup"));
        dm.SetSettings(&settings);
        dm.TargetDatabaseVersion = int(testsupport::TestDatabase::Version::Current);
        // The index names used by a restore; the first test checks that no index is left inactive
        // afterwards.
        dm.RestoreIndexNames = schema::RestoreIndexNames();
        ASSERT_TRUE(dm.Connect());
    }

    // Members are built in declaration order and destroyed in reverse, so dm exists before flows
    // is built from it and is destroyed after it.
    QTemporaryDir dir;
    testsupport::TestDatabase tdb{testsupport::TestDatabase::Version::Current,
                                  testsupport::TestDatabase::Content::SampleRows};
    TXMLSettings settings;
    TBaseDM dm;
    // Collects the messages shown while the fixture lives; the tests read them back with Texts,
    // Count and Last.
    TMessageRecorder messages;
    TestFlows flows{dm, QStringLiteral("Карвонел")};
};

TEST_F(ArchiveFlows, BackupNamedByTheMomentWithItsNotesThenRestoredFromThePicker)
{
    // The clock is pinned to 2009-03-05 14:32:10. The file name keeps only minutes
    // (20090305_1432). The notes keep the seconds and write the date as 05.3.2009, with the day
    // zero-padded but not the month.
    FixedClock clock(QDateTime(QDate(2009, 3, 5), QTime(14, 32, 10)));
    const QString file = flows.BackupToDefaultFolder();
    const QString expected = dm.BackupFolder + QStringLiteral("/20090305_1432.DBbackup");
    EXPECT_EQ(file, expected);
    // A real backup of the sample rows is larger than 1000 bytes; the check tells it apart from an
    // empty file.
    EXPECT_TRUE(QFileInfo(file).size() > 1000);
    ASSERT_EQ(flows.NotesShown.size(), 1);
    // The notes are a heading, a blank line, the date line and the file line with native
    // separators, each joined by CRLF.
    const QString notes = QStringLiteral("Архив база данни на Карвонел\r\n\r\nдата: 05.3.2009 14:32:10\r\nфайл: ")
                          + QDir::toNativeSeparators(expected);
    EXPECT_EQ(flows.NotesShown.first(), notes);
    // The notes file must hold exactly the Windows-1251 bytes of the text the dialog showed.
    EXPECT_EQ(ReadBytes(dm.BackupFolder + QStringLiteral("/20090305_1432.txt")), ToWin1251OrThrow(notes))
        << "Windows-1251 bytes without a terminator";
    EXPECT_TRUE(dm.IsConnected());

    // The row is changed after the backup, so the restore can be seen to bring back the backed-up
    // value.
    dm.ExecSQL(QStringLiteral("update CITIES set NAME = 'Пловдив' where ID = 1"));
    dm.IBTransaction.CommitRetaining();

    QString listed;
    QString note;
    // Before accepting, the picker answer records what the combo and the note box show for the one
    // listed backup.
    flows.Picker = [&](TfrmSelectBackupToRestore &p) {
        listed = p.cbBackup->currentText();
        note = p.eNote->toPlainText();
        return true;
    };
    EXPECT_TRUE(flows.RestoreFromBackup());
    // 20090305_1432 is shown as day.month.yearг. hour:minute, with the month zero-padded here.
    EXPECT_EQ(listed, QStringLiteral("05.03.2009г. 14:32"));
    // The picker shows the same note with each CRLF turned into a single LF.
    EXPECT_EQ(note, QString(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(messages.Texts(), QStringList{TArchiveFlows::RestoredText});
    EXPECT_TRUE(dm.IsConnected());
    EXPECT_EQ(dm.QueryValue(QStringLiteral("select NAME from CITIES where ID = 1")).toString(), QStringLiteral("София"));
    // No index is left inactive after the restore.
    EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_INACTIVE = 1")), 0);
    // The folder the backup was picked from is stored under SelectBackupToRestore\Recent in the
    // settings.
    EXPECT_EQ(settings.ReadString(QStringLiteral("SelectBackupToRestore\\Recent"), QString()), dm.BackupFolder);
}

TEST_F(ArchiveFlows, CancelledNotesLeaveNoNotesFileAndThePickerSaysSo)
{
    // The clock gives 23:59 on the last day of 2010, so the expected name is 20101231_2359.
    FixedClock clock(QDateTime(QDate(2010, 12, 31), QTime(23, 59)));
    // The notes dialog is refused: the backup is still made, and only its .txt file is skipped.
    flows.Notes = [](QString &) { return false; };
    flows.Folder = dir.filePath(QStringLiteral("chosen"));
    QDir().mkpath(flows.Folder);
    // The backup goes into the folder that AskBackupFolder returned, named by the pinned moment.
    EXPECT_EQ(flows.BackupToChosenFolder(), flows.Folder + QStringLiteral("/20101231_2359.DBbackup"));
    EXPECT_FALSE(QFileInfo::exists(flows.Folder + QStringLiteral("/20101231_2359.txt")));

    TfrmSelectBackupToRestore picker;
    // The second argument picks which listed folder is shown, so the picker opens on the chosen
    // folder's single backup.
    picker.SetFolders({dm.BackupFolder, flows.Folder}, flows.Folder);
    EXPECT_EQ(picker.cbBackup->currentText(), QStringLiteral("31.12.2010г. 23:59"));
    // The label shows the raw file name, while the combo shows the date form of that name.
    EXPECT_EQ(picker.eLabel->text(), QStringLiteral("20101231_2359.DBbackup"));
    // With no .txt file beside the backup, the note box shows NoNotesText, and OK still stays
    // enabled.
    EXPECT_EQ(picker.eNote->toPlainText(), backups::NoNotesText);
    EXPECT_TRUE(picker.btnOk->isEnabled());
}

TEST_F(ArchiveFlows, FailuresShowTheReasonThenTheCommandsText)
{
    // A file where the backup folder should be.
    WriteBytes(dm.BackupFolder, "x");
    // The inner catch checks the text, then rethrows, so that EXPECT_THROW still sees the
    // exception type.
    EXPECT_THROW(
        {
            try {
                flows.BackupToDefaultFolder();
            } catch (const EArchiveFailed &e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), TArchiveFlows::FolderFailedText);
                throw;
            }
        },
        EArchiveFailed);
    // The blocking file is removed so that the next case can create the folder.
    QFile::remove(dm.BackupFolder);

    // The service cannot read the database: the reason, then the failure; no notes.
    dm.DatabaseFile = dir.filePath(QStringLiteral("missing.fdb"));
    try {
        // The database file does not exist, so the backup service cannot read it.
        flows.BackupToDefaultFolder();
        ADD_FAILURE() << "no failure";
    } catch (const EArchiveFailed &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), TArchiveFlows::BackupFailedText);
    }
    // Exactly one message, the reason, comes before the exception. The notes dialog never opens,
    // and not even a hidden file is left in the backup folder.
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(flows.NotesShown.isEmpty());
    EXPECT_TRUE(QDir(dm.BackupFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The real path is put back so that the restore case works on the test database.
    dm.DatabaseFile = tdb.path();

    // A restore from a broken archive: the reason, then the failure; the database as it was.
    QDir().mkpath(dm.BackupFolder);
    // The only listed backup is a few text bytes, not an archive, and the picker answer simply
    // accepts it.
    WriteBytes(dm.BackupFolder + QStringLiteral("/20090101_0000.DBbackup"), "broken");
    flows.Picker = [](TfrmSelectBackupToRestore &) { return true; };
    // Cleared so that Count below sees only the restore's messages.
    messages.Clear();
    EXPECT_THROW(flows.RestoreFromBackup(), EArchiveFailed);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(dm.IsConnected());
    EXPECT_EQ(dm.QueryValue(QStringLiteral("select NAME from CITIES where ID = 1")).toString(), QStringLiteral("София"));
    // After the failed restore, no .restoring file is left beside the database.
    EXPECT_FALSE(QFileInfo::exists(tdb.path() + QStringLiteral(".restoring")));
}

TEST_F(ArchiveFlows, DatabaseLeftShutDownIsBroughtOnlineAtTheNextOpen)
{
    dm.Disconnect();
    db::ServiceParams sp;
    // The database is shut down by force with a zero wait through the service manager, while
    // disconnected.
    db::ServiceManager(sp).shutdown(dm.DatabaseFile, db::ShutdownMethod::Force, 0);
    // In local mode, Connect brings the shut-down database online and succeeds.
    EXPECT_TRUE(dm.Connect());
    dm.Disconnect();
    db::ServiceManager(sp).shutdown(dm.DatabaseFile, db::ShutdownMethod::Force, 0);
    dm.LocalMode = false;  // only in local mode
    // With LocalMode off, the same shut-down state makes Connect fail.
    EXPECT_FALSE(dm.Connect());
    dm.LocalMode = true;
    EXPECT_TRUE(dm.Connect());
}

// The real notes dialog, reached through the flows' own seam.
class NotesDialogFlows : public TArchiveFlows
{
public:
    using TArchiveFlows::TArchiveFlows;
    // Edit exposes the protected EditNotes, so the test drives the real notes dialog and not an
    // override.
    bool Edit(QString &text) { return EditNotes(text); }
};

TEST_F(ArchiveFlows, NotesOutsideTheCodePageAreRefusedAndTheDialogStays)
{
    NotesDialogFlows real(dm, QStringLiteral("Карвонел"));
    // The first text holds a character outside Windows-1251 and must be refused. The second text
    // is then typed when the timer finds the notes window visible again.
    QStringList typed{QStringLiteral("бележка 中"), QStringLiteral("бележка")};
    QStringList stillOpen;
    QTimer timer;
    timer.setInterval(20);
    // Every 20 ms, while EditNotes runs its dialog, the timer looks for a visible notes form. It
    // records the form's title, types the next text and presses OK. Once nothing is left to type,
    // the form is left alone.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<TfrmRemarks *>(w);
            if (!form || !form->isVisible() || typed.isEmpty())
                continue;
            stillOpen << form->windowTitle();
            form->SetText(typed.takeFirst());
            form->btnOk->click();
        }
    });
    timer.start();
    QString text = QStringLiteral("начало");
    EXPECT_TRUE(real.Edit(text));
    EXPECT_EQ(text, QStringLiteral("бележка"));
    EXPECT_EQ(stillOpen, QStringList({TArchiveFlows::NotesCaption, TArchiveFlows::NotesCaption}));
    // The refused text produces exactly one message, an error.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Type, mtError);
}

TEST(SelectBackupToRestore, NamesByPositionEmptyFolderRecentListAndDelete)
{
    const struct {
        const char *name;
        const char *shown;
    } names[] = {
        {"20090305_1432.DBbackup", "05.03.2009г. 14:32"},
        {"abcdefgh_ijkl.DBbackup", "gh.ef.abcdг. ij:kl"},  // no date: by position all the same
    };
    // DisplayName rearranges characters by position: 0–3 become the year, 4–5 the month, 6–7 the
    // day, and 9–12 the time. So abcdefgh_ijkl becomes gh.ef.abcdг. ij:kl, even though it is no
    // date.
    for (const auto &n : names)
        EXPECT_EQ(backups::DisplayName(QString::fromUtf8(n.name)), QString::fromUtf8(n.shown)) << n.name;

    QTemporaryDir dir;
    TfrmSelectBackupToRestore picker;
    // An empty folder disables the combo, which then shows NoBackupsText, and both OK and Delete
    // are disabled.
    picker.SetFolders({dir.path()}, dir.path());
    EXPECT_FALSE(picker.cbBackup->isEnabled());
    EXPECT_EQ(picker.cbBackup->currentText(), backups::NoBackupsText);
    EXPECT_FALSE(picker.btnOk->isEnabled());
    EXPECT_FALSE(picker.btnDelete->isEnabled());

    QStringList recent;
    // Twenty distinct folders are added. The list is capped at MaxRecentFolders, with the newest
    // first.
    for (int i = 0; i < 20; ++i)
        recent = backups::AddRecentFolder(recent, QStringLiteral("/f%1").arg(i));
    EXPECT_EQ(recent.size(), backups::MaxRecentFolders);
    EXPECT_EQ(recent.first(), QStringLiteral("/f19"));
    // A folder already in the list returns the list unchanged; it is not moved to the front.
    EXPECT_EQ(backups::AddRecentFolder(recent, QStringLiteral("/f10")), recent) << "a known folder stays in place";

    // Delete asks with the note and keeps the notes file.
    WriteBytes(dir.filePath(QStringLiteral("20090305_1432.DBbackup")), "b");
    WriteBytes(dir.filePath(QStringLiteral("20090305_1432.txt")), ToWin1251OrThrow(QStringLiteral("бележка")));
    // notes.txt is not a backup file and is not listed, so the combo holds one entry.
    WriteBytes(dir.filePath(QStringLiteral("notes.txt")), "not listed");
    picker.ListFolder();
    ASSERT_EQ(picker.cbBackup->count(), 1);
    TMessageRecorder messages;
    // The confirmation question is answered with Yes.
    messages.Answer(mrYes);
    picker.btnDelete->click();
    // The question and the note read from the Windows-1251 file are joined by LF CR LF CR.
    EXPECT_EQ(messages.Last().Text, QStringLiteral("Потвърдете изтриване?\n\r\n\rбележка"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("20090305_1432.DBbackup"))));
    // Only the .DBbackup file is deleted; its .txt stays. The emptied list disables the combo.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("20090305_1432.txt"))));
    EXPECT_FALSE(picker.cbBackup->isEnabled());
}

}  // namespace
