#pragma once
// The physical limit every list is measured against: a statement's rows
// fetched through the Firebird OO API straight into the statement's output
// message buffer, with no conversion and no layer in between.
//
//   const bench::RawFetchResult raw = bench::RawFetch(att, tr, "select * from T");
//   // raw.ms: prepare, open and fetch every row; raw.rows: how many
//
// The text is prepared as it stands (no named parameters); the transaction is
// started when inactive, as the db layer does.

#include "bench_support.h"

#include "db/attachment.h"
#include "db/client.h"
#include "db/transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

struct RawFetchResult
{
    double ms = 0;
    long long rows = 0;
};

inline RawFetchResult RawFetch(db::Attachment &att, db::Transaction &tr, const QString &sql)
{
    using namespace Firebird;
    Timer t;
    IStatus *raw = db::master()->getStatus();
    CheckStatusWrapper st(raw);
    const auto check = [&](const char *what) {
        if (st.getState() & IStatus::STATE_ERRORS) {
            raw->dispose();
            throw std::runtime_error(std::string("raw fetch: ") + what + " failed");
        }
    };
    const QByteArray text = sql.toUtf8();
    ITransaction *tra = tr.handle();
    IStatement *stmt = att.handle()->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    check("prepare");
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    check("metadata");
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    check("open");
    RawFetchResult r;
    while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
        ++r.rows;
    check("fetch");
    rs->close(&st);
    meta->release();
    stmt->free(&st);
    raw->dispose();
    r.ms = t.ms();
    return r;
}

// The fastest of a few raw fetches (the machine is shared: the minimum is the
// least disturbed figure).
inline RawFetchResult BestRawFetch(db::Attachment &att, db::Transaction &tr, const QString &sql, int runs = 3)
{
    RawFetchResult best = RawFetch(att, tr, sql);
    for (int i = 1; i < runs; ++i) {
        const RawFetchResult r = RawFetch(att, tr, sql);
        if (r.ms < best.ms)
            best = r;
    }
    return best;
}

// One line of a benchmark: the figure, the raw fetch of the same rows and
// their ratio.
inline void ReportWithLimit(const char *what, double ms, double rawMs)
{
    if (rawMs > 0)
        std::printf("%-52s %10.1f ms   raw fetch %8.1f ms   %6.2f x\n", what, ms, rawMs, ms / rawMs);
    else
        std::printf("%-52s %10.1f ms\n", what, ms);
}

}  // namespace bench
