#pragma once
// The raw fetch of what a dataset has just read: its select with the values
// of its parameters as it opened, fetched through the Firebird OO API on the
// dataset's own attachment and transaction (raw_fetch.h).
//
//   const bench::RawFetchResult raw = bench::RawFetchOf(list->qDocs);
//
// Where one figure covers several reads (a panel re-reading its details row
// after row, an editor opening its datasets), each read is taken down as it
// happens (RawRead::Of) and the raw figure is the sum of the raw fetches of
// the same statements with the same values (RawFetchSum).

#include "raw_fetch.h"

#include "framework/data/dataset.h"
#include "framework/data/dbtransaction.h"

#include <initializer_list>
#include <vector>

namespace bench {

// The values of a dataset's parameters as it opened, by name.
inline QVariantMap DataSetParams(TDataSet &ds)
{
    QVariantMap params;
    for (int i = 0; i < ds.ParamCount(); ++i)
        params.insert(ds.Param(i).Name(), ds.Param(i).Value);
    return params;
}

// One read of a dataset: the select and the values it ran with.
struct RawRead
{
    TDBTransaction *transaction = nullptr;
    QString sql;
    QVariantMap params;

    static RawRead Of(TDataSet &ds) { return RawRead{ds.Transaction(), ds.SelectSQL(), DataSetParams(ds)}; }
};

// The raw fetch of one read, the fastest of `runs`.
inline RawFetchResult RawFetchOf(const RawRead &read, int runs = 3)
{
    if (!read.transaction)
        throw std::runtime_error("raw fetch: the dataset has no transaction");
    return BestRawFetch(read.transaction->Database().Attachment(), read.transaction->Handle(), read.sql, runs,
                        read.params);
}

inline RawFetchResult RawFetchOf(TDataSet &ds, int runs = 3) { return RawFetchOf(RawRead::Of(ds), runs); }

// The sum of the raw fetches of several reads, each the fastest of `runs`.
inline RawFetchResult RawFetchSum(const std::vector<RawRead> &reads, int runs = 1)
{
    RawFetchResult sum;
    for (const RawRead &read : reads) {
        const RawFetchResult r = RawFetchOf(read, runs);
        sum.ms += r.ms;
        sum.cpuMs += r.cpuMs;
        sum.rows += r.rows;
    }
    return sum;
}

// The reads of the given datasets that are open now.
inline std::vector<RawRead> ReadsOf(std::initializer_list<TDataSet *> datasets)
{
    std::vector<RawRead> reads;
    for (TDataSet *ds : datasets)
        if (ds && ds->Active())
            reads.push_back(RawRead::Of(*ds));
    return reads;
}

// One line of a figure beside the raw fetch of the same rows: the ratio,
// the rows fetched and the figure's target (when it has one).
inline void ReportWithLimit(const char *what, double ms, const RawFetchResult &raw, double targetMs = 0)
{
    std::printf("%-52s %10.2f ms", what, ms);
    if (raw.ms > 0)
        std::printf("   raw fetch %8.2f ms %7.2f x (%lld rows)", raw.ms, ms / raw.ms, raw.rows);
    if (targetMs > 0)
        std::printf("   (target %.0f ms)", targetMs);
    std::printf("\n");
}

}  // namespace bench
