#pragma once
// The news thread: one HTTP GET of the news URL, off the window's thread.
//
//   auto *thread = new THTTP_Thread(url);
//   thread->start();
//   ... on a timer: QString reply = thread->Reply();   // empty until it is known
//   thread->Terminate();  // aborts a running transfer at once
//
// The reply is the body of a 2xx answer, cut at MaxBody bytes and decoded by
// the charset of its Content-Type, else as UTF-8 when that is valid, else as
// windows-1251; "<error>" on any failure (no server, time-out, a status other
// than 2xx, no redirects followed). It is kept under a mutex. The transfer
// checks for Terminate() every few tens of milliseconds, so the thread ends
// promptly when the program closes.

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

struct THttpOptions
{
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;
};

class THTTP_Thread : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxBody = 64 * 1024;

    explicit THTTP_Thread(const QString &url, const THttpOptions &options = {}, QObject *parent = nullptr);
    ~THTTP_Thread() override; // terminates and waits

    QString Url() const { return FUrl; }
    // The reply so far: empty until the request ended.
    QString Reply() const;
    // Asks a running transfer to end; the reply becomes "<error>".
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }

protected:
    void run() override;

private:
    void SetReply(const QString &reply);

    const QString FUrl;
    const THttpOptions FOptions;
    mutable QMutex FMutex;
    QString FReply;
    std::atomic<bool> FTerminated{false};
};
