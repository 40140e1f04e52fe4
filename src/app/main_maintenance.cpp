// The archive commands of the main window and the maintenance tools it
// brings: the SQL pad, the undo of a cancellation, the network settings.

#include "app/app_info.h"
#include "app/main_form.h"
#include "app/tdm.h"
#include "maintenance/archive_flows.h"
#include "maintenance/archive_progress.h"
#include "maintenance/network_settings.h"
#include "maintenance/sql_pad.h"
#include "masterdata/shared_ops.h"
#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/inputdlg.h"
#include "framework/text/format.h"
#include "framework/text/win1251.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>

namespace {

// Checked through Allowed before any archive work starts, so a refused right never prepares the
// database.
constexpr int BackupRight = 32;
constexpr int RestoreRight = 33;

}  // namespace

void TfrmMain::ConnectArchiveCommands()
{
    connect(actnBackupDB, &QAction::triggered, this, [this] { actnBackupDBExecute(); });
    connect(actnBackupDBToDir, &QAction::triggered, this, [this] { actnBackupDBToDirExecute(); });
    connect(actnRestoreDB, &QAction::triggered, this, [this] { actnRestoreDBExecute(); });
    // Progress display is installed only when a data module exists; without one,
    // UpdateArchiveCommands leaves all three archive commands disabled anyway.
    if (FDm)
        InstallArchiveProgress(*FDm, this);
    // Sets the enabled state once while wiring; with no data module the three archive commands and
    // the Archives menu all start disabled.
    UpdateArchiveCommands();

    // The SQL pad: one more window at each use, behind the maintenance guard.
    miSQLPad->setEnabled(FDm != nullptr);
    connect(miSQLPad, &QAction::triggered, this, [this] {
        RunCommand([this] {
            if (!MaintenanceAllowed())
                return;
            // Each trigger makes a new pad, so several can be open at once; it is shown without
            // blocking, and the lambda returns at once.
            auto *pad = new TfrmMaintenance(*FDm, this);
            KeepObject(pad);
            pad->show();
        });
    });

    miUndoStorno->setEnabled(FDm != nullptr);
    connect(miUndoStorno, &QAction::triggered, this, [this] { RunCommand([this] { miUndoStornoClick(); }); });
    actnNetwork->setEnabled(FDm != nullptr);
    connect(actnNetwork, &QAction::triggered, this, [this] {
        RunCommand([this] {
            // The settings form is local and modal: exec blocks until it closes, and the form is
            // destroyed when the lambda returns.
            TfrmNetworkSettings form(FDm->Settings(), FDm->DefaultDatabaseFile(), TBaseDM::DefaultServerPassword, this);
            form.exec();
        });
    });
}

int FindRequestByNumber(TBaseDM &dm, const QString &number)
{
    // The typed number is bound as :NO, so quotes in it cannot change the statement; no matching
    // row, or a NULL ID, gives 0.
    const QVariant id = dm.QueryValue(QStringLiteral("select ID from RFQ where RFQ_NO_D = :NO"), QString(),
                                      {{QStringLiteral("NO"), number}});
    return id.isValid() && !id.isNull() ? id.toInt() : 0;
}

void TfrmMain::miUndoStornoClick()
{
    if (!MaintenanceAllowed())
        return;
    QString number;
    if (!InputText(this, QStringLiteral("Undo Сторниране"), QStringLiteral("Номер на заявка:"), number))
        return;
    // A number that fails the Win-1251 check is handled like an unknown one: no query runs and the
    // same error is shown.
    const int request = IsWin1251Text(number) ? FindRequestByNumber(*FDm, number) : 0;
    if (request == 0) {
        CyrMessageDlg(Format(QStringLiteral("Заявка с номер %s не е открита!"), number), mtError, {mbOK});
        return;
    }
    RestoreCancelledRequest(*FDm, request);
    NotifyForms(1, nkDocuments);
}

void TfrmMain::UpdateArchiveCommands()
{
    // The Archives menu follows CanUseArchives separately, so the menu can be enabled while the
    // commands inside it stay disabled outside local mode.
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
        // Only the default-folder backup gives the event loop two passes around a 200 ms pause
        // before it starts.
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
    // Reached only once every owned window has closed; otherwise the restore is abandoned before
    // anything is prepared.
    RunCommand([this] {
        PrepareForDatabaseOperation();
        TArchiveFlows(*FDm, ApplicationTitle(), this).RestoreFromBackup();
    });
}
