/*
 * Configures the request dataset and computes the values it shows beyond its stored columns.
 * SetupRequestDataSet wires the select and table statements, declares fields with their captions,
 * formats and lookups, and installs the callbacks. CalcRequestFields runs for each row, feeding
 * the stored values through RequestCalcValues and RequestStatusText. DEADLINE's shown text comes
 * from RequestDeadlineText. The calculations are free functions, so the list and the editor share
 * one implementation.
 */
#include "orders/request_dataset.h"

#include "db/db_value.h"
#include "framework/data/dataset.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "masterdata/masterdata_dm.h"
#include "masterdata/table_statements.h"

const QString RequestSelectSQL = QStringLiteral(
    "select s.name KARVONEL_D, r.* from RFQ r left outer join KARVONELS s on(s.ID=r.KARVONEL_ID) "
    "where (1=1) Order by RFQ_NO");
const QString RequestRefreshSQL = QStringLiteral(
    "select s.name KARVONEL_D, r.* from RFQ r left outer join KARVONELS s on(s.ID=r.KARVONEL_ID) "
    "where  r.ID = :ID");

namespace {

bool isNull(const QVariant &v) { return db::isNull(v); }

// Adds a stored field of the given type and size; a null label keeps the field's default caption.
TField &field(TDataSet &q, const char *name, TFieldType type, const char *label, int size = 0)
{
    TField &f = q.AddField(QString::fromLatin1(name), type, size);
    if (label)
        f.DisplayLabel = QString::fromUtf8(label);
    return f;
}

// Adds a text lookup field: the row's key column is matched against the list's ID, and the list's
// result column is shown, e.g. LOAD_COUNTRY to a country's NAME or CODE.
void lookup(TDataSet &q, const char *name, const char *key, TDataSet &list, const char *result, const char *label,
            int size)
{
    TField &f = q.AddLookupField(QString::fromLatin1(name), TFieldType::String, QString::fromLatin1(key), &list,
                                 QStringLiteral("ID"), QString::fromLatin1(result), size);
    f.DisplayLabel = QString::fromUtf8(label);
}

}  // namespace

QString RequestStatusText(const QVariant &status)
{
    // Only 1, 2 and 4 have texts of their own; 0, 3, any other number and NULL all fall through to
    // the pending text.
    if (!isNull(status)) {
        switch (status.toInt()) {
        case rsDocuments: return QStringLiteral("Документация");
        case rsClosed: return QStringLiteral("Приключена");
        case rsCancelled: return QStringLiteral("Сторнирана");
        default: break;
        }
    }
    return QStringLiteral("Висяща");
}

TRequestCalcValues RequestCalcValues(const QVariant &id, const QVariant &status, const QVariant &loadCode,
                                     const QVariant &unloadCode, const QVariant &withVat, const QVariant &price)
{
    TRequestCalcValues v;
    // Built even when the codes are NULL, which read as empty text, so a request without codes
    // shows " - ".
    v.destination = loadCode.toString() + QStringLiteral(" - ") + unloadCode.toString();
    // A new row without an ID gets no status text, and the field stays NULL.
    if (!isNull(id))
        v.statusText = RequestStatusText(status);
    // Worked example: PRICE 1000 with WITH_VAT 1 gives PRICE_VAT 200 and PRICE_TOTAL 1200. With
    // WITH_VAT 0 or NULL, PRICE_TOTAL is 1000 and PRICE_VAT stays NULL.
    if (!isNull(price)) {
        const double p = price.toDouble();
        if (!isNull(withVat) && withVat.toInt() == 1) {
            v.priceVat = p * 0.2;
            v.priceTotal = p * 1.2;
        } else {
            v.priceTotal = p;
        }
    }
    return v;
}

void CalcRequestFields(TDataSet &q)
{
    auto value = [&q](const char *name) { return q.FieldValue(QString::fromLatin1(name)); };
    const TRequestCalcValues v = RequestCalcValues(value("ID"), value("STATUS"), value("LOAD_CODE"),
                                                   value("UNLOAD_CODE"), value("WITH_VAT"), value("PRICE"));
    q.SetFieldValue(QStringLiteral("DESTINATION_D"), v.destination);
    q.SetFieldValue(QStringLiteral("RFQ_TYPE"), v.statusText);
    q.SetFieldValue(QStringLiteral("PRICE_VAT"), v.priceVat);
    q.SetFieldValue(QStringLiteral("PRICE_TOTAL"), v.priceTotal);
    // The national currency the freight is in: that of the request's date.
    const QVariant date = value("RFQ_DATE");
    q.SetFieldValue(QStringLiteral("PRICE_CURRENCY"), NationalCurrency(isNull(date) ? QDate() : date.toDate()).code);
}

QString RequestDeadlineText(const QVariant &deadline)
{
    if (isNull(deadline))
        return QString();
    const QDate d = deadline.toDate();
    if (!d.isValid() || d == QDate(1899, 12, 30))
        return QString();
    return FormatDate(d);
}

void SetupRequestDataSet(TDataSet &q, TMasterDataDM &dm)
{
    // The object name is set only when empty, so a caller's own name is kept.
    if (q.objectName().isEmpty())
        q.setObjectName(QStringLiteral("qRFQ"));
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(RequestSelectSQL);
    // The refresh statement handed over is RequestRefreshSQL: the list's select narrowed to one
    // ID.
    AssignTableStatements(dm, q, QStringLiteral("RFQ"), RequestRefreshSQL);

    // The columns with properties of their own.
    field(q, "ID", TFieldType::Integer, nullptr);
    field(q, "KARVONEL_D", TFieldType::String, "Превозвач", 40).DisplayWidth = 40;
    field(q, "KARVONEL_ID", TFieldType::Integer, "Превозвач").Required = true;
    field(q, "RECV_CLIENT_ID", TFieldType::Integer, "Получател").Required = true;
    field(q, "OWNER_CLIENT_ID", TFieldType::Integer, nullptr).Required = true;
    field(q, "PRICE", TFieldType::Float, "Навло").DisplayFormat = QStringLiteral("0.00");
    field(q, "LOAD_WEIGHT", TFieldType::Float, nullptr).DisplayFormat = QStringLiteral("0.00");
    field(q, "CLIENT_PAYSUM", TFieldType::Float, nullptr).DisplayFormat = QStringLiteral("0.00");
    field(q, "LOAD_HOUR", TFieldType::Time, nullptr).DisplayFormat = QStringLiteral("hh:nn");
    TField &deadline = field(q, "DEADLINE", TFieldType::Date, "Дата на дост.");
    // DEADLINE's shown text ignores the display flag and always goes through RequestDeadlineText,
    // so the grid and the editor show the same blank for a zero date.
    deadline.OnGetText = [](TField &f, bool) { return RequestDeadlineText(f.Value()); };

    // Lookups over the reference lists.
    lookup(q, "LOAD_COUNTRY_D", "LOAD_COUNTRY", dm.qCountries, "NAME", "От държава", 25);
    lookup(q, "UNLOAD_COUNTRY_D", "UNLOAD_COUNTRY", dm.qCountries, "NAME", "Към държава", 25);
    // One key column feeds two lookups, a name and a short code: LOAD_COUNTRY yields both
    // LOAD_COUNTRY_D and LOAD_COUNTRY_CODE.
    lookup(q, "LOAD_COUNTRY_CODE", "LOAD_COUNTRY", dm.qCountries, "CODE", "От държава", 10);
    lookup(q, "UNLOAD_COUNTRY_CODE", "UNLOAD_COUNTRY", dm.qCountries, "CODE", "Към държава", 10);
    lookup(q, "RFQ_CREATOR_D", "RFQ_CREATOR_ID", dm.qUsers, "NAME", "Създал заявката", 40);
    lookup(q, "RFQ_CLCONF_SENDER_D", "RFQ_CLCONFSEND_ID", dm.qUsers, "NAME", "Съставил потв. Клиент", 40);
    lookup(q, "RFQ_SPCONF_SENDER_D", "RFQ_SPCONFSEND_ID", dm.qUsers, "NAME",
           "Съставил заявка/документ за превозвач", 40);

    // Calculated on every fetch.
    q.AddCalcField(QStringLiteral("DESTINATION_D"), TFieldType::String, 25).DisplayLabel = QStringLiteral("ОТ - ДО");
    q.AddCalcField(QStringLiteral("RFQ_TYPE"), TFieldType::String, 10).DisplayLabel = QStringLiteral("Статус");
    q.AddCalcField(QStringLiteral("PRICE_VAT"), TFieldType::Float).DisplayFormat = QStringLiteral("0.##");
    q.AddCalcField(QStringLiteral("PRICE_TOTAL"), TFieldType::Float).DisplayFormat = QStringLiteral("0.##");
    q.AddCalcField(QStringLiteral("PRICE_CURRENCY"), TFieldType::String, 3).DisplayLabel = QStringLiteral("Валута");
    // CalcRequestFields fills all five calculated fields of the row each time the dataset
    // calculates it.
    q.OnCalcFields = [](TDataSet &ds) { CalcRequestFields(ds); };
    // The columns the table fills with 0 when an insert leaves them out; the
    // insert writes every column, so a new row carries them itself.
    q.OnNewRecord = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("INVOICED")).SetAsInteger(0);
        ds.FieldByName(QStringLiteral("INVOICED_BY")).SetAsInteger(0);
    };
}
