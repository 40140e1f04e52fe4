// The news check of the main window: one request to the vendor's news
// endpoint in a thread, watched by WebCheckTimer.

#include "app/base_main_form.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "mail/http_thread.h"
#include "mail/news.h"

#include <QAction>

#ifndef KARVONEL_VERSION
#define KARVONEL_VERSION "4.0.0"
#endif

namespace {
// 90 ticks of 500 ms: how long a reply is waited for.
constexpr int MaxWebCheckTicks = 90;
} // namespace

QString TBaseMainForm::ProgramVersion()
{
    return QStringLiteral(KARVONEL_VERSION);
}

void TBaseMainForm::RunWebCheckOnce()
{
    if (FWebChecked)
        return;
    FWebChecked = true;
    // The command's menu item is hidden (which greys a Qt action): run it directly.
    actnWebCheckExecute();
}

void TBaseMainForm::actnWebCheckExecute()
{
    if (FNewsThread || !AppSettingsExists())
        return;
    TXMLSettings &settings = AppSettings();
    const QString endpoint = settings.ReadString(QStringLiteral("webcheck\\url"), QString()).trimmed();
    if (endpoint.isEmpty())
        return;
    const QString id = settings.ReadString(QStringLiteral("webcheck\\id"), QStringLiteral("0"));
    const int period = settings.ReadInteger(QStringLiteral("webcheck\\period"), 1);
    const int last = settings.ReadInteger(QStringLiteral("webcheck\\last"), 0);
    const QString url = NewsRequestUrl(endpoint, id, WebNewsAppName, ProgramVersion(), period, last,
                                       NewsDayNumber(Clock::today()));
    FNewsThread = new THTTP_Thread(url, THttpOptions(), this);
    FNewsThread->start();
    FWebCheckTicks = 0;
    WebCheckTimer.start();
}

void TBaseMainForm::WebCheckTimerTimer()
{
    if (!FNewsThread) {
        WebCheckTimer.stop();
        return;
    }
    ++FWebCheckTicks;
    // The reply seen now is the one used.
    const QString reply = FNewsThread->Reply();
    if (!reply.isEmpty() || FWebCheckTicks > MaxWebCheckTicks)
        WebCheckTimer.stop();
    if (!WebCheckTimer.isActive())
        StopNewsThread(false);
    for (const QString &text : ParseNewsReply(reply))
        CyrMessageDlg(text, mtWarning, {mbAbort});
}

void TBaseMainForm::StopNewsThread(bool wait)
{
    THTTP_Thread *thread = FNewsThread;
    if (!thread)
        return;
    FNewsThread = nullptr;
    thread->Terminate();
    if (wait) {
        thread->wait();
        delete thread;
        return;
    }
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
}
