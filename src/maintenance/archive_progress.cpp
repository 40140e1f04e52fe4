/*
 * Shows a long archive step in a modal window while the step runs on a worker thread.
 * RunArchiveStepWithProgress starts the step on a QThread and hands it a callback that thins out
 * the reports and posts them to the window's thread; the window's event loop runs until the
 * thread's finished signal calls Finish, the only way it can close. An exception from the step is
 * caught on the worker and rethrown on the caller's thread after the thread has been waited for.
 * InstallArchiveProgress sets this up as the data module's ArchiveRunner.
 */
#include "maintenance/archive_progress.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <mutex>

namespace {

// Binary megabytes with one decimal: 1572864 bytes give "1.5 MB".
QString Megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

}  // namespace

TfrmArchiveProgress::TfrmArchiveProgress(QWidget *owner) : TfrmBaseForm(owner)
{
    setObjectName(QStringLiteral("frmArchiveProgress"));
    setWindowTitle(QStringLiteral("Моля, изчакайте..."));
    SetRestorePosition(false);
    SetRestoreSize(false);
    SetPosition(TFormPosition::ScreenCenter);
    // A title bar without the window's system buttons, so the window cannot be closed from there
    // while the step runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    lPhase = new QLabel(this);
    lPhase->setObjectName(QStringLiteral("lPhase"));
    QFont bold = lPhase->font();
    bold.setBold(true);
    lPhase->setFont(bold);
    lDetail = new QLabel(this);
    lDetail->setObjectName(QStringLiteral("lDetail"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMinimumWidth(380);
    // A range of 0 to 0 shows a busy bar until a report with a known total arrives.
    pbProgress->setRange(0, 0);
    layout->addWidget(lPhase);
    layout->addWidget(lDetail);
    layout->addWidget(pbProgress);
    lPhase->setText(QStringLiteral("Подготовка..."));
}

QString TfrmArchiveProgress::PhaseText(const TBaseDM::TArchiveProgress &p)
{
    switch (p.phase) {
    case TBaseDM::TArchiveProgress::Backup:
        return QStringLiteral("Архивиране на базата данни...");
    case TBaseDM::TArchiveProgress::Restore:
        return QStringLiteral("Възстановяване на данни от архив...");
    case TBaseDM::TArchiveProgress::Indexes:
        return QStringLiteral("Активиране на индекси...");
    }
    return QString();
}

QString TfrmArchiveProgress::DetailText(const TBaseDM::TArchiveProgress &p)
{
    switch (p.phase) {
    case TBaseDM::TArchiveProgress::Backup:
        return QStringLiteral("Записани: %1").arg(Megabytes(p.bytes));
    case TBaseDM::TArchiveProgress::Restore:
        // Without a known total (total 0) only the amount read is shown.
        return p.total > 0 ? QStringLiteral("Прочетени: %1 от %2").arg(Megabytes(p.bytes), Megabytes(p.total))
                           : QStringLiteral("Прочетени: %1").arg(Megabytes(p.bytes));
    case TBaseDM::TArchiveProgress::Indexes:
        // The index, then its number and the count: index 3 of 10 shows as "<index> (3 от 10)".
        return QStringLiteral("%1 (%2 от %3)").arg(p.index).arg(p.indexNo).arg(p.indexCount);
    }
    return QString();
}

void TfrmArchiveProgress::ShowProgress(const TBaseDM::TArchiveProgress &p)
{
    lPhase->setText(PhaseText(p));
    lDetail->setText(DetailText(p));
    if (p.phase == TBaseDM::TArchiveProgress::Restore && p.total > 0) {
        pbProgress->setRange(0, 1000);
        // Per-mille progress: 50 MB read of 200 MB gives 250; the min caps it at 1000 when bytes
        // pass total.
        pbProgress->setValue(int(std::min<qint64>(1000, p.bytes * 1000 / p.total)));
    } else if (p.phase == TBaseDM::TArchiveProgress::Indexes && p.indexCount > 0) {
        pbProgress->setRange(0, p.indexCount);
        pbProgress->setValue(p.indexNo);
    } else {
        pbProgress->setRange(0, 0);  // a backup's size is not known ahead
    }
}

void TfrmArchiveProgress::Finish()
{
    // Set before accept so that the reject below no longer blocks closing.
    FFinished = true;
    accept();
}

void TfrmArchiveProgress::reject()
{
    // Until Finish the request is ignored, so the window cannot go away while the worker still
    // uses it.
    if (FFinished)
        TfrmBaseForm::reject();
}

void RunArchiveStepWithProgress(QWidget *owner, const std::function<void(const TBaseDM::ArchiveProgressFn &)> &step)
{
    TfrmArchiveProgress window(owner);
    // The guard lets a posted report that arrives after the window is gone do nothing.
    QPointer<TfrmArchiveProgress> target(&window);
    // Written on the worker and read only after wait(), which orders the two accesses.
    std::exception_ptr error;
    QThread *worker = QThread::create([&] {
        QElapsedTimer since;
        since.start();
        TBaseDM::TArchiveProgress last;
        bool first = true;
        try {
            step([&](const TBaseDM::TArchiveProgress &p) {
                // A report at most every 100 ms, and at every change of phase or index.
                const bool changed = first || p.phase != last.phase || p.indexNo != last.indexNo;
                if (!changed && since.elapsed() < 100)
                    return;
                first = false;
                last = p;
                since.restart();
                // The report is copied into the lambda, since the step's object may be gone when
                // the queued call runs in the window's thread.
                QMetaObject::invokeMethod(&window, [target, p] {
                    if (target)
                        target->ShowProgress(p);
                }, Qt::QueuedConnection);
            });
        } catch (...) {
            error = std::current_exception();
        }
    });
    // Queued, so Finish runs in the window's thread; a worker that ends before exec starts leaves
    // the call waiting in the queue until the window's loop runs it.
    QObject::connect(worker, &QThread::finished, &window, &TfrmArchiveProgress::Finish, Qt::QueuedConnection);
    worker->start();
    window.exec();
    // The thread must have ended before it is deleted and before error is read.
    worker->wait();
    delete worker;
    if (error)
        std::rethrow_exception(error);
}

void InstallArchiveProgress(TBaseDM &dm, QWidget *owner)
{
    // Guarded pointer: once owner is destroyed, later steps get a null owner.
    QPointer<QWidget> window(owner);
    dm.ArchiveRunner = [window](const std::function<void(const TBaseDM::ArchiveProgressFn &)> &step) {
        RunArchiveStepWithProgress(window, step);
    };
}
