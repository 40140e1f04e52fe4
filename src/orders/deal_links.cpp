/*
 * Links deal loads (RFQ_LOADS rows) to client confirmations and contracts (RFQ_CONFIRM rows),
 * detaches them again, moves a deal back to documentation, and fills empty vehicle or cargo fields
 * from a linked document. Each write operation runs its statements inside one m_dm.RunInUnit unit,
 * passing TBaseDM::ContentionAttempts. A guard that refuses throws Refusal, so the unit rolls back
 * and the operation returns the carried result. Ownership of a load is claimed and released by
 * updates conditioned on RFQ_ADDRESS_ID and STATUS, and a row count other than 1 means another
 * workstation changed the row first.
 */
#include "orders/deal_links.h"

#include "db/db_error.h"
#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"
#include "framework/text/win1251.h"
#include "masterdata/shared_ops.h"

#include <QStringList>

namespace {

// Thrown inside a unit when a guard refuses: the unit rolls back and the
// operation answers the result.
struct Refusal
{
    // The answer the operation returns after the unit has rolled back.
    LinkResult result;
};

// link maps these two conflicts to LinkResult::Busy and rethrows every other database error;
// Unlink and BackToDocumentation do not catch database errors at all.
bool isContention(const db::DbError &e) { return e.isLockConflict() || e.isUpdateConflict(); }

// The deal number column of a load (RFQ_LOADS.DEAL_NO).
constexpr int LoadDealNoLength = 25;

// The column name is spliced into the SQL text, so callers pass only literal column names from
// this file.
QVariant loadValue(TBaseDM &dm, int loadId, const char *column)
{
    return dm.QueryValue(Format("select %s from RFQ_LOADS where ID = %d", column, loadId));
}

// NULL reads as 0, so a missing document or request key behaves like "none" in the checks that
// follow.
int intOf(const QVariant &v) { return db::isNull(v) ? 0 : v.toInt(); }

// The cargo columns the fill of a picked confirmation completes, by kind of
// emptiness: keys and measures are empty at NULL or 0, texts at NULL or '',
// dates at NULL.
const char *const CargoNumberColumns[] = {
    "LOAD_COUNTRY",          "LOAD_CITY",           "LOAD_PACKAGE",        "LOAD_LENGTH",
    "LOAD_GROSS_WEIGHT",     "LOAD_DOUANNE_COUNTRY", "LOAD_DOUANNE_CITY",  "UNLOAD_COUNTRY",
    "UNLOAD_CITY",           "UNLOAD_DOUANNE_COUTRY", "UNLOAD_DOUANNE_CITY",
};
// Texts count as empty at NULL or ''; dates (below) only at NULL.
const char *const CargoTextColumns[] = {
    "LOAD_HOUR_TEXT", "LOAD_ADDRESS",   "LOAD_INFO",          "CARGO_TYPE",
    "LOAD_DESCRIPTION", "LOAD_DOUANNE_ADDRESS", "UNLOAD_ADDRESS", "UNLOAD_INFO",
    "UNLOAD_DOUANNE_ADDRESS", "UNLOAD_HOUR_TEXT", "LOAD_CODE", "UNLOAD_CODE",
};
const char *const CargoDateColumns[] = {"LOAD_DATE_FROM", "DEADLINE"};

// Strings are empty when blank after trimming, numbers when equal to 0, and other types such as
// dates only at NULL; for example " " and 0.0 are empty, but a non-null date never is.
bool emptyValue(const QVariant &v)
{
    if (db::isNull(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().trimmed().isEmpty();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Double: return v.toDouble() == 0;
    default: return false;
    }
}

}  // namespace

// Linked yields an empty text, and the three "taken" results share one message.
QString LinkResultText(LinkResult result)
{
    switch (result) {
    case LinkResult::Linked: return QString();
    case LinkResult::LoadTaken:
    case LinkResult::DocumentTaken:
    case LinkResult::AlreadyLinked: return QStringLiteral("Вече има свързана сделка!");
    case LinkResult::InvalidDealNo: return QStringLiteral("Невалиден номер на сделка!");
    case LinkResult::DealNoTooLong:
        return Format("Номерът на сделката е по-дълъг от %d знака и не може да бъде записан в потвърждението!",
                      ConfirmationDealNoLength);
    case LinkResult::Busy:
        return QStringLiteral("Сделката или документът се променят в момента от друга работна станция. "
                              "Опитайте отново след малко.");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

// Only a bad or over-long deal number counts as an error; Busy and the "taken" results do not.
bool LinkResultIsError(LinkResult result)
{
    return result == LinkResult::InvalidDealNo || result == LinkResult::DealNoTooLong;
}

// Returns the lowest ID of a load that carries this deal number, belongs to a request, is not
// PRIME, is attached to no document and has status 0; the caller treats 0 as not found.
int DealLinkService::FindUnlinkedDeal(const QString &text) const
{
    const QString number = text.trimmed();
    // A text the column cannot hold names no deal (and would not bind).
    if (number.isEmpty() || number.size() > LoadDealNoLength || !IsWin1251Text(number))
        return 0;
    return m_dm.QueryInteger(QStringLiteral("select first 1 ID from RFQ_LOADS where coalesce(PRIME,0)=0 "
                                            "and RFQ_ADDRESS_ID = 0 and DEAL_NO = :DEAL_NO and RFQ_ID > 0 "
                                            "and coalesce(STATUS,0) = 0 order by ID"),
                             QString(), {{QStringLiteral("DEAL_NO"), number}});
}

// Order inside the unit: length check, optional deal date, claim of the load, update of the
// document, request status, then the invoice entry, so any refusal rolls back everything written
// before it.
LinkResult DealLinkService::link(Kind kind, int docId, int loadId, bool dateMissingDeal)
{
    try {
        m_dm.RunInUnit(
            [&] {
                const QString dealNo = loadValue(m_dm, loadId, "DEAL_NO").toString();
                // Checked before any write because a confirmation stores the deal number; a
                // contract does not copy it.
                if (kind == Kind::Confirmation && dealNo.size() > ConfirmationDealNoLength)
                    throw Refusal{LinkResult::DealNoTooLong};
                // Only LinkToDocument passes true; today is written only when the load has no deal
                // date and is still unattached.
                if (dateMissingDeal)
                    m_dm.ExecSQL(Format("update RFQ_LOADS set DEAL_DATE = :TODAY where ID = %d "
                                        "and DEAL_DATE is null and RFQ_ADDRESS_ID = 0",
                                        loadId),
                                 {{QStringLiteral("TODAY"), Clock::today()}});

                // The claim succeeds only while the load is unattached; if another workstation
                // took it first, 0 rows change and the result is LoadTaken.
                if (m_dm.ExecSQL(Format("update RFQ_LOADS set RFQ_ADDRESS_ID = %d, STATUS = 1 "
                                        "where ID = %d and RFQ_ADDRESS_ID = 0",
                                        docId, loadId)) != 1)
                    throw Refusal{LinkResult::LoadTaken};

                // A confirmation must be open (status 0) and not a contract; it receives the deal
                // date as a plain date and the number, with an empty number stored as NULL.
                if (kind == Kind::Confirmation) {
                    const QVariant dealDate = loadValue(m_dm, loadId, "DEAL_DATE");
                    const QVariantMap params{
                        {QStringLiteral("DEAL_DATE"), db::isNull(dealDate) ? QVariant() : QVariant(dealDate.toDate())},
                        {QStringLiteral("DEAL_NO"), dealNo.isEmpty() ? QVariant() : QVariant(dealNo)}};
                    if (m_dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS=1, DEAL_DATE=:DEAL_DATE, DEAL_NO=:DEAL_NO "
                                            "where ID = %d and coalesce(IS_CONTRACT,0)<>1 and coalesce(STATUS,0) = 0",
                                            docId),
                                     params) != 1)
                        throw Refusal{LinkResult::DocumentTaken};
                } else {
                    // A contract counts deals and sums tonnes; for example 12345 kg gives 12.345
                    // before roundx2, and a NULL weight adds 0.
                    const QVariant kg = loadValue(m_dm, loadId, "LOAD_GROSS_WEIGHT");
                    const double tonnes = roundx2((db::isNull(kg) ? 0.0 : kg.toDouble()) / 1000.0);
                    // No status condition, so one contract can take many deals.
                    if (m_dm.ExecSQL(Format("update RFQ_CONFIRM set COUNT_DEALS = coalesce(COUNT_DEALS,0) + 1, "
                                            "COUNT_WEIGHT = coalesce(COUNT_WEIGHT,0) + :TONNES "
                                            "where ID = %d and coalesce(IS_CONTRACT,0) = 1",
                                            docId),
                                     {{QStringLiteral("TONNES"), tonnes}}) != 1)
                        throw Refusal{LinkResult::DocumentTaken};
                }

                const int requestId = intOf(loadValue(m_dm, loadId, "RFQ_ID"));
                if (requestId > 0)
                    m_dm.ExecSQL(Format("update RFQ set STATUS=1 where ID=%d", requestId));
                // Runs inside the unit, so the invoice entry commits or rolls back with the link.
                RefreshClientInvoiceEntry(m_dm, loadId);
            },
            {}, TBaseDM::ContentionAttempts);
    } catch (const Refusal &r) {
        return r.result;
    } catch (const db::DbError &e) {
        if (!isContention(e))
            throw;
        return LinkResult::Busy;
    }
    return LinkResult::Linked;
}

LinkResult DealLinkService::LinkConfirmation(int confId, int loadId)
{
    return link(Kind::Confirmation, confId, loadId, false);
}

LinkResult DealLinkService::LinkContract(int contractId, int loadId)
{
    return link(Kind::Contract, contractId, loadId, false);
}

// The document decides the kind: IS_CONTRACT = 1 links as a contract, anything else as a
// confirmation.
LinkResult DealLinkService::LinkToDocument(int docId, const QString &dealNoText)
{
    const QVariant isContract =
        m_dm.QueryValue(Format("select coalesce(IS_CONTRACT,0) from RFQ_CONFIRM where ID = %d", docId));
    // A NULL here means no such document row.
    if (db::isNull(isContract))
        return LinkResult::DocumentTaken;  // gone meanwhile
    const QVariant docDealNo = m_dm.QueryValue(Format("select DEAL_NO from RFQ_CONFIRM where ID = %d", docId));
    // A document that already holds a non-blank deal number is refused.
    if (!db::isNull(docDealNo) && !docDealNo.toString().trimmed().isEmpty())
        return LinkResult::AlreadyLinked;
    const int loadId = FindUnlinkedDeal(dealNoText);
    if (loadId == 0)
        return LinkResult::InvalidDealNo;
    return link(isContract.toInt() == 1 ? Kind::Contract : Kind::Confirmation, docId, loadId, true);
}

// Copies the five vehicle fields from the confirmation into the request only where the request is
// empty and the confirmation is not; the request is put into edit mode but not posted, and true
// means at least one field was copied.
bool DealLinkService::FillRequestVehicle(TDataSet &request, int confId) const
{
    const auto lacks = [&request](const char *field) { return emptyValue(request.FieldByName(field).Value()); };
    // When both the truck type and the transport type are set, nothing is copied, even if
    // registrations are empty.
    if (!lacks("TRUCK_TYPE_ID") && !lacks("TRANSPORT_TYPE"))
        return false;
    TDataSet conf;
    conf.SetTransaction(&m_dm.IBTransaction);
    conf.SetSelectSQL(Format("select TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, TRANSPORT_TYPE, "
                             "TRUCK_EQUIPMENT from RFQ_CONFIRM where ID = %d",
                             confId));
    conf.Open();
    if (conf.IsEmpty())
        return false;
    bool filled = false;
    for (const char *field :
         {"TRUCK_TYPE_ID", "TRUCK_REGISTRATION", "TRAILER_REGISTRATION", "TRANSPORT_TYPE", "TRUCK_EQUIPMENT"}) {
        const QVariant v = conf.FieldByName(field).Value();
        // Fields the request already has are kept.
        if (!lacks(field) || emptyValue(v))
            continue;
        if (!request.IsEditing())
            request.Edit();
        request.FieldByName(field).SetValue(v);
        filled = true;
    }
    return filled;
}

// Runs only when any of the four place keys of the load is NULL or 0, and takes missing values
// from the lowest-ID other load on the same document that has no deal number.
bool DealLinkService::FillLoadCargo(int loadId, int confId)
{
    const QString placesEmpty = Format(
        "select count(*) from RFQ_LOADS where ID = %d and (coalesce(LOAD_COUNTRY,0) = 0 or coalesce(LOAD_CITY,0) = 0 "
        "or coalesce(UNLOAD_COUNTRY,0) = 0 or coalesce(UNLOAD_CITY,0) = 0)",
        loadId);
    if (m_dm.QueryInteger(placesEmpty) == 0)
        return false;
    const int source = m_dm.QueryInteger(Format(
        "select first 1 ID from RFQ_LOADS where RFQ_ADDRESS_ID = %d and DEAL_NO is null and ID <> %d order by ID",
        confId, loadId));
    if (source == 0)
        return false;

    QStringList sets;
    // A subselect per column reads the source row, so one update fills all columns.
    const auto from = [source](const char *c) { return Format("(select s.%s from RFQ_LOADS s where s.ID = %d)", c, source); };
    for (const char *c : CargoNumberColumns)
        sets << Format("%s = case when coalesce(%s,0) = 0 then coalesce(%s, %s) else %s end", c, c, from(c), c, c);
    for (const char *c : CargoTextColumns)
        sets << Format("%s = case when coalesce(%s,'') = '' then coalesce(%s, %s) else %s end", c, c, from(c), c, c);
    for (const char *c : CargoDateColumns)
        sets << Format("%s = coalesce(%s, %s)", c, c, from(c));
    m_dm.RunInUnit([&] {
        m_dm.ExecSQL(Format("update RFQ_LOADS set %s where ID = %d", sets.join(QStringLiteral(", ")), loadId));
    }, {}, TBaseDM::ContentionAttempts);
    // True means the update ran, not that any column actually changed.
    return true;
}

// Detaches a load that is attached to a document with status 1; returns false otherwise, with the
// unit rolled back.
bool DealLinkService::Unlink(int loadId)
{
    try {
        m_dm.RunInUnit(
            [&] {
                const int docId = intOf(loadValue(m_dm, loadId, "RFQ_ADDRESS_ID"));
                const int status = intOf(loadValue(m_dm, loadId, "STATUS"));
                if (docId == 0 || status != 1)
                    throw Refusal{LinkResult::LoadTaken};
                const int requestId = intOf(loadValue(m_dm, loadId, "RFQ_ID"));

                // A PRIME load is copied first, so the document still has its cargo row after the
                // original is released.
                if (intOf(loadValue(m_dm, loadId, "PRIME")) == 1) {
                    // The document keeps a cargo row of its own: a copy of
                    // the deal, as a new row that belongs to no request.
                    TDataSet cols;
                    cols.SetTransaction(&m_dm.IBTransaction);
                    // Reads the table's stored (non-computed) columns in position order, so the
                    // insert lists only writable columns.
                    cols.SetSelectSQL(QStringLiteral(
                        "select trim(rf.RDB$FIELD_NAME) NAME from RDB$RELATION_FIELDS rf "
                        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                        "where rf.RDB$RELATION_NAME = 'RFQ_LOADS' and f.RDB$COMPUTED_BLR is null "
                        "order by rf.RDB$FIELD_POSITION"));
                    cols.Open();
                    const QMap<QString, QString> replaced{
                        {QStringLiteral("ID"), QStringLiteral(":NEW_ID")},
                        {QStringLiteral("RFQ_ID"), QStringLiteral("0")},
                        {QStringLiteral("STATUS"), QStringLiteral("0")},
                        {QStringLiteral("STATUS_DATE"), QStringLiteral("null")},
                        {QStringLiteral("DEAL_NO"), QStringLiteral("null")},
                        {QStringLiteral("DEAL_NO_I"), QStringLiteral("null")},
                        {QStringLiteral("DEAL_DATE"), QStringLiteral("null")},
                        {QStringLiteral("DEAL_INFO"), QStringLiteral("null")},
                        {QStringLiteral("PRIME"), QStringLiteral("1")},
                        {QStringLiteral("INVOICED"), QStringLiteral("0")},
                        {QStringLiteral("INVOICED_BY"), QStringLiteral("0")},
                        {QStringLiteral("INVOICE_NOTES"), QStringLiteral("null")},
                    };
                    QStringList names, values;
                    for (cols.First(); !cols.Eof(); cols.Next()) {
                        const QString name = cols.FieldByName(QStringLiteral("NAME")).AsString();
                        names << name;
                        // Columns absent from the map are copied by name from the original row.
                        values << replaced.value(name, name);
                    }
                    const int copyId = m_dm.GetCounterValue(31);
                    m_dm.ExecSQL(Format("insert into RFQ_LOADS (%s) select %s from RFQ_LOADS where ID = %d",
                                        names.join(QStringLiteral(",")), values.join(QStringLiteral(",")), loadId),
                                 {{QStringLiteral("NEW_ID"), copyId}});
                }

                // Conditioned on the document and status read earlier in this unit; a mismatch
                // refuses and rolls back the copy too.
                if (m_dm.ExecSQL(Format("update RFQ_LOADS set PRIME=0,STATUS=0,RFQ_ADDRESS_ID=0 "
                                        "where ID = %d and RFQ_ADDRESS_ID = %d and STATUS = 1",
                                        loadId, docId)) != 1)
                    throw Refusal{LinkResult::LoadTaken};
                // Only confirmations are reset; a contract's deal count and weight stay unchanged.
                m_dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS=0,DEAL_DATE=null,DEAL_NO=null "
                                    "where coalesce(IS_CONTRACT,0) <> 1 and ID = %d",
                                    docId));
                // The request returns to 0 when its status was 0 or below or none of its loads has
                // STATUS > 0; for example, with one other load still at status 2, it stays 1.
                if (requestId > 0) {
                    const int requestStatus =
                        m_dm.QueryInteger(Format("select STATUS from RFQ where ID = %d", requestId));
                    const int linked = m_dm.QueryInteger(
                        Format("select count(id) from RFQ_LOADS where STATUS > 0 and RFQ_ID = %d", requestId));
                    m_dm.ExecSQL(Format("update RFQ set STATUS=%d where ID = %d",
                                        (requestStatus <= 0 || linked <= 0) ? 0 : 1, requestId));
                }
                RefreshClientInvoiceEntry(m_dm, loadId);
            },
            {}, TBaseDM::ContentionAttempts);
    } catch (const Refusal &) {
        return false;
    }
    return true;
}

// Moves a load from status 2 or 4 back to 1 and reopens its confirmation and request; returns
// false when the load is in any other status.
bool DealLinkService::BackToDocumentation(int loadId)
{
    try {
        m_dm.RunInUnit(
            [&] {
                if (m_dm.ExecSQL(Format("update RFQ_LOADS set STATUS=1 where ID = %d and STATUS in (2,4)", loadId)) != 1)
                    throw Refusal{LinkResult::LoadTaken};
                const int docId = intOf(loadValue(m_dm, loadId, "RFQ_ADDRESS_ID"));
                const int requestId = intOf(loadValue(m_dm, loadId, "RFQ_ID"));
                // Contracts keep their status.
                if (docId != 0)
                    m_dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS=1 where ID = %d and coalesce(IS_CONTRACT,0) <> 1",
                                        docId));
                if (requestId > 0)
                    m_dm.ExecSQL(Format("update RFQ set STATUS=1 where ID = %d", requestId));
            },
            {}, TBaseDM::ContentionAttempts);
    } catch (const Refusal &) {
        return false;
    }
    return true;
}
