#pragma once
// The values of one stored row of a dataset, packed in a single block of
// memory and made into QVariants only when read. A list of a hundred
// thousand rows of ninety columns would otherwise hold nine million
// QVariants and a heap block for every text.
//
// Each value keeps its exact type (int, qlonglong, double, bool, QDate,
// QTime, QDateTime in local time, QString, QByteArray, NULL as the invalid
// QVariant), a null QString and a null QByteArray stay null, and a text
// that Windows-1251 holds takes one byte a character (others keep UTF-16).
// A row with a value of any other kind, or too large for the block, keeps
// its QVariants as they are: reading it gives back what was stored, always.
//
// The block is shared between copies (a dataset's snapshot copies its rows)
// and never changes: a new value makes a new row.

#include <QList>
#include <QVariant>

#include <vector>

namespace db {
class Cursor;
struct ColumnInfo;
}  // namespace db

class TPackedRow
{
public:
    TPackedRow() = default;
    TPackedRow(const QVariant *values, qsizetype count);
    explicit TPackedRow(const QList<QVariant> &values) : TPackedRow(values.constData(), values.size()) {}
    TPackedRow(const TPackedRow &other);
    TPackedRow(TPackedRow &&other) noexcept;
    TPackedRow &operator=(const TPackedRow &other);
    TPackedRow &operator=(TPackedRow &&other) noexcept;
    ~TPackedRow();

    int size() const;
    // The value at index i; NULL when i is out of range.
    QVariant value(int i) const;
    QList<QVariant> values() const;
    // Whether the values are in a block (false: kept as QVariants).
    bool IsPacked() const { return m_block != nullptr; }

    struct Block;  // the layout of the packed values (in packed_row.cpp)

private:
    friend class TPackedRowReader;
    void release();
    Block *m_block = nullptr;
    QList<QVariant> *m_values = nullptr;  // the values that could not be packed
};

// Packs the rows of a select straight from the fetched message, without a
// QVariant for each value on the way: the values are the ones the db layer
// makes (Cursor::fetch), packed as above.
class TPackedRowReader
{
public:
    explicit TPackedRowReader(const std::vector<db::ColumnInfo> &columns);
    // The current row of a cursor moved by fetchRaw().
    TPackedRow Read(const db::Cursor &cursor) const;

private:
    struct Column {
        enum Kind {
            Other,  // made by the db layer, then packed
            Int16,
            Int32,
            Int64,
            Scaled16,
            Scaled32,
            Scaled64,
            Float,
            Double,
            Date,
            Time,
            Timestamp,
            Boolean,
            Char,     // UTF-8, trailing blanks dropped
            VarChar,  // UTF-8 after a 16-bit length
            CharOctets,
            VarCharOctets,
        };
        Kind kind = Other;
        double divisor = 1.0;
        unsigned length = 0;
    };
    std::vector<Column> m_columns;
};
