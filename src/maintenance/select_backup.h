#pragma once
// The picker of a backup to restore: a folder from the recent list (or one
// browsed for), the backups in it by their dates, the note of the chosen one.

#include "framework/forms/yesno.h"

#include <QStringList>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace backups {

// "05.03.2009г. 14:32" from "20090305_1432.DBbackup", taken by position.
QString DisplayName(const QString &fileName);
// The names of the backups in folder matching mask, by name.
QStringList ListBackups(const QString &folder, const QString &mask);
// The note beside a backup, or "Няма записани бележки." when there is none.
QString ReadNote(const QString &backupFile);
inline const QString NoBackupsText = QStringLiteral("Не са намерени архиви!");
inline const QString NoNotesText = QStringLiteral("Няма записани бележки.");
// The recent folders: folder put on top when missing, at most 15 kept.
QStringList AddRecentFolder(QStringList folders, const QString &folder);
inline constexpr int MaxRecentFolders = 15;

}  // namespace backups

class TfrmSelectBackupToRestore : public TfrmYesNo
{
    Q_OBJECT
public:
    explicit TfrmSelectBackupToRestore(QWidget *owner = nullptr);

    QComboBox *cbPath = nullptr;
    QToolButton *btnBrowse = nullptr;
    QComboBox *cbBackup = nullptr;
    QGroupBox *gbInfo = nullptr;
    QLineEdit *eLabel = nullptr;
    QPlainTextEdit *eNote = nullptr;
    QPushButton *btnDelete = nullptr;

    QString Mask = QStringLiteral("????????_????.DBbackup");

    // The folders offered, the first selected when current is not among them.
    void SetFolders(const QStringList &folders, const QString &current);
    QStringList Folders() const;
    QString SelectedFolder() const;
    // The chosen backup's name (no folder), empty when none.
    QString SelectedBackup() const;

    // Lists the backups of the selected folder.
    void ListFolder();

protected:
    // The folder dialog (title "Избор на директория"); empty on Cancel.
    virtual QString AskFolder(const QString &start);
    void btnBrowseClick();
    void btnDeleteClick();
    void cbBackupChange();
    void UpdateButtons();
};
