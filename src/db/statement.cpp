/*
 * Runs SQL through the client library's statement interface. Statement prepares a query whose
 * named parameters are translated to positions, describes its input and output messages, and keeps
 * an output buffer with per-column offsets. Before every execute or open, buildInput builds a new
 * input message in the types of the bound values, writing blobs first, and the server converts
 * each value to its declared type. Rows are read from the statement's single output buffer into
 * DbValues by appendValue. A Cursor wraps a result set and points back to its statement, which
 * tracks its one live cursor in cursor_ so it can close it on re-prepare, re-open or change of
 * transaction.
 */
#include "db/statement.h"

#include <atomic>

#include <algorithm>

#include "db/attachment.h"
#include "db/fb_status.h"
#include "db/transaction.h"

#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace db {

using detail::Status;

namespace {

// Character set ids, always compared on the low byte of the column's charSet only.
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUnicodeFss = 3;
constexpr unsigned kCharsetUtf8 = 4;

// Integer types with a negative scale are exact numerics. A blob of sub-type 1 is text.
DbType typeOf(unsigned sqlType, int scale, int subType)
{
    switch (sqlType) {
    case SQL_SHORT: return scale < 0 ? DbType::Numeric : DbType::SmallInt;
    case SQL_LONG: return scale < 0 ? DbType::Numeric : DbType::Integer;
    case SQL_INT64: return scale < 0 ? DbType::Numeric : DbType::BigInt;
    case SQL_FLOAT: return DbType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return DbType::Double;
    case SQL_TEXT: return DbType::Char;
    case SQL_VARYING: return DbType::VarChar;
    case SQL_TYPE_DATE: return DbType::Date;
    case SQL_TYPE_TIME: return DbType::Time;
    case SQL_TIMESTAMP: return DbType::Timestamp;
    case SQL_BLOB: return subType == 1 ? DbType::TextBlob : DbType::Blob;
    case SQL_BOOLEAN: return DbType::Boolean;
    default: return DbType::Unknown;
    }
}

std::vector<ColumnInfo> describe(Firebird::IMessageMetadata* meta)
{
    std::vector<ColumnInfo> out;
    Status st;
    const unsigned n = meta->getCount(&st);
    st.check();
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(meta->getField(&st, i));
        c.relation = QString::fromUtf8(meta->getRelation(&st, i));
        c.alias = QString::fromUtf8(meta->getAlias(&st, i));
        // Clearing the low bit drops the nullable flag from the type, so it compares equal to the
        // SQL_ constants.
        c.sqlType = int(meta->getType(&st, i) & ~1u);
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.length = meta->getLength(&st, i);
        c.charSet = int(meta->getCharSet(&st, i));
        c.nullable = meta->isNullable(&st, i);
        st.check();
        c.type = typeOf(unsigned(c.sqlType), c.scale, c.subType);
        if (c.type == DbType::Char || c.type == DbType::VarChar) {
            const unsigned cs = unsigned(c.charSet) & 0xFF;
            // The byte length is turned into a character length. For example, a VARCHAR(10) in
            // UTF8 has length 40, which gives 10; in UNICODE_FSS it would have 30, which also
            // gives 10.
            c.charLength = cs == kCharsetUtf8 ? c.length / 4 : cs == kCharsetUnicodeFss ? c.length / 3 : c.length;
        }
        out.push_back(std::move(c));
    }
    return out;
}

// UTF-8 as the server sends the text of the WIN1251 database: ASCII and the
// two-byte sequences (Cyrillic among them) are decoded here in one pass; a
// text with anything else (three-byte characters such as the euro sign, or
// bytes that are not well-formed) is left whole to Qt's decoder.
QString decodeUtf8(const char* p, int len)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // The string is made at its final length: one character per byte that
    // does not continue a sequence (a text that decodes here has no other
    // bytes), so a Cyrillic text takes half the room of one sized by bytes.
    int chars = 0;
    for (int i = 0; i < len; ++i)
        chars += (u[i] & 0xC0) != 0x80;
    QString s(chars, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    int n = 0;
    for (int i = 0; i < len;) {
        const unsigned char b = u[i];
        if (b < 0x80) {
            out[n++] = b;
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < len && (u[i + 1] & 0xC0) == 0x80) {
            out[n++] = char16_t(((b & 0x1F) << 6) | (u[i + 1] & 0x3F));
            i += 2;
        } else {
            // The whole text is decoded again by Qt, and the part already written is thrown away.
            return QString::fromUtf8(p, len);
        }
    }
    return s;
}

// A whole number of the message as its value: the number itself, or with a
// scale a double divided by 10^-scale.
template <class Stored, class Whole>
void appendWhole(Row& row, const unsigned char* p, int scale, double divisor)
{
    Stored v;
    std::memcpy(&v, p, sizeof v);
    // With a scale, the value is a double. For example, 12345 with scale -2 and divisor 100 gives
    // 123.45.
    if (scale < 0)
        row.emplaceBack(double(v) / divisor);
    else
        row.emplaceBack(Whole(v));
}

QString decodeText(const char* p, int len, unsigned charSet)
{
    // Text in charset NONE is tried as UTF-8 and falls back to Latin-1. Every other charset goes
    // to decodeUtf8.
    if ((charSet & 0xFF) == kCharsetNone) {
        QStringDecoder dec(QStringDecoder::Utf8);
        QString s = dec(QByteArrayView(p, len));
        if (!dec.hasError())
            return s;
        return QString::fromLatin1(p, len);
    }
    return decodeUtf8(p, len);
}

// ISC_DATE counts days from 17 November 1858 (Julian day 2400001); ISC_TIME
// counts ten-thousandths of a second from midnight. Read directly, as the
// client's decodeDate and decodeTime do, without a call per value.
constexpr qint64 IscDateJulianDay = 2400001;

QDate toQDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + IscDateJulianDay);
}

QTime toQTime(ISC_TIME t)
{
    // Ten-thousandths become milliseconds, and the last digit is lost. For example, 123456789
    // gives 12345678 ms, which is 03:25:45.678.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

ISC_DATE fromQDate(const QDate& d)
{
    return util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

ISC_TIME fromQTime(const QTime& t)
{
    // Milliseconds times ten gives ten-thousandths, so a value read back with toQTime round-trips
    // exactly.
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec()) * 10);
}

QByteArray readBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id)
{
    Status st;
    Firebird::IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
    st.check();
    QByteArray data;
    char buf[32768];
    for (;;) {
        unsigned got = 0;
        const int r = blob->getSegment(&st, sizeof buf, buf, &got);
        // The interface is released before check throws, so a failed read does not leave the blob
        // open.
        if (st.failed()) {
            blob->release();
            st.check();
        }
        // RESULT_SEGMENT means the segment was longer than the buffer. The part is kept, and the
        // next call carries on with the rest.
        if (r == Firebird::IStatus::RESULT_OK || r == Firebird::IStatus::RESULT_SEGMENT)
            data.append(buf, int(got));
        else
            break;  // RESULT_NO_DATA
    }
    blob->close(&st);
    if (st.failed()) {
        blob->release();
        st.check();
    }
    return data;
}

ISC_QUAD writeBlob(Firebird::IAttachment* att, Firebird::ITransaction* tra, const QByteArray& data, bool text)
{
    Status st;
    ISC_QUAD id{};
    // A text blob is written as UTF8 text, so that the server transliterates
    // it into the column's character set.
    const unsigned char textBpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, 1,
                                     isc_bpb_source_interp, 1, kCharsetUtf8,
                                     isc_bpb_target_type, 1, 1};
    Firebird::IBlob* blob = text ? att->createBlob(&st, tra, &id, sizeof textBpb, textBpb)
                                 : att->createBlob(&st, tra, &id, 0, nullptr);
    st.check();
    constexpr int kChunk = 32768;
    // Data is written in 32 KB segments. Empty data writes no segment and gives an empty blob.
    for (int off = 0; off < data.size(); off += kChunk) {
        const int len = std::min<int>(kChunk, int(data.size()) - off);
        blob->putSegment(&st, unsigned(len), data.constData() + off);
        if (st.failed()) {
            blob->release();
            st.check();
        }
    }
    blob->close(&st);
    if (st.failed()) {
        blob->release();
        st.check();
    }
    return id;
}

bool isIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

StatementKind kindOf(unsigned t)
{
    switch (t) {
    case isc_info_sql_stmt_select: return StatementKind::Select;
    case isc_info_sql_stmt_select_for_upd: return StatementKind::SelectForUpdate;
    case isc_info_sql_stmt_insert: return StatementKind::Insert;
    case isc_info_sql_stmt_update: return StatementKind::Update;
    case isc_info_sql_stmt_delete: return StatementKind::Delete;
    case isc_info_sql_stmt_ddl: return StatementKind::Ddl;
    case isc_info_sql_stmt_exec_procedure: return StatementKind::ExecProcedure;
    case isc_info_sql_stmt_set_generator: return StatementKind::SetGenerator;
    case isc_info_sql_stmt_savepoint: return StatementKind::Savepoint;
    default: return StatementKind::Other;
    }
}

}  // namespace

// ---------------------------------------------------------------- Statement

// A small table of the timestamps a statement has read, each placed by its
// stored value. A hit gives the same QDateTime the conversion would (the
// process's time zone is set once at start-up); a miss converts and takes the
// place.
struct Statement::TimestampCache {
    static constexpr unsigned kSize = 256;
    struct Entry {
        ISC_TIMESTAMP key{};
        QDateTime value;
        bool used = false;
    };
    Entry entries[kSize];

    const QDateTime& get(const ISC_TIMESTAMP& ts)
    {
        // The date and the time are mixed separately and then combined. The top 16 bits of the mix
        // pick one of 256 slots.
        const std::uint32_t h = std::uint32_t(ts.timestamp_date) * 0x9E3779B1u
                                ^ std::uint32_t(ts.timestamp_time) * 0x85EBCA77u;
        Entry& e = entries[(h >> 16) % kSize];
        // On a miss, or when another timestamp holds the slot, the slot is overwritten. The
        // reference returned stays valid only until that happens.
        if (!e.used || e.key.timestamp_date != ts.timestamp_date || e.key.timestamp_time != ts.timestamp_time) {
            e.key = ts;
            e.value = QDateTime(toQDate(ts.timestamp_date), toQTime(ts.timestamp_time));
            e.used = true;
        }
        return e.value;
    }
};

Statement::Statement(Attachment& att, Transaction& tr) : att_(&att), tr_(&tr)
{
    // The statement registers with its attachment. The destructor removes it only while att_ is
    // still set.
    att_->add(this);
}

Statement::Statement(Attachment& att, Transaction& tr, const QString& sql) : Statement(att, tr)
{
    prepare(sql);
}

Statement::~Statement()
{
    release();
    if (att_)
        att_->remove(this);
}

void Statement::setTransaction(Transaction& tr)
{
    // The transaction must belong to the same attachment. Changing to a different transaction
    // closes the open cursor, because its result set was opened in the old one.
    if (&tr.attachment() != att_)
        detail::fail(QStringLiteral("Транзакцията е на друга връзка с базата данни"));
    if (tr_ != &tr)
        closeCursor();
    tr_ = &tr;
}

namespace {
PrepareObserver& prepareObserver()
{
    // A function-local static, so it is constructed on first use whatever the order of static
    // initialization.
    static PrepareObserver observer;
    return observer;
}
}  // namespace

namespace {
std::atomic<std::uint64_t> statementsRun{0};
}

std::uint64_t executedStatementCount()
{
    return statementsRun.load(std::memory_order_relaxed);
}

PrepareObserver setPrepareObserver(PrepareObserver observer)
{
    // The previous observer is handed back, so the caller can put it back when it is done.
    PrepareObserver previous = std::move(prepareObserver());
    prepareObserver() = std::move(observer);
    return previous;
}

void Statement::prepare(const QString& sql)
{
    // Re-preparing first releases the old statement, together with its bound values and its
    // cursor.
    release();
    sql_ = sql;
    // The observer sees the SQL as written, before the named parameters are translated.
    if (prepareObserver())
        prepareObserver()(sql);
    translated_ = translateNamedParams(sql);
    names_.clear();
    // names_ holds each distinct name once, in the order of first use. Positions with an empty
    // name are left out.
    for (const QString& n : translated_.positions)
        if (!n.isEmpty() && !names_.contains(n))
            names_ << n;

    if (!att_ || !att_->isAttached())
        detail::fail(QStringLiteral("Няма връзка с базата данни"));
    if (!tr_)
        detail::fail(QStringLiteral("Заявката няма транзакция"));

    const QByteArray text = translated_.sql.toUtf8();
    Status st;
    // The statement is prepared in SQL dialect 3, with its metadata fetched in the same call.
    Firebird::IStatement* s = att_->handle()->prepare(&st, tr_->handle(), unsigned(text.size()), text.constData(), 3,
                                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    stmt_ = s;
    // If any later step throws, everything is released, so the object is left unprepared and not
    // half described.
    try {
        kind_ = kindOf(stmt_->getType(&st));
        st.check();
        hasCursor_ = (stmt_->getFlags(&st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
        st.check();

        Firebird::IMessageMetadata* in = stmt_->getInputMetadata(&st);
        st.check();
        paramInfo_ = describe(in);
        in->release();
        params_.assign(paramInfo_.size(), Param{});
        // When named parameters are used, the server's parameter count must match the translated
        // positions, or values would bind to the wrong places.
        if (!names_.isEmpty() && paramInfo_.size() != size_t(translated_.positions.size()))
            detail::fail(QStringLiteral("Параметрите на заявката не могат да бъдат разпознати: %1").arg(sql));

        outMeta_ = stmt_->getOutputMetadata(&st);
        st.check();
        columns_ = describe(outMeta_);
        const unsigned len = outMeta_->getMessageLength(&st);
        st.check();
        // The output buffer is sized from the message length. Each column keeps its value offset,
        // its null-flag offset and its scale divisor, for example 1000 for scale -3.
        outBuffer_.assign(len, 0);
        outOffsets_.assign(columns_.size(), 0);
        outNullOffsets_.assign(columns_.size(), 0);
        outDivisors_.assign(columns_.size(), 1.0);
        for (unsigned i = 0; i < columns_.size(); ++i) {
            outOffsets_[i] = outMeta_->getOffset(&st, i);
            outNullOffsets_[i] = outMeta_->getNullOffset(&st, i);
            st.check();
            if (columns_[i].scale < 0)
                outDivisors_[i] = std::pow(10.0, -columns_[i].scale);
        }
    } catch (...) {
        release();
        throw;
    }
}

void Statement::unprepare()
{
    release();
}

void Statement::release()
{
    // The cursor is closed before the statement is freed. If free fails, release still drops the
    // interface.
    closeCursor();
    if (outMeta_) {
        outMeta_->release();
        outMeta_ = nullptr;
    }
    if (stmt_) {
        Status st;
        stmt_->free(&st);
        if (st.failed())
            stmt_->release();
        stmt_ = nullptr;
    }
    kind_ = StatementKind::Unknown;
    hasCursor_ = false;
    columns_.clear();
    paramInfo_.clear();
    params_.clear();
    output_.clear();
    // Cached timestamps are dropped together with the statement they were read for.
    timestamps_.reset();
}

void Statement::transactionGone()
{
    // After this call requirePrepared fails until setTransaction gives the statement a transaction
    // again.
    closeCursor();
    tr_ = nullptr;
}

void Statement::requirePrepared() const
{
    if (!stmt_)
        detail::fail(QStringLiteral("Заявката не е подготвена"));
    if (!tr_)
        detail::fail(QStringLiteral("Заявката няма транзакция"));
}

int Statement::paramCharLength(const QString& name) const
{
    const QString upper = name.toUpper();
    int limit = 0;
    for (qsizetype i = 0; i < translated_.positions.size() && i < qsizetype(paramInfo_.size()); ++i) {
        const ColumnInfo& c = paramInfo_[size_t(i)];
        // The limit is the smallest character length among all positions that use the name. For
        // example, :NAME used for a VARCHAR(30) and a VARCHAR(20) gives 20. It is 0 when no such
        // position has a known length.
        if (translated_.positions[i] != upper || (c.type != DbType::Char && c.type != DbType::VarChar)
            || c.charLength == 0)
            continue;
        limit = limit == 0 ? int(c.charLength) : std::min(limit, int(c.charLength));
    }
    return limit;
}

bool Statement::hasParam(const QString& name) const
{
    // Names are kept upper case, so the lookup ignores the case of the name given.
    return names_.contains(name.toUpper());
}

void Statement::setParam(const QString& name, const DbValue& value)
{
    const QString upper = name.toUpper();
    bool found = false;
    // A name used at several positions has its value set at every one of them.
    for (int i = 0; i < translated_.positions.size() && size_t(i) < params_.size(); ++i) {
        if (translated_.positions[i] == upper) {
            params_[size_t(i)].value = value;
            found = true;
        }
    }
    if (!found)
        detail::fail(QStringLiteral("Заявката няма параметър \"%1\"").arg(name));
}

void Statement::setParam(int index, const DbValue& value)
{
    // The index is zero-based, while the message shows it one-based.
    if (index < 0 || size_t(index) >= params_.size())
        detail::fail(QStringLiteral("Заявката няма параметър с номер %1").arg(index + 1));
    params_[size_t(index)].value = value;
}

DbValue Statement::param(const QString& name) const
{
    const QString upper = name.toUpper();
    for (int i = 0; i < translated_.positions.size() && size_t(i) < params_.size(); ++i)
        if (translated_.positions[i] == upper)
            return params_[size_t(i)].value;
    detail::fail(QStringLiteral("Заявката няма параметър \"%1\"").arg(name));
}

void Statement::clearParams()
{
    // Values are reset to null, and the number of parameters stays as it is.
    for (Param& p : params_)
        p.value = DbValue();
}

int Statement::columnIndex(const QString& name) const
{
    // An alias match wins over a field name. Within each pass the first column found is taken.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].alias.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

DbValue Statement::output(const QString& name) const
{
    const int i = columnIndex(name);
    // Before any execution, or after a select with no row, output_ is empty and every name fails
    // here.
    if (i < 0 || i >= output_.size())
        detail::fail(QStringLiteral("Заявката няма поле \"%1\"").arg(name));
    return output_[i];
}

// Builds the input message in the types of the bound values; the server
// converts each one into the parameter's declared type.
// Runs right before every execution and every open of a cursor.
Firebird::IMessageMetadata* Statement::buildInput(std::vector<unsigned char>& buffer)
{
    // Counted on every execute and every open, including statements without parameters.
    statementsRun.fetch_add(1, std::memory_order_relaxed);
    const unsigned n = unsigned(params_.size());
    // Without parameters the caller gets null metadata and passes no buffer.
    if (n == 0)
        return nullptr;

    Status st;
    Firebird::IMetadataBuilder* b = master()->getMetadataBuilder(&st, n);
    st.check();

    struct Prepared {
        QByteArray bytes;  // text, blob content
        bool blob = false;
        bool text = false;
    };
    std::vector<Prepared> prep(n);

    auto setType = [&](unsigned i, unsigned type, unsigned length, int scale = 0, int subType = 0, unsigned cs = 0) {
        // Each input is declared nullable (type | 1), so that its null flag can be written.
        b->setType(&st, i, type | 1);
        b->setLength(&st, i, length);
        b->setScale(&st, i, scale);
        b->setSubType(&st, i, subType);
        b->setCharSet(&st, i, cs);
    };

    try {
        for (unsigned i = 0; i < n; ++i) {
            const DbValue& v = params_[i].value;
            const ColumnInfo& decl = paramInfo_[i];
            if (isNull(v)) {
                // A null is declared as a 4-byte integer. Only its null flag is written below.
                setType(i, SQL_LONG, 4);  // the server takes a NULL of any type
            } else if (decl.sqlType == SQL_BLOB) {
                Prepared& p = prep[i];
                p.blob = true;
                p.text = decl.subType == 1;
                if (v.typeId() == QMetaType::QByteArray)
                    p.bytes = v.toByteArray();
                else
                    p.bytes = v.toString().toUtf8();
                // Anything but a byte array is sent as UTF-8 text, even to a binary blob column.
                if (v.typeId() != QMetaType::QByteArray)
                    p.text = true;
                setType(i, SQL_BLOB, sizeof(ISC_QUAD), 0, p.text ? 1 : 0, p.text ? kCharsetUtf8 : 0);
            } else if (v.typeId() == QMetaType::Bool) {
                setType(i, SQL_BOOLEAN, 1);
            } else if (isIntegerType(v)) {
                setType(i, SQL_INT64, 8);
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                setType(i, SQL_DOUBLE, 8);
            } else if (v.typeId() == QMetaType::QDate) {
                setType(i, SQL_TYPE_DATE, 4);
            } else if (v.typeId() == QMetaType::QTime) {
                setType(i, SQL_TYPE_TIME, 4);
            } else if (v.typeId() == QMetaType::QDateTime) {
                setType(i, SQL_TIMESTAMP, 8);
            } else if (v.typeId() == QMetaType::QByteArray) {
                prep[i].bytes = v.toByteArray();
                // An empty value declares a length of 1. The two-byte length actually written in
                // front of it is 0.
                setType(i, SQL_VARYING, unsigned(std::max<qsizetype>(prep[i].bytes.size(), 1)), 0, 0, kCharsetOctets);
            } else if (v.canConvert<QString>()) {
                prep[i].bytes = v.toString().toUtf8();
                setType(i, SQL_VARYING, unsigned(std::max<qsizetype>(prep[i].bytes.size(), 1)), 0, 0, kCharsetUtf8);
            } else {
                detail::fail(QStringLiteral("Неподдържан тип на стойност на параметър %1").arg(i + 1));
            }
            st.check();
        }
    } catch (...) {
        b->release();
        throw;
    }

    // The builder is released before the check. The metadata belongs to the caller, who releases
    // it after the call.
    Firebird::IMessageMetadata* meta = b->getMetadata(&st);
    b->release();
    st.check();

    try {
        const unsigned len = meta->getMessageLength(&st);
        st.check();
        buffer.assign(len, 0);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned off = meta->getOffset(&st, i);
            const unsigned nullOff = meta->getNullOffset(&st, i);
            st.check();
            unsigned char* p = buffer.data() + off;
            // The flag is -1 for null and 0 for a value.
            auto* nullFlag = reinterpret_cast<short*>(buffer.data() + nullOff);
            const DbValue& v = params_[i].value;
            if (isNull(v)) {
                *nullFlag = -1;
                continue;
            }
            *nullFlag = 0;
            if (prep[i].blob) {
                // The blob is created in the statement's transaction before the statement runs,
                // and its id is what goes into the message.
                const ISC_QUAD id = writeBlob(att_->handle(), tr_->handle(), prep[i].bytes, prep[i].text);
                std::memcpy(p, &id, sizeof id);
            } else if (v.typeId() == QMetaType::Bool) {
                *reinterpret_cast<FB_BOOLEAN*>(p) = v.toBool() ? FB_TRUE : FB_FALSE;
            } else if (isIntegerType(v)) {
                const std::int64_t x = v.toLongLong();
                std::memcpy(p, &x, sizeof x);
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                const double x = v.toDouble();
                std::memcpy(p, &x, sizeof x);
            } else if (v.typeId() == QMetaType::QDate) {
                const ISC_DATE d = fromQDate(v.toDate());
                std::memcpy(p, &d, sizeof d);
            } else if (v.typeId() == QMetaType::QTime) {
                const ISC_TIME t = fromQTime(v.toTime());
                std::memcpy(p, &t, sizeof t);
            } else if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = fromQDate(dt.date());
                ts.timestamp_time = fromQTime(dt.time());
                std::memcpy(p, &ts, sizeof ts);
            } else {
                const QByteArray& bytes = prep[i].bytes;
                const auto len16 = static_cast<unsigned short>(bytes.size());
                // Text and byte arrays longer than 32765 bytes fail. Others are written as a
                // two-byte length followed by the bytes.
                if (bytes.size() > 32765)
                    detail::fail(QStringLiteral("Стойността на параметър %1 е твърде дълга").arg(i + 1));
                std::memcpy(p, &len16, sizeof len16);
                std::memcpy(p + sizeof len16, bytes.constData(), size_t(bytes.size()));
            }
        }
    } catch (...) {
        meta->release();
        throw;
    }
    return meta;
}

QString Statement::plan() const
{
    if (!stmt_)
        return QString();
    Status st;
    const char* text = stmt_->getPlan(&st, false);
    st.check();
    // The plan text has its line breaks and runs of spaces collapsed into single spaces.
    return text ? QString::fromUtf8(text).simplified() : QString();
}

Row Statement::readRow(const unsigned char* buffer)
{
    // Each value is made in its place in the row (no temporary to move and
    // destroy per value).
    Row row;
    // readReserve_ leaves room for the extra columns that fetchAll was asked to reserve.
    row.reserve(qsizetype(columns_.size()) + readReserve_);
    for (unsigned i = 0; i < columns_.size(); ++i)
        appendValue(row, buffer, i);
    return row;
}

void Statement::appendValue(Row& row, const unsigned char* buffer, unsigned i)
{
    const ColumnInfo& c = columns_[i];
    const unsigned off = outOffsets_[i];
    const unsigned nullOff = outNullOffsets_[i];
    // A non-zero null flag gives an empty value and skips reading the data.
    if (*reinterpret_cast<const short*>(buffer + nullOff) != 0) {
        row.emplaceBack();
        return;
    }
    const unsigned char* p = buffer + off;
    switch (unsigned(c.sqlType)) {
    case SQL_SHORT:
        appendWhole<std::int16_t, int>(row, p, c.scale, outDivisors_[i]);
        break;
    case SQL_LONG:
        appendWhole<std::int32_t, int>(row, p, c.scale, outDivisors_[i]);
        break;
    case SQL_INT64:
        appendWhole<std::int64_t, qlonglong>(row, p, c.scale, outDivisors_[i]);
        break;
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        row.emplaceBack(double(v));
        break;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        row.emplaceBack(v);
        break;
    }
    case SQL_TEXT: {
        const char* s = reinterpret_cast<const char*>(p);
        int len = int(c.length);
        // CHAR in OCTETS is returned as bytes, padding included. Other CHAR values lose their
        // trailing spaces before decoding.
        if ((unsigned(c.charSet) & 0xFF) == kCharsetOctets) {
            row.emplaceBack(QByteArray(s, len));
            break;
        }
        while (len > 0 && s[len - 1] == ' ')
            --len;
        row.emplaceBack(decodeText(s, len, unsigned(c.charSet)));
        break;
    }
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        const char* s = reinterpret_cast<const char*>(p + sizeof len);
        if ((unsigned(c.charSet) & 0xFF) == kCharsetOctets)
            row.emplaceBack(QByteArray(s, len));
        else
            row.emplaceBack(decodeText(s, len, unsigned(c.charSet)));
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        row.emplaceBack(toQDate(d));
        break;
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        row.emplaceBack(toQTime(t));
        break;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        // The cache is created on the first timestamp read.
        if (!timestamps_)
            timestamps_ = std::make_unique<TimestampCache>();
        row.emplaceBack(timestamps_->get(ts));
        break;
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        // The whole blob is read at once through the statement's transaction.
        const QByteArray data = readBlob(att_->handle(), tr_->handle(), id);
        if (c.subType == 1)
            row.emplaceBack(decodeText(data.constData(), int(data.size()), unsigned(c.charSet)));
        else
            row.emplaceBack(data);
        break;
    }
    case SQL_BOOLEAN:
        row.emplaceBack(*p != 0);
        break;
    default:
        row.emplaceBack();
        break;
    }
}

std::uint64_t Statement::execute()
{
    requirePrepared();
    // The cursor opened here is closed when c goes out of scope at the return. The row count for a
    // select is always 0.
    if (hasCursor_) {
        // A select run as a single statement: its first row becomes the output.
        Cursor c = open();
        output_ = c.fetch() ? c.row() : Row();
        return 0;
    }
    output_.clear();
    std::vector<unsigned char> inBuffer;
    Firebird::IMessageMetadata* inMeta = buildInput(inBuffer);
    Status st;
    const bool hasOutput = !columns_.empty();
    // The output message is passed only when the statement has columns.
    stmt_->execute(&st, tr_->handle(), inMeta, inMeta ? inBuffer.data() : nullptr,
                   hasOutput ? outMeta_ : nullptr, hasOutput ? outBuffer_.data() : nullptr);
    if (inMeta)
        inMeta->release();
    st.check();
    if (hasOutput)
        output_ = readRow(outBuffer_.data());
    const std::uint64_t affected = stmt_->getAffectedRecords(&st);
    // A failure to read the count is not reported, and 0 is returned.
    if (st.failed())
        return 0;
    return affected;
}

Cursor Statement::open()
{
    requirePrepared();
    if (!hasCursor_)
        detail::fail(QStringLiteral("Заявката не връща редове: %1").arg(sql_));
    // Opening closes any earlier cursor, because every cursor of a statement reads into the same
    // output buffer.
    closeCursor();
    std::vector<unsigned char> inBuffer;
    Firebird::IMessageMetadata* inMeta = buildInput(inBuffer);
    Status st;
    Firebird::IResultSet* rs = stmt_->openCursor(&st, tr_->handle(), inMeta, inMeta ? inBuffer.data() : nullptr,
                                                 outMeta_, 0);
    if (inMeta)
        inMeta->release();
    st.check();
    Cursor c;
    c.st_ = this;
    c.rs_ = rs;
    // If the return is elided, c is the caller's object. If not, the move constructor points
    // cursor_ at the new object.
    cursor_ = &c;  // updated when the cursor object moves
    return c;
}

void Statement::closeCursor()
{
    if (cursor_)
        cursor_->close();
}

// ---------------------------------------------------------------- Cursor

Cursor::Cursor(Cursor&& other) noexcept : st_(other.st_), rs_(other.rs_), row_(std::move(other.row_))
{
    other.st_ = nullptr;
    other.rs_ = nullptr;
    // The moved-from cursor is emptied. The statement is pointed at this cursor only if it was
    // tracking the other one.
    if (st_ && st_->cursor_ == &other)
        st_->cursor_ = this;
}

Cursor& Cursor::operator=(Cursor&& other) noexcept
{
    if (this != &other) {
        // The cursor's own result set is closed first, so assigning over an open cursor does not
        // leak it.
        close();
        st_ = other.st_;
        rs_ = other.rs_;
        row_ = std::move(other.row_);
        other.st_ = nullptr;
        other.rs_ = nullptr;
        if (st_ && st_->cursor_ == &other)
            st_->cursor_ = this;
    }
    return *this;
}

Cursor::~Cursor()
{
    close();
}

void Cursor::close()
{
    if (rs_) {
        Status st;
        rs_->close(&st);
        // If close fails, release still drops the interface.
        if (st.failed())
            rs_->release();
        rs_ = nullptr;
    }
    // The statement's link is cleared only when it points at this cursor, not at one opened later.
    if (st_ && st_->cursor_ == this)
        st_->cursor_ = nullptr;
    st_ = nullptr;
}

bool Cursor::fetch()
{
    if (!rs_)
        return false;
    // One status object per statement is created on first fetch and reused for every fetch after.
    if (!st_->fetchStatus_)
        st_->fetchStatus_ = std::make_unique<Status>();
    Status& st = *st_->fetchStatus_;
    const int r = rs_->fetchNext(&st, st_->outBuffer_.data());
    st.check();
    // Any result other than OK, that is the end of the data, closes the cursor, and later fetches
    // return false at once.
    if (r != Firebird::IStatus::RESULT_OK) {
        row_.clear();
        close();
        return false;
    }
    row_ = st_->readRow(st_->outBuffer_.data());
    return true;
}

bool Cursor::fetchRaw()
{
    if (!rs_)
        return false;
    // The values stay only in the output buffer, for rawColumn and rawValue. row_ is cleared, so
    // value() fails after a raw fetch.
    row_.clear();
    if (!st_->fetchStatus_)
        st_->fetchStatus_ = std::make_unique<Status>();
    Status& st = *st_->fetchStatus_;
    const int r = rs_->fetchNext(&st, st_->outBuffer_.data());
    st.check();
    if (r != Firebird::IStatus::RESULT_OK) {
        close();
        return false;
    }
    return true;
}

const unsigned char* Cursor::rawColumn(int column) const
{
    if (!st_ || column < 0 || column >= int(st_->columns_.size()))
        detail::fail(QStringLiteral("Няма поле с номер %1").arg(column + 1));
    const unsigned char* buffer = st_->outBuffer_.data();
    // Null gives a null pointer. Otherwise the pointer is into the shared buffer and is valid
    // until the next fetch.
    if (*reinterpret_cast<const short*>(buffer + st_->outNullOffsets_[column]) != 0)
        return nullptr;
    return buffer + st_->outOffsets_[column];
}

DbValue Cursor::rawValue(int column) const
{
    if (!st_ || column < 0 || column >= int(st_->columns_.size()))
        detail::fail(QStringLiteral("Няма поле с номер %1").arg(column + 1));
    Row one;
    // One column is decoded straight from the buffer of the last raw fetch, through the same
    // conversion as full rows.
    st_->appendValue(one, st_->outBuffer_.data(), unsigned(column));
    return one.front();
}

DbValue Cursor::value(int column) const
{
    if (column < 0 || column >= row_.size())
        detail::fail(QStringLiteral("Няма поле с номер %1").arg(column + 1));
    return row_[column];
}

DbValue Cursor::value(const QString& name) const
{
    const int i = st_ ? st_->columnIndex(name) : -1;
    if (i < 0 || i >= row_.size())
        detail::fail(QStringLiteral("Няма поле \"%1\"").arg(name));
    return row_[i];
}

const std::vector<ColumnInfo>& Cursor::columns() const
{
    static const std::vector<ColumnInfo> none;
    return st_ ? st_->columns_ : none;
}

std::vector<Row> Cursor::fetchAll(int extraColumns)
{
    std::vector<Row> rows;
    // The reserve applies only during this loop and is reset to 0 after it. Each row is moved out
    // of row_.
    if (st_)
        st_->readReserve_ = std::max(0, extraColumns);
    while (fetch())
        rows.push_back(std::move(row_));
    if (st_)
        st_->readReserve_ = 0;
    return rows;
}

void Cursor::detach()
{
    // Detaching only closes the result set and unlinks the cursor from its statement.
    close();
}

}  // namespace db
