// The archive commands of the main window and the SQL pad.

#include "app/app_info.h"
#include "app/main_form.h"
#include "app/tdm.h"
#include "maintenance/archive_flows.h"
#include "maintenance/archive_progress.h"
#include "maintenance/sql_pad.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

namespace {

constexpr int BackupRight = 32;
constexpr int RestoreRight = 33;

}  // namespace

void TfrmMain::ConnectArchiveCommands()
{
    connect(actnBackupDB, &QAction::triggered, this, [this] { actnBackupDBExecute(); });
    connect(actnBackupDBToDir, &QAction::triggered, this, [this] { actnBackupDBToDirExecute(); });
    connect(actnRestoreDB, &QAction::triggered, this, [this] { actnRestoreDBExecute(); });
    if (FDm)
        InstallArchiveProgress(*FDm, this);
    UpdateArchiveCommands();

    // The SQL pad: one more window at each use, behind the maintenance guard.
    miSQLPad->setEnabled(FDm != nullptr);
    connect(miSQLPad, &QAction::triggered, this, [this] {
        RunCommand([this] {
            if (!MaintenanceAllowed())
                return;
            auto *pad = new TfrmMaintenance(*FDm, this);
            KeepObject(pad);
            pad->show();
        });
    });
}

void TfrmMain::UpdateArchiveCommands()
{
    const bool local = FDm && FDm->LocalMode;
    for (QAction *a : {actnBackupDB, actnBackupDBToDir, actnRestoreDB})
        a->setEnabled(local);
    mnuArchives->setEnabled(FDm && FDm->CanUseArchives());
}

void TfrmMain::actnBackupDBExecute()
{
    if (!FDm || !Allowed(BackupRight))
        return;
    RunCommand([this] {
        PrepareForDatabaseOperation();
        QCoreApplication::processEvents();
        QThread::msleep(200);
        QCoreApplication::processEvents();
        TArchiveFlows(*FDm, ApplicationTitle(), this).BackupToDefaultFolder();
    });
}

void TfrmMain::actnBackupDBToDirExecute()
{
    if (!FDm || !Allowed(BackupRight))
        return;
    RunCommand([this] {
        PrepareForDatabaseOperation();
        TArchiveFlows(*FDm, ApplicationTitle(), this).BackupToChosenFolder();
    });
}

void TfrmMain::actnRestoreDBExecute()
{
    if (!FDm || !Allowed(RestoreRight))
        return;
    // The other windows would show the old database and lose a row being
    // typed: they close first, through their own close.
    if (!CloseOwnedWindows())
        return;
    RunCommand([this] {
        PrepareForDatabaseOperation();
        TArchiveFlows(*FDm, ApplicationTitle(), this).RestoreFromBackup();
    });
}
