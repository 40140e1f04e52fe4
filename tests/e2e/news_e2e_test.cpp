// The news check of the real program, end to end: after the main window
// appears, the nag of a news server on 127.0.0.1 (set in "webcheck\url") is
// shown; with no endpoint set nothing is asked and nothing is shown.

#include "e2e/harness.h"

#include "framework/settings/settings.h"
#include "support/db/test_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// A static HTTP server (Python's http.server) on 127.0.0.1 serving
// "appnews.php" with the given reply; stopped with the object.
class NewsServer
{
public:
    // Writes the reply as appnews.php into a temporary folder, starts the server there, and reads
    // its merged output until a "port N" line appears or 20 seconds pass; if neither happens, port
    // stays 0, which the tests check before going on.
    explicit NewsServer(const QByteArray &reply)
    {
        QFile page(dir.filePath(QStringLiteral("appnews.php")));
        page.open(QIODevice::WriteOnly);
        page.write(reply);
        page.close();
        process.setWorkingDirectory(dir.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 lets the system choose a free port, which the banner then reports; -u keeps
        // Python's output unbuffered so the banner reaches the pipe at once.
        process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                      {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                       QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
        static const QRegularExpression portRe(QStringLiteral("port (\\d+)"));
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (port == 0 && clock.elapsed() < 20000) {
            process.waitForReadyRead(200);
            out += process.readAll();
            // Everything read so far is kept in log, so a server that never reports a port can
            // still show what it printed.
            log = QString::fromLatin1(out);
            const QRegularExpressionMatch m = portRe.match(QString::fromLatin1(out));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
    }
    // Kills the server and waits up to five seconds for it to end, so no server outlives its test.
    ~NewsServer()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    // The request lines it logged so far.
    QString Log()
    {
        // http.server writes its request lines to standard error, which the merged channel mode
        // brings into this same read; the one-second wait gives a late request line time to
        // arrive.
        process.waitForReadyRead(1000);
        log += QString::fromLatin1(process.readAll());
        return log;
    }

    QTemporaryDir dir;
    QProcess process;
    QString log;
    int port = 0;
};

// Writes the endpoint into the program's settings file before start; the second test passes an
// empty string here.
void PrepareFolder(const ProgramFolder &folder, const QString &endpoint)
{
    // Zone mode without protected zones: the main window opens without a log-in.
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '0' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    TXMLSettings settings;
    settings.SetFileName(folder.settingsFile());
    settings.Open();
    settings.WriteString(QStringLiteral("webcheck\\url"), endpoint);
    settings.WriteInteger(QStringLiteral("webcheck\\period"), 0);
    settings.Flush();
}

// A failed ASSERT returns only from this helper, not from the calling test.
void CloseMainWindow(const XServer &x, unsigned long w, Program &p)
{
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

TEST(NewsE2E, TheNagOfTheNewsServerIsShownAfterTheMainWindow)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    NewsServer server("<html><nag-message>Абонаментът ви изтича на 31.12.2026.\nМоля, подновете го."
                      "</nag-message></html>");
    // A port of 0 means the server never came up; its output so far is printed.
    ASSERT_GT(server.port, 0) << server.Log().toStdString();
    PrepareFolder(folder, server.Url());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    const unsigned long nag = x.waitForWindow(QStringLiteral("Внимание"));
    ASSERT_NE(nag, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/news_nag.png")));
    const QString log = server.Log();
    // The query string is checked exactly as the server logged it.
    EXPECT_TRUE(log.contains("GET /appnews.php?n=0&app=karvonel2_base&v=04000000&res=none")) << log.toStdString();
    ASSERT_TRUE(x.closeWindow(nag));
    // The nag must be gone before the main window's close box is used.
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Внимание")));
    CloseMainWindow(x, w, p);
}

TEST(NewsE2E, WithoutAnEndpointNothingIsShown)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    PrepareFolder(folder, QString());

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    // Only two seconds are allowed here; a result of 0 means no "Внимание" window appeared in that
    // time.
    EXPECT_EQ(x.waitForWindow(QStringLiteral("Внимание"), 2000), 0u);
    CloseMainWindow(x, w, p);
}

} // namespace
