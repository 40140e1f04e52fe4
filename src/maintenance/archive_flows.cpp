/*
 * Runs the archive commands of the main window. Both backup commands end in BackupInto, which has
 * the data module write the backup and then lets the user edit notes that are saved beside it;
 * RestoreFromBackup fills the picker with the remembered folders, stores the picker's folder list
 * back, and has the data module restore the chosen file. A failure of the data module is shown
 * first and then raised as EArchiveFailed carrying the command's fixed text. The dialogs sit
 * behind the virtual AskBackupFolder, EditNotes and RunPicker, so a subclass can replace them
 * without showing windows.
 */
#include "maintenance/archive_flows.h"

#include "framework/data/basedm.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/remarks.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/win1251.h"
#include "maintenance/select_backup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

const QString TArchiveFlows::FolderFailedText = QStringLiteral("Грешка: Неуспех при създаване на директория за архиви!");
const QString TArchiveFlows::BackupFailedText = QStringLiteral("Грешка: Неуспех при създаване на архив на базата данни!");
const QString TArchiveFlows::RestoreFailedText = QStringLiteral("Грешка: Неуспех при възстановяване на данни от архив!");
const QString TArchiveFlows::RestoredText = QStringLiteral("Архивът е успешно възстановен!");
const QString TArchiveFlows::NotesCaption = QStringLiteral("Бележки към архив");

namespace {

const QString RecentKey = QStringLiteral("SelectBackupToRestore\\Recent");

// The notes dialog that keeps itself open on text the code page lacks.
class TfrmBackupNotes : public TfrmRemarks
{
public:
    using TfrmRemarks::TfrmRemarks;

protected:
    // OK is refused while the text has characters outside windows-1251, so the notes later written
    // with ToWin1251OrThrow can be encoded; the dialog stays open for editing.
    void btnOkClick() override
    {
        const QString text = Text();
        if (!IsWin1251Text(text)) {
            CyrMessageDlg(Win1251RefusalMessage(text), mtError, {mbOK});
            return;
        }
        TfrmRemarks::btnOkClick();
    }
};

}  // namespace

TArchiveFlows::TArchiveFlows(TBaseDM &dm, const QString &applicationTitle, QWidget *owner)
    : FDm(dm), FTitle(applicationTitle), FOwner(owner)
{
}

QString TArchiveFlows::DefaultNotes(const QString &backupFile) const
{
    // Takes the time from Clock::now, and the date is written day with two digits, month without a
    // leading zero, then the year and hh:mm:ss.
    const QDateTime now = Clock::now();
    return QStringLiteral("Архив база данни на ") + FTitle + QStringLiteral("\r\n\r\nдата: ")
           + now.toString(QStringLiteral("dd.M.yyyy hh:mm:ss")) + QStringLiteral("\r\nфайл: ")
           + QDir::toNativeSeparators(backupFile);
}

QString TArchiveFlows::AskBackupFolder(const QString &start)
{
    // The start folder is passed only when it is an existing directory; otherwise an empty start
    // lets the dialog choose its own.
    return QFileDialog::getExistingDirectory(FOwner, QStringLiteral("Изберете директория за архивиране"),
                                             QFileInfo(start).isDir() ? start : QString(),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

bool TArchiveFlows::EditNotes(QString &text)
{
    TfrmBackupNotes form(FOwner);
    form.setWindowTitle(NotesCaption);
    form.SetText(text);
    // Any result other than mrOk leaves text unchanged and reports false.
    if (form.exec() != mrOk)
        return false;
    text = form.Text();
    return true;
}

bool TArchiveFlows::RunPicker(TfrmSelectBackupToRestore &picker)
{
    return picker.exec() == mrOk;
}

QString TArchiveFlows::BackupInto(const QString &file)
{
    QString error;
    // On failure the data module's own reason is shown, then the command's text is thrown; no
    // notes are asked for.
    if (!FDm.BackupDatabase(file, &error)) {
        CyrMessageDlg(error, mtError, {mbOK});
        throw EArchiveFailed(BackupFailedText);
    }
    QString notes = DefaultNotes(file);
    // Notes are written only when the dialog ends with OK; a failed write is shown but the backup
    // file is still returned, since it exists.
    if (EditNotes(notes)) {
        QFile out(TBaseDM::NotesFileName(file));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(ToWin1251OrThrow(notes)) < 0)
            CyrMessageDlg(QStringLiteral("Бележките не могат да бъдат записани: %1").arg(out.errorString()), mtError,
                          {mbOK});
    }
    return file;
}

QString TArchiveFlows::BackupToDefaultFolder()
{
    // mkpath creates every missing level and succeeds when the folder already exists.
    if (!QDir().mkpath(FDm.BackupFolder))
        throw EArchiveFailed(FolderFailedText);
    return BackupInto(FDm.MakeBackupFileName());
}

QString TArchiveFlows::BackupToChosenFolder()
{
    const QString start = FDm.Settings().ReadString(QStringLiteral("LastBackupDir"), FDm.BackupFolder);
    const QString folder = AskBackupFolder(start);
    if (folder.isEmpty())
        return QString();
    // Only the file name of the generated backup name is kept and placed into the chosen folder.
    const QString name = QFileInfo(FDm.MakeBackupFileName()).fileName();
    return BackupInto(QDir(folder).filePath(name));
}

bool TArchiveFlows::RestoreFromBackup()
{
    TfrmSelectBackupToRestore picker(FOwner);
    picker.Mask = TBaseDM::BackupFileMask;
    TSettings &settings = FDm.Settings();
    // The recent folders are stored as one string joined with CRLF; SkipEmptyParts makes an unset
    // key give an empty list.
    QStringList folders = settings.ReadString(RecentKey, QString()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The default backup folder is put first when missing and passed as the current one.
    if (!folders.contains(FDm.BackupFolder))
        folders.prepend(FDm.BackupFolder);
    picker.SetFolders(folders, FDm.BackupFolder);
    if (!RunPicker(picker))
        return false;
    const QString backup = picker.SelectedBackup();
    // Runs only after OK and stores the picker's list, including folders added by browsing, even
    // when no backup was chosen.
    settings.WriteString(RecentKey, picker.Folders().join(QStringLiteral("\r\n")));
    if (backup.isEmpty())
        return false;
    // The restore path joins folder and file name with '/'.
    const QString file = picker.SelectedFolder() + u'/' + backup;
    QString error;
    if (!FDm.RestoreDatabase(file, &error)) {
        CyrMessageDlg(error, mtError, {mbOK});
        throw EArchiveFailed(RestoreFailedText);
    }
    CyrMessageDlg(RestoredText, mtInformation, {mbOK});
    return true;
}
