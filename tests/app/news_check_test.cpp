// The news check of the main window: the request it makes from the settings,
// the timer's ticks, what it shows, and that the window never waits for it.

#include "app_fixture.h"

#include "app/main_form.h"
#include "mail/http_stub.h"
#include "mail/http_thread.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace apptest;
using mailtest::HttpStub;

namespace {

class NewsCheck : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        Prepare(dm);
        ASSERT_TRUE(dm.Startup());
        // Clearing every webcheck key before writing the defaults keeps settings left by an
        // earlier test from leaking in; the URL stays empty, so no test has an endpoint until it
        // calls SetEndpoint.
        for (const char *key : {"webcheck\\url", "webcheck\\id", "webcheck\\period", "webcheck\\last"})
            AppSettings().WriteString(QString::fromLatin1(key), QString());
        AppSettings().WriteInteger(QStringLiteral("webcheck\\period"), 1);
        AppSettings().WriteInteger(QStringLiteral("webcheck\\last"), 0);
        AppSettings().WriteString(QStringLiteral("webcheck\\id"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        // Destroying the window and then flushing deferred deletes frees any object it queued with
        // deleteLater inside this test, not during the next one.
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfrmMain &Main()
    {
        // The window is built only on first use, so a test can write its endpoint before the
        // constructor reads the settings; later calls return the same window.
        if (!form)
            form = std::make_unique<TfrmMain>(&dm);
        return *form;
    }
    void SetEndpoint(const QString &url, int period = 1)
    {
        AppSettings().WriteString(QStringLiteral("webcheck\\url"), url);
        AppSettings().WriteInteger(QStringLiteral("webcheck\\period"), period);
    }
    // Waits until the check has ended (the timer stopped, the thread forgotten).
    bool Finished(TfrmMain &main, int ms = 10000)
    {
        // Both conditions must hold: a stopped timer alone could still leave a thread that has not
        // yet been released.
        return QTest::qWaitFor([&] { return !main.WebCheckTimer.isActive() && !main.NewsThread(); }, ms);
    }

    // dm is declared before form, so form is destroyed first; the window holds a pointer to dm,
    // which must outlive it.
    Tdm dm;
    std::unique_ptr<TfrmMain> form;
};

} // namespace

TEST_F(NewsCheck, AfterTheWindowShowsTheNagIsShown)
{
    HttpStub stub;
    stub.ContentType = "text/html; charset=windows-1251";
    // The body is single-byte text, so the expected message below matches only if the charset
    // named in ContentType is used to decode it.
    stub.Body = "<html><nag-message>\xc0\xe1\xee\xed\xe0\xec\xe5\xed\xf2\xfa\xf2 \xe8\xe7\xf2\xe8\xf7\xe0!</nag-message>"
                "</html>";
    SetEndpoint(stub.Url(), 0);
    TfrmMain &main = Main();
    EXPECT_FALSE(main.actnWebCheck->isVisible()); // its menu item stays hidden
    main.show();
    // qWaitFor keeps the event loop running, so the request, the reply and the message box all
    // happen while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Count() > 0; }, 10000));
    EXPECT_EQ(messages.Last().Text, "Абонаментът изтича!");
    EXPECT_EQ(messages.Last().Type, mtWarning);
    EXPECT_EQ(messages.Last().Buttons, TMsgDlgButtons({mbAbort}));
    ASSERT_EQ(stub.Requests.size(), 1);
    EXPECT_EQ(stub.Requests[0], "GET /appnews.php?n=0&app=karvonel2_base&v=04000000&res=none HTTP/1.1");
    EXPECT_TRUE(Finished(main));

    // Shown again (restored): no second check.
    main.hide();
    // Hiding and showing the same window must not start another request; the short wait gives any
    // request that does start time to reach the stub.
    main.show();
    QTest::qWait(300);
    EXPECT_EQ(stub.Requests.size(), 1);
    EXPECT_EQ(messages.Count(), 1);
}

TEST_F(NewsCheck, WithoutAnEndpointNothingIsAsked)
{
    TfrmMain &main = Main();
    main.actnWebCheck->trigger();
    EXPECT_EQ(main.NewsThread(), nullptr);
    EXPECT_FALSE(main.WebCheckTimer.isActive());
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(NewsCheck, NoServerOrAnErrorPageShowsNothing)
{
    // The stub is destroyed at the end of this block, so its port is left closed and a connection
    // to it is refused.
    quint16 closed = 0;
    {
        HttpStub gone;
        closed = gone.server.serverPort();
    }
    HttpStub notFound;
    notFound.Status = "404 Not Found";
    notFound.Body = "<nag-message>Not found</nag-message>";
    // Both endpoints run against the same window, so the second pass also checks that a finished
    // check leaves the window ready for another.
    for (const QString &url : {QStringLiteral("http://127.0.0.1:%1/").arg(closed), notFound.Url()}) {
        SetEndpoint(url);
        TfrmMain &main = Main();
        main.actnWebCheck->trigger();
        EXPECT_NE(main.NewsThread(), nullptr);
        EXPECT_TRUE(main.WebCheckTimer.isActive());
        EXPECT_TRUE(Finished(main));
        EXPECT_EQ(messages.Count(), 0);
    }
}

TEST_F(NewsCheck, NinetyTicksWithoutAReplyEndTheCheck)
{
    HttpStub stub;
    stub.Silent = true;
    SetEndpoint(stub.Url());
    TfrmMain &main = Main();
    main.actnWebCheck->trigger();
    THTTP_Thread *thread = main.NewsThread();
    ASSERT_NE(thread, nullptr);
    main.actnWebCheck->trigger(); // a check already runs: nothing new
    EXPECT_EQ(main.NewsThread(), thread);
    // The ticks are called directly, so the silent server needs no real waiting; the check ends on
    // the 91st tick.
    for (int i = 0; i < 90; ++i)
        main.WebCheckTimerTimer();
    EXPECT_TRUE(main.WebCheckTimer.isActive());
    EXPECT_EQ(main.NewsThread(), thread);
    main.WebCheckTimerTimer();
    EXPECT_FALSE(main.WebCheckTimer.isActive());
    EXPECT_EQ(main.NewsThread(), nullptr);
    EXPECT_EQ(messages.Count(), 0);
    // A later check makes a new request.
    main.actnWebCheck->trigger();
    EXPECT_NE(main.NewsThread(), nullptr);
}

TEST_F(NewsCheck, ASlowServerNeverHoldsUpTheWindow)
{
    HttpStub stub;
    stub.Body = "<new-version>";
    stub.DelayMs = 3000;
    SetEndpoint(stub.Url());
    TfrmMain &main = Main();
    main.actnWebCheck->trigger();

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, widest = 0;
    QTimer beat;
    beat.setInterval(50);
    // Each beat records the longest gap between beats, which is the longest time the event loop
    // was blocked.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        widest = std::max(widest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    beat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.Count() > 0; }, 10000));
    // At least 2500 ms shows the message came only after the 3000 ms server delay, while a widest
    // gap under 200 ms shows the loop kept running during it.
    EXPECT_GE(clock.elapsed(), 2500);
    EXPECT_LT(widest, 200);
    EXPECT_TRUE(messages.Last().Text.startsWith("Има нова версия на програмата!"));
}

TEST_F(NewsCheck, ClosingTheWindowEndsAPendingRequest)
{
    HttpStub stub;
    stub.Silent = true;
    SetEndpoint(stub.Url());
    TfrmMain &main = Main();
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.Requests.size() == 1; }, 10000));
    ASSERT_NE(main.NewsThread(), nullptr);
    // The answer is queued before close so the close question is answered without blocking.
    messages.Answer(mrYes); // the close question
    QElapsedTimer clock;
    clock.start();
    main.close();
    // Closing must take under a second even though the silent server never replies.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(main.NewsThread(), nullptr);
    EXPECT_FALSE(main.WebCheckTimer.isActive());
}
