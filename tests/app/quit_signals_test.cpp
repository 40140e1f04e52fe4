// SIGTERM, SIGINT and SIGHUP reach the event loop as a quit request; a second
// signal while the program ends ends the process at once. Run in a child
// process of the test (see main.cpp: --quit-signals-child).

#include "app/quit_signals.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

int QuitSignalsChild()
{
    TQuitSignals &quit = TQuitSignals::Instance();
    quit.Install();
    quit.OnQuit = [](int signal) {
        std::printf("quit %d\n", signal);
        std::fflush(stdout);
        // Another signal while the program ends.
        std::raise(SIGINT);
        std::printf("still running\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });
    return QApplication::exec();
}

TEST(QuitSignals, ASignalBecomesAQuitRequestAndASecondOneEndsTheProcessAtOnce)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--quit-signals-child")});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(QString::fromUtf8(child.readAllStandardOutput()), QStringLiteral("quit %1\n").arg(SIGTERM));
    EXPECT_EQ(child.exitCode(), 128 + SIGINT) << child.readAllStandardError().toStdString();
}
