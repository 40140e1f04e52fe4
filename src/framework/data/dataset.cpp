/*
 * Implements the field and dataset layer that screens read and edit through. A TDataSet runs its
 * select on a TDBTransaction and packs every fetched row, with calculated values in the slots
 * after the columns. It moves a current-row pointer, and writes through insert, modify and delete
 * statements whose ":NAME" parameters are bound from fields by name. A TField converts, reads and
 * formats one slot of whichever row the dataset exposes through readRow. Edits go to a separate
 * edit buffer, with the values the edit began from kept beside it. The expected order is
 * SetSelectSQL and SetTransaction while closed, Open, then Edit or Insert, SetValue, Post or
 * Cancel.
 */
#include "framework/data/dataset.h"

#include "framework/data/dbtransaction.h"

#include "db/attachment.h"
#include "db/db_value.h"
#include "db/named_params.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "db/update_parts.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/win1251.h"

#include <QHash>

#include <algorithm>

#include <cmath>
#include <utility>

// ---------------------------------------------------------------------------
// Helpers

namespace {

// An invalid variant and a null one both count as NULL; every conversion and comparison below
// treats them alike.
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

// SmallInt folds into Integer, and Numeric, Float and Double all become Float, so a NUMERIC column
// holds a double once fetched. Unknown gives TFieldType::Unknown.
TFieldType fieldTypeOf(const db::ColumnInfo &c)
{
    switch (c.type) {
    case db::DbType::SmallInt:
    case db::DbType::Integer: return TFieldType::Integer;
    case db::DbType::BigInt: return TFieldType::LargeInt;
    case db::DbType::Numeric:
    case db::DbType::Float:
    case db::DbType::Double: return TFieldType::Float;
    case db::DbType::Char:
    case db::DbType::VarChar: return TFieldType::String;
    case db::DbType::Date: return TFieldType::Date;
    case db::DbType::Time: return TFieldType::Time;
    case db::DbType::Timestamp: return TFieldType::DateTime;
    case db::DbType::TextBlob: return TFieldType::Memo;
    case db::DbType::Blob: return TFieldType::Blob;
    case db::DbType::Boolean: return TFieldType::Boolean;
    case db::DbType::Unknown: break;
    }
    return TFieldType::Unknown;
}

// Trims each ";"-separated part and drops the empty ones: " ID ; ;NAME" gives ID and NAME.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool isNumericVariant(const QVariant &v)
{
    // Only integer and floating-point meta types count as numbers; Bool, QString and dates do not,
    // so the text "5" is not numeric here.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The plain text of a number: integers as they are, fractions in their
// shortest form, always with a decimal point.
QString plainNumber(double d)
{
    // Whole values under 1e15 in magnitude print as integers: 3.0 gives "3". Other values use 'g'
    // with 15 significant digits, so 2.5 gives "2.5".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qlonglong>(d));
    return QString::number(d, 'g', 15);
}

// The key of a value for comparisons and indexes (the value is already in
// the field's type).
QString keyOf(const QVariant &v)
{
    // Each kind carries its own prefix, so values of different kinds never share a key. Equal
    // numbers of different meta types do share one: int 5 and double 5.0 both give "#5". Bool true
    // gives "#1", which equals the number 1.
    if (isNullValue(v))
        return QStringLiteral("\x01N");
    if (isNumericVariant(v))
        return u'#' + plainNumber(v.toDouble());
    switch (v.typeId()) {
    case QMetaType::QDate: return u'D' + v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return u'T' + v.toTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDateTime: return u'S' + v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("#1") : QStringLiteral("#0");
    case QMetaType::QByteArray: return u'B' + QString::fromLatin1(v.toByteArray().toHex());
    default: return u'$' + v.toString();
    }
}

// Messages name the dataset by its objectName, or "Dataset" when it has none.
QString dataSetName(const TDataSet &ds)
{
    return ds.objectName().isEmpty() ? QStringLiteral("Dataset") : ds.objectName();
}

[[noreturn]] void fail(const TDataSet &ds, const QString &text)
{
    throw EDataSetError(dataSetName(ds) + QStringLiteral(": ") + text);
}

// Refuses text the database's code page cannot hold, before it is sent.
void checkWin1251(const QVariant &v)
{
    // Only QString values are checked; byte arrays, numbers and dates pass untouched.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (!IsWin1251Text(s))
            throw ENotWin1251(s);
    }
}

// Refuses a text longer than what its parameter may hold where it stands.
void checkLength(const db::Statement &st, const QString &name, const QVariant &v, const TField *field)
{
    // The limit comes from the prepared statement's parameter, and a limit of 0 or less means none
    // is known. Example: limit 10 and a 12-character text throw ETextTooLong with 10 and 12.
    // Without a field, the message names no field.
    if (v.typeId() != QMetaType::QString)
        return;
    const int limit = st.paramCharLength(name);
    const qsizetype length = v.toString().size();  // Windows-1251 text: one unit per character
    if (limit > 0 && length > limit)
        throw ETextTooLong(field ? field->DisplayName() : QString(), limit, length);
}

// Restores a value when the scope ends.
template <typename T>
class Restore
{
public:
    // Saves the old value, assigns the new one, and puts the old one back in the destructor, also
    // during an exception. This is how a field is made to read a chosen row (m_readRow), how
    // calculated values are collected (m_calcRow) and how the CalcFields state is held for a
    // handler.
    Restore(T &ref, T value) : m_ref(ref), m_old(ref) { m_ref = std::move(value); }
    ~Restore() { m_ref = std::move(m_old); }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    T &m_ref;
    T m_old;
};

}  // namespace

// ---------------------------------------------------------------------------
// Errors

const QString EDataConflict::Text = QStringLiteral(
    "Записът е променен или зает от друг потребител. Опитайте отново след малко или откажете промените.");

// The driver error stays the base, so callers can still ask it about the conflict; the message is
// always the fixed Text.
EDataConflict::EDataConflict(const db::DbError &cause)
    : db::DbError(cause), m_message(Text), m_what(Text.toStdString())
{
}

const QString EDataChanged::Text = QStringLiteral(
    "Записът е променен от друг потребител след като сте го отворили. Презаредете го и въведете промените отново.");
const QString EDataChanged::DeletedText = QStringLiteral(
    "Записът е изтрит от друг потребител след като сте го отворили. Промените не са записани.");

namespace {

// Without a field name the message gives only the limit and the typed length; the length is
// narrowed to int for Format.
QString tooLongText(const QString &fieldName, int limit, qsizetype length)
{
    if (fieldName.isEmpty())
        return Format("Текстът е твърде дълъг: допустими са най-много %d знака, а въведените са %d.", limit,
                      int(length));
    return Format("Полето \"%s\" побира най-много %d знака, а въведените са %d. Съкратете текста.", fieldName,
                  limit, int(length));
}

}  // namespace

// m_limit keeps the column's limit for the caller.
ETextTooLong::ETextTooLong(const QString &fieldName, int limit, qsizetype length)
    : EDataSetError(tooLongText(fieldName, limit, length)), m_limit(limit)
{
}

namespace {

// Runs a statement that writes a row; a conflict with another station
// becomes EDataConflict.
template <typename Fn>
auto writeRow(Fn fn)
{
    // Whatever fn answers (a row count, for instance) is passed back. Only update and lock
    // conflicts are turned into EDataConflict; any other DbError is rethrown unchanged, and other
    // exceptions pass through.
    try {
        return fn();
    } catch (const db::DbError &e) {
        if (e.isUpdateConflict() || e.isLockConflict())
            throw EDataConflict(e);
        throw;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Snapshot and index

struct TDataSetSnapshot {
    // layout is the slot count and columns the column count when the snapshot was taken;
    // RestoreSnapshot compares them to tell whether the dataset was reopened with another shape
    // since.
    const TDataSet *owner = nullptr;
    TDataSetState state = TDataSetState::Inactive;
    int layout = 0, columns = 0;
    std::vector<TDataSet::StoredRow> rows;
    int current = -1;
    bool bof = true, eof = true;
    QList<QVariant> edit, old;
    bool modified = false;
    int insertedRow = -1, beforeInsertRow = -1;
};

// One index per key-field list, built on first use by FindRow and dropped whenever the rows
// change.
struct TDataSet::RowIndex {
    QString keyFields;  // as asked (any case)
    std::vector<TField *> fields;
    // The joined text key of each row, mapped to the first row that has it.
    QHash<QString, int> rows;
    // One whole-number key (the common ID): the rows by the number itself,
    // NULL apart, with no text made of each key.
    bool whole = false;
    // Used only when whole is set: non-NULL numbers in numbers, the first NULL row in nullRow (-1
    // when none).
    QHash<qint64, int> numbers;
    int nullRow = -1;
};

// ---------------------------------------------------------------------------
// TField

TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind, int size)
    : Size(size), m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind)
{
}

// Booleans, dates and text are not numeric; all three number types are.
bool TField::IsNumeric() const
{
    return m_type == TFieldType::Integer || m_type == TFieldType::LargeInt || m_type == TFieldType::Float;
}

int TField::EffectiveDisplayWidth() const
{
    // A positive DisplayWidth always wins; a string without a known size is 20 wide.
    if (DisplayWidth > 0)
        return DisplayWidth;
    switch (m_type) {
    case TFieldType::String: return Size > 0 ? Size : 20;
    case TFieldType::Integer: return 10;
    case TFieldType::LargeInt: return 15;
    case TFieldType::Float: return 10;
    case TFieldType::Boolean: return 5;
    case TFieldType::Date: return 10;
    case TFieldType::Time: return 8;
    case TFieldType::DateTime: return 18;
    default: return 10;
    }
}

// Reads through readRow, so the same field serves the current row, the edit buffer, or any row set
// temporarily. A lookup field has no slot and is computed again on every read.
QVariant TField::Value() const
{
    const TDataSet::RowRef row = m_dataSet->readRow();
    if (!row)
        return QVariant();
    if (m_kind == TFieldKind::Lookup)
        return m_dataSet->lookupValue(*this, row);
    return row.value(m_slot);
}

// While editing, the old value comes from the buffer the edit began from. While inserting there is
// no stored row, so it is NULL. In browse state it is the current value. A lookup field is
// recomputed from the old buffer in edit state and is NULL otherwise.
QVariant TField::OldValue() const
{
    TDataSet &ds = *m_dataSet;
    if (m_kind == TFieldKind::Lookup) {
        if (ds.m_state == TDataSetState::Edit)
            return ds.lookupValue(*this, ds.refOf(ds.m_old));
        return QVariant();
    }
    if (m_slot < 0)
        return QVariant();
    if (ds.m_state == TDataSetState::Edit)
        return ds.m_old.value(m_slot);
    if (ds.m_state == TDataSetState::Insert)
        return QVariant();
    const TDataSet::RowRef row = ds.readRow();
    return row ? row.value(m_slot) : QVariant();
}

bool TField::IsNull() const { return isNullValue(Value()); }

// Brings a value into the field's type, or throws EDataSetError with a message that names the
// value and the field's DisplayName. NULL stays NULL, and blank text becomes NULL for every
// non-text type.
QVariant TField::Convert(const QVariant &value) const
{
    if (isNullValue(value))
        return QVariant();
    // Declared to return QVariant so that "return bad();" fits every branch, although it always
    // throws.
    const auto bad = [&]() -> QVariant {
        // The user's text and the column as the screens name it.
        throw EDataSetError(Format("Невалидна стойност \"%s\" за полето \"%s\"!", value.toString(), DisplayName()));
    };
    switch (m_type) {
    case TFieldType::String:
    case TFieldType::Memo:
        switch (value.typeId()) {
        case QMetaType::QString: return value;
        case QMetaType::QDate: return FormatDate(value.toDate());
        case QMetaType::QDateTime: return FormatDateTime(value.toDateTime());
        case QMetaType::QTime: return FormatTime(value.toTime());
        case QMetaType::Double:
        case QMetaType::Float: return plainNumber(value.toDouble());
        case QMetaType::QByteArray: return FromWin1251(value.toByteArray());
        default: return value.toString();
        }
    case TFieldType::Integer:
    case TFieldType::LargeInt: {
        qlonglong n = 0;
        // Text is first read as an exact integer and then through ParseNumber, which accepts only
        // whole values: "12.0" gives 12, while "12.5" is refused.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            bool ok = false;
            n = t.toLongLong(&ok);
            if (!ok) {
                const auto d = ParseNumber(t);
                if (!d || *d != std::floor(*d))
                    return bad();
                n = static_cast<qlonglong>(*d);
            }
        } else if (value.typeId() == QMetaType::Bool) {
            n = value.toBool() ? 1 : 0;
        } else if (isNumericVariant(value)) {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                return bad();
            // Doubles are rounded half away from zero (2.5 gives 3); other integer types are taken
            // as they are.
            n = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
                    ? std::llround(d)
                    : value.toLongLong();
        } else {
            return bad();
        }
        // Integer fields refuse values outside 32 bits, so 3000000000 is refused for an Integer
        // field and kept for a LargeInt one.
        if (m_type == TFieldType::Integer) {
            if (n < INT32_MIN || n > INT32_MAX)
                return bad();
            return QVariant(static_cast<int>(n));
        }
        return QVariant(n);
    }
    case TFieldType::Float: {
        // Text goes through ParseNumber, so its accepted formats decide; true becomes 1.0.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const auto d = ParseNumber(t);
            if (!d)
                return bad();
            return QVariant(*d);
        }
        if (isNumericVariant(value) || value.typeId() == QMetaType::Bool)
            return QVariant(value.toDouble());
        return bad();
    }
    case TFieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Any non-zero number is true. Text accepts "1", "true", "0" and "false" in any case;
        // blank text is NULL and anything else is refused.
        if (isNumericVariant(value))
            return QVariant(value.toDouble() != 0);
        const QString t = value.toString().trimmed().toLower();
        if (t == u"1" || t == u"true")
            return QVariant(true);
        if (t == u"0" || t == u"false")
            return QVariant(false);
        if (t.isEmpty())
            return QVariant();
        return bad();
    }
    case TFieldType::Date: {
        // An invalid QDate becomes NULL instead of an error; a date-time loses its time.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().isValid() ? value : QVariant();
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const QDate d = ParseDate(t);
            if (!d.isValid())
                return bad();
            return QVariant(d);
        }
        return bad();
    }
    case TFieldType::Time: {
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const QTime tm = ParseTime(t);
            if (!tm.isValid())
                return bad();
            return QVariant(tm);
        }
        return bad();
    }
    case TFieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // A date alone becomes that date at midnight.
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return QVariant();
            const QDateTime dt = ParseDateTime(t);
            if (!dt.isValid())
                return bad();
            return QVariant(dt);
        }
        return bad();
    }
    // Only byte arrays are accepted for a blob; text is refused.
    case TFieldType::Blob:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        return bad();
    // A column of unknown type keeps whatever it is given.
    case TFieldType::Unknown:
        return value;
    }
    return value;
}

// While OnCalcFields runs (m_calcRow set), only calculated fields may be written. They go straight
// into the calculation buffer, skipping fieldSet. Otherwise the dataset must be editing, and
// lookup or ReadOnly fields are refused. The converted value lands in the edit buffer, then
// fieldSet marks the row modified, runs OnChange, recalculates and notifies.
void TField::SetValue(const QVariant &value)
{
    TDataSet &ds = *m_dataSet;
    if (ds.m_calcRow) {
        if (m_kind != TFieldKind::Calculated)
            fail(ds, Format("field \"%s\" cannot be modified in OnCalcFields", m_name));
        (*ds.m_calcRow)[m_slot] = Convert(value);
        return;
    }
    if (!ds.IsEditing())
        fail(ds, QStringLiteral("dataset not in edit or insert mode"));
    if (m_kind == TFieldKind::Lookup || ReadOnly)
        fail(ds, Format("field \"%s\" cannot be modified", m_name));
    ds.m_edit[m_slot] = Convert(value);
    ds.fieldSet(*this);
}

// Uses the edit format, as Text does when there is no OnGetText handler.
QString TField::AsString() const { return FormatText(Value(), false); }

int TField::AsInteger() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseNumber(v.toString());
        return d ? static_cast<int>(std::llround(*d)) : 0;
    }
    if (v.typeId() == QMetaType::Double)
        return static_cast<int>(std::llround(v.toDouble()));
    return v.toInt();
}

qlonglong TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseNumber(v.toString());
        return d ? std::llround(*d) : 0;
    }
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    return v.toLongLong();
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::QString)
        return ParseNumber(v.toString()).value_or(0.0);
    return v.toDouble();
}

// NULL is false, and numbers are true when non-zero. Text is true only as "1" or "true" (any
// case), so "yes" reads false.
bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (isNullValue(v))
        return false;
    if (isNumericVariant(v))
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return t == u"1" || t == u"true";
    }
    return v.toBool();
}

// Anything that is not a date, a date-time or text, NULL included, gives an invalid QDate.
QDate TField::AsDate() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QString: return ParseDate(v.toString());
    default: return QDate();
    }
}

QTime TField::AsTime() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::QTime: return v.toTime();
    case QMetaType::QDateTime: return v.toDateTime().time();
    case QMetaType::QString: return ParseTime(v.toString());
    default: return QTime();
    }
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: return ParseDateTime(v.toString());
    default: return QDateTime();
    }
}

// Empty text sets NULL for every field type, a string field included, so emptying a string field
// stores NULL rather than an empty string. Other text goes through Convert.
void TField::SetAsString(const QString &text)
{
    if (text.isEmpty() && m_type != TFieldType::String && m_type != TFieldType::Memo) {
        SetValue(QVariant());
        return;
    }
    if (text.isEmpty()) {
        SetValue(QVariant());
        return;
    }
    SetValue(text);
}

QString TField::FormatText(const QVariant &value, bool displayText) const
{
    if (isNullValue(value))
        return QString();
    // displayText chooses DisplayFormat; otherwise EditFormat. An empty format means the plain
    // forms below.
    const QString &format = displayText ? DisplayFormat : EditFormat;
    if (isNumericVariant(value)) {
        // A format applies to integers as well, through the floating-point formatter.
        if (!format.isEmpty())
            return FormatFloatAs(format, value.toDouble());
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return plainNumber(value.toDouble());
        return QString::number(value.toLongLong());
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        return format.isEmpty() ? FormatDate(value.toDate()) : FormatDateAs(format, value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!format.isEmpty())
            return FormatDateTimeAs(format, dt);
        // A date-time at midnight shows as its date alone.
        return dt.time() == QTime(0, 0) ? FormatDate(dt.date()) : FormatDateTime(dt);
    }
    case QMetaType::QTime:
        // With a format, a time is set on a fixed date so that the date-time formatter can render
        // it.
        return format.isEmpty() ? FormatTime(value.toTime())
                                : FormatDateTimeAs(format, QDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Binary values have no text form.
    case QMetaType::QByteArray:
        return QString();
    default:
        return value.toString();
    }
}

QString TField::DisplayText() const
{
    // OnGetText replaces both texts; its bool is true for the display text and false for the edit
    // text. The const_cast exists because the handler takes a non-const field.
    if (OnGetText)
        return OnGetText(const_cast<TField &>(*this), true);
    return FormatText(Value(), true);
}

QString TField::Text() const
{
    if (OnGetText)
        return OnGetText(const_cast<TField &>(*this), false);
    return FormatText(Value(), false);
}

void TField::SetText(const QString &text)
{
    // OnSetText replaces the default conversion entirely; the handler must set the value itself.
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

// Reads any row without moving the current row. On the current row during an edit the edit buffer
// is read, so a grid shows values not yet posted. Out-of-range rows read NULL, and the guard
// restores m_readRow afterwards.
QVariant TField::ValueAt(int row) const
{
    TDataSet &ds = *m_dataSet;
    if (row < 0 || row >= int(ds.m_rows.size()))
        return QVariant();
    const TDataSet::RowRef r = (row == ds.m_current && ds.IsEditing()) ? ds.refOf(ds.m_edit) : ds.refOf(row);
    Restore<TDataSet::RowRef> guard(ds.m_readRow, r);
    return Value();
}

QString TField::DisplayTextAt(int row) const
{
    TDataSet &ds = *m_dataSet;
    if (row < 0 || row >= int(ds.m_rows.size()))
        return QString();
    const TDataSet::RowRef r = (row == ds.m_current && ds.IsEditing()) ? ds.refOf(ds.m_edit) : ds.refOf(row);
    Restore<TDataSet::RowRef> guard(ds.m_readRow, r);
    return DisplayText();
}

// ---------------------------------------------------------------------------
// TDataSet: set-up

// The columns the modify statement writes from fields, and the statements
// that read them for one row (with and without the row lock).
struct TDataSet::StoredColumns {
    // When m_modifySQL no longer equals this text, storedColumns rebuilds the whole cache.
    QString modifySQL;  // the text they were made from (the fields: until they are bound again)
    // False when the modify statement could not be parsed as an update; checkStoredRow and
    // readStoredColumns then do nothing.
    bool usable = false;
    QString lockSQL, readSQL;
    // For the i-th column the two statements select, the index in m_fields of the field whose
    // value the modify writes there.
    std::vector<int> fields;  // per selected column, the index of its field
    // The lock statement stays prepared between posts (one round trip each).
    std::unique_ptr<db::Statement> lock;
    // The transaction handle the lock statement was prepared on; another handle forces it to be
    // prepared again.
    const db::Transaction *lockTransaction = nullptr;
};

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

// Detaches from both ends of a master-detail link and from the transaction, so none of them keeps
// a pointer to a destroyed dataset.
TDataSet::~TDataSet()
{
    if (m_master)
        std::erase(m_master->m_details, this);
    for (TDataSet *d : m_details)
        d->m_master = nullptr;
    if (m_transaction)
        m_transaction->removeDataSet(this);
}

// Allowed only while closed. The transaction keeps a list of its datasets, which is how
// transactionEnded reaches them.
void TDataSet::SetTransaction(TDBTransaction *transaction)
{
    if (transaction == m_transaction)
        return;
    checkInactive("change the transaction of");
    if (m_transaction)
        m_transaction->removeDataSet(this);
    m_transaction = transaction;
    if (m_transaction)
        m_transaction->addDataSet(this);
}

// Closes an open dataset before changing the statement. Parameters are listed once each, in order
// of first appearance. A parameter whose name was already known keeps its value, so setting the
// same select again loses no parameter values.
void TDataSet::SetSelectSQL(const QString &sql)
{
    if (Active())
        Close();
    m_selectSQL = sql;
    const db::TranslatedSql t = db::translateNamedParams(sql);
    std::vector<std::unique_ptr<TParam>> params;
    for (const QString &name : t.positions) {
        if (name.isEmpty())
            continue;
        bool seen = false;
        for (const auto &p : params)
            seen = seen || p->Name() == name;
        if (seen)
            continue;
        auto p = std::make_unique<TParam>(name);
        if (TParam *old = FindParam(name))
            p->Value = old->Value;
        params.push_back(std::move(p));
    }
    m_params = std::move(params);
}

TParam *TDataSet::FindParam(const QString &name)
{
    // The asked name is trimmed and upper-cased, then compared exactly with each parameter's name.
    const QString upper = name.trimmed().toUpper();
    for (const auto &p : m_params)
        if (p->Name() == upper)
            return p.get();
    return nullptr;
}

TParam &TDataSet::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    fail(*this, Format("parameter \"%s\" not found", name));
}

// Fields added here are persistent: they survive reopening, and a data field among them must be in
// every result. Names are unique regardless of case, because FindField falls back to a
// case-insensitive search.
TField &TDataSet::newField(const QString &name, TFieldType type, TFieldKind kind, int size)
{
    checkInactive("add fields to");
    if (FindField(name))
        fail(*this, Format("duplicate field name \"%s\"", name));
    auto f = std::make_unique<TField>(this, name, type, kind, size);
    f->m_persistent = true;
    f->m_index = int(m_fields.size());
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

TField &TDataSet::AddField(const QString &name, TFieldType type, int size)
{
    return newField(name, type, TFieldKind::Data, size);
}

TField &TDataSet::AddCalcField(const QString &name, TFieldType type, int size)
{
    return newField(name, type, TFieldKind::Calculated, size);
}

TField &TDataSet::AddLookupField(const QString &name, TFieldType type, const QString &keyFields,
                                 TDataSet *lookupDataSet, const QString &lookupKeyFields,
                                 const QString &lookupResultField, int size)
{
    TField &f = newField(name, type, TFieldKind::Lookup, size);
    f.KeyFields = keyFields;
    f.LookupDataSet = lookupDataSet;
    f.LookupKeyFields = lookupKeyFields;
    f.LookupResultField = lookupResultField;
    // Lookup fields are always read-only: their value is computed, never stored.
    f.ReadOnly = true;
    return f;
}

void TDataSet::ClearFields()
{
    checkInactive("clear the fields of");
    // Persistent fields go too, and the slot counts return to zero until the next open binds
    // columns again.
    m_fields.clear();
    m_slotCount = 0;
    m_columnCount = 0;
    invalidateIndexes();
}

TField *TDataSet::FindField(const QString &name) const
{
    // Names are unique regardless of case, so a name spelt as the field is
    // (the common case, and a cheap comparison) is that field.
    for (const auto &f : m_fields)
        if (f->m_name == name)
            return f.get();
    // The second pass finds "name" for a field called "NAME".
    for (const auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return *f;
    fail(*this, Format("field \"%s\" not found", name));
}

void TDataSet::SetMasterSource(TDataSet *master)
{
    if (master == m_master)
        return;
    // Walks up the proposed master's chain, so a cycle is refused: with A the master of B, setting
    // B as A's master fails.
    for (TDataSet *m = master; m; m = m->m_master)
        if (m == this)
            fail(*this, QStringLiteral("a dataset cannot be its own master"));
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    if (m_master)
        m_master->m_details.push_back(this);
}

// ---------------------------------------------------------------------------
// Checks and row access

void TDataSet::checkActive() const
{
    if (!Active())
        fail(*this, QStringLiteral("cannot perform this operation on a closed dataset"));
}

void TDataSet::checkInactive(const char *what) const
{
    if (Active())
        fail(*this, Format("cannot %s an open dataset", QString::fromLatin1(what)));
}

void TDataSet::checkTransaction() const
{
    if (!m_transaction)
        fail(*this, QStringLiteral("no transaction"));
    if (!m_transaction->Database().Connected())
        fail(*this, QStringLiteral("the database is not connected"));
}

// A plain list (the edit or calculation buffer) is indexed directly, with slots out of range
// reading NULL. A stored row keeps the columns packed first, then the calculated values. While
// calcAll runs, the calculated slots are read from its buffer instead. Example: with 3 columns,
// slot 4 reads the packed calculated value 1.
QVariant TDataSet::RowRef::value(int slot) const
{
    if (list)
        return slot >= 0 && slot < list->size() ? list->at(slot) : QVariant();
    if (!stored || slot < 0)
        return QVariant();
    if (slot < columns)
        return stored->columns.value(slot);
    if (calculating)
        return calculating->value(slot);
    return stored->calculated.value(slot - columns);
}

TDataSet::RowRef TDataSet::readRow() const
{
    // Order of precedence: a row set temporarily, then the edit buffer while editing, then the
    // current stored row. With none of these, every field reads NULL.
    if (m_readRow)
        return m_readRow;
    if (IsEditing())
        return refOf(m_edit);
    if (m_current >= 0 && m_current < int(m_rows.size()))
        return refOf(m_current);
    return RowRef();
}

TDataSet::RowRef TDataSet::refOf(const Row &row) const
{
    RowRef r;
    r.list = &row;
    return r;
}

TDataSet::RowRef TDataSet::refOf(int row) const
{
    RowRef r;
    r.stored = &m_rows[row];
    r.columns = m_columnCount;
    return r;
}

// Unpacks the stored row into a full Row of m_slotCount values, the form the edit buffer and
// statements use.
TDataSet::Row TDataSet::rowAt(int row) const
{
    const RowRef ref = refOf(row);
    Row out;
    out.reserve(m_slotCount);
    for (int s = 0; s < m_slotCount; ++s)
        out.append(ref.value(s));
    return out;
}

TDataSet::StoredRow TDataSet::packRow(const Row &row) const
{
    // Values past the column count are the calculated ones and are packed separately; a row with
    // no more values than columns gets none.
    const qsizetype columns = std::min<qsizetype>(row.size(), m_columnCount);
    StoredRow out;
    out.columns = TPackedRow(row.constData(), columns);
    if (row.size() > columns)
        out.calculated = TPackedRow(row.constData() + columns, row.size() - columns);
    return out;
}

// Closing clears the rows, so a closed dataset is also empty.
bool TDataSet::IsEmpty() const { return m_rows.empty(); }
int TDataSet::RecordCount() const { return Active() ? int(m_rows.size()) : 0; }
// RecNo is 1-based, 0 when closed or without a current row.
int TDataSet::RecNo() const { return Active() && m_current >= 0 ? m_current + 1 : 0; }

QVariant TDataSet::ValueAt(int row, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return QVariant();
    return m_fields[field]->ValueAt(row);
}

// ---------------------------------------------------------------------------
// Calculated and lookup fields

void TDataSet::calcRow(Row &row, int rowIndex)
{
    Q_UNUSED(rowIndex);
    // Every calculated slot is cleared first, so a handler that leaves a field alone leaves it
    // NULL rather than holding the previous value.
    bool hasCalc = false;
    for (const auto &f : m_fields) {
        if (f->m_kind == TFieldKind::Calculated) {
            row[f->m_slot] = QVariant();
            hasCalc = true;
        }
    }
    if (!OnCalcFields || !hasCalc)
        return;
    // While the handler runs, SetValue writes into this row, reads see this row, and the state is
    // CalcFields; all three are put back afterwards.
    Restore<Row *> calc(m_calcRow, &row);
    Restore<RowRef> read(m_readRow, refOf(row));
    Restore<TDataSetState> state(m_state, TDataSetState::CalcFields);
    OnCalcFields(*this);
}

void TDataSet::calcAll()
{
    std::vector<int> calcSlots;
    for (const auto &f : m_fields)
        if (f->m_kind == TFieldKind::Calculated)
            calcSlots.push_back(f->m_slot);
    // With no handler or no calculated field, the stored calculated values are dropped, and every
    // calculated field reads NULL.
    if (calcSlots.empty() || !OnCalcFields) {
        // Every calculated value is NULL (a stored row without them reads so).
        for (StoredRow &r : m_rows)
            r.calculated = TPackedRow();
        return;
    }
    // Each row's calculated values are set in one buffer, then packed with it.
    Row values(m_slotCount);
    // One buffer serves every row. Each pass clears it, lets the handler fill it while the stored
    // columns are read through ref.calculating, and packs only the slots after the columns.
    Restore<Row *> calc(m_calcRow, &values);
    Restore<TDataSetState> state(m_state, TDataSetState::CalcFields);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        for (int s : calcSlots)
            values[s] = QVariant();
        RowRef ref = refOf(i);
        ref.calculating = &values;
        {
            Restore<RowRef> read(m_readRow, ref);
            OnCalcFields(*this);
        }
        m_rows[i].calculated = TPackedRow(values.constData() + m_columnCount, m_slotCount - m_columnCount);
    }
}

QVariant TDataSet::lookupValue(const TField &field, const RowRef &row)
{
    // The lookup dataset is opened here when it is closed and marked OpenOnDemand; otherwise a
    // closed one gives NULL. Any missing piece (an unknown or lookup key field, no matching row,
    // an unknown result field) also gives NULL.
    TDataSet *other = field.LookupDataSet.data();
    if (!other || !other->OpenIfOnDemand())
        return QVariant();
    QVariantList values;
    const auto add = [&](const QString &name) {
        TField *key = FindField(name);
        if (!key || key->m_kind == TFieldKind::Lookup || key->m_slot < 0)
            return false;
        values << row.value(key->m_slot);
        return true;
    };
    // One key field (the common case) is named as it stands.
    if (!field.KeyFields.isEmpty() && !field.KeyFields.contains(u';')
        && field.KeyFields.trimmed() == field.KeyFields) {
        if (!add(field.KeyFields))
            return QVariant();
    } else {
        for (const QString &name : splitNames(field.KeyFields))
            if (!add(name))
                return QVariant();
    }
    const int r = other->FindRow(field.LookupKeyFields, values);
    if (r < 0)
        return QVariant();
    TField *result = other->FindField(field.LookupResultField);
    if (!result)
        return QVariant();
    // The result is read from the found row without moving the lookup dataset's current row.
    Restore<RowRef> read(other->m_readRow, other->refOf(r));
    return result->Value();
}

void TDataSet::invalidateIndexes() { m_indexes.clear(); }

// One whole-number key field: the rows by the number itself, NULL apart, the
// first row of a key kept. False (nothing kept) when the index is not of that
// kind or a row holds a value of another kind: the text index serves then.
bool TDataSet::indexByNumber(RowIndex &ix)
{
    if (ix.fields.size() != 1
        || (ix.fields[0]->DataType() != TFieldType::Integer && ix.fields[0]->DataType() != TFieldType::LargeInt))
        return false;
    // Every row is read through its Integer or LargeInt field, so values arrive as int or qint64;
    // any other meta type abandons the number index.
    ix.numbers.reserve(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        Restore<RowRef> read(m_readRow, refOf(r));
        const QVariant v = ix.fields[0]->Value();
        if (isNullValue(v)) {
            if (ix.nullRow < 0)
                ix.nullRow = r;
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            const qint64 n = v.toLongLong();
            // The first row of a duplicate key is kept, so the same key finds the earliest row, as
            // with the text index.
            if (!ix.numbers.contains(n))
                ix.numbers.insert(n, r);
        } else {
            ix.numbers.clear();
            ix.nullRow = -1;
            return false;
        }
    }
    ix.whole = true;
    return true;
}

int TDataSet::FindRow(const QString &keyFields, const QVariantList &values)
{
    if (!Active())
        return -1;
    RowIndex *index = nullptr;
    // An index is reused when its key-field list matches regardless of case: "ID;NAME" and
    // "id;name" share one, while "NAME;ID" builds another. An unknown field name throws through
    // FieldByName.
    for (const auto &ix : m_indexes)
        if (ix->keyFields.compare(keyFields, Qt::CaseInsensitive) == 0)
            index = ix.get();
    if (!index) {
        auto ix = std::make_unique<RowIndex>();
        ix->keyFields = keyFields;
        for (const QString &name : splitNames(keyFields))
            ix->fields.push_back(&FieldByName(name));
        if (!indexByNumber(*ix)) {
            ix->rows.reserve(int(m_rows.size()));
            for (int r = 0; r < int(m_rows.size()); ++r) {
                Restore<RowRef> read(m_readRow, refOf(r));
                QString key;
                for (TField *f : ix->fields)
                    key += keyOf(f->Value()) + u'\x1f';
                if (!ix->rows.contains(key))
                    ix->rows.insert(key, r);
            }
        }
        m_indexes.push_back(std::move(ix));
        index = m_indexes.back().get();
    }
    // The number of values must equal the number of key fields; a mismatch throws instead of
    // answering "not found".
    if (values.size() != int(index->fields.size()))
        fail(*this, Format("%d key fields but %d values", int(index->fields.size()), int(values.size())));
    if (index->whole) {
        QVariant v;
        try {
            // The wanted value is converted to the field's type first, so the text "12" finds the
            // integer 12, and a NULL finds the first NULL row.
            v = index->fields[0]->Convert(values[0]);
        } catch (const EDataSetError &) {
            return -1;  // a value the field cannot hold equals no row
        }
        if (isNullValue(v))
            return index->nullRow;
        bool whole = false;
        const qint64 n = v.toLongLong(&whole);
        return whole ? index->numbers.value(n, -1) : -1;
    }
    QString key;
    for (int i = 0; i < values.size(); ++i) {
        QVariant v;
        try {
            // Values are converted field by field before their keys are joined, so they match the
            // keys the index was built from.
            v = index->fields[i]->Convert(values[i]);
        } catch (const EDataSetError &) {
            return -1;  // a value the field cannot hold equals no row
        }
        key += keyOf(v) + u'\x1f';
    }
    return index->rows.value(key, -1);
}

// ---------------------------------------------------------------------------
// Notifications

void TDataSet::setState(TDataSetState state)
{
    // Emits only on a real change of state.
    if (m_state == state)
        return;
    m_state = state;
    notifyState();
}

bool TDataSet::holdWhileDisabled()
{
    // While DisableControls is in force, every notification is dropped and only the fact that one
    // happened is remembered; EnableControls replays one summary for all of them.
    if (m_disableCount == 0)
        return false;
    m_heldChange = true;
    return true;
}

void TDataSet::notifyOpened()
{
    if (holdWhileDisabled())
        return;
    emit opened();
}

void TDataSet::notifyClosed()
{
    if (holdWhileDisabled())
        return;
    emit closed();
}

void TDataSet::notifyRefreshed()
{
    if (holdWhileDisabled())
        return;
    emit refreshed();
}

void TDataSet::notifyState()
{
    if (holdWhileDisabled())
        return;
    emit stateChanged();
}

void TDataSet::notifyRow()
{
    if (holdWhileDisabled())
        return;
    emit rowChanged();
    notifyDetails(false);
}

void TDataSet::notifyRowAndDetails()
{
    if (holdWhileDisabled())
        return;
    emit rowChanged();
    notifyDetails(true);
}

void TDataSet::notifyField(TField *field)
{
    if (holdWhileDisabled())
        return;
    emit fieldChanged(field);
}

void TDataSet::notifyInserted(int row)
{
    if (holdWhileDisabled())
        return;
    emit rowInserted(row);
}

void TDataSet::notifyRemoved(int row)
{
    if (holdWhileDisabled())
        return;
    emit rowRemoved(row);
}

void TDataSet::notifyUpdated(int row)
{
    if (holdWhileDisabled())
        return;
    emit rowUpdated(row);
}

void TDataSet::notifyDetails(bool force)
{
    if (holdWhileDisabled())
        return;
    // A copy: a detail may detach itself while it follows.
    const std::vector<TDataSet *> details = m_details;
    for (TDataSet *d : details)
        d->masterChanged(force);
}

void TDataSet::DisableControls() { ++m_disableCount; }

void TDataSet::EnableControls()
{
    // Unmatched calls are ignored; only the call that brings the count back to zero replays, and
    // only when something was held. Example: Disable twice, Next three times, Enable: nothing yet;
    // Enable again: one summary. The summary is refreshed or closed, stateChanged and rowChanged,
    // and then details reload by force.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0 || !m_heldChange)
        return;
    m_heldChange = false;
    if (Active())
        emit refreshed();
    else
        emit closed();
    emit stateChanged();
    emit rowChanged();
    notifyDetails(true);
}

void TDataSet::fieldSet(TField &field)
{
    // The order is: mark the row modified, run OnChange, recalculate the edit buffer, then tell
    // the views. Writing a calculated field does not trigger a recalculation.
    m_modified = true;
    if (field.OnChange)
        field.OnChange(field);
    if (OnCalcFields && field.m_kind != TFieldKind::Calculated)
        calcRow(m_edit, m_current);
    notifyField(&field);
}

// ---------------------------------------------------------------------------
// Master and detail

void TDataSet::applyMasterParams()
{
    // Each parameter whose name is a master field takes that field's current value, NULL while the
    // master is closed. The values are recorded in parameter order for masterChanged to compare
    // against.
    m_masterValues.clear();
    if (!m_master)
        return;
    for (const auto &p : m_params) {
        TField *f = m_master->FindField(p->Name());
        if (!f)
            continue;
        const QVariant v = m_master->Active() ? f->Value() : QVariant();
        p->Value = v;
        m_masterValues << v;
    }
}

void TDataSet::masterChanged(bool force)
{
    // m_inMasterChange blocks re-entry while a reload is under way; a closed detail or master does
    // nothing.
    if (m_inMasterChange || !m_master)
        return;
    Restore<bool> guard(m_inMasterChange, true);
    if (!Active() || !m_master->Active())
        return;
    QVariantList values;
    for (const auto &p : m_params)
        if (TField *f = m_master->FindField(p->Name()))
            values << f->Value();
    // Unless forced, a detail whose master key values have the same keys as those it was opened
    // with keeps its rows. Keys compare by keyOf, so 5 and 5.0 are the same. A different count of
    // values always reloads.
    if (!force && values.size() == m_masterValues.size()) {
        bool same = true;
        for (int i = 0; i < values.size() && same; ++i)
            same = keyOf(values[i]) == keyOf(m_masterValues[i]);
        if (same)
            return;
    }
    // Pending edits here and in this dataset's details are posted before the reload; Open takes
    // the new master values through fetchRows.
    CheckBrowseMode();
    Close();
    Open();
}

// ---------------------------------------------------------------------------
// Open, close, fetch

void TDataSet::bindFields(const std::vector<db::ColumnInfo> &columns)
{
    // The stored-column cache holds field indexes and slots, which binding can change.
    m_storedColumns.reset();  // matched with the fields bound before
    // Column names, made unique the way a grid needs them.
    QStringList names;
    for (const db::ColumnInfo &c : columns) {
        QString name = c.alias.isEmpty() ? c.name : c.alias;
        if (name.isEmpty())
            name = QStringLiteral("COLUMN");
        QString unique = name;
        // Repeated names get a suffix: two NAME columns become NAME and NAME_1, and an unnamed
        // column becomes COLUMN.
        for (int n = 1; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = name + u'_' + QString::number(n);
        names << unique;
    }
    // Persistent data fields must be in the result.
    for (const auto &f : m_fields) {
        // A persistent data field missing from the result fails the open before any field changes.
        if (f->m_kind == TFieldKind::Data && f->m_persistent && !names.contains(f->m_name, Qt::CaseInsensitive))
            fail(*this, Format("field \"%s\" not found", f->m_name));
    }
    // Automatic fields of an earlier open whose column is gone are dropped.
    std::erase_if(m_fields, [&](const std::unique_ptr<TField> &f) {
        return f->m_kind == TFieldKind::Data && !f->m_persistent
               && !names.contains(f->m_name, Qt::CaseInsensitive);
    });
    for (int i = 0; i < int(columns.size()); ++i) {
        const db::ColumnInfo &c = columns[i];
        TField *f = FindField(names[i]);
        if (f && f->m_kind != TFieldKind::Data)
            fail(*this, Format("field \"%s\" is both a column and a calculated or lookup field", names[i]));
        // A column with no field gets an automatic one. An automatic field takes the column's type
        // and length again on each open. A persistent field keeps its own type and takes the
        // column's length only when it has none.
        if (!f) {
            m_fields.push_back(std::make_unique<TField>(this, names[i], fieldTypeOf(c), TFieldKind::Data,
                                                        int(c.charLength)));
            f = m_fields.back().get();
        } else if (!f->m_persistent) {
            f->m_type = fieldTypeOf(c);
            f->Size = int(c.charLength);
        } else if (f->Size == 0) {
            f->Size = int(c.charLength);
        }
        f->m_column = i;
        // Columns take the first slots in result order; calculated fields take the slots after
        // them.
        f->m_slot = i;  // a row holds the columns in their order, then the calculated fields
    }
    int slot = int(columns.size());
    // Positions are renumbered because the erase above may have shifted fields. Lookup fields get
    // slot -1: they are never stored.
    for (int i = 0; i < int(m_fields.size()); ++i) {
        TField &f = *m_fields[i];
        f.m_index = i;
        if (f.m_kind == TFieldKind::Calculated)
            f.m_slot = slot++;
        else if (f.m_kind == TFieldKind::Lookup)
            f.m_slot = -1;
    }
    m_slotCount = slot;
    m_columnCount = int(columns.size());
}

void TDataSet::fetchRows(bool keepPosition)
{
    // Without a transaction or a connection this throws before anything is read.
    checkTransaction();
    if (m_master)
        applyMasterParams();
    db::Statement st(m_transaction->Database().Attachment(), m_transaction->Handle(), m_selectSQL);
    // Each statement parameter takes the TParam value of the same name, or NULL when none exists,
    // after the code-page and length checks.
    for (const QString &name : st.paramNames()) {
        const TParam *p = FindParam(name);
        const QVariant v = p ? p->Value : QVariant();
        checkWin1251(v);
        checkLength(st, name, v, nullptr);
        st.setParam(name, v);
    }
    // Each row is packed as it is fetched; its calculated values come later.
    std::vector<StoredRow> fetched;
    {
        // All rows are read before anything changes. The cursor closes at the end of this block,
        // before StatementDone tells the transaction the statement ended.
        db::Cursor cursor = st.open();
        const TPackedRowReader reader(st.columns());
        while (cursor.fetchRaw()) {
            fetched.emplace_back();
            fetched.back().columns = reader.Read(cursor);
        }
    }
    m_transaction->StatementDone();
    const int oldCurrent = m_current;
    // Fields are bound after the fetch, and the rows replace the old ones only once binding
    // succeeded.
    bindFields(st.columns());
    m_rows = std::move(fetched);
    invalidateIndexes();
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    if (m_rows.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else if (keepPosition && oldCurrent >= 0) {
        m_current = std::min(oldCurrent, int(m_rows.size()) - 1);
        m_bof = m_eof = false;
    } else {
        // A fresh open starts on the first row with bof set.
        m_current = 0;
        m_bof = true;
        m_eof = false;
    }
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (m_selectSQL.trimmed().isEmpty())
        fail(*this, QStringLiteral("there is no select statement"));
    checkTransaction();
    // BeforeOpen may throw to stop the open before any statement runs.
    if (BeforeOpen)
        BeforeOpen(*this);
    try {
        fetchRows(false);
        // The state becomes Browse before calcAll, so OnCalcFields sees an active dataset.
        m_state = TDataSetState::Browse;
        calcAll();
    } catch (...) {
        m_rows.clear();
        m_current = -1;
        m_bof = m_eof = true;
        m_state = TDataSetState::Inactive;
        invalidateIndexes();
        throw;
    }
    notifyState();
    notifyOpened();
    notifyRowAndDetails();
    if (AfterOpen)
        AfterOpen(*this);
    // AfterScroll follows an open only when there is a row to be on.
    if (!m_rows.empty())
        doAfterScroll();
}

bool TDataSet::OpenIfOnDemand()
{
    if (!Active() && OpenOnDemand)
        Open();
    return Active();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // BeforeClose may throw, and the dataset then stays open.
    if (BeforeClose)
        BeforeClose(*this);
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    m_current = -1;
    m_bof = m_eof = true;
    m_insertedRow = m_beforeInsertRow = -1;
    invalidateIndexes();
    m_state = TDataSetState::Inactive;
    notifyState();
    notifyClosed();
    // Details are told not by force; masterChanged does nothing while their master is closed, so
    // open details keep their rows.
    notifyDetails(false);
    if (AfterClose)
        AfterClose(*this);
}

void TDataSet::transactionEnded()
{
    // Close runs with its handlers; should BeforeClose throw, the block below closes the dataset
    // without BeforeClose, AfterClose or telling the details.
    try {
        Close();
    } catch (...) {
        // The transaction ends either way; a handler's failure cannot keep
        // rows that no longer have a transaction.
    }
    if (Active()) {
        m_rows.clear();
        m_current = -1;
        m_bof = m_eof = true;
        m_state = TDataSetState::Inactive;
        invalidateIndexes();
        notifyState();
        notifyClosed();
    }
}

void TDataSet::Refresh()
{
    // Pending edits are posted first, and the row index is kept across the refetch.
    checkActive();
    CheckBrowseMode();
    if (BeforeRefresh)
        BeforeRefresh(*this);
    fetchRows(true);
    calcAll();
    notifyRefreshed();
    notifyState();
    notifyRowAndDetails();
    if (AfterRefresh)
        AfterRefresh(*this);
}

TDataSet::Row TDataSet::readRefreshedRow(const Row &row, bool *found, std::vector<bool> *filled)
{
    *found = false;
    // The refresh statement is bound from the one row for both its plain and OLD_ parameters. Only
    // the first returned row is used.
    db::Statement st(m_transaction->Database().Attachment(), m_transaction->Handle(), m_refreshSQL);
    bindWriteParams(st, row, row);
    Row result = row;
    {
        db::Cursor cursor = st.open();
        if (cursor.fetch()) {
            *found = true;
            const auto &columns = st.columns();
            // Each returned column is matched to a data field by name (alias first); columns
            // without such a field are ignored, and filled marks the slots that were read.
            for (int i = 0; i < int(columns.size()); ++i) {
                const QString name = columns[i].alias.isEmpty() ? columns[i].name : columns[i].alias;
                TField *f = FindField(name);
                if (f && f->m_kind == TFieldKind::Data && f->m_slot >= 0) {
                    result[f->m_slot] = cursor.value(i);
                    if (filled && f->m_slot < int(filled->size()))
                        (*filled)[f->m_slot] = true;
                }
            }
        }
    }
    m_transaction->StatementDone();
    return result;
}

namespace {

// Whether two values of a field are the same stored value.
bool sameValue(const TField &field, const QVariant &a, const QVariant &b)
{
    // Two NULLs are the same and a NULL never equals a value. Otherwise both sides are converted
    // to the field's type and compared by key, so a stored 5.0 equals a typed 5; a value that
    // cannot be converted differs.
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    try {
        return keyOf(field.Convert(a)) == keyOf(field.Convert(b));
    } catch (const EDataSetError &) {
        return false;
    }
}

}  // namespace

const TDataSet::StoredColumns *TDataSet::storedColumns()
{
    // Rebuilt when the modify statement text changed or bindFields dropped the cache.
    if (m_storedColumns && m_storedColumns->modifySQL == m_modifySQL)
        return m_storedColumns.get();
    auto sc = std::make_unique<StoredColumns>();
    sc->modifySQL = m_modifySQL;
    if (const auto parts = db::parseUpdate(m_modifySQL)) {
        QStringList columns;
        for (const auto &a : parts->assignments) {
            // OLD_ parameters name the row's previous values, not written ones, and parameters
            // without a bound data field are skipped.
            if (a.param.isEmpty() || a.param.startsWith(u"OLD_"))
                continue;
            const TField *f = FindField(a.param);
            if (!f || f->m_kind != TFieldKind::Data || f->m_slot < 0)
                continue;
            columns << a.column;
            sc->fields.push_back(f->m_index);
        }
        // With no written column, the constant 1 is selected, so the row's existence is still
        // checked.
        const QString list = columns.isEmpty() ? QStringLiteral("1") : columns.join(QStringLiteral(", "));
        // Example: for an update of table T that sets NAME from :NAME under the condition ID =
        // :OLD_ID, readSQL selects NAME from T under that condition, and lockSQL adds the row
        // lock.
        sc->readSQL = Format("select %s from %s where %s", list, parts->table, parts->condition);
        sc->lockSQL = sc->readSQL + QStringLiteral(" with lock");
        sc->usable = true;
    }
    m_storedColumns = std::move(sc);
    return m_storedColumns.get();
}

// Before the modify: the stored row must still be the one the edit began from.
void TDataSet::checkStoredRow()
{
    storedColumns();
    StoredColumns *sc = m_storedColumns.get();
    if (!sc->usable)
        return;
    db::Transaction &tr = m_transaction->Handle();
    // The prepared lock statement is reused while it stays prepared on the same transaction
    // handle; otherwise it is prepared again.
    if (!sc->lock || !sc->lock->isPrepared() || sc->lockTransaction != &tr) {
        sc->lock.reset();
        sc->lock = std::make_unique<db::Statement>(m_transaction->Database().Attachment(), tr, sc->lockSQL);
        sc->lockTransaction = &tr;
    }
    db::Statement &st = *sc->lock;
    // New values feed the plain parameters and the edit's starting values the OLD_ ones, so the
    // condition finds the row as it was when the edit began.
    bindWriteParams(st, m_edit, m_old);
    bool found = false, same = true;
    // The lock keeps other stations from changing the row between this check and the modify; a
    // lock held elsewhere surfaces as EDataConflict.
    writeRow([&] {
        db::Cursor cursor = st.open();
        found = cursor.fetch();
        // Only the written columns are compared with their values at Edit, so another station's
        // change to a column this modify does not write does not stop the post.
        for (int i = 0; found && same && i < int(sc->fields.size()); ++i) {
            const TField &f = *m_fields[sc->fields[i]];
            same = sameValue(f, m_old.value(f.m_slot), cursor.value(i));
        }
    });
    m_transaction->StatementDone();
    // Row gone: EDataChanged(true). A written column changed since Edit: EDataChanged(false). In
    // both cases the dataset stays in edit state.
    if (!found)
        throw EDataChanged(true);
    if (!same)
        throw EDataChanged(false);
}

// After a write: the written columns as stored, where the refresh statement
// did not read them.
void TDataSet::readStoredColumns(Row &stored, const std::vector<bool> &filled)
{
    const StoredColumns *sc = storedColumns();
    if (!sc->usable || sc->fields.empty())
        return;
    const auto slotOf = [&](int column) { return m_fields[sc->fields[column]]->m_slot; };
    // When the refresh statement already read every written column, nothing more is read.
    bool all = true;
    for (int i = 0; i < int(sc->fields.size()) && all; ++i)
        all = filled.at(slotOf(i));
    if (all)
        return;
    db::Statement st(m_transaction->Database().Attachment(), m_transaction->Handle(), sc->readSQL);
    // Both the plain and OLD_ parameters are bound from the stored row, so the condition finds the
    // row by its new key even when the post changed the key.
    bindWriteParams(st, stored, stored);
    {
        db::Cursor cursor = st.open();
        if (cursor.fetch())
            for (int i = 0; i < int(sc->fields.size()); ++i)
                if (!filled.at(slotOf(i)))
                    stored[slotOf(i)] = cursor.value(i);
    }
    m_transaction->StatementDone();
}

// Refused during an edit. Without a refresh statement or a current row it does nothing.
void TDataSet::RefreshRecord()
{
    checkActive();
    if (IsEditing())
        fail(*this, QStringLiteral("cannot refresh a row that is being edited"));
    if (m_refreshSQL.trimmed().isEmpty() || m_current < 0)
        return;
    checkTransaction();
    bool found = false;
    Row fresh = readRefreshedRow(rowAt(m_current), &found);
    invalidateIndexes();
    // A row the refresh statement no longer finds is dropped locally, and the current index stays
    // put, clamped: removing the last of 5 rows leaves the fourth current.
    if (!found) {
        // Gone from the database (another station deleted it).
        const int gone = m_current;
        m_rows.erase(m_rows.begin() + gone);
        if (m_rows.empty()) {
            m_current = -1;
            m_bof = m_eof = true;
        } else {
            m_current = std::min(gone, int(m_rows.size()) - 1);
        }
        notifyRemoved(gone);
        notifyRow();
        return;
    }
    // The fresh row is recalculated before it is packed, so its calculated fields match the new
    // values.
    calcRow(fresh, m_current);
    m_rows[m_current] = packRow(fresh);
    notifyUpdated(m_current);
    notifyField(nullptr);
}

// ---------------------------------------------------------------------------
// Navigation

void TDataSet::doBeforeScroll()
{
    if (BeforeScroll)
        BeforeScroll(*this);
}

void TDataSet::doAfterScroll()
{
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::doScroll(int target)
{
    // Views hear of the move only when the row actually changes; callers set bof and eof after
    // this.
    const bool moved = target != m_current;
    m_current = target;
    m_bof = m_eof = false;
    if (moved)
        notifyRow();
}

void TDataSet::First()
{
    // BeforeScroll and AfterScroll fire even on an empty dataset or when already at the first row;
    // bof is set either way.
    checkActive();
    CheckBrowseMode();
    doBeforeScroll();
    if (!m_rows.empty())
        doScroll(0);
    m_bof = true;
    m_eof = m_rows.empty();
    doAfterScroll();
}

void TDataSet::Last()
{
    checkActive();
    CheckBrowseMode();
    doBeforeScroll();
    if (!m_rows.empty())
        doScroll(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
    doAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance)
{
    checkActive();
    CheckBrowseMode();
    doBeforeScroll();
    int moved = 0;
    // Moving forward at eof or backward at bof does nothing: no scroll events, answer 0.
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        const int count = int(m_rows.size());
        // Computed in 64 bits so that a distance near the int limit cannot overflow. Example: 10
        // rows, index 8, MoveBy(5): the target 13 clamps to 9, eof is set and 1 is answered; a
        // further Next answers 0.
        long long target = static_cast<long long>(m_current) + distance;
        bool eof = false, bof = false;
        if (target >= count) {
            target = count - 1;
            eof = true;
        }
        if (target < 0) {
            target = 0;
            bof = true;
        }
        moved = int(target) - m_current;
        doScroll(int(target));
        m_eof = eof;
        m_bof = bof;
        doAfterScroll();
    }
    return moved;
}

void TDataSet::SetRecNo(int recNo)
{
    checkActive();
    if (m_rows.empty())
        return;
    // Record numbers are 1-based and clamped: SetRecNo(0) goes to the first row, a number past the
    // end to the last.
    const int target = std::clamp(recNo, 1, int(m_rows.size())) - 1;
    // Staying on the same row fires no scroll events, except during an edit, which CheckBrowseMode
    // then posts.
    if (target == m_current && !IsEditing())
        return;
    CheckBrowseMode();
    doBeforeScroll();
    doScroll(target);
    doAfterScroll();
}

bool TDataSet::Locate(const QString &fields, const QVariantList &values, TLocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = splitNames(fields);
    if (names.size() != values.size())
        fail(*this, Format("%d locate fields but %d values", int(names.size()), int(values.size())));
    int found = -1;
    // Without options the typed index of FindRow answers. With options each row is scanned in
    // order, and the first match wins.
    if (options == 0) {
        found = FindRow(fields, values);
    } else {
        std::vector<TField *> fs;
        for (const QString &n : names)
            fs.push_back(&FieldByName(n));
        const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (int r = 0; r < int(m_rows.size()) && found < 0; ++r) {
            Restore<RowRef> read(m_readRow, refOf(r));
            bool all = true;
            for (int i = 0; i < int(fs.size()) && all; ++i) {
                const QVariant v = fs[i]->Value();
                const QVariant &want = values[i];
                // A NULL matches only a NULL.
                if (isNullValue(want) || isNullValue(v)) {
                    all = isNullValue(want) && isNullValue(v);
                } else if (fs[i]->DataType() == TFieldType::String || fs[i]->DataType() == TFieldType::Memo
                           || want.typeId() == QMetaType::QString) {
                    const QString have = fs[i]->FormatText(v, false);
                    const QString w = want.toString();
                    all = (options & loPartialKey) ? have.startsWith(w, cs) : have.compare(w, cs) == 0;
                } else {
                    QVariant cw;
                    try {
                        // A wanted value the field cannot hold matches no row instead of failing
                        // the search.
                        cw = fs[i]->Convert(want);
                    } catch (const EDataSetError &) {
                        all = false;
                        break;
                    }
                    all = keyOf(v) == keyOf(cw);
                }
            }
            if (all)
                found = r;
        }
    }
    // BeforeScroll fires even when no row matches; the position then stays where it was, with no
    // AfterScroll.
    doBeforeScroll();
    if (found < 0)
        return false;
    doScroll(found);
    doAfterScroll();
    return true;
}

QVariant TDataSet::Lookup(const QString &keyFields, const QVariantList &values, const QString &resultFields)
{
    // The current row does not move. One result name answers a single value, several answer a
    // QVariantList in their order, and no match answers NULL.
    const int r = FindRow(keyFields, values);
    if (r < 0)
        return QVariant();
    const QStringList names = splitNames(resultFields);
    Restore<RowRef> read(m_readRow, refOf(r));
    if (names.size() == 1)
        return FieldByName(names[0]).Value();
    QVariantList out;
    for (const QString &n : names)
        out << FieldByName(n).Value();
    return out;
}

// ---------------------------------------------------------------------------
// Editing

void TDataSet::CheckBrowseMode()
{
    checkActive();
    // Details are posted before this dataset. A closed dataset throws here.
    for (TDataSet *d : m_details)
        if (d->IsEditing())
            d->Post();
    if (IsEditing())
        Post();
}

void TDataSet::Insert()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    doBeforeScroll();
    // The new row goes in at the current index (0 when empty), pushing the rows from there down.
    // The previous index is kept for Cancel.
    const int pos = m_current < 0 ? 0 : m_current;
    m_beforeInsertRow = m_current;
    m_insertedRow = pos;
    m_rows.insert(m_rows.begin() + pos, StoredRow());
    invalidateIndexes();
    m_current = pos;
    m_bof = m_eof = false;
    m_edit = Row(m_slotCount);
    m_old = Row(m_slotCount);
    m_state = TDataSetState::Insert;
    // OnNewRecord sets defaults into the edit buffer; should it or the calculation throw, the
    // insert is undone as if it never began, then the error is rethrown.
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
        calcRow(m_edit, pos);
    } catch (...) {
        m_rows.erase(m_rows.begin() + pos);
        m_current = m_beforeInsertRow;
        m_insertedRow = m_beforeInsertRow = -1;
        m_edit.clear();
        m_old.clear();
        m_state = TDataSetState::Browse;
        m_bof = m_current <= 0;
        m_eof = m_rows.empty();
        invalidateIndexes();
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes.
    m_modified = false;
    notifyInserted(pos);
    notifyState();
    notifyRow();
    if (AfterInsert)
        AfterInsert(*this);
    doAfterScroll();
}

void TDataSet::Append()
{
    checkActive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    doBeforeScroll();
    // Append adds the new row after the last one; otherwise it behaves as Insert.
    const int pos = int(m_rows.size());
    m_beforeInsertRow = m_current;
    m_insertedRow = pos;
    m_rows.push_back(StoredRow());
    invalidateIndexes();
    m_current = pos;
    m_bof = m_eof = false;
    m_edit = Row(m_slotCount);
    m_old = Row(m_slotCount);
    m_state = TDataSetState::Insert;
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
        calcRow(m_edit, pos);
    } catch (...) {
        m_rows.pop_back();
        m_current = m_beforeInsertRow;
        m_insertedRow = m_beforeInsertRow = -1;
        m_edit.clear();
        m_old.clear();
        m_state = TDataSetState::Browse;
        m_eof = m_rows.empty();
        invalidateIndexes();
        throw;
    }
    m_modified = false;
    notifyInserted(pos);
    notifyState();
    notifyRow();
    if (AfterInsert)
        AfterInsert(*this);
    doAfterScroll();
}

void TDataSet::Edit()
{
    checkActive();
    if (IsEditing())
        return;
    // An empty dataset turns Edit into Insert. Editing fires no scroll events.
    if (m_rows.empty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    // The starting copy feeds the OLD_ parameters of the modify and the stored-row check.
    m_edit = rowAt(m_current);
    m_old = m_edit;
    m_modified = false;
    setState(TDataSetState::Edit);
    if (AfterEdit)
        AfterEdit(*this);
}

void TDataSet::checkRequired()
{
    for (const auto &f : m_fields) {
        // Only data fields marked Required are checked; an empty string counts as missing, as NULL
        // does.
        if (f->m_kind != TFieldKind::Data || !f->Required)
            continue;
        const QVariant &v = m_edit[f->m_slot];
        if (isNullValue(v) || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
            throw EDataSetError(Format("Полето \"%s\" трябва да бъдe попълнено!", f->DisplayName()));
    }
}

void TDataSet::bindWriteParams(db::Statement &st, const Row &newValues, const Row &oldValues)
{
    // Each name resolves in this order: OLD_X to the old value of field X; X to the new value of
    // field X; a dataset parameter; a master field's current value; otherwise the post fails.
    // Fields without a slot (lookups) are skipped.
    for (const QString &name : st.paramNames()) {
        QVariant v;
        TField *f = nullptr;
        const TField *written = nullptr;  // the field whose value this is
        if (name.startsWith(u"OLD_") && (f = FindField(name.mid(4))) && f->m_slot >= 0) {
            v = oldValues.value(f->m_slot);
            written = f;
        } else if ((f = FindField(name)) && f->m_slot >= 0) {
            v = newValues.value(f->m_slot);
            written = f;
        } else if (TParam *p = FindParam(name)) {
            v = p->Value;
        } else if (TField *mf = m_master ? m_master->FindField(name) : nullptr) {
            v = mf->Value();
        } else {
            fail(*this, Format("parameter \"%s\" matches no field", name));
        }
        checkWin1251(v);
        // The written field is passed so that a too-long text names the field in its message.
        checkLength(st, name, v, written);
        st.setParam(name, v);
    }
}

void TDataSet::Post()
{
    checkActive();
    if (!IsEditing())
        return;
    // Details post first, so their rows are written before the master's.
    for (TDataSet *d : m_details)
        if (d->IsEditing())
            d->Post();
    // BeforePost may throw to keep the row in edit state; nothing is written then.
    if (BeforePost)
        BeforePost(*this);
    checkRequired();
    const bool inserting = m_state == TDataSetState::Insert;
    const QString &sql = inserting ? m_insertSQL : m_modifySQL;
    if (sql.trimmed().isEmpty())
        fail(*this, inserting ? QStringLiteral("there is no insert statement")
                              : QStringLiteral("there is no modify statement"));
    checkTransaction();
    // Only a modify is checked against the stored row; an insert has no stored row yet.
    if (!inserting)
        checkStoredRow();
    {
        db::Statement st(m_transaction->Database().Attachment(), m_transaction->Handle(), sql);
        // For an insert, every OLD_ parameter binds NULL.
        bindWriteParams(st, m_edit, inserting ? Row(m_slotCount) : m_old);
        const std::uint64_t affected = writeRow([&] { return st.execute(); });
        m_transaction->StatementDone();
        // An update that touched no row leaves the dataset editing and reports the row missing.
        if (!inserting && st.kind() == db::StatementKind::Update && affected == 0)
            throw EDataSetError(QStringLiteral(
                "Записът не е намерен в базата данни: друг потребител го е изтрил или е променил ключа му."));
    }
    // Stored. From here on the dataset is in browse state whatever follows.
    Row stored = m_edit;
    std::exception_ptr refreshError;
    try {
        // Failures from here on are kept until the row is back in browse state, so a row already
        // written is never left looking unposted.
        std::vector<bool> filled(stored.size(), false);
        if (!m_refreshSQL.trimmed().isEmpty()) {
            bool found = false;
            Row fresh = readRefreshedRow(stored, &found, &filled);
            if (found)
                stored = std::move(fresh);
            else
                filled.assign(stored.size(), false);
        }
        if (!m_modifySQL.trimmed().isEmpty())
            readStoredColumns(stored, filled);
    } catch (...) {
        refreshError = std::current_exception();
    }
    // An insert fills the slot Insert or Append reserved for it.
    const int row = inserting ? m_insertedRow : m_current;
    try {
        calcRow(stored, row);
    } catch (...) {
        if (!refreshError)
            refreshError = std::current_exception();
    }
    m_rows[row] = packRow(stored);
    m_current = row;
    invalidateIndexes();
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    m_insertedRow = m_beforeInsertRow = -1;
    m_state = TDataSetState::Browse;
    notifyUpdated(row);
    notifyState();
    notifyField(nullptr);
    notifyDetails(false);
    // The kept error is rethrown after the views were told; AfterPost then does not run.
    if (refreshError)
        std::rethrow_exception(refreshError);
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::Cancel()
{
    if (!IsEditing())
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    // BeforeCancel may post or cancel the row itself; there is then nothing left to undo.
    if (!IsEditing())  // the handler may have posted
        return;
    // Cancelling an insert removes its placeholder and returns to the row current before it,
    // clamped. Example: Append from the fourth of 5 rows, then Cancel: the sixth row goes and the
    // fourth is current again.
    if (m_state == TDataSetState::Insert) {
        const int pos = m_insertedRow;
        m_rows.erase(m_rows.begin() + pos);
        invalidateIndexes();
        const int back = m_beforeInsertRow;
        m_current = m_rows.empty() ? -1 : std::clamp(back, 0, int(m_rows.size()) - 1);
        m_bof = m_current <= 0;
        m_eof = m_rows.empty();
        m_edit.clear();
        m_old.clear();
        m_modified = false;
        m_insertedRow = m_beforeInsertRow = -1;
        m_state = TDataSetState::Browse;
        notifyRemoved(pos);
        notifyState();
        notifyRow();
    } else {
        // Cancelling an edit discards the buffer; the stored row never changed.
        m_edit.clear();
        m_old.clear();
        m_modified = false;
        m_state = TDataSetState::Browse;
        notifyState();
        notifyUpdated(m_current);
        notifyField(nullptr);
    }
    if (AfterCancel)
        AfterCancel(*this);
}

void TDataSet::Delete()
{
    checkActive();
    // Deleting a row being inserted only cancels it; nothing reaches the database.
    if (m_state == TDataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_rows.empty())
        fail(*this, QStringLiteral("cannot perform this operation on an empty dataset"));
    // BeforeDelete and BeforeScroll run before the delete statement is even checked, so a missing
    // statement fails after those handlers.
    if (BeforeDelete)
        BeforeDelete(*this);
    doBeforeScroll();
    if (m_deleteSQL.trimmed().isEmpty())
        fail(*this, QStringLiteral("there is no delete statement"));
    checkTransaction();
    {
        // The stored row binds both plain and OLD_ parameters; any edit in progress is dropped,
        // not posted.
        const Row row = rowAt(m_current);
        db::Statement st(m_transaction->Database().Attachment(), m_transaction->Handle(), m_deleteSQL);
        bindWriteParams(st, row, row);
        writeRow([&] { return st.execute(); });
        m_transaction->StatementDone();
    }
    const int gone = m_current;
    m_rows.erase(m_rows.begin() + gone);
    invalidateIndexes();
    m_edit.clear();
    m_old.clear();
    m_modified = false;
    if (m_rows.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        // The row index stays put, clamped: deleting the last of 5 rows leaves the fourth current.
        m_current = std::min(gone, int(m_rows.size()) - 1);
        m_bof = m_eof = false;
    }
    m_state = TDataSetState::Browse;
    notifyRemoved(gone);
    notifyState();
    notifyRow();
    if (AfterDelete)
        AfterDelete(*this);
    doAfterScroll();
}

// ---------------------------------------------------------------------------
// Snapshots

std::shared_ptr<TDataSetSnapshot> TDataSet::TakeSnapshot() const
{
    // Copies the packed rows, the position and the edit state; fields and parameters are not part
    // of a snapshot.
    auto s = std::make_shared<TDataSetSnapshot>();
    s->owner = this;
    s->state = m_state;
    s->layout = m_slotCount;
    s->columns = m_columnCount;
    s->rows = m_rows;
    s->current = m_current;
    s->bof = m_bof;
    s->eof = m_eof;
    s->edit = m_edit;
    s->old = m_old;
    s->modified = m_modified;
    s->insertedRow = m_insertedRow;
    s->beforeInsertRow = m_beforeInsertRow;
    return s;
}

void TDataSet::RestoreSnapshot(const TDataSetSnapshot &s)
{
    if (s.owner != this)
        fail(*this, QStringLiteral("a snapshot of another dataset"));
    // A snapshot of a closed dataset closes it. One taken before a reopen with another layout
    // closes it too. A dataset already closed with a changed layout is left as it is.
    if (s.state == TDataSetState::Inactive || s.layout != m_slotCount || s.columns != m_columnCount) {
        // Closed then, or reopened with other columns since: what it held
        // cannot be put back faithfully; closed is the honest state.
        if (s.state == TDataSetState::Inactive || Active())
            transactionEnded();
        return;
    }
    m_rows = s.rows;
    m_current = s.current;
    m_bof = s.bof;
    m_eof = s.eof;
    m_edit = s.edit;
    m_old = s.old;
    m_modified = s.modified;
    m_insertedRow = s.insertedRow;
    m_beforeInsertRow = s.beforeInsertRow;
    // The state is put back directly, with no BeforeX or AfterX handlers.
    m_state = s.state;
    invalidateIndexes();
    notifyRefreshed();
    notifyState();
    // While controls are disabled, the row change is held for EnableControls; details are not told
    // either way.
    if (m_disableCount > 0) {
        m_heldChange = true;
    } else {
        emit rowChanged();
    }
}
