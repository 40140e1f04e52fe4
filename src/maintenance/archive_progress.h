#pragma once
// The modal window that shows a backup, a restore or the activation of
// indexes while it runs on a worker thread; while it is up no other command
// can start and the screen repaints.

#include "framework/data/basedm.h"
#include "framework/forms/baseform.h"

class QLabel;
class QProgressBar;

class TfrmArchiveProgress : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmArchiveProgress(QWidget *owner = nullptr);

    QLabel *lPhase = nullptr;
    QLabel *lDetail = nullptr;
    QProgressBar *pbProgress = nullptr;

    // Shows one report of the work.
    void ShowProgress(const TBaseDM::TArchiveProgress &progress);
    // The work ended: the window may close.
    void Finish();

    // The texts of a report, as the window shows them.
    static QString PhaseText(const TBaseDM::TArchiveProgress &progress);
    static QString DetailText(const TBaseDM::TArchiveProgress &progress);

    void reject() override;  // Esc and the close box wait for the work

private:
    bool FFinished = false;
};

// Runs step on a worker thread while TfrmArchiveProgress is shown modally
// over owner; the step's exception is rethrown here.
void RunArchiveStepWithProgress(QWidget *owner, const std::function<void(const TBaseDM::ArchiveProgressFn &)> &step);

// Makes every long step of dm's backups and restores run that way.
void InstallArchiveProgress(TBaseDM &dm, QWidget *owner);
