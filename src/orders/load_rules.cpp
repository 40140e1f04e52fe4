/*
 * Holds the load rules used by the load pages: numbering, default deal numbers, card texts, delete
 * permission and the defaults filled before a post. Each function works only through the TBaseDM
 * and datasets passed in. PrepareLoadForPost fills missing values on the load and may put the
 * request into edit to change its deadline. DeleteLoad removes a load and its invoice rows that
 * have no PDATE in one unit of work.
 */
#include "orders/load_rules.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"

#include <QTime>

namespace {

bool isEmpty(const QVariant &v) { return !v.isValid() || v.isNull(); }
// isEmpty means invalid or null. isEmptyText also treats whitespace-only text as empty.
bool isEmptyText(const QVariant &v) { return isEmpty(v) || v.toString().trimmed().isEmpty(); }

QVariant countryCode(TBaseDM &dm, const QVariant &country)
{
    // A null or zero country gives a null code, so LOAD_CODE and UNLOAD_CODE become null.
    if (isEmpty(country) || country.toInt() == 0)
        return QVariant();
    return dm.QueryValue(Format("select CODE from COUNTRIES where ID = %d", country.toInt()));
}

// The time of the hidden hour field ("99:99"); invalid without digits or
// for a time that does not exist.
QTime maskTime(const QString &mask)
{
    QString digits;
    for (const QChar c : mask)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty())
        return QTime();
    // "08:30" gives 8:30, and "9:" gives 9:00 because empty minutes count as 0. A mask without
    // digits or without exactly one colon gives an invalid time, as does "99:99".
    const QStringList parts = mask.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return QTime();
    bool okH = false, okM = false;
    const int h = parts[0].trimmed().toInt(&okH);
    const int m = parts[1].trimmed().isEmpty() ? 0 : parts[1].trimmed().toInt(&okM);
    if (!okH || (!parts[1].trimmed().isEmpty() && !okM))
        return QTime();
    return QTime(h, m);
}

}  // namespace

int NextLoadNumber(TBaseDM &dm, int requestId, int direction)
{
    const int highest = dm.QueryInteger(Format(
        "Select max(LOAD_NUMBER) mln from RFQ_LOADS where DIRECTION = %d and RFQ_ID = %d", direction, requestId));
    // A highest number of 0 or below, as with no stored loads, gives 1. A highest of 4 gives 5.
    return highest > 0 ? highest + 1 : 1;
}

QString DefaultDealNo(const QString &rfqNo, int loadNumber, int direction)
{
    // Return loads add 50, so load 3 of request N gets "N-53". Outgoing loads are padded to two
    // digits: "N-03", and "N-12" for load 12.
    if (direction == LoadDirectionReturn)
        return rfqNo + QLatin1Char('-') + QString::number(loadNumber + 50);
    return rfqNo + QLatin1Char('-') + IntToStrPad(loadNumber, 2, QLatin1Char('0'));
}

LoadInfo LoadInfoTexts(int recNo, const LoadPlaceNames &n)
{
    const auto three = [](const QString &a, const QString &b, const QString &c) {
        // Empty parts still produce their commas, so three empty names give ", , ".
        return Format("%s, %s, %s", a, b, c);
    };
    LoadInfo info;
    info.nomer = recNo;
    info.loadAddressInfo = three(n.loadAddress, n.loadCity, n.loadCountry);
    info.unloadAddressInfo = three(n.unloadAddress, n.unloadCity, n.unloadCountry);
    info.loadDouaneInfo = three(n.loadDouaneAddress, n.loadDouaneCity, n.loadDouaneCountryCode);
    info.unloadDouaneInfo = three(n.unloadDouaneAddress, n.unloadDouaneCity, n.unloadDouaneCountryCode);
    return info;
}

bool CanDeleteLoad(bool isAdmin, bool hasRows, int status)
{
    // Admins may delete a load of any status, others only one with status 0. An empty dataset
    // never allows a delete.
    return hasRows && (isAdmin || status == 0);
}

QTime LoadHourMaskTime(const QString &hourMask) { return maskTime(hourMask); }

void PrepareLoadForPost(TBaseDM &dm, TDataSet &load, TDataSet &request, int direction, const QString &hourMask)
{
    if (direction == LoadDirectionOut) {
        const QTime t = maskTime(hourMask);
        if (t.isValid())
            load.FieldByName("LOAD_TIME_FROM").SetAsTime(t);
    }
    // Null RFQ_ADDRESS_ID, STATUS and PRIME are stored as 0.
    for (const char *f : {"RFQ_ADDRESS_ID", "STATUS", "PRIME"})
        if (load.FieldByName(f).IsNull())
            load.FieldByName(f).SetAsInteger(0);
    if (isEmptyText(load.FieldValue("DEAL_NO"))) {
        load.FieldByName("DEAL_NO").SetAsString(
            DefaultDealNo(request.FieldByName("RFQ_NO").AsString(), load.FieldByName("LOAD_NUMBER").AsInteger(),
                          direction));
        // DEAL_DATE is set to today only when DEAL_NO is filled with the default here.
        load.FieldByName("DEAL_DATE").SetAsDate(Clock::today());
    }

    const QVariant loadDeadline = load.FieldValue("DEADLINE");
    if (!isEmpty(loadDeadline)) {
        const QVariant requestDeadline = request.FieldValue("DEADLINE");
        const bool none = isEmpty(requestDeadline);
        const bool earlier = !none && loadDeadline.toDate() < requestDeadline.toDate();
        // An empty request deadline always takes the load's deadline. Otherwise only an outgoing
        // load with an earlier deadline moves it: a request deadline on day 20 and an outgoing
        // load on day 15 give day 15, while a return load on day 15 leaves day 20.
        if (none || (direction == LoadDirectionOut && earlier)) {
            if (!request.IsEditing())
                request.Edit();
            request.FieldByName("DEADLINE").SetAsDate(loadDeadline.toDate());
        }
    }

    load.FieldByName("LOAD_CODE").SetValue(countryCode(dm, load.FieldValue("LOAD_COUNTRY")));
    load.FieldByName("UNLOAD_CODE").SetValue(countryCode(dm, load.FieldValue("UNLOAD_COUNTRY")));
}

bool DeleteLoad(TBaseDM &dm, int loadId, bool isAdmin)
{
    bool deleted = false;
    dm.RunInUnit(
        [&] {
            // For non-admins, the STATUS filter treats null as 0. The result counts as deleted
            // only when exactly one row was removed.
            deleted = dm.ExecSQL(Format("delete from RFQ_LOADS where ID = %d%s", loadId,
                                        isAdmin ? "" : " and coalesce(STATUS,0) = 0")) == 1;
            // Invoice rows are removed only after their load row was actually deleted.
            if (deleted)
                dm.ExecSQL(Format("delete from RFQ_INVOICES where RFQ_LOADS_ID = %d and PDATE is null", loadId));
        },
        {}, TBaseDM::ContentionAttempts);
    return deleted;
}
