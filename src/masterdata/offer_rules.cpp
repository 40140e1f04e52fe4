/*
 * Holds the board logic that needs no window: the two list selects, the filter a refresh binds,
 * period arithmetic, cross-filter requests passed through global values, the edit right, row texts
 * and the truck-table writes. BuildOfferFilter is paired with the selects. Its Expression goes
 * into the where clause, and its Params carry the statement's own parameters (ActiveFrom,
 * ActiveTo, IsACTIVE, is_admin, USER_ID) as well as those of the expression. CrossFilterRequest
 * builds a request and PutCrossFilter stores it under the other board's name. TakeCrossFilter
 * reads it back on that board's refresh, where BuildOfferFilter turns its Kind into a condition.
 * Each database write runs inside one RunInUnit call.
 */
#include "masterdata/offer_rules.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/forms/globalvalues.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"

#include <QStringList>

#include <optional>

namespace {

// A value counts as present only when it is a valid QVariant and not a database NULL; every
// optional input in this code goes through this test.
bool has(const QVariant &v) { return v.isValid() && !db::isNull(v); }

// Volume from three dimensions, or nullopt when any is missing, so callers can fall back to a
// stored volume; e.g. 2.4, 2.5 and 13.6 give 81.6.
std::optional<double> product(const QVariant &w, const QVariant &h, const QVariant &l)
{
    if (!has(w) || !has(h) || !has(l))
        return std::nullopt;
    return w.toDouble() * h.toDouble() * l.toDouble();
}

// The radius condition: the country itself or a neighbour within the radius.
QString neighbours(const QString &column, int radius)
{
    // Both directions of a COUNTRY_NEIGHBOURING pair are tested, so a pair matches however it is
    // stored. The condition reuses :xf_country, so the caller binds only that one parameter.
    // Radius 1 matches pairs stored with RADIUS up to 1; radius 2 also matches those up to 2.
    return Format("and ((%s = :xf_country) or (exists(select COUNTRY_1, COUNTRY_2, RADIUS from COUNTRY_NEIGHBOURING "
                  "where (RADIUS <= %d) and ((COUNTRY_1 = %s) and (COUNTRY_2 = :xf_country) or "
                  "(COUNTRY_2 = %s) and (COUNTRY_1 = :xf_country)))))",
                  column, radius, column, column);
}

}  // namespace

QString OfferListName(TOfferList list)
{
    // Any value other than Transport gives "CARGO"; these names are the keys under which cross
    // filters are put and taken.
    return list == TOfferList::Transport ? QStringLiteral("TRUCKS") : QStringLiteral("CARGO");
}

QString TransportListSQL()
{
    // The where clause starts with the fixed "where (1=1)" so the form can find and replace it
    // whole. The admin condition passes every row when :is_admin is 2, and otherwise only rows
    // whose CREATOR_ID is :USER_ID.
    return QStringList{
        QStringLiteral("select"),
        QStringLiteral("t.id, t.karvonel_id, t.active_from, t.active_to, t.country, t.city, t.is_active,"),
        QStringLiteral("t.karvonel_price, t.our_price, t.notes, t.creator_id, t.country_to, t.city_to,"),
        QStringLiteral("t.code, t.code_to, t.description, s.name KARVONEL_NAME, c1.code LCTRY_CODE,"),
        QStringLiteral("c1.name LCTRY_NAME, ct1.post_code LCTY_PCODE, ct1.name LCTY_NAME, c2.code UCTRY_CODE,"),
        QStringLiteral("c2.name UCTRY_NAME, ct2.post_code UCTY_PCODE, ct2.name UCTY_NAME, u.name CREATOR_NAME"),
        QStringLiteral("from TRANSPORT t"),
        QStringLiteral("LEFT OUTER JOIN karvonels s on (s.id = t.karvonel_id)"),
        QStringLiteral("LEFT OUTER JOIN COUNTRIES c1 on (c1.id = t.country)"),
        QStringLiteral("LEFT OUTER JOIN CITIES ct1 on (ct1.id = t.city)"),
        QStringLiteral("LEFT OUTER JOIN COUNTRIES c2 on (c2.id = t.country_to)"),
        QStringLiteral("LEFT OUTER JOIN CITIES ct2 on (ct2.id = t.city_to)"),
        QStringLiteral("LEFT OUTER JOIN users u on (u.id = t.creator_id)"),
        QStringLiteral("where (1=1)"),
        QStringLiteral("and (t.IS_ACTIVE = :IsACTIVE)"),
        QStringLiteral("and (t.ACTIVE_FROM>=:ActiveFrom)"),
        QStringLiteral("and (t.ACTIVE_FROM<=:ActiveTo)"),
        QStringLiteral("and ((2=:is_admin) or (t.CREATOR_ID = :USER_ID))"),
        QStringLiteral("Order by t.ACTIVE_FROM")}
        .join(QLatin1Char('\n'));
}

QString CargoListSQL(bool picker)
{
    // Same shape as the transport select: the fixed "where (1=1)", the period on LOADING_DATE, and
    // ORDER BY as the last line.
    QStringList lines{
        QStringLiteral("select"),
        QStringLiteral("cg.ID, cg.client_id, cg.post_date, cg.loading_date, cg.cargo_description,"),
        QStringLiteral("cg.eu_palette, cg.cargo_length, cg.volume, cg.weight, cg.deadline,"),
        QStringLiteral("cg.is_active, cg.notes, cg.load_code, cg.load_country, cg.load_city,"),
        QStringLiteral("cg.load_address, cg.unload_code, cg.unload_country, cg.unload_city,"),
        QStringLiteral("cg.unload_address, cg.creator_id, cg.package, cg.dimensions,"),
        QStringLiteral("c.name CLIENT_NAME, c1.code LCTRY_ZIP, c1.name LCTRY_NAME,"),
        QStringLiteral("ct1.post_code LCTY_POST, ct1.name LCTY_NAME, c2.code UCTRY_ZIP,"),
        QStringLiteral("c2.name UCTRY_NAME, ct2.post_code UCTY_POST, ct2.name UCTY_NAME,"),
        QStringLiteral("u.name CREATOR_NAME"),
        QStringLiteral("from CARGO cg"),
        QStringLiteral("LEFT OUTER JOIN clients c on (c.id = cg.client_id)"),
        QStringLiteral("LEFT OUTER JOIN COUNTRIES c1 on (c1.id = cg.load_country)"),
        QStringLiteral("LEFT OUTER JOIN CITIES ct1 on (ct1.id = cg.load_city)"),
        QStringLiteral("LEFT OUTER JOIN COUNTRIES c2 on (c2.id = cg.unload_country)"),
        QStringLiteral("LEFT OUTER JOIN CITIES ct2 on (ct2.id = cg.unload_city)"),
        QStringLiteral("LEFT OUTER JOIN users u on (u.id = cg.creator_id)"),
        QStringLiteral("where (1=1)"),
        QStringLiteral("and (cg.IS_ACTIVE = :IsACTIVE)"),
        QStringLiteral("and (cg.LOADING_DATE>=:ActiveFrom)"),
        QStringLiteral("and (cg.LOADING_DATE<=:ActiveTo)")};
    // Only the picker's select has :has_filter and :the_client, so code that binds parameters must
    // skip those the statement lacks.
    if (picker)
        lines << QStringLiteral("and ((2=:has_filter) or (cg.CLIENT_ID = :the_client))");
    lines << QStringLiteral("Order by cg.LOADING_DATE");
    return lines.join(QLatin1Char('\n'));
}

// Conditions and parameters are built in one pass: each condition inserts its parameter at once,
// so Expression and Params stay in step.
TOfferFilter BuildOfferFilter(TOfferList list, const TOfferPanel &panel, const QDate &from, const QDate &to,
                              bool showClosed, const TCrossFilter &cross, bool isAdmin, int userId)
{
    const bool transport = list == TOfferList::Transport;
    // Prefix of the main table's alias in the list selects, t for TRANSPORT and cg for CARGO; city
    // and country are the place the offer starts from.
    const QString a = transport ? QStringLiteral("t.") : QStringLiteral("cg.");
    const QString city = a + (transport ? QStringLiteral("CITY") : QStringLiteral("LOAD_CITY"));
    const QString country = a + (transport ? QStringLiteral("COUNTRY") : QStringLiteral("LOAD_COUNTRY"));
    TOfferFilter out;
    QStringList conditions;

    // The cross filter in force.
    if (cross.Kind == QLatin1String("CITY") && has(cross.City)) {
        // At most one cross condition is added; an unknown Kind, or a Kind without its key, adds
        // nothing.
        conditions << Format("and (%s = :xf_city)", city);
        out.Params.insert(QStringLiteral("xf_city"), cross.City);
    } else if (cross.Kind == QLatin1String("COUNTRY") && has(cross.Country)) {
        conditions << Format("and (%s = :xf_country)", country);
        out.Params.insert(QStringLiteral("xf_country"), cross.Country);
    } else if ((cross.Kind == QLatin1String("INTERNATIONAL_CLOSE") || cross.Kind == QLatin1String("INTERNATIONAL")) &&
               has(cross.Country)) {
        // INTERNATIONAL widens to radius 2, INTERNATIONAL_CLOSE keeps radius 1.
        conditions << neighbours(country, cross.Kind == QLatin1String("INTERNATIONAL") ? 2 : 1);
        out.Params.insert(QStringLiteral("xf_country"), cross.Country);
    }

    // The period caption.
    const QString state = showClosed ? QStringLiteral("Неактивни") : QStringLiteral("Активни");
    // Example: a transport board showing active offers with both dates set gives "Активни обяви от
    // <from> до <to>"; an empty date box drops its part.
    QStringList caption;
    if (transport) {
        caption << state + QStringLiteral(" обяви");
    } else {
        caption << state + QStringLiteral(" обяви в периода");
    }
    if (from.isValid())
        caption << QStringLiteral("от ") + FormatDate(from);
    if (to.isValid())
        caption << QStringLiteral("до ") + FormatDate(to);
    out.Caption = caption.join(QLatin1Char(' '));
    // The cross caption is appended only when a filter is in force and has text.
    if (cross.IsSet() && !cross.Caption.isEmpty())
        out.Caption += QLatin1Char(' ') + cross.Caption;

    // The panel.
    const auto add = [&](const QVariant &value, const QString &column, const QString &param) {
        // Empty boxes add neither a condition nor a parameter; e.g. Owner 7 on the cargo board
        // adds "and (cg.CLIENT_ID = :c_id)" with c_id bound to 7.
        if (!has(value))
            return;
        conditions << Format("and (%s = :%s)", a + column, param);
        out.Params.insert(param, value);
    };
    // range takes the operator as text; an invalid date is an empty box and is skipped.
    const auto range = [&](const QDate &value, const QString &column, const char *op, const QString &param) {
        if (!value.isValid())
            return;
        conditions << Format("and (%s %s :%s)", a + column, op, param);
        out.Params.insert(param, value);
    };
    if (transport) {
        add(panel.Owner, QStringLiteral("KARVONEL_ID"), QStringLiteral("s_id"));
        add(panel.CountryFrom, QStringLiteral("COUNTRY"), QStringLiteral("ctry_from"));
        add(panel.CityFrom, QStringLiteral("CITY"), QStringLiteral("city_from"));
        add(panel.CountryTo, QStringLiteral("COUNTRY_TO"), QStringLiteral("ctry_to"));
        add(panel.CityTo, QStringLiteral("CITY_TO"), QStringLiteral("city_to"));
        range(panel.ValidFromStart, QStringLiteral("ACTIVE_FROM"), ">=", QStringLiteral("afs"));
        range(panel.ValidFromEnd, QStringLiteral("ACTIVE_FROM"), "<=", QStringLiteral("afe"));
        range(panel.ValidToStart, QStringLiteral("ACTIVE_TO"), ">=", QStringLiteral("ats"));
        range(panel.ValidToEnd, QStringLiteral("ACTIVE_TO"), "<=", QStringLiteral("ate"));
        add(panel.Creator, QStringLiteral("CREATOR_ID"), QStringLiteral("cr_id"));
    } else {
        // The cargo panel uses no city boxes and no validity ranges, so those panel fields are
        // ignored for cargo.
        add(panel.Owner, QStringLiteral("CLIENT_ID"), QStringLiteral("c_id"));
        add(panel.CountryFrom, QStringLiteral("LOAD_COUNTRY"), QStringLiteral("ctry_from"));
        add(panel.CountryTo, QStringLiteral("UNLOAD_COUNTRY"), QStringLiteral("ctry_to"));
        add(panel.Creator, QStringLiteral("CREATOR_ID"), QStringLiteral("creator_id"));
    }
    // Expression stays empty when nothing was added, so a period alone counts as unfiltered.
    // Otherwise it starts with "(1=1) " because every condition begins with "and".
    if (!conditions.isEmpty())
        out.Expression = QStringLiteral("(1=1) ") + conditions.join(QLatin1Char(' '));

    // The statement's own parameters.
    const QDate empty(2000, 1, 1);
    // Both selects always contain :ActiveFrom and :ActiveTo, so they are bound even when the boxes
    // are empty, then to the fixed date above.
    out.Params.insert(QStringLiteral("ActiveFrom"), from.isValid() ? from : empty);
    out.Params.insert(QStringLiteral("ActiveTo"), to.isValid() ? to : empty);
    // showClosed binds 0, which lists the inactive rows instead of the active ones rather than
    // adding them.
    out.Params.insert(QStringLiteral("IsACTIVE"), showClosed ? 0 : 1);
    if (transport) {
        // 2 matches the select's "(2=:is_admin)" and lets every row through; 3 never matches,
        // which leaves only rows whose CREATOR_ID is userId. The cargo select has no such
        // condition, so nothing is bound for it.
        out.Params.insert(QStringLiteral("is_admin"), isAdmin ? 2 : 3);
        out.Params.insert(QStringLiteral("USER_ID"), userId);
    }
    return out;
}

// ---------------------------------------------------------------------------

TPeriod QuickPeriod(TQuickPeriod which, const QDate &today)
{
    switch (which) {
    case TQuickPeriod::Today:
        return {today, today};
    case TQuickPeriod::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case TQuickPeriod::ThisWeek: {
        // Qt numbers Monday 1 to Sunday 7, so d runs from 2 on Monday to 1 on Sunday, and the week
        // starts at today - d + 2. On a Wednesday d = 4, giving two days back to four days ahead.
        // On a Sunday d = 1, giving the coming Monday to the Sunday after.
        const int d = today.dayOfWeek() % 7 + 1;  // Sunday 1
        return {today.addDays(-d + 2), today.addDays(-d + 8)};
    }
    case TQuickPeriod::ThisMonth:
        // The whole current month, from the 1st to daysInMonth.
        return {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth())};
    }
    // Reached only for a value outside the enum; the result has two invalid dates.
    return {};
}

// Day numbers count days from DayZero, so DayZero itself is 0.
static const QDate DayZero(1899, 12, 30);

// Invalid dates map to -1, the value LoadedPeriod reads as nothing stored.
int DayNumber(const QDate &date) { return date.isValid() ? int(DayZero.daysTo(date)) : -1; }

// Any negative number gives an invalid date, so -1 round-trips through DayNumber.
QDate FromDayNumber(int number) { return number < 0 ? QDate() : DayZero.addDays(number); }

TPeriod LoadedPeriod(int storedFrom, int storedTo, const QDate &today)
{
    TPeriod p;
    // With no stored start, the period starts on the first of today's month.
    p.From = storedFrom < 0 ? QDate(today.year(), today.month(), 1) : FromDayNumber(storedFrom);
    const QDate to = FromDayNumber(storedTo);
    // An end before today, or no stored end, becomes today, so a restored period always reaches
    // today; a stored future day is kept.
    p.To = to.isValid() && to > today ? to : today;
    return p;
}

// ---------------------------------------------------------------------------

TCrossFilter CrossFilterRequest(TCrossKind kind, const QVariant &city, const QString &cityName,
                                const QVariant &country, const QString &countryName)
{
    TCrossFilter f;
    // Same-city needs both keys. Returning a default TCrossFilter leaves Kind empty, which IsSet
    // reads as no request.
    if (kind == TCrossKind::SameCity) {
        if (!has(city) || !has(country))
            return {};
        f.Kind = QStringLiteral("CITY");
        f.City = city;
        f.Caption = QStringLiteral("в град ") + cityName;
        return f;
    }
    // Every other kind needs the country.
    if (!has(country))
        return {};
    f.Country = country;
    switch (kind) {
    case TCrossKind::SameCountry:
        f.Kind = QStringLiteral("COUNTRY");
        f.Caption = QStringLiteral("в ") + countryName;
        break;
    case TCrossKind::Neighbours1:
        f.Kind = QStringLiteral("INTERNATIONAL_CLOSE");
        f.Caption = QStringLiteral("в ") + countryName + QStringLiteral(" и близка околност");
        break;
    // Neighbours2, and any value not listed above, falls into the wider radius.
    default:
        f.Kind = QStringLiteral("INTERNATIONAL");
        f.Caption = QStringLiteral("в ") + countryName + QStringLiteral(" и околноста");
        break;
    }
    return f;
}

void PutCrossFilter(const QString &target, const TCrossFilter &filter)
{
    // All four keys are written on every call, empty ones included, so a put always replaces a
    // whole earlier request.
    PutGlobalValue(target + QStringLiteral("::FILTER"), filter.Kind);
    PutGlobalValue(target + QStringLiteral("::FILTER_CITY"), filter.City);
    PutGlobalValue(target + QStringLiteral("::FILTER_COUNTRY"), filter.Country);
    PutGlobalValue(target + QStringLiteral("::FILTER_CAPTION"), filter.Caption);
}

TCrossFilter TakeCrossFilter(const QString &listName)
{
    TCrossFilter f;
    // Kind defaults to an empty string, so a list for which nothing was put reads as having no
    // filter.
    f.Kind = TakeGlobalValue(listName + QStringLiteral("::FILTER"), QString()).toString();
    f.City = TakeGlobalValue(listName + QStringLiteral("::FILTER_CITY"));
    f.Country = TakeGlobalValue(listName + QStringLiteral("::FILTER_COUNTRY"));
    f.Caption = TakeGlobalValue(listName + QStringLiteral("::FILTER_CAPTION"), QString()).toString();
    return f;
}

// ---------------------------------------------------------------------------

bool MayChangeOffer(bool isAdmin, int userId, const QVariant &creatorId)
{
    // A NULL or missing creator lets anyone change the offer; otherwise the creator is compared as
    // an integer with userId.
    return isAdmin || !has(creatorId) || creatorId.toInt() == userId;
}

QString OfferRefusal(TOfferList list)
{
    return list == TOfferList::Transport ? QStringLiteral("Нямате достъп до този транспорт!")
                                         : QStringLiteral("Нямате достъп до този товар!");
}

QString OfferTruckVolumeText(const QVariant &primaryVol, const QVariant &w, const QVariant &h, const QVariant &l,
                             const QVariant &secVol, const QVariant &sw, const QVariant &sh, const QVariant &sl)
{
    // Each part prefers the product of its dimensions over the stored volume; a part with neither
    // counts as 0.
    const double a = product(w, h, l).value_or(has(primaryVol) ? primaryVol.toDouble() : 0.0);
    const double b = product(sw, sh, sl).value_or(has(secVol) ? secVol.toDouble() : 0.0);
    // "%.f" has precision zero, so the parts are rounded to whole units while the sum keeps one
    // decimal; e.g. 81.6 and 30 give "111.6m3 (82m3 + 30m3)".
    const QString truck = Format("%.fm3", a);
    const QString trailer = Format("%.fm3", b);
    if (a > 0 && b > 0)
        return Format("%.1fm3 (%s + %s)", a + b, truck, trailer);
    if (a > 0)
        return truck;
    // Reached whenever the truck part is 0, with or without a trailer volume; with neither, the
    // text reads "(0 + 0m3)".
    return Format("(0 + %s)", trailer);
}

QString OfferTruckSizeText(const QVariant &w, const QVariant &h, const QVariant &l, const QVariant &sw,
                           const QVariant &sh, const QVariant &sl)
{
    const bool truck = has(w) && has(h) && has(l);
    const bool trailer = has(sw) && has(sh) && has(sl);
    const auto size = [](const QVariant &x, const QVariant &y, const QVariant &z) {
        return Format("%.1fx%.1fx%.1f", x.toDouble(), y.toDouble(), z.toDouble());
    };
    if (truck && trailer)
        return Format("I:(%s) II:(%s)", size(w, h, l), size(sw, sh, sl));
    if (truck)
        return size(w, h, l);
    if (trailer)
        return Format("II:(%s)", size(sw, sh, sl));
    return QStringLiteral("<няма въведени>");
}

QString CargoPlaceText(const QVariant &code, const QVariant &cityName)
{
    QStringList parts;
    // Null and empty values are both left out, so no stray blank appears; e.g. a code with no city
    // name gives just the code.
    if (has(code) && !code.toString().isEmpty())
        parts << code.toString();
    if (has(cityName) && !cityName.toString().isEmpty())
        parts << cityName.toString();
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------

int CopyFleetToOffer(TBaseDM &dm, int transportId, int karvonelId, bool replace)
{
    int copied = 0;
    // The delete, the listing and every insert run in the one unit of work handed to RunInUnit.
    dm.RunInUnit([&] {
        const QVariantMap key{{QStringLiteral("T"), transportId}};
        if (replace)
            dm.ExecSQL(QStringLiteral("delete from TRANSPORT_TRUCKS where TRANSPORT_ID = :T"), key);
        // The carrier's trucks in key order.
        const QString keys =
            dm.QueryValue(QStringLiteral("select list(ID) from (select ID from KARVONEL_TRUCKS where KARVONEL_ID = :K "
                                         "order by ID)"),
                          QString(), {{QStringLiteral("K"), karvonelId}})
                .toString();
        // list(ID) returns the IDs as one comma-separated string. A carrier with no trucks yields
        // an empty value, and SkipEmptyParts then gives no loop passes and a count of 0.
        for (const QString &truckId : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Each copy gets a new key from counter 12, this offer's key, TRUCK_STATE 0, and
            // volumes recomputed in SQL from the copied dimensions.
            dm.ExecSQL(
                QStringLiteral(
                    "insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT, TRUCK_STATE, "
                    "PRIMARY_L, PRIMARY_W, PRIMARY_H, PRIMARY_VOL, SEC_L, SEC_W, SEC_H, SEC_VOL, STANDARD, CEMT) "
                    "select :NEW_ID, :T, TRUCK_TYPE, TRUCK_COUNT, 0, PRIMARY_L, PRIMARY_W, PRIMARY_H, "
                    "PRIMARY_W * PRIMARY_H * PRIMARY_L, SEC_L, SEC_W, SEC_H, SEC_W * SEC_H * SEC_L, STANDARD, CEMT "
                    "from KARVONEL_TRUCKS where ID = :K_ID"),
                {{QStringLiteral("NEW_ID"), dm.GetCounterValue(12)},
                 {QStringLiteral("T"), transportId},
                 {QStringLiteral("K_ID"), truckId.trimmed().toInt()}});
            // The count goes up once per insert, one for each listed ID.
            ++copied;
        }
    });
    return copied;
}

void DeleteTransportOffer(TBaseDM &dm, int transportId)
{
    dm.RunInUnit([&] {
        const QVariantMap key{{QStringLiteral("T"), transportId}};
        // Trucks are removed before the offer, so no truck row is left pointing at a deleted
        // offer.
        dm.ExecSQL(QStringLiteral("delete from TRANSPORT_TRUCKS where TRANSPORT_ID = :T"), key);
        dm.ExecSQL(QStringLiteral("delete from TRANSPORT where ID = :T"), key);
    });
}

void PurgeOfferTrucks(TBaseDM &dm, int transportId)
{
    dm.RunInUnit([&] {
        // The same statement as the first step of DeleteTransportOffer, leaving the offer row in
        // place.
        dm.ExecSQL(QStringLiteral("delete from TRANSPORT_TRUCKS where TRANSPORT_ID = :T"),
                   {{QStringLiteral("T"), transportId}});
    });
}

int KarvonelTruckCount(TBaseDM &dm, int karvonelId)
{
    // count(*) gives 0 for a key with no rows.
    return dm.QueryInteger(QStringLiteral("select count(*) from KARVONEL_TRUCKS where KARVONEL_ID = :K"), QString(),
                           {{QStringLiteral("K"), karvonelId}});
}

int OfferTruckCount(TBaseDM &dm, int transportId)
{
    // Used by the editor to ask before replacing trucks, and to find leftovers of an unsaved
    // offer.
    return dm.QueryInteger(QStringLiteral("select count(*) from TRANSPORT_TRUCKS where TRANSPORT_ID = :T"), QString(),
                           {{QStringLiteral("T"), transportId}});
}
