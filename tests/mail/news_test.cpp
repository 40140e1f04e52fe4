// The news request, the reading of its reply, and the news thread against a
// small HTTP server of the test.

#include "http_stub.h"

#include "mail/http_thread.h"
#include "mail/news.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace mailtest;

TEST(NewsRequest, Url)
{
    // Fixed day number used as today, on the scale NewsDayNumber returns, so each case's last day
    // is an offset from it and no result depends on the clock.
    const int today = 46000;
    const struct
    {
        QString endpoint;
        QString id;
        QString version;
        int period;
        int last;
        QString expected;
    } cases[] = {
        // The period rule, with the last day before and on or after today.
        {"http://n.example/", "0", "4.0.0", 0, 0, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000&res=none"},
        {"http://n.example/", "0", "4.0.0", 1, today, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000"},
        {"http://n.example/", "0", "4.0.0", 2, today - 1, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000"},
        {"http://n.example/", "0", "4.0.0", 2, today, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000&res=none"},
        {"http://n.example/", "0", "4.0.0", 3, today - 7, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000"},
        {"http://n.example/", "0", "4.0.0", 3, today - 6, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000&res=none"},
        {"http://n.example/", "0", "4.0.0", 7, today, "http://n.example/appnews.php?n=0&app=karvonel2_base&v=04000000"},
        // The slash, the version numbers and the encoding of the values.
        {"https://n.example/news", "17", "4.0.1.77", 1, 0, "https://n.example/news/appnews.php?n=17&app=karvonel2_base&v=04000177"},
        {"http://n.example", "a b&c=ж", "12.3", 1, 0, "http://n.example/appnews.php?n=a%20b%26c%3D%D0%B6&app=karvonel2_base&v=12030000"},
        {"", "0", "4.0.0", 0, 0, ""},
    };
    // The streamed period and last day name the failing row, since most rows share their other
    // fields.
    for (const auto &c : cases)
        EXPECT_EQ(NewsRequestUrl(c.endpoint, c.id, QStringLiteral("karvonel2_base"), c.version, c.period, c.last, today),
                  c.expected)
            << c.period << " " << c.last;
    // NewsDayNumber counts the earliest tested day as 1, the same scale the today constant above
    // is on.
    EXPECT_EQ(NewsDayNumber(QDate(1899, 12, 31)), 1);
    EXPECT_EQ(NewsDayNumber(QDate(2026, 12, 13)), 46369);
}

TEST(NewsRequest, WhatAReplyShows)
{
    // The notice is read once so the expected lists below can hold it as a plain value.
    const QString newVersion = NewVersionNotice();
    EXPECT_TRUE(newVersion.startsWith(
        "Има нова версия на програмата! Имате абонамент и обновлението е безплатно за вас.\n"));
    // Read from the rows: a nag-message yields its text up to the first closing tag, or to the end
    // when none follows, and ignores text around it. new-version yields the fixed notice, and a
    // nag is still listed first when both appear. A reply with neither tag, an HTML page or an
    // empty reply yields an empty list.
    const struct
    {
        QString reply;
        QStringList shown;
    } cases[] = {
        {"garbage before<nag-message>Платете абонамента!\nБлагодарим.</nag-message>garbage after",
         {"Платете абонамента!\nБлагодарим."}},
        {"<nag-message>до края", {"до края"}},
        {"<nag-message>a</nag-message> b </nag-message>", {"a"}},
        {"<new-version>", {newVersion}},
        {"<new-version><nag-message>първо</nag-message>", {"първо", newVersion}},
        {"<nonews>", {}},
        {"<error>", {}},
        {"<html><body>404 Not Found</body></html>", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseNewsReply(c.reply), c.shown) << c.reply.toStdString();
}

TEST(NewsRequest, TheBodyIsDecodedByItsCharset)
{
    // The byte string is expected to decode to text when the header names windows-1251. The other
    // rows expect the same text with a quoted charset, with no charset for both the UTF-8 and the
    // single-byte input, and with an unknown charset name, so without a usable charset the result
    // depends on the bytes themselves.
    const QString text = QStringLiteral("Новини");
    const QByteArray cp1251("\xcd\xee\xe2\xe8\xed\xe8");
    EXPECT_EQ(DecodeNewsBody(cp1251, "text/html; charset=windows-1251"), text);
    EXPECT_EQ(DecodeNewsBody(text.toUtf8(), "text/html; charset=\"UTF-8\""), text);
    EXPECT_EQ(DecodeNewsBody(text.toUtf8(), "text/html"), text);
    EXPECT_EQ(DecodeNewsBody(cp1251, "text/html"), text);
    EXPECT_EQ(DecodeNewsBody(cp1251, "text/html; charset=no-such-charset"), text);
}

namespace {
// Runs the thread to its end while the test's event loop serves the stub.
QString Fetch(const QString &url, int limitMs = 10000)
{
    THTTP_Thread thread(url);
    thread.start();
    // A thread that does not finish within the limit fails the expectation, but Reply is still
    // read, so a hang shows as a failure rather than stopping the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isFinished(); }, limitMs));
    return thread.Reply();
}
} // namespace

TEST(NewsThread, OneRequestAndItsReply)
{
    // A valid marker followed by one mebibyte of filler, so the cut case checks that only the
    // first MaxBody bytes come back; the expected text is read as Latin-1, which for these ASCII
    // bytes equals the bytes.
    const QByteArray huge = QByteArray("<nonews>") + QByteArray(1024 * 1024, 'x');
    const struct
    {
        const char *title;
        QByteArray status;
        QByteArray body;
        QString reply;
    } cases[] = {
        {"a reply", "200 OK", "<nag-message>Здравейте</nag-message>", "<nag-message>Здравейте</nag-message>"},
        {"not found", "404 Not Found", "<nag-message>x</nag-message>", "<error>"},
        {"server error", "500 Internal Server Error", "<new-version>", "<error>"},
        {"a redirect is not followed", "302 Found", "", "<error>"},
        {"a huge body is cut", "200 OK", huge, QString::fromLatin1(huge.left(THTTP_Thread::MaxBody))},
    };
    // Every non-200 status, a redirect included, is expected to give <error> whatever the body; a
    // fresh stub per row keeps the request counts separate.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        HttpStub stub;
        stub.Status = c.status;
        stub.Body = c.body;
        EXPECT_EQ(Fetch(stub.Url() + "/appnews.php?n=0"), c.reply);
        ASSERT_EQ(stub.Requests.size(), 1); // one request, never repeated
        EXPECT_EQ(stub.Requests[0], "GET /appnews.php?n=0 HTTP/1.1");
    }

    // No server at all.
    quint16 closed = 0;
    {
        // The stub is destroyed at the end of this block, so its port is known but nothing listens
        // on it when the fetch runs.
        HttpStub gone;
        closed = gone.server.serverPort();
    }
    EXPECT_EQ(Fetch(QStringLiteral("http://127.0.0.1:%1/").arg(closed)), "<error>");
}

TEST(NewsThread, TerminateEndsAPendingRequestAtOnce)
{
    HttpStub stub;
    stub.Silent = true;
    // A silent stub accepts the request but never answers, leaving the thread waiting for a reply.
    auto thread = std::make_unique<THTTP_Thread>(stub.Url() + "/");
    thread->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.Requests.size() == 1; }, 10000));
    // While the request is pending Reply is empty, which differs from the <error> it holds once
    // the request has ended.
    EXPECT_EQ(thread->Reply(), QString());
    QElapsedTimer clock;
    clock.start();
    thread->Terminate();
    thread->wait();
    // Terminate ends the pending request without waiting for any network time-out, so the wait
    // returns within 500 ms and the ended request reports <error>.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(thread->Reply(), "<error>");
}
