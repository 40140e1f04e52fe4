#pragma once
// The physical limit every list is measured against: a statement's rows
// fetched through the Firebird OO API straight into the statement's output
// message buffer, with no conversion and no layer in between.
//
//   const bench::RawFetchResult raw = bench::RawFetch(att, tr, "select * from T");
//   // raw.ms: prepare, open and fetch every row; raw.rows: how many
//
// The text is prepared as it stands; a select with :NAME parameters is given
// their values (RawFetchWithParams), each passed as text that the server
// converts once at the open. The transaction is started when inactive, as the
// db layer does.

#include "bench_support.h"

#include "db/attachment.h"
#include "db/client.h"
#include "db/named_params.h"
#include "db/transaction.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace bench {

struct RawFetchResult
{
    double ms = 0;
    double cpuMs = 0;  // processor time of the thread (bench::CpuTimer)
    long long rows = 0;
};

// The text of a parameter's value as the server reads it (NULL: invalid).
inline QByteArray RawParamText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate).toUtf8();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? "1" : "0";
    return v.toString().toUtf8();
}

inline RawFetchResult RawFetchWithParams(db::Attachment &att, db::Transaction &tr, const QString &sql,
                                         const QVariantMap &params)
{
    using namespace Firebird;
    Timer t;
    CpuTimer cpu;
    IStatus *raw = db::master()->getStatus();
    CheckStatusWrapper st(raw);
    const auto check = [&](const char *what) {
        if (st.getState() & IStatus::STATE_ERRORS) {
            raw->dispose();
            throw std::runtime_error(std::string("raw fetch: ") + what + " failed");
        }
    };
    const db::TranslatedSql translated = db::translateNamedParams(sql);
    const QByteArray text = translated.sql.toUtf8();
    ITransaction *tra = tr.handle();
    IStatement *stmt = att.handle()->prepare(&st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    check("prepare");
    // The input: every parameter as a text in UTF-8.
    const unsigned n = unsigned(translated.positions.size());
    std::vector<QByteArray> values;
    for (const QString &name : translated.positions) {
        QVariant v;
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        values.push_back(RawParamText(v));
    }
    IMetadataBuilder *b = db::master()->getMetadataBuilder(&st, n);
    check("input builder");
    for (unsigned i = 0; i < n; ++i) {
        b->setType(&st, i, SQL_VARYING | 1);
        b->setLength(&st, i, unsigned(std::max<qsizetype>(values[i].size(), 1)));
        b->setCharSet(&st, i, 4);  // UTF8
    }
    IMessageMetadata *inMeta = b->getMetadata(&st);
    check("input metadata");
    b->release();
    std::vector<unsigned char> in(inMeta->getMessageLength(&st));
    for (unsigned i = 0; i < n; ++i) {
        unsigned char *at = in.data() + inMeta->getOffset(&st, i);
        auto *nullFlag = reinterpret_cast<short *>(in.data() + inMeta->getNullOffset(&st, i));
        *nullFlag = values[i].isNull() ? -1 : 0;
        const unsigned short len = static_cast<unsigned short>(values[i].size());
        std::memcpy(at, &len, sizeof len);
        std::memcpy(at + sizeof len, values[i].constData(), len);
    }
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    check("metadata");
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, inMeta, in.data(), meta, 0);
    check("open");
    RawFetchResult r;
    while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
        ++r.rows;
    check("fetch");
    rs->close(&st);
    meta->release();
    inMeta->release();
    stmt->free(&st);
    raw->dispose();
    r.ms = t.ms();
    r.cpuMs = cpu.ms();
    return r;
}

inline RawFetchResult RawFetch(db::Attachment &att, db::Transaction &tr, const QString &sql)
{
    using namespace Firebird;
    Timer t;
    CpuTimer cpu;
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
    r.cpuMs = cpu.ms();
    return r;
}

// The fastest of a few raw fetches (the machine is shared: the minimum is the
// least disturbed figure), by the clock and by processor time each.
inline RawFetchResult BestRawFetch(db::Attachment &att, db::Transaction &tr, const QString &sql, int runs = 3,
                                   const QVariantMap &params = {})
{
    const auto once = [&] { return params.isEmpty() ? RawFetch(att, tr, sql) : RawFetchWithParams(att, tr, sql, params); };
    RawFetchResult best = once();
    for (int i = 1; i < runs; ++i) {
        const RawFetchResult r = once();
        best.ms = std::min(best.ms, r.ms);
        best.cpuMs = std::min(best.cpuMs, r.cpuMs);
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
