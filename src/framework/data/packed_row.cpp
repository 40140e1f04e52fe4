/*
 * Packs one row of database values into a single shared memory block and reads them back as
 * QVariants. Values come either from a QVariant array (TPackedRow's constructor) or straight from
 * a cursor's raw column buffers (TPackedRowReader::Read). Both paths feed a per-thread Packer that
 * records a tag, an end offset and the bytes of each value; makeBlock then copies all of that into
 * one allocation. If a value cannot be packed, or the row passes 0xFFFF values or bytes, the row
 * keeps a heap QList<QVariant> instead, so a TPackedRow holds a block, a list or neither. Copies
 * share the block through its atomic count and deep-copy the list.
 */
#include "framework/data/packed_row.h"

#include "db/db_value.h"
#include "db/statement.h"
#include "framework/text/win1251.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

// A block: the header, a tag per value, the end of each value's bytes (from
// the start of the values' bytes, 16 bits), then the values' bytes without
// padding (read and written with memcpy).
struct TPackedRow::Block {
    // Number of TPackedRow objects sharing this block; it starts at 1 for the row that stores
    // makeBlock's result, and release frees the block when it drops from 1.
    std::atomic<int> ref{1};
    // Fits 16 bits because both packing paths refuse rows of more than 0xFFFF values.
    std::uint16_t count = 0;
    std::uint16_t unused = 0;

    // The layout is computed from count, so count must be set before these are used; for count 3,
    // the tags start right after the header, the ends 3 bytes later and the values' bytes 9 bytes
    // later.
    const unsigned char *tags() const { return reinterpret_cast<const unsigned char *>(this + 1); }
    const unsigned char *ends() const { return tags() + count; }
    const unsigned char *bytes() const { return ends() + 2 * std::size_t(count); }
};

namespace {

// Each enumerator's number is the byte stored in a block, and value() decodes by the same numbers.
enum Tag : unsigned char {
    TagNull,        // the invalid QVariant
    TagInt,         // 4 bytes
    TagLongLong,    // 8 bytes
    TagDouble,      // 8 bytes
    TagFalse,
    TagTrue,
    TagDate,        // the Julian day, 4 bytes
    TagTime,        // milliseconds from midnight, 4 bytes
    TagDateTime,    // Julian day and milliseconds, local time, 8 bytes
    TagNullString,  // QString()
    TagText1251,    // one Windows-1251 byte a character
    TagText16,      // UTF-16 units
    TagNullBytes,   // QByteArray()
    TagBytes,
};

// The largest offset a 16-bit end can hold; next() fails the row once the values' bytes pass it.
constexpr std::size_t kMaxBytes = 0xFFFF;

// Ends follow count one-byte tags, so they may sit at an odd address; memcpy reads them without an
// aligned load.
std::uint16_t readEnd(const unsigned char *ends, int i)
{
    std::uint16_t e;
    std::memcpy(&e, ends + 2 * std::size_t(i), sizeof e);
    return e;
}

template <typename T>
T readAt(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const std::array<char16_t, 256> &charsOf1251()
{
    // Built once, by decoding all 256 bytes through FromWin1251; any byte beyond the decoded
    // string's length stays 0.
    static const std::array<char16_t, 256> table = [] {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString chars = FromWin1251(all);
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256 && b < chars.size(); ++b)
            t[std::size_t(b)] = chars[b].unicode();
        return t;
    }();
    return table;
}

// The Windows-1251 byte of a UTF-16 unit whose byte reads back as it, or -1.
int byteOf(char16_t c)
{
    // Fast paths: for example 0x0416 gives 0xC0 + 6 = 0xC6. Surrogates never get a byte, so a
    // string holding a pair falls back to UTF-16.
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    if (c >= 0xD800 && c <= 0xDFFF)
        return -1;
    const auto &chars = charsOf1251();
    // Any other unit is searched for in the upper half of the table, taking the first byte that
    // decodes to it.
    for (int b = 0x80; b < 0x100; ++b)
        if (chars[std::size_t(b)] == c)
            return b;
    return -1;
}

// The values' bytes of the row being packed (one buffer per thread, reused).
struct Packer {
    // One tag per value; ends runs parallel to it, each entry being the size of bytes after that
    // value.
    std::vector<unsigned char> tags;
    std::vector<std::uint16_t> ends;
    std::vector<unsigned char> bytes;

    void clear()
    {
        tags.clear();
        ends.clear();
        bytes.clear();
    }

    // After each value: false when the row has grown beyond a block.
    bool next()
    {
        // The check comes before the push, so every stored end fits 16 bits; a value that takes
        // bytes past 0xFFFF fails the whole row.
        if (bytes.size() > kMaxBytes)
            return false;
        ends.push_back(std::uint16_t(bytes.size()));
        return true;
    }

    // UTF-8 as the server sends the database's text: ASCII and two-byte
    // sequences of Windows-1251 characters are packed here in one pass;
    // false for anything else (nothing added).
    bool putUtf8(const unsigned char *u, std::size_t len)
    {
        const std::size_t at = bytes.size();
        // Each accepted one- or two-byte sequence yields one output byte, so len bytes is always
        // room enough; the buffer is trimmed to n afterwards.
        bytes.resize(at + len);
        unsigned char *out = bytes.data() + at;
        std::size_t n = 0;
        for (std::size_t i = 0; i < len;) {
            const unsigned char b = u[i];
            if (b < 0x80) {
                out[n++] = b;
                ++i;
                continue;
            }
            // Example: D0 96 decodes to 0x416 and packs as 0xC6. Three- and four-byte sequences,
            // lead bytes C0 and C1, and a lead byte at the end of the input all fall through to
            // failure.
            if (b >= 0xC2 && b <= 0xDF && i + 1 < len && (u[i + 1] & 0xC0) == 0x80) {
                const int byte = byteOf(char16_t(((b & 0x1F) << 6) | (u[i + 1] & 0x3F)));
                if (byte >= 0) {
                    out[n++] = static_cast<unsigned char>(byte);
                    i += 2;
                    continue;
                }
            }
            // Undoes the partial output and pushes no tag, so the caller can add the same value
            // another way.
            bytes.resize(at);
            return false;
        }
        bytes.resize(at + n);
        tags.push_back(TagText1251);
        return true;
    }

    void putBytes(const unsigned char *p, std::size_t len)
    {
        tags.push_back(TagBytes);
        const std::size_t at = bytes.size();
        bytes.resize(at + len);
        // An empty value adds only its tag; its end equals the previous value's end.
        if (len)
            std::memcpy(bytes.data() + at, p, len);
    }

    // Copies the value's bytes in native byte order, as readAt in value() reads them back.
    template <typename T>
    void put(const T &v)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + sizeof v);
        std::memcpy(bytes.data() + at, &v, sizeof v);
    }

    void putText(const QString &s)
    {
        const qsizetype n = s.size();
        const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
        const std::size_t at = bytes.size();
        // Assumes one byte a unit, until a unit turns up that has no byte.
        bytes.resize(at + std::size_t(n));
        unsigned char *out = bytes.data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            const int b = byteOf(u[i]);
            if (b < 0) {
                // On the first unit with no byte, the whole string is rewritten as UTF-16 over the
                // bytes already written, so a stored string is never a mix of both.
                bytes.resize(at + 2 * std::size_t(n));
                std::memcpy(bytes.data() + at, u, 2 * std::size_t(n));
                tags.push_back(TagText16);
                return;
            }
            out[i] = static_cast<unsigned char>(b);
        }
        tags.push_back(TagText1251);
    }

    // False when the value is of a kind the block does not hold.
    bool add(const QVariant &v)
    {
        // An invalid QVariant takes a tag and no bytes.
        if (!v.isValid()) {
            tags.push_back(TagNull);
            return true;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
            tags.push_back(TagInt);
            put(std::int32_t(v.toInt()));
            return true;
        case QMetaType::LongLong:
            tags.push_back(TagLongLong);
            put(std::int64_t(v.toLongLong()));
            return true;
        case QMetaType::Double:
            tags.push_back(TagDouble);
            put(v.toDouble());
            return true;
        case QMetaType::Bool:
            tags.push_back(v.toBool() ? TagTrue : TagFalse);
            return true;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // An invalid date, or a Julian day outside int32, makes add fail, and the whole row
            // then keeps QVariants.
            if (!d.isValid() || d.toJulianDay() < INT32_MIN || d.toJulianDay() > INT32_MAX)
                return false;
            tags.push_back(TagDate);
            put(std::int32_t(d.toJulianDay()));
            return true;
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid())
                return false;
            tags.push_back(TagTime);
            put(std::int32_t(t.msecsSinceStartOfDay()));
            return true;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // value() rebuilds a date-time as local time from its day and milliseconds, so only
            // local-time values are packed; other time specs fail the row.
            if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
                return false;
            const qint64 jd = dt.date().toJulianDay();
            if (jd < INT32_MIN || jd > INT32_MAX)
                return false;
            tags.push_back(TagDateTime);
            put(std::int32_t(jd));
            put(std::int32_t(dt.time().msecsSinceStartOfDay()));
            return true;
        }
        case QMetaType::QString: {
            const QString s = v.toString();
            // A null string gets its own tag; an empty but non-null one goes through putText and
            // packs as TagText1251 of length 0, so the two stay distinct.
            if (s.isNull())
                tags.push_back(TagNullString);
            else
                putText(s);
            return true;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            if (b.isNull())
                tags.push_back(TagNullBytes);
            else
                putBytes(reinterpret_cast<const unsigned char *>(b.constData()), std::size_t(b.size()));
            return true;
        }
        default:
            // Any other type makes the row fall back to a list.
            return false;
        }
    }
};

// A local date and time made from its day and milliseconds: the dates of a
// list repeat, and making a local time is the dearest value to read.
QDateTime localDateTime(std::int32_t jd, std::int32_t ms)
{
    struct Entry {
        std::int32_t jd = 0, ms = 0;
        bool used = false;
        QDateTime value;
    };
    // A direct-mapped cache per thread: each key has one slot, and a colliding key simply replaces
    // it; used tells an empty slot from day 0 at 0 ms.
    thread_local std::array<Entry, 256> cache;
    const std::uint32_t h = std::uint32_t(jd) * 0x9E3779B1u ^ std::uint32_t(ms) * 0x85EBCA77u;
    // The high 16 bits of the mixed hash, reduced modulo 256, pick the slot.
    Entry &e = cache[(h >> 16) % cache.size()];
    if (!e.used || e.jd != jd || e.ms != ms) {
        e.jd = jd;
        e.ms = ms;
        e.value = QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms));
        e.used = true;
    }
    return e.value;
}

Packer &packer()
{
    // thread_local, so threads never share a buffer, and the vectors keep their capacity from row
    // to row; the contents stay valid only until the next row is packed on the same thread.
    thread_local Packer p;
    return p;
}

// The block of what a packer holds.
TPackedRow::Block *makeBlock(const Packer &p)
{
    const std::size_t count = p.tags.size();
    // Each value costs one tag byte and two end bytes, hence count * 3; for example, 3 values with
    // 12 bytes of data take the header plus 21 bytes.
    const std::size_t size = sizeof(TPackedRow::Block) + count * 3 + p.bytes.size();
    void *memory = ::operator new(size);
    // The header is placement-constructed in raw memory, so release must run ~Block and then call
    // ::operator delete, not delete.
    auto *b = new (memory) TPackedRow::Block;
    b->count = std::uint16_t(count);
    auto *raw = reinterpret_cast<unsigned char *>(b + 1);
    if (count) {
        std::memcpy(raw, p.tags.data(), count);
        std::memcpy(raw + count, p.ends.data(), 2 * count);
    }
    if (!p.bytes.empty())
        std::memcpy(raw + 3 * count, p.bytes.data(), p.bytes.size());
    return b;
}

}  // namespace

TPackedRow::TPackedRow(const QVariant *values, qsizetype count)
{
    if (count <= 0)
        return;
    Packer &p = packer();
    p.clear();
    // More than 0xFFFF values cannot be counted in a block; ok starts false, so the loop is
    // skipped and the row goes straight to the list.
    bool ok = count <= 0xFFFF;
    for (qsizetype i = 0; ok && i < count; ++i)
        ok = p.add(values[i]) && p.next();
    if (!ok) {
        // The whole row is copied, not just the rejected values; the packer's partial contents are
        // left behind and cleared by its next use.
        m_values = new QList<QVariant>(values, values + count);
        return;
    }
    m_block = makeBlock(p);
}

TPackedRow::TPackedRow(const TPackedRow &other)
    : m_block(other.m_block), m_values(other.m_values ? new QList<QVariant>(*other.m_values) : nullptr)
{
    // A relaxed increment is enough, because other already holds a reference that keeps the block
    // alive.
    if (m_block)
        m_block->ref.fetch_add(1, std::memory_order_relaxed);
}

TPackedRow::TPackedRow(TPackedRow &&other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)), m_values(std::exchange(other.m_values, nullptr))
{
}

TPackedRow &TPackedRow::operator=(const TPackedRow &other)
{
    if (this != &other) {
        // Copying first leaves this row untouched if the list copy throws; the move assignment
        // then releases the old contents.
        TPackedRow copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TPackedRow &TPackedRow::operator=(TPackedRow &&other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
        m_values = std::exchange(other.m_values, nullptr);
    }
    return *this;
}

TPackedRow::~TPackedRow() { release(); }

void TPackedRow::release()
{
    // fetch_sub returning 1 means this was the last reference; acq_rel makes the other holders'
    // earlier accesses happen before the block is freed.
    if (m_block && m_block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        ::operator delete(m_block);
    }
    m_block = nullptr;
    delete m_values;
    m_values = nullptr;
}

int TPackedRow::size() const { return m_block ? int(m_block->count) : m_values ? int(m_values->size()) : 0; }

QVariant TPackedRow::value(int i) const
{
    // List path: QList::value gives an invalid QVariant for an index out of range, matching the
    // block path's bounds check.
    if (!m_block)
        return m_values ? m_values->value(i) : QVariant();
    const Block &b = *m_block;
    if (i < 0 || i >= int(b.count))
        return QVariant();
    const unsigned char *ends = b.ends();
    // A value starts where the previous one ended; with ends 4, 12, 12 (an int, a double, a null),
    // value 1 spans bytes 4 to 12, and value 2 has length 0.
    const std::size_t start = i == 0 ? 0 : readEnd(ends, i - 1);
    const std::size_t length = readEnd(ends, i) - start;
    const unsigned char *p = b.bytes() + start;
    switch (b.tags()[i]) {
    case TagNull: return QVariant();
    case TagInt: return QVariant(int(readAt<std::int32_t>(p)));
    case TagLongLong: return QVariant(qlonglong(readAt<std::int64_t>(p)));
    case TagDouble: return QVariant(readAt<double>(p));
    case TagFalse: return QVariant(false);
    case TagTrue: return QVariant(true);
    case TagDate: return QVariant(QDate::fromJulianDay(readAt<std::int32_t>(p)));
    case TagTime: return QVariant(QTime::fromMSecsSinceStartOfDay(readAt<std::int32_t>(p)));
    case TagDateTime: return QVariant(localDateTime(readAt<std::int32_t>(p), readAt<std::int32_t>(p + 4)));
    case TagNullString: return QVariant(QString());
    case TagText1251: {
        // One character per stored byte, mapped through the same table that byteOf checked against
        // when packing.
        QString s(qsizetype(length), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(s.data());
        const auto &chars = charsOf1251();
        for (std::size_t k = 0; k < length; ++k)
            out[k] = chars[p[k]];
        return QVariant(std::move(s));
    }
    case TagText16: {
        // length is a byte count, so the string has length / 2 UTF-16 units.
        QString s(qsizetype(length / 2), Qt::Uninitialized);
        if (length)
            std::memcpy(s.data(), p, length);
        return QVariant(std::move(s));
    }
    case TagNullBytes: return QVariant(QByteArray());
    case TagBytes: return QVariant(QByteArray(reinterpret_cast<const char *>(p), qsizetype(length)));
    }
    // A tag outside the enum reads as an invalid QVariant.
    return QVariant();
}

QList<QVariant> TPackedRow::values() const
{
    if (!m_block)
        return m_values ? *m_values : QList<QVariant>();
    // Decodes each value in turn; a list-backed row is returned as a copy instead.
    QList<QVariant> out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out.append(value(i));
    return out;
}

// ---------------------------------------------------------------------------
// Rows straight from the fetched message

TPackedRowReader::TPackedRowReader(const std::vector<db::ColumnInfo> &columns)
{
    // Only the low byte of charSet is looked at: 0 sends text through the cursor's own conversion
    // (Other), 1 stores raw bytes.
    constexpr unsigned kCharsetNone = 0, kCharsetOctets = 1;
    m_columns.reserve(columns.size());
    for (const db::ColumnInfo &c : columns) {
        Column col;
        col.length = c.length;
        const unsigned charSet = unsigned(c.charSet) & 0xFF;
        switch (c.type) {
        // A fast kind is chosen only when the column's length matches the width it reads; any
        // other length falls back to Other.
        case db::DbType::SmallInt: col.kind = c.length == 2 ? Column::Int16 : Column::Other; break;
        case db::DbType::Integer: col.kind = c.length == 4 ? Column::Int32 : Column::Other; break;
        case db::DbType::BigInt: col.kind = c.length == 8 ? Column::Int64 : Column::Other; break;
        case db::DbType::Numeric:
            col.kind = c.length == 2 ? Column::Scaled16
                       : c.length == 4 ? Column::Scaled32
                       : c.length == 8 ? Column::Scaled64
                                       : Column::Other;
            // For scale -2, the divisor is 10^2 = 100, so a stored 12345 reads as 123.45.
            col.divisor = std::pow(10.0, -c.scale);
            break;
        case db::DbType::Float: col.kind = c.length == 4 ? Column::Float : Column::Other; break;
        case db::DbType::Double: col.kind = c.length == 8 ? Column::Double : Column::Other; break;
        case db::DbType::Date: col.kind = Column::Date; break;
        case db::DbType::Time: col.kind = Column::Time; break;
        case db::DbType::Timestamp: col.kind = Column::Timestamp; break;
        case db::DbType::Boolean: col.kind = Column::Boolean; break;
        case db::DbType::Char:
            col.kind = charSet == kCharsetOctets ? Column::CharOctets
                       : charSet == kCharsetNone ? Column::Other
                                                 : Column::Char;
            break;
        case db::DbType::VarChar:
            col.kind = charSet == kCharsetOctets ? Column::VarCharOctets
                       : charSet == kCharsetNone ? Column::Other
                                                 : Column::VarChar;
            break;
        default: col.kind = Column::Other; break;
        }
        m_columns.push_back(col);
    }
}

TPackedRow TPackedRowReader::Read(const db::Cursor &cursor) const
{
    // ISC_DATE counts days from 17 November 1858 (Julian day 2400001);
    // ISC_TIME ten-thousandths of a second from midnight.
    constexpr std::int64_t kIscDateJulianDay = 2400001;
    // For example, a stored 0 becomes Julian day 2400001.
    const auto julianDay = [&](const unsigned char *p) { return std::int64_t(readAt<std::int32_t>(p)) + kIscDateJulianDay; };
    // Example: 36,000,000 ten-thousandths (one hour) become 3,600,000 ms.
    const auto msecs = [](const unsigned char *p) { return std::int32_t(readAt<std::uint32_t>(p) / 10); };

    TPackedRow row;
    const int count = int(m_columns.size());
    // A reader with no columns gives a row with neither block nor list, whose size is 0.
    if (count == 0)
        return row;
    Packer &p = packer();
    p.clear();
    bool ok = count <= 0xFFFF;
    for (int i = 0; ok && i < count; ++i) {
        const Column &c = m_columns[std::size_t(i)];
        const unsigned char *raw = cursor.rawColumn(i);
        // A null column pointer packs as TagNull and calls next() here, because continue skips the
        // check at the end of the loop.
        if (!raw) {
            p.tags.push_back(TagNull);
            ok = p.next();
            continue;
        }
        switch (c.kind) {
        case Column::Int16:
            p.tags.push_back(TagInt);
            // Widened to TagInt, so 16-bit columns read back as int.
            p.put(std::int32_t(readAt<std::int16_t>(raw)));
            break;
        case Column::Int32:
            p.tags.push_back(TagInt);
            p.put(readAt<std::int32_t>(raw));
            break;
        case Column::Int64:
            p.tags.push_back(TagLongLong);
            p.put(readAt<std::int64_t>(raw));
            break;
        case Column::Scaled16:
            p.tags.push_back(TagDouble);
            // Scaled numerics are stored as doubles, so they read back as double values rather
            // than exact integers.
            p.put(double(readAt<std::int16_t>(raw)) / c.divisor);
            break;
        case Column::Scaled32:
            p.tags.push_back(TagDouble);
            p.put(double(readAt<std::int32_t>(raw)) / c.divisor);
            break;
        case Column::Scaled64:
            p.tags.push_back(TagDouble);
            p.put(double(readAt<std::int64_t>(raw)) / c.divisor);
            break;
        case Column::Float:
            p.tags.push_back(TagDouble);
            p.put(double(readAt<float>(raw)));
            break;
        case Column::Double:
            p.tags.push_back(TagDouble);
            p.put(readAt<double>(raw));
            break;
        case Column::Date: {
            const std::int64_t jd = julianDay(raw);
            // A day outside int32 goes through the cursor's QVariant instead; add then accepts it
            // only if QDate gives a day within range.
            if (jd < INT32_MIN || jd > INT32_MAX) {
                ok = p.add(cursor.rawValue(i));
                break;
            }
            p.tags.push_back(TagDate);
            p.put(std::int32_t(jd));
            break;
        }
        case Column::Time:
            p.tags.push_back(TagTime);
            p.put(msecs(raw));
            break;
        case Column::Timestamp: {
            const std::int64_t jd = julianDay(raw);
            if (jd < INT32_MIN || jd > INT32_MAX) {
                ok = p.add(cursor.rawValue(i));
                break;
            }
            p.tags.push_back(TagDateTime);
            p.put(std::int32_t(jd));
            // A timestamp holds the day in its first 4 bytes and the time at offset 4.
            p.put(msecs(raw + 4));
            break;
        }
        case Column::Boolean:
            // Any nonzero byte reads as true.
            p.tags.push_back(*raw != 0 ? TagTrue : TagFalse);
            break;
        case Column::Char: {
            // Fixed-width text is c.length bytes padded with spaces; trailing spaces are trimmed,
            // so a value ending in spaces loses them too.
            std::size_t len = c.length;
            while (len > 0 && raw[len - 1] == ' ')
                --len;
            // Text that putUtf8 cannot pack is taken from the cursor as a QVariant; add then packs
            // it through putText, as UTF-16 if needed.
            if (!p.putUtf8(raw, len))
                ok = p.add(cursor.rawValue(i));
            break;
        }
        case Column::VarChar: {
            // A VarChar starts with a 2-byte length, followed by that many bytes.
            const std::size_t len = readAt<std::uint16_t>(raw);
            if (!p.putUtf8(raw + 2, len))
                ok = p.add(cursor.rawValue(i));
            break;
        }
        // Octet columns keep their full width, with no trimming.
        case Column::CharOctets: p.putBytes(raw, c.length); break;
        case Column::VarCharOctets: p.putBytes(raw + 2, readAt<std::uint16_t>(raw)); break;
        case Column::Other: ok = p.add(cursor.rawValue(i)); break;
        }
        // Any failure, including the bytes passing 0xFFFF, leaves ok false and ends the loop.
        ok = ok && p.next();
    }
    if (!ok) {
        // The whole row is rebuilt from the cursor's QVariants, discarding whatever was packed.
        row.m_values = new QList<QVariant>;
        row.m_values->reserve(count);
        for (int i = 0; i < count; ++i)
            row.m_values->append(cursor.rawValue(i));
        return row;
    }
    row.m_block = makeBlock(p);
    return row;
}
