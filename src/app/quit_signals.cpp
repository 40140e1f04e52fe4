#include "app/quit_signals.h"

#include "db/client.h"
#include "framework/forms/application.h"

#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
volatile std::sig_atomic_t gReceived = 0;

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only what is safe in a signal handler: a write to a non-blocking pipe, or
// the immediate end of a process that is already ending.
extern "C" void onQuitSignal(int signal)
{
    if (gReceived != 0)
        _exit(128 + signal);
    gReceived = signal;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TQuitSignals &TQuitSignals::Instance()
{
    static TQuitSignals *instance = new TQuitSignals;  // lives as long as the process
    return *instance;
}

TQuitSignals::TQuitSignals()
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0)
        return;
    fcntl(gPipe[1], F_SETFL, fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
    fcntl(gPipe[0], F_SETFL, fcntl(gPipe[0], F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { readPipe(); });
}

void TQuitSignals::Install()
{
    db::keepConnectionsOnSignals();
    if (gPipe[1] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

int TQuitSignals::Received() const
{
    return gReceived;
}

void TQuitSignals::readPipe()
{
    unsigned char byte = 0;
    int signal = 0;
    while (read(gPipe[0], &byte, 1) == 1)
        if (signal == 0)
            signal = byte;
    if (signal == 0)
        return;
    emit quitRequested(signal);
    if (OnQuit)
        OnQuit(signal);
    else
        EndEventLoopsForShutdown();
}

void EndEventLoopsForShutdown()
{
    SetClosingForShutdown(true);
    // Each rejected window leaves its own event loop; one that stays open
    // (it refused to close) is not asked again.
    QSet<QWidget *> asked;
    while (QWidget *w = QApplication::activeModalWidget()) {
        if (asked.contains(w))
            break;
        asked.insert(w);
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }
    QCoreApplication::exit(0);
}
