/*
 * Database routines shared by the master-data forms: client and carrier (Karvonel) contact
 * records, recently-used lists, due dates, currency lookup, planned invoice entries in
 * RFQ_INVOICES, restoring requests from status 4, and texts for calculated fields. The contact and
 * entry helpers take small constexpr descriptors (ContactTable, EntrySide), so client and carrier
 * run the same SQL against different tables and columns. Each entry refresher runs in a
 * TUnitOfWork on dm.IBTransaction. It keeps every row matching KeptEntry, deletes the owner's
 * other rows and inserts one planned entry built from the document's freight. The Calc functions
 * read dataset fields and set only the calculated fields that exist.
 */
#include "masterdata/shared_ops.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/data/dbtransaction.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

namespace {

// The contact data of one kind of owner: table and counter.
struct ContactTable
{
    const char *table;
    // Passed unchanged to GetCounterValue to draw the ID of a new contact row.
    int counter;
};

constexpr ContactTable ClientContacts{"CONTACTINFO", 5};
constexpr ContactTable CarrierContacts{"KARVONEL_CONTACTINFO", 46};

QString lastContact(TBaseDM &dm, const ContactTable &t, int ownerId, int kind)
{
    // order by ID desc puts the most recently inserted row first. A null result becomes an empty
    // string.
    const QVariant v = dm.QueryValue(
        Format("Select TEXT from %s where CONTACT_ID = %d  and (CONTACTINFO_TYPE_ID = %d) order by ID desc",
               t.table, ownerId, kind));
    return db::isNull(v) ? QString() : v.toString();
}

void addContact(TBaseDM &dm, const ContactTable &t, int ownerId, int kind, const QString &text)
{
    const QVariantMap params{{QStringLiteral("TEXT"), text}};
    // The text is bound as the :TEXT parameter, never formatted into the SQL. An identical text of
    // the same owner and kind already present means nothing is inserted.
    const int existing = dm.QueryInteger(
        Format("select count(ID) from %s where CONTACT_ID = %d and CONTACTINFO_TYPE_ID = %d and TEXT = :TEXT",
               t.table, ownerId, kind),
        QString(), params);
    if (existing > 0)
        return;
    const int id = dm.GetCounterValue(t.counter);
    dm.ExecSQL(Format("insert into %s (ID, CONTACTINFO_TYPE_ID, CONTACT_ID, TEXT) values (%d, %d, %d, :TEXT)",
                      t.table, id, kind, ownerId),
               params);
}

void contactList(TBaseDM &dm, const ContactTable &t, int ownerId, int kind, QStringList &list)
{
    list.clear();
    // Kind 1 lists the texts of types 1, 2, 3 and 6 together; any other kind lists only itself.
    // Newest rows come first.
    const QString sql =
        kind == 1 ? Format("Select TEXT from %s where CONTACT_ID = %d  and CONTACTINFO_TYPE_ID in (1,2,3,6) "
                           "order by ID desc",
                           t.table, ownerId)
                  : Format("Select TEXT from %s where CONTACT_ID = %d  and CONTACTINFO_TYPE_ID = %d order by ID desc",
                           t.table, ownerId, kind);
    TDataSet q;
    // The dataset reads on dm.IBTransaction, so it sees rows the same transaction has written but
    // not yet committed.
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(sql);
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        list.append(q.FieldByName(QStringLiteral("TEXT")).AsString());
    q.Close();
}

// One side of a deal's expected invoice entries.
struct EntrySide
{
    // 1 on ClientSide, 2 on CarrierSide; it selects the rows of one side and decides whether the
    // owner goes into RFQ_LOADS_ID or RFQ_ID.
    int ioType;
    const char *documentTable;  // where the freight is read
    const char *ownerColumn;    // the column of RFQ_INVOICES naming the owner
    const char *ownerTable;     // whose INVOICED is reset
    const char *dateColumn;     // the document's date: the national currency of its amounts
};

// On the client side the owner is a load and the document its RFQ_CONFIRM. On the carrier side
// both are the same RFQ row, which is why RefreshCarrierInvoiceEntry passes requestId twice.
constexpr EntrySide ClientSide{1, "RFQ_CONFIRM", "RFQ_LOADS_ID", "RFQ_LOADS", "CONF_DATE"};
constexpr EntrySide CarrierSide{2, "RFQ", "RFQ_ID", "RFQ", "RFQ_DATE"};

// An entry counts as posted when it has a PDATE or when payments are booked
// on it (an older database may hold such an unposted one): regeneration
// never touches what was paid.
const char *const KeptEntry =
    "(PDATE is not null or exists(select 1 from RFQ_PAYMENTS p where p.INVOICE_ID = RFQ_INVOICES.ID))";

bool hasPostedEntry(TBaseDM &dm, const EntrySide &s, int ownerId)
{
    // True when at least one row of this side and owner matches KeptEntry.
    return dm.QueryInteger(Format("select count(id) from RFQ_INVOICES where IO_TYPE=%d and %s=%d and %s", s.ioType,
                                  s.ownerColumn, ownerId, KeptEntry))
           > 0;
}

void deleteUnpostedEntries(TBaseDM &dm, const EntrySide &s, int ownerId)
{
    // "not KeptEntry" removes only rows with no PDATE and no booked payment.
    dm.ExecSQL(Format("delete from RFQ_INVOICES where IO_TYPE=%d and %s=%d and not %s", s.ioType, s.ownerColumn,
                      ownerId, KeptEntry));
}

// Steps 4 and 5: what the planned entry of a document holds.
struct PlannedEntry
{
    double amount = 0;
    MoneyTotals totals;
    int currency = 0;
};

PlannedEntry plannedEntry(TBaseDM &dm, const EntrySide &s, int documentId)
{
    const QVariant withVat =
        dm.QueryValue(Format("select WITH_VAT from %s where ID=%d", s.documentTable, documentId));
    // The VAT rate passed on is 0.2 only when WITH_VAT holds the text "1"; null or any other value
    // gives 0.
    const bool vatDue = !db::isNull(withVat) && withVat.toString() == QLatin1String("1");
    PlannedEntry e;
    e.totals = ComputeMoneyTotals(
        dm.QueryFloat(Format("select sum(PRICE) from %s where ID=%d", s.documentTable, documentId)),
        vatDue ? 0.2 : 0.0);
    // amount is the foreign-currency freight rounded to two places, and currency the stored
    // currency type of the document.
    e.amount = roundx2(
        dm.QueryFloat(Format("select sum(KV_CURRENCY_PAY_PRICE) from %s where ID=%d", s.documentTable, documentId)));
    e.currency =
        dm.QueryInteger(Format("select sum(KV_CURRENCY_TYPE) from %s where ID=%d", s.documentTable, documentId));
    if (e.currency == 0) {
        // No foreign currency: the entry is in the national currency of the
        // document's date (leva before the euro changeover, euro from it).
        const QVariant date = dm.QueryValue(Format("select %s from %s where ID=%d", s.dateColumn, s.documentTable, documentId));
        // Without a foreign currency, the amount is the net of the national total. A null date
        // passes an invalid QDate to NationalCurrency.
        e.amount = e.totals.net;
        e.currency = CurrencyIdByCode(dm, NationalCurrency(db::isNull(date) ? QDate() : date.toDate()).code);
    }
    return e;
}

// The amounts travel as numbers, never as text of the machine's locale.
QVariantMap entryParams(const PlannedEntry &e)
{
    // AMT_TOTAL and DUE_AMOUNT both get the total, so with PAID_AMOUNT inserted as 0 a new entry
    // owes its whole amount.
    return {{QStringLiteral("AMT"), e.amount},
            {QStringLiteral("AMT_BG"), e.totals.net},
            {QStringLiteral("VAT"), e.totals.vat},
            {QStringLiteral("AMT_TOTAL"), e.totals.total},
            {QStringLiteral("DUE_AMOUNT"), e.totals.total}};
}

// Steps 4 to 7: the freight of the document, the money rule, the new entry,
// the owner's invoicing state.
void insertPlannedEntry(TBaseDM &dm, const EntrySide &s, int documentId, int ownerId)
{
    const PlannedEntry e = plannedEntry(dm, s, documentId);
    // Counter 49 supplies the new entry's ID, the same counter RefreshClientInvoiceEntries draws
    // in blocks.
    const int id = dm.GetCounterValue(49);
    // Only one owner column gets the owner; the other is 0. A client entry for load 7 writes
    // RFQ_ID 0 and RFQ_LOADS_ID 7.
    const int rfqId = s.ioType == 2 ? ownerId : 0;
    const int loadId = s.ioType == 1 ? ownerId : 0;
    dm.ExecSQL(Format("insert into RFQ_INVOICES(ID,AMT,AMT_BG,VAT,AMT_TOTAL,CURRENCY,DUE_AMOUNT,PAID_AMOUNT,"
                      "RFQ_ID,RFQ_LOADS_ID,IO_TYPE) values(%d,:AMT,:AMT_BG,:VAT,:AMT_TOTAL,%d,:DUE_AMOUNT,0,%d,%d,%d)",
                      id, e.currency, rfqId, loadId, s.ioType),
               entryParams(e));
    // The owner is marked not invoiced, because its only unposted entry is now the fresh one.
    dm.ExecSQL(Format("update %s set INVOICED = 0 where ID = %d", s.ownerTable, ownerId));
}

QString textOf(const QVariant &v) { return db::isNull(v) ? QString() : v.toString(); }

QString dateText(const QVariant &v)
{
    if (db::isNull(v))
        return QString();
    // Handles a timestamp and a plain date alike by formatting only the date part.
    if (v.typeId() == QMetaType::QDateTime)
        return FormatDate(v.toDateTime().date());
    return FormatDate(v.toDate());
}

void setCalc(TDataSet &q, const char *name, const QString &value)
{
    // A dataset without the named field is skipped silently, so one Calc function serves datasets
    // that lack some calculated fields.
    if (TField *f = q.FindField(QString::fromLatin1(name)))
        f->SetValue(value);
}

QVariant valueOf(TDataSet &q, const QString &name)
{
    const TField *f = q.FindField(name);
    // A missing field yields an invalid QVariant rather than an error.
    return f ? f->Value() : QVariant();
}

}  // namespace

// ---------------------------------------------------------------------------
// Contact data

QString LastClientContact(TBaseDM &dm, int clientId, int kind)
{
    return lastContact(dm, ClientContacts, clientId, kind);
}

QString LastKarvonelContact(TBaseDM &dm, int carrierId, int kind)
{
    return lastContact(dm, CarrierContacts, carrierId, kind);
}

void AddClientContact(TBaseDM &dm, int clientId, int kind, const QString &text)
{
    addContact(dm, ClientContacts, clientId, kind, text);
}

void AddKarvonelContact(TBaseDM &dm, int carrierId, int kind, const QString &text)
{
    addContact(dm, CarrierContacts, carrierId, kind, text);
}

void ClientContactList(TBaseDM &dm, int clientId, int kind, QStringList &list)
{
    contactList(dm, ClientContacts, clientId, kind, list);
}

void KarvonelContactList(TBaseDM &dm, int carrierId, int kind, QStringList &list)
{
    contactList(dm, CarrierContacts, carrierId, kind, list);
}

// ---------------------------------------------------------------------------
// Recently used texts, terms, currencies

void RememberRecent(TBaseDM &dm, int list, const QString &text, int maximum)
{
    // The procedure records the text on a transaction of its own; another
    // station recording at the same moment is waited for a little.
    TBaseDM::RetryOnContention([&] {
        dm.ExecSQL(QStringLiteral("EXECUTE PROCEDURE UPDATE_MRU_ITEMS(:MRU_ID, :MRU_VAL, :MAX_VALS)"),
                   {{QStringLiteral("MRU_ID"), list},
                    {QStringLiteral("MRU_VAL"), text},
                    {QStringLiteral("MAX_VALS"), maximum}});
    });
    // CommitRetaining commits dm.IBTransaction's work and leaves the transaction open for datasets
    // that read on it.
    dm.IBTransaction.CommitRetaining();
}

QDate DueDate(TBaseDM &dm, int days, int kind, const QDate &start)
{
    // An invalid start gives an invalid date. Any kind other than TermWorkingDays counts calendar
    // days: 30 days from the start is start.addDays(30).
    if (!start.isValid())
        return QDate();
    if (kind != TermWorkingDays)
        return start.addDays(days);
    // Working days are counted by the CALC_TERM procedure in the database; a null result becomes
    // an invalid QDate.
    const QVariant v = dm.QueryValue(QStringLiteral("select TERM_DATE from CALC_TERM(:START_DATE, :WORKDAYS)"),
                                     QStringLiteral("TERM_DATE"),
                                     {{QStringLiteral("START_DATE"), start}, {QStringLiteral("WORKDAYS"), days}});
    return db::isNull(v) ? QDate() : v.toDate();
}

int CurrencyIdByCode(TBaseDM &dm, const QString &code)
{
    // The code is matched against the type column of CURRENCIES through a bound parameter.
    return dm.QueryInteger(QStringLiteral("select ID from CURRENCIES where type = :TYPE"), QString(),
                           {{QStringLiteral("TYPE"), code}});
}

// ---------------------------------------------------------------------------
// Expected invoice entries

void RefreshClientInvoiceEntry(TBaseDM &dm, int loadId)
{
    TUnitOfWork unit(dm.IBTransaction);
    // The load's RFQ_ADDRESS_ID names its confirmation; 0 means the load has none.
    const int confirmId = dm.QueryInteger(Format("select RFQ_ADDRESS_ID from RFQ_LOADS where ID=%d", loadId));
    if (confirmId == 0) {
        // No client document any more: no planned invoice may stay behind.
        deleteUnpostedEntries(dm, ClientSide, loadId);
        unit.Commit();
        return;
    }
    // Once any entry is posted or paid, nothing of this load is replaced, not even its unposted
    // rows.
    if (hasPostedEntry(dm, ClientSide, loadId)) {
        unit.Commit();
        return;
    }
    // Unposted rows go before the insert, so the load ends with a single planned entry.
    deleteUnpostedEntries(dm, ClientSide, loadId);
    insertPlannedEntry(dm, ClientSide, confirmId, loadId);
    unit.Commit();
}

void RefreshClientInvoiceEntries(TBaseDM &dm, int documentId)
{
    // Ids of zero or below are ignored.
    if (documentId <= 0)
        return;
    // Each load of the document is what RefreshClientInvoiceEntry makes of
    // it, in a fixed number of statements: the document's freight is read
    // once, the keys are drawn together, and one block goes over the loads.
    const QString loads =
        Format("from RFQ_LOADS l where l.RFQ_ADDRESS_ID = %d and l.RFQ_ID > 0 and not exists(select 1 from "
               "RFQ_INVOICES i where i.IO_TYPE = 1 and i.RFQ_LOADS_ID = l.ID and (i.PDATE is not null or "
               "exists(select 1 from RFQ_PAYMENTS p where p.INVOICE_ID = i.ID)))",
               documentId);
    TUnitOfWork unit(dm.IBTransaction);
    const int count = dm.QueryInteger(QStringLiteral("select count(*) ") + loads);
    if (count == 0) {
        unit.Commit();
        return;
    }
    // The document's freight is read once, and the one planned entry is copied onto every load.
    const PlannedEntry e = plannedEntry(dm, ClientSide, documentId);
    // Keys come as a block. With count 3 and first 100, loads receive 100, 101 and 102 in ID
    // order.
    const int first = dm.GetCounterValues(49, count);
    // A load linked by another station since the count draws its key on
    // its own, as GetCounterValue would.
    QVariantMap params = entryParams(e);
    params.insert(QStringLiteral("FIRST_ID"), first);
    params.insert(QStringLiteral("LAST_ID"), first + count - 1);
    // For each selected load the block deletes its unposted client entries, inserts the planned
    // entry with the next key and resets INVOICED. Past LAST_ID it draws a key from
    // GETCOUNTERVAL(49) in an autonomous transaction. The currency is formatted in as an integer;
    // amounts travel as double parameters.
    dm.ExecSQL(Format("execute block (FIRST_ID integer = :FIRST_ID, LAST_ID integer = :LAST_ID, "
                      "AMT double precision = :AMT, AMT_BG double precision = :AMT_BG, VAT double precision = :VAT, "
                      "AMT_TOTAL double precision = :AMT_TOTAL, DUE_AMOUNT double precision = :DUE_AMOUNT) as "
                      "declare LOAD_ID integer; declare NEW_ID integer; begin NEW_ID = FIRST_ID; "
                      "for select l.ID %s order by l.ID into :LOAD_ID do begin "
                      "delete from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = :LOAD_ID and not %s; "
                      "if (NEW_ID > LAST_ID) then in autonomous transaction do "
                      "execute procedure GETCOUNTERVAL(49) returning_values :NEW_ID; "
                      "insert into RFQ_INVOICES(ID,AMT,AMT_BG,VAT,AMT_TOTAL,CURRENCY,DUE_AMOUNT,PAID_AMOUNT,RFQ_ID,"
                      "RFQ_LOADS_ID,IO_TYPE) values (:NEW_ID, :AMT, :AMT_BG, :VAT, :AMT_TOTAL, %d, :DUE_AMOUNT, 0, 0, "
                      ":LOAD_ID, 1); "
                      "update RFQ_LOADS set INVOICED = 0 where ID = :LOAD_ID; "
                      "NEW_ID = NEW_ID + 1; end end",
                      loads, KeptEntry, e.currency),
               params);
    unit.Commit();
}

void RefreshCarrierInvoiceEntry(TBaseDM &dm, int requestId)
{
    TUnitOfWork unit(dm.IBTransaction);
    // The posted check comes before the status check, so a request with a posted or paid entry
    // keeps all its rows whatever its status.
    if (hasPostedEntry(dm, CarrierSide, requestId)) {
        unit.Commit();
        return;
    }
    // Status 0 leaves the request with no unposted carrier entries and no new one.
    if (dm.QueryInteger(Format("select status from RFQ where ID=%d", requestId)) == 0) {
        // A pending request has no planned carrier invoice.
        deleteUnpostedEntries(dm, CarrierSide, requestId);
        unit.Commit();
        return;
    }
    deleteUnpostedEntries(dm, CarrierSide, requestId);
    insertPlannedEntry(dm, CarrierSide, requestId, requestId);
    unit.Commit();
}

// ---------------------------------------------------------------------------
// Cancelled requests

void RestoreCancelledRequest(TBaseDM &dm, int requestId)
{
    TUnitOfWork unit(dm.IBTransaction);
    // Each pass takes one load of the request still at STATUS 4 and sets it, and a confirmation of
    // it still at 4, to 1. The loop ends when no such load remains.
    for (;;) {
        const QVariant load =
            dm.QueryValue(Format("select ID from RFQ_LOADS where STATUS=4 and RFQ_ID=%d", requestId));
        if (db::isNull(load))
            break;
        const int loadId = load.toInt();
        const int confirmId = dm.QueryInteger(Format("select RFQ_ADDRESS_ID from RFQ_LOADS where ID=%d", loadId));
        if (confirmId != 0)
            dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS = 1 where ID = %d and STATUS = 4", confirmId));
        // When the update touches no row the same load would be found again, so the loop stops
        // instead of turning forever.
        if (dm.ExecSQL(Format("update RFQ_LOADS set STATUS = 1 where ID = %d", loadId)) == 0)
            break;  // the row is gone: nothing is left to take
    }
    // The request itself is restored only when it is still at status 4.
    dm.ExecSQL(Format("update RFQ set STATUS = 1 where ID = %d and STATUS = 4", requestId));
    unit.Commit();
}

// ---------------------------------------------------------------------------
// Calculated fields

QString CircularTripSuffix(const QVariant &id, const QVariant &roundId)
{
    // A null key or pair, or a pair of 0, gives no suffix. Of the two paired rows the lower ID
    // gets " (I)" and the higher " (II)": id 17 with round 18 gives " (I)", id 18 with round 17
    // gives " (II)".
    if (db::isNull(id) || db::isNull(roundId))
        return QString();
    const qlonglong key = id.toLongLong();
    const qlonglong paired = roundId.toLongLong();
    if (paired == 0)
        return QString();
    if (key < paired)
        return QStringLiteral(" (I)");
    if (paired < key)
        return QStringLiteral(" (II)");
    return QString();
}

QString RfqNoDateText(const QVariant &rfqNo, const QVariant &rfqDate, const QString &suffix)
{
    // Null number or date give empty parts, so both null yield "№/" plus the suffix.
    return QStringLiteral("№") + textOf(rfqNo) + u'/' + dateText(rfqDate) + suffix;
}

QString RfqInfoText(const QVariant &rfqNo, const QVariant &rfqDate, const QVariant &carrierName,
                    const QVariant &price, const QVariant &deadline, const QString &suffix)
{
    QString deadlineText;
    if (!db::isNull(deadline)) {
        // A valid deadline is written as zero-padded day/month/four-digit year, so day 3 of month
        // 7 starts "03/07/". Null or invalid leaves it empty.
        const QDate d = deadline.typeId() == QMetaType::QDateTime ? deadline.toDateTime().date() : deadline.toDate();
        if (d.isValid())
            deadlineText = Format("%.2d/%.2d/%.4d", d.day(), d.month(), d.year());
    }
    // The number-and-date part gets an empty suffix so the suffix appears once, at the end. A null
    // price prints as 0.
    return RfqNoDateText(rfqNo, rfqDate, QString()) + QStringLiteral(", Превозвач:") + textOf(carrierName)
           + QStringLiteral(", Навло: ") + FormatMoney(db::isNull(price) ? 0.0 : price.toDouble())
           + QStringLiteral(", дата на дост.") + deadlineText + suffix;
}

QString TransportNumbers(const QVariant &truckPlate, const QVariant &trailerPlate)
{
    // The trailer is appended after "/" only when non-empty: plates A and B give "A/B", A alone
    // gives "A".
    QString s = textOf(truckPlate);
    const QString trailer = textOf(trailerPlate);
    if (!trailer.isEmpty())
        s += u'/' + trailer;
    return s;
}

QString NotifTypeText(const QVariant &notifType)
{
    if (db::isNull(notifType))
        return QString();
    // Only 0 and 1 have a text; null and other values give an empty string.
    switch (notifType.toInt()) {
    case 0: return QStringLiteral("Кредитно");
    case 1: return QStringLiteral("Дебитно");
    default: return QString();
    }
}

QString NationalityText(const QVariant &nationality)
{
    if (db::isNull(nationality))
        return QString();
    // Only 1 and 2 have a text; null and other values give an empty string.
    switch (nationality.toInt()) {
    case 1: return QStringLiteral("Български");
    case 2: return QStringLiteral("Чуждестранен");
    default: return QString();
    }
}

void CalcRfqFields(TDataSet &q, const QString &carrierNameField)
{
    // The suffix is computed once and ends both RFQ texts. The carrier name comes from the field
    // the caller names.
    const QString suffix =
        CircularTripSuffix(valueOf(q, QStringLiteral("ID")), valueOf(q, QStringLiteral("ROUND_ID")));
    const QVariant no = valueOf(q, QStringLiteral("RFQ_NO"));
    const QVariant date = valueOf(q, QStringLiteral("RFQ_DATE"));
    setCalc(q, "RFQ_INFO_D",
            RfqInfoText(no, date, valueOf(q, carrierNameField), valueOf(q, QStringLiteral("PRICE")),
                        valueOf(q, QStringLiteral("DEADLINE")), suffix));
    setCalc(q, "RFQ_NO_DATE_D", RfqNoDateText(no, date, suffix));
    setCalc(q, "TRANSPORT_NUMBERS",
            TransportNumbers(valueOf(q, QStringLiteral("TRUCK_REGISTRATION")),
                             valueOf(q, QStringLiteral("TRAILER_REGISTRATION"))));
}

void CalcInvoiceFields(TDataSet &q)
{
    setCalc(q, "NOTIF_TYPE_D", NotifTypeText(valueOf(q, QStringLiteral("NOTIF_TYPE"))));
}

void InvoiceBeforePost(TDataSet &q)
{
    // A null IS_WAITING is posted as 0; a dataset without the field is left alone.
    if (TField *f = q.FindField(QStringLiteral("IS_WAITING")); f && f->IsNull())
        f->SetValue(0);
}

void CalcNationalityField(TDataSet &q, const QString &nationalityField)
{
    // The nationality is read from the field the caller names and written to BGINT_TYPE_D when
    // that field exists.
    setCalc(q, "BGINT_TYPE_D", NationalityText(valueOf(q, nationalityField)));
}
