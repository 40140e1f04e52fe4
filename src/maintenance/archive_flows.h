#pragma once
// The archive commands of the main window: a backup into the backup folder
// or a chosen one, each with its notes, and the restore from a picked backup.
// Each shows the reason of a failure and then throws the command's failure
// text (EArchiveFailed), which the caller shows.

#include <QString>

#include <stdexcept>

class QWidget;
class TBaseDM;
class TfrmSelectBackupToRestore;

class EArchiveFailed : public std::runtime_error
{
public:
    explicit EArchiveFailed(const QString &text) : std::runtime_error(text.toStdString()) {}
};

class TArchiveFlows
{
public:
    static const QString FolderFailedText;   // "Грешка: Неуспех при създаване на директория за архиви!"
    static const QString BackupFailedText;   // "Грешка: Неуспех при създаване на архив на базата данни!"
    static const QString RestoreFailedText;  // "Грешка: Неуспех при възстановяване на данни от архив!"
    static const QString RestoredText;       // "Архивът е успешно възстановен!"
    static const QString NotesCaption;       // "Бележки към архив"

    // The application title goes into the default notes.
    TArchiveFlows(TBaseDM &dm, const QString &applicationTitle, QWidget *owner = nullptr);
    virtual ~TArchiveFlows() = default;

    // The backup file made; throws EArchiveFailed.
    QString BackupToDefaultFolder();
    // The backup file made, empty when the folder dialog was cancelled.
    QString BackupToChosenFolder();
    // Whether a restore was made (false: nothing chosen); throws EArchiveFailed.
    bool RestoreFromBackup();

    // "Архив база данни на " + title + "\r\n\r\nдата: " + date and time +
    // "\r\nфайл: " + file.
    QString DefaultNotes(const QString &backupFile) const;

protected:
    // The folder dialog of "Архивиране в ..."; empty on Cancel.
    virtual QString AskBackupFolder(const QString &start);
    // The notes dialog: true on OK with text changed. Text outside the code
    // page is refused and the dialog stays.
    virtual bool EditNotes(QString &text);
    // Shows the picker modally; true on OK.
    virtual bool RunPicker(TfrmSelectBackupToRestore &picker);

private:
    QString BackupInto(const QString &file);

    TBaseDM &FDm;
    QString FTitle;
    QWidget *FOwner;
};
