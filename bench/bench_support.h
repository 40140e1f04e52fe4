#pragma once
// What the row benchmarks share: a stopwatch in milliseconds and the
// "--rows N" argument.

#include <QElapsedTimer>
#include <QStringList>

#include <ctime>

namespace bench {

struct Timer
{
    QElapsedTimer t;
    Timer() { t.start(); }
    double ms() const { return double(t.nsecsElapsed()) / 1e6; }
};

// The processor time of the calling thread, in milliseconds: on a shared
// machine it counts what the work itself took, not the waits for a core that
// other processes hold (the embedded engine fetches on the calling thread).
struct CpuTimer
{
    timespec start{};
    CpuTimer() { clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start); }
    double ms() const
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec - start.tv_sec) * 1e3 + double(now.tv_nsec - start.tv_nsec) / 1e6;
    }
};

// The value after "--rows", else the default.
inline int RowsArgument(const QStringList &args, int byDefault = 100000)
{
    if (const qsizetype i = args.indexOf(QStringLiteral("--rows")); i >= 0 && i + 1 < args.size())
        return args[i + 1].toInt();
    return byDefault;
}

} // namespace bench
