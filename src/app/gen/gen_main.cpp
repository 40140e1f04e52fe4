// karvonel-gen [--years N] [--scale K] [--seed S] OUT.fdb
//
// Makes a database of some years of believable work (see generator.h).

#include "app/gen/generator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QElapsedTimer clock;
    clock.start();
    const int status = gen::RunCommandLine(
        args,
        [&](const QString &line) {
            std::printf("%s (%.1f s)\n", line.toLocal8Bit().constData(), clock.elapsed() / 1000.0);
            std::fflush(stdout);
        },
        [](const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); });
    return status;
}
