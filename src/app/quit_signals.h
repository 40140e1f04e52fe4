#pragma once
// The end of the program asked by the system: SIGTERM (a log-out, a system
// shutdown, `kill PID`), SIGINT and SIGHUP end the run as a close of the main
// window does, without its question.
//
// The handler only writes the signal's number into a pipe; the event loop
// reads it and runs OnQuit. A second signal during that shutdown ends the
// process at once. The database client's own reaction to SIGINT and SIGTERM
// (ending every connection while the program runs on) is refused, so the
// program disconnects in its own order.
//
//   TQuitSignals &s = TQuitSignals::Instance();
//   s.Install();
//   s.OnQuit = [&] { ... };

#include <QObject>

#include <functional>

class QSocketNotifier;

class TQuitSignals : public QObject
{
    Q_OBJECT
public:
    // The one instance (needs the application object).
    static TQuitSignals &Instance();

    // Installs the handlers over whatever is installed now; call it again
    // once the database client has attached (it installs its own then).
    void Install();
    // The signal received first (0: none yet).
    int Received() const;

    // Runs when a signal has arrived; without it the event loops end.
    std::function<void(int signal)> OnQuit;

signals:
    void quitRequested(int signal);

private:
    TQuitSignals();
    void readPipe();

    QSocketNotifier *FNotifier = nullptr;
};

// The shutdown a signal asks for, in the order a close of the main window
// keeps: the program is marked as closing for shutdown (windows close without
// their questions, editors cancel what was not saved), every modal window is
// rejected, innermost first, and every event loop ends. The caller then
// closes its main window (after the loops have unwound) and frees the rest.
void EndEventLoopsForShutdown();
