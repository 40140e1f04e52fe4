/*
 * Lets the user pick a backup to restore from one of several folders, see its notes, and delete
 * backups. The backups helpers list files by mask, turn a file name into a date label, read the
 * notes file beside a backup and maintain the recent-folder list. Choosing a folder in cbPath
 * relists cbBackup; choosing a backup fills the info group and enables OK and Delete. SetFolders
 * and ListFolder block signals while refilling a combo and then call the dependent handler once by
 * hand, so each refill updates the controls below it exactly once.
 */
#include "maintenance/select_backup.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/text/win1251.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace backups {

// Reads fixed positions: a name "YYYYMMDD_hhmm…" gives "DD.MM.YYYYг. hh:mm"; a shorter name gives
// empty parts, since mid past the end is empty.
QString DisplayName(const QString &fileName)
{
    const QString n = fileName;
    return n.mid(6, 2) + u'.' + n.mid(4, 2) + u'.' + n.mid(0, 4) + QStringLiteral("г. ") + n.mid(9, 2) + u':'
           + n.mid(11, 2);
}

QStringList ListBackups(const QString &folder, const QString &mask)
{
    // An empty folder gives no list instead of QDir's reading of an empty path as the current
    // directory.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    // Sorted by name, which for year-first names means oldest first.
    return dir.entryList({mask}, QDir::Files, QDir::Name);
}

QString ReadNote(const QString &backupFile)
{
    const QFileInfo fi(backupFile);
    // The notes file has the backup's complete base name with ".txt": "a.b.fbk" gives "a.b.txt".
    QFile f(fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".txt"));
    if (!f.open(QIODevice::ReadOnly))
        return NoNotesText;
    return FromWin1251(f.readAll());
}

QStringList AddRecentFolder(QStringList folders, const QString &folder)
{
    // A new folder goes first while a known one keeps its place; the list is then cut to
    // MaxRecentFolders by dropping from the end.
    if (!folders.contains(folder))
        folders.prepend(folder);
    while (folders.size() > MaxRecentFolders)
        folders.removeLast();
    return folders;
}

}  // namespace backups

TfrmSelectBackupToRestore::TfrmSelectBackupToRestore(QWidget *owner) : TfrmYesNo(owner)
{
    setObjectName(QStringLiteral("frmSelectBackupToRestore"));
    setWindowTitle(QStringLiteral("Възстановяване на данни от архив"));
    SetRestoreSize(false);
    btnCancel->setText(QStringLiteral("Отказ"));
    btnDelete = new QPushButton(QStringLiteral("Изтриване"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    ButtonRow()->insertWidget(0, btnDelete);

    auto *form = new QFormLayout(ClientArea());
    form->setContentsMargins(0, 0, 0, 0);
    auto *pathRow = new QHBoxLayout;
    cbPath = new QComboBox(ClientArea());
    cbPath->setObjectName(QStringLiteral("cbPath"));
    cbPath->setMinimumWidth(360);
    btnBrowse = new QToolButton(ClientArea());
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    pathRow->addWidget(cbPath, 1);
    pathRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Директория"), pathRow);
    cbBackup = new QComboBox(ClientArea());
    cbBackup->setObjectName(QStringLiteral("cbBackup"));
    form->addRow(QStringLiteral("Избор на архив"), cbBackup);

    gbInfo = new QGroupBox(QStringLiteral("Информация за архив"), ClientArea());
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    auto *info = new QFormLayout(gbInfo);
    eLabel = new QLineEdit(gbInfo);
    eLabel->setObjectName(QStringLiteral("eLabel"));
    eLabel->setReadOnly(true);
    info->addRow(QStringLiteral("Файл"), eLabel);
    eNote = new QPlainTextEdit(gbInfo);
    eNote->setObjectName(QStringLiteral("eNote"));
    eNote->setReadOnly(true);
    eNote->setMinimumHeight(120);
    info->addRow(QStringLiteral("Забележка"), eNote);
    form->addRow(gbInfo);

    connect(cbPath, &QComboBox::currentIndexChanged, this, [this] { ListFolder(); });
    connect(cbBackup, &QComboBox::currentIndexChanged, this, [this] { cbBackupChange(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] { btnBrowseClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    UpdateButtons();
}

void TfrmSelectBackupToRestore::SetFolders(const QStringList &folders, const QString &current)
{
    // Blocked so clear, addItems and setCurrentIndex do not fire ListFolder several times; it is
    // called once after unblocking.
    QSignalBlocker block(cbPath);
    cbPath->clear();
    cbPath->addItems(folders);
    const int at = cbPath->findText(current);
    // The current folder when listed, else the first, else -1 for an empty list.
    cbPath->setCurrentIndex(at >= 0 ? at : (folders.isEmpty() ? -1 : 0));
    block.unblock();
    ListFolder();
}

QStringList TfrmSelectBackupToRestore::Folders() const
{
    QStringList list;
    for (int i = 0; i < cbPath->count(); ++i)
        list << cbPath->itemText(i);
    return list;
}

QString TfrmSelectBackupToRestore::SelectedFolder() const
{
    return cbPath->currentText();
}

QString TfrmSelectBackupToRestore::SelectedBackup() const
{
    // A disabled list holds only the placeholder item, which has no data, so disabled means
    // nothing is chosen.
    if (!cbBackup->isEnabled() || cbBackup->currentIndex() < 0)
        return QString();
    // The item data holds the file name; the shown text is only the date label.
    return cbBackup->currentData().toString();
}

void TfrmSelectBackupToRestore::ListFolder()
{
    QSignalBlocker block(cbBackup);
    cbBackup->clear();
    const QStringList names = backups::ListBackups(SelectedFolder(), Mask);
    for (const QString &name : names)
        cbBackup->addItem(backups::DisplayName(name), name);
    if (names.isEmpty()) {
        // The placeholder keeps the combo from looking empty; disabling it makes SelectedBackup
        // report nothing.
        cbBackup->addItem(backups::NoBackupsText);
        cbBackup->setEnabled(false);
    } else {
        cbBackup->setEnabled(true);
    }
    cbBackup->setCurrentIndex(0);
    block.unblock();
    cbBackupChange();
}

void TfrmSelectBackupToRestore::cbBackupChange()
{
    const QString name = SelectedBackup();
    if (name.isEmpty()) {
        eLabel->clear();
        eNote->clear();
    } else {
        eLabel->setText(name);
        eNote->setPlainText(backups::ReadNote(SelectedFolder() + u'/' + name));
    }
    // Runs for every selection change, including the placeholder, so the buttons follow the
    // selection.
    UpdateButtons();
}

void TfrmSelectBackupToRestore::UpdateButtons()
{
    const bool chosen = !SelectedBackup().isEmpty();
    // OK and Delete are enabled only for a real backup.
    btnOk->setEnabled(chosen);
    btnDelete->setEnabled(chosen);
}

QString TfrmSelectBackupToRestore::AskFolder(const QString &start)
{
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Избор на директория"), start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void TfrmSelectBackupToRestore::btnBrowseClick()
{
    const QString folder = QDir::cleanPath(AskFolder(SelectedFolder()));
    // Cancel gives an empty path; "." is ignored as well.
    if (folder.isEmpty() || folder == QStringLiteral("."))
        return;
    // The chosen folder is added and made current; SetFolders relists its backups.
    const QStringList folders = backups::AddRecentFolder(Folders(), folder);
    SetFolders(folders, folder);
}

void TfrmSelectBackupToRestore::btnDeleteClick()
{
    const QString name = SelectedBackup();
    if (name.isEmpty())
        return;
    // The confirmation shows the backup's notes so the user sees what is deleted.
    if (CyrMessageDlg(QStringLiteral("Потвърдете изтриване?\n\r\n\r") + backups::ReadNote(SelectedFolder() + u'/' + name), mtWarning,
                      {mbYes, mbCancel})
        != mrYes)
        return;
    // Only the backup file is removed; the list is refreshed whether or not that worked.
    if (!QFile::remove(SelectedFolder() + u'/' + name))
        CyrMessageDlg(QStringLiteral("Архивът не може да бъде изтрит!"), mtError, {mbOK});
    ListFolder();
}
