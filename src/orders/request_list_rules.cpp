/*
 * Turns the request list's controls into a filter condition, a description and date parameters. It
 * also maps request statuses to tints and date shortcuts to pairs of dates, and decides edit and
 * delete rights when documents are isolated per user. The database part works through TBaseDM.
 * RequestDeleteBlockers counts what keeps a request, and its circular-trip pair, from being
 * deleted. DeleteRequestDetails then removes the dependent rows of both and the pair's own RFQ
 * row, leaving the request's own row to its caller. DeleteRequestDetails and AfterRequestPosted
 * each run their statements inside dm.RunInUnit.
 */
#include "orders/request_list_rules.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/text/formats.h"
#include "masterdata/shared_ops.h"

namespace {

bool isNull(const QVariant &v) { return db::isNull(v); }

// Keys reach the SQL text as digits only, through toLongLong. A value that does not convert gives
// "0", so such a key becomes the condition "= 0".
QString key(const QVariant &v) { return QString::number(v.toLongLong()); }

}  // namespace

TRequestFilter BuildRequestFilter(int tab, const QVariant &countryFrom, const QVariant &countryTo,
                                  const QVariant &carrier, const QDate &dateFrom, const QDate &dateTo)
{
    // The placeholder marks where the next part goes: each prepend puts its part in front of it,
    // so the parts keep the order they are added in. Country of loading 5 and carrier 12 give
    // "(LOAD_COUNTRY = 5) and (KARVONEL_ID = 12) and (1=1)" before the tab step.
    static const QString placeholder = QStringLiteral("(1=1)");
    // Any tab value other than the two status tabs, negative ones included, filters like "Всички".
    if (tab != rtPending && tab != rtDocuments)
        tab = rtAll;
    QString condition = placeholder;
    auto prepend = [&](const QString &part) { condition.replace(placeholder, part + placeholder); };
    if (!isNull(countryFrom))
        prepend(QStringLiteral("(LOAD_COUNTRY = ") + key(countryFrom) + QStringLiteral(") and "));
    if (!isNull(countryTo))
        prepend(QStringLiteral("(UNLOAD_COUNTRY = ") + key(countryTo) + QStringLiteral(") and "));
    if (!isNull(carrier))
        prepend(QStringLiteral("(KARVONEL_ID = ") + key(carrier) + QStringLiteral(") and "));

    // On a status tab the dates follow "(status=N) and ", and this lead adds a second space there.
    // On "Всички" the dates replace the placeholder directly and need no lead.
    const QString lead = tab == rtAll ? QString() : QStringLiteral(" ");
    QString dates;
    if (dateFrom.isValid())
        dates = lead + QStringLiteral("RFQ_DATE >= :RFQ_DATE_FROM");
    // With only the end date, the lead goes in front of it; with both dates, the end date joins
    // with " and ".
    if (dateTo.isValid())
        dates += dates.isEmpty() ? lead + QStringLiteral("RFQ_DATE <= :RFQ_DATE_TO")
                                 : QStringLiteral(" and RFQ_DATE <= :RFQ_DATE_TO");

    const QString from = dateFrom.isValid() ? QStringLiteral("от ") + FormatDate(dateFrom) : QString();
    const QString to = dateTo.isValid() ? QStringLiteral("до ") + FormatDate(dateTo) : QString();
    const bool noDates = !dateFrom.isValid() && !dateTo.isValid();
    // The space is kept when a date is missing: only the end date gives " до <date>", which the
    // description adds after its own text as it is.
    const QString period = from + QStringLiteral(" ") + to;

    TRequestFilter f;
    switch (tab) {
    case rtPending:
    case rtDocuments: {
        const QString status = tab == rtPending ? QStringLiteral("(status=0)") : QStringLiteral("(status=1)");
        // Without dates the status still replaces the placeholder, with a trailing space: tab 1
        // with no other filter gives "(status=0) ".
        condition.replace(placeholder, dates.isEmpty() ? status + QStringLiteral(" ") : status + QStringLiteral(" and ") + dates);
        const QString name = tab == rtPending ? QStringLiteral("Висящи") : QStringLiteral("Документация");
        f.description = noDates ? name : name + QStringLiteral(", създадени в периода ") + period;
        break;
    }
    default:
        // With no dates on "Всички" the placeholder stays. A filter of countries or a carrier
        // therefore still ends validly as "... and (1=1)", and an empty filter is just "(1=1)".
        if (!dates.isEmpty())
            condition.replace(placeholder, dates);
        f.description = noDates ? QStringLiteral("всички") : QStringLiteral("всички с период на сключване ") + period;
        break;
    }
    f.condition = condition;
    // A parameter is added only for a date the condition names, so the list binds exactly the
    // placeholders in the text.
    if (dateFrom.isValid())
        f.params.insert(QStringLiteral("RFQ_DATE_FROM"), dateFrom);
    if (dateTo.isValid())
        f.params.insert(QStringLiteral("RFQ_DATE_TO"), dateTo);
    return f;
}

std::pair<QDate, QDate> RequestPeriodDates(RequestPeriod period, const QDate &today)
{
    switch (period) {
    case RequestPeriod::Yesterday: {
        const QDate d = today.addDays(-1);
        return {d, d};
    }
    case RequestPeriod::ThisWeek: {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday moves back 2 days and a
        // Sunday back 6.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case RequestPeriod::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // The last day comes from the month's length: February 2024 gives 1 to 29 February.
        return {first, first.addDays(first.daysInMonth() - 1)};
    }
    case RequestPeriod::Today:
    // A value outside the enum also answers today for both dates.
    default: return {today, today};
    }
}

std::optional<TStatusTint> RequestStatusTint(const QVariant &status)
{
    if (isNull(status))
        return std::nullopt;
    bool ok = false;
    const int s = status.toInt(&ok);
    // A status that does not convert to an integer gets no tint, like NULL.
    if (!ok)
        return std::nullopt;
    switch (s) {
    case 0: return TStatusTint{QColor(0xFF, 0x99, 0x00), 0.5};
    case 1: return TStatusTint{QColor(0xFF, 0xFF, 0x00), 0.5};
    case 2: return TStatusTint{QColor(0x00, 0x00, 0xFF), 0.3};
    case 4: return TStatusTint{QColor(0x80, 0x80, 0x00), 0.45};
    default: return std::nullopt;
    }
}

bool RequestEditAllowed(const QString &docIsolation, const users::TUserInfo &user, int userId,
                        const QVariant &creatorId)
{
    // Isolation is on only for the exact text "1"; any other setting lets every user open every
    // request.
    if (docIsolation != QLatin1String("1") || user.UserType == QLatin1String("1"))
        return true;
    // The creator is compared with the user's key as a 64-bit number. A NULL creator always
    // refuses a non-administrator under isolation.
    return !isNull(creatorId) && creatorId.toLongLong() == userId;
}

bool RequestDeleteAllowed(const QString &docIsolation, const users::TUserInfo &user)
{
    return docIsolation != QLatin1String("1") || user.UserType == QLatin1String("1");
}

namespace {

// The rows that keep one request, plus 1 for a status above 0.
int OwnBlockers(TBaseDM &dm, int id, const QVariant &status)
{
    // Each table is counted by its own query; for example, two INVOICES rows and STATUS 1 give 3.
    // A STATUS that does not convert reads as 0 and adds nothing.
    const QString n = QString::number(id);
    int count = dm.QueryInteger(QStringLiteral("Select count(*) cnt from INVOICES where RFQ_ID = ") + n);
    count += dm.QueryInteger(QStringLiteral("Select count(*) cnt from CRGINV_DETAILS where RFQ_ID = ") + n);
    count += dm.QueryInteger(QStringLiteral("Select count(*) cnt from KARVONEL_INVOICES where RFQ_ID = ") + n);
    if (!isNull(status) && status.toInt() > 0)
        ++count;
    return count;
}

// The paired request of a circular trip: its key, 0 when none.
int PairedRequest(const QVariant &roundId, int id)
{
    // A ROUND_ID that names the request itself, or is 0, means no pair: request 40 with ROUND_ID
    // 40 gives 0, and with ROUND_ID 41 gives 41.
    if (isNull(roundId))
        return 0;
    const int pair = roundId.toInt();
    return pair == id ? 0 : pair;
}

}  // namespace

int RequestDeleteBlockers(TBaseDM &dm, int requestId)
{
    const QVariantMap p{{QStringLiteral("ID"), requestId}};
    // Only the request's own ROUND_ID is followed, and only one step; the pair's ROUND_ID is not
    // read. A pair with no linked rows but STATUS 1 still makes the total 1 and so blocks the
    // request.
    const QVariant status = dm.QueryValue(QStringLiteral("select STATUS from RFQ where ID = :ID"), QString(), p);
    const QVariant roundId = dm.QueryValue(QStringLiteral("select ROUND_ID from RFQ where ID = :ID"), QString(), p);
    int count = OwnBlockers(dm, requestId, status);
    if (const int pair = PairedRequest(roundId, requestId)) {
        const QVariant pairStatus = dm.QueryValue(QStringLiteral("select STATUS from RFQ where ID = :ID"), QString(),
                                                  {{QStringLiteral("ID"), pair}});
        count += OwnBlockers(dm, pair, pairStatus);
    }
    return count;
}

namespace {

void DeleteOwnRows(TBaseDM &dm, int id)
{
    // The request's own RFQ row is not deleted here. The entry deletes run before RFQ_LOADS is
    // cleared because the first one finds the load entries through RFQ_LOADS.
    const QString n = QString::number(id);
    // The unposted expected entries of its loads and of itself go first.
    dm.ExecSQL(QStringLiteral("delete from RFQ_INVOICES where PDATE is null and RFQ_LOADS_ID in "
                              "(select ID from RFQ_LOADS where RFQ_ID = ") + n + QStringLiteral(")"));
    // Of the request's own entries, only the unposted ones with IO_TYPE 2 go.
    dm.ExecSQL(QStringLiteral("delete from RFQ_INVOICES where PDATE is null and IO_TYPE=2 and RFQ_ID = ") + n);
    dm.ExecSQL(QStringLiteral("Delete from RFQ_TRUCKS where RFQ_ID = ") + n);
    dm.ExecSQL(QStringLiteral("Delete from RFQ_ADDRESSES where RFQ_ID =") + n);
    dm.ExecSQL(QStringLiteral("Delete from LOAD_CHARGES where RFQ_ID =") + n);
    dm.ExecSQL(QStringLiteral("Delete from RFQ_LOADS where RFQ_ID =") + n);
}

}  // namespace

int DeleteRequestDetails(TBaseDM &dm, int requestId)
{
    int removedPair = 0;
    // The pair's dependent rows and its RFQ row go first, then the request's own rows. The
    // request's RFQ row is left for the statement that deletes it.
    dm.RunInUnit([&] {
        const QVariant roundId = dm.QueryValue(QStringLiteral("select ROUND_ID from RFQ where ID = :ID"), QString(),
                                               {{QStringLiteral("ID"), requestId}});
        if (const int pair = PairedRequest(roundId, requestId)) {
            DeleteOwnRows(dm, pair);
            // The pair's key is answered only when a row was actually deleted, so a ROUND_ID
            // naming a missing request answers 0.
            if (dm.ExecSQL(QStringLiteral("Delete from RFQ where ID = ") + QString::number(pair)) > 0)
                removedPair = pair;
        }
        DeleteOwnRows(dm, requestId);
    });
    return removedPair;
}

void AfterRequestPosted(TBaseDM &dm, int requestId)
{
    dm.RunInUnit([&] {
        RefreshCarrierInvoiceEntry(dm, requestId);
        // Writes each load's DEAL_NO back unchanged. No value changes, but every load of the
        // request is updated after the carrier entry, in the same unit.
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set DEAL_NO = DEAL_NO where RFQ_ID = :ID"),
                   {{QStringLiteral("ID"), requestId}});
    });
}
