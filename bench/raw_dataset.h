#pragma once
// The raw fetch of what a dataset has just read: its select with the values
// of its parameters as it opened, fetched through the Firebird OO API on the
// dataset's own attachment and transaction (raw_fetch.h).
//
//   const bench::RawFetchResult raw = bench::RawFetchOf(list->qDocs);
//
// Where one figure covers several reads (a panel re-reading its details row
// after row, an editor opening its datasets), each read is taken down as it
// happens (RawRead::Of, or a ReadRecorder on the datasets) and the raw figure
// is the sum of the raw fetches of the same statements with the same values
// (RawFetchSum).

#include "raw_fetch.h"

#include "framework/data/dataset.h"
#include "framework/data/dbtransaction.h"

#include <QPointer>

#include <initializer_list>
#include <memory>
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

// Takes down every read of the watched datasets (each Open and Refresh, with
// the values of the parameters as the select ran) while it lives. It hooks
// BeforeOpen and BeforeRefresh after the handlers the datasets have, and puts
// them back when it goes; a handler set after it was made replaces its hook.
class ReadRecorder
{
public:
    ReadRecorder() = default;
    explicit ReadRecorder(std::initializer_list<TDataSet *> datasets)
    {
        for (TDataSet *ds : datasets)
            Watch(*ds);
    }
    ReadRecorder(const ReadRecorder &) = delete;
    ReadRecorder &operator=(const ReadRecorder &) = delete;
    ~ReadRecorder()
    {
        for (Hook &h : m_hooks)
            if (h.ds) {
                h.ds->BeforeOpen = std::move(h.beforeOpen);
                h.ds->BeforeRefresh = std::move(h.beforeRefresh);
            }
    }

    void Watch(TDataSet &ds)
    {
        Hook h{QPointer<TDataSet>(&ds), ds.BeforeOpen, ds.BeforeRefresh};
        const auto chain = [this](TDataSet::TDataSetNotifyEvent previous) {
            return [this, previous](TDataSet &d) {
                if (previous)
                    previous(d);
                m_reads.push_back(RawRead::Of(d));
            };
        };
        ds.BeforeOpen = chain(h.beforeOpen);
        ds.BeforeRefresh = chain(h.beforeRefresh);
        m_hooks.push_back(std::move(h));
    }

    const std::vector<RawRead> &Reads() const { return m_reads; }
    void Clear() { m_reads.clear(); }
    // The raw fetches of every read taken down, summed.
    RawFetchResult Raw(int runs = 1) const { return RawFetchSum(m_reads, runs); }

private:
    struct Hook
    {
        QPointer<TDataSet> ds;
        TDataSet::TDataSetNotifyEvent beforeOpen, beforeRefresh;
    };
    std::vector<Hook> m_hooks;
    std::vector<RawRead> m_reads;
};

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
