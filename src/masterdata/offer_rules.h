#pragma once
// The rules of the two offer boards (carriers' free trucks, clients' cargo)
// without their windows: the filter a refresh builds, the periods of the
// quick buttons and of the stored placement, the cross filter one board
// hands the other, the edit right, the texts of an offer's trucks and of a
// cargo's places, and the database work that must be one unit.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TBaseDM;

enum class TOfferList { Transport, Cargo };

// The list names the boards go by ("TRUCKS", "CARGO").
QString OfferListName(TOfferList list);

// --- The list statements ---

// The transport list's select (ORDER BY last, for the server sort).
QString TransportListSQL();
// The cargo list's select; the picker's adds the one-client condition
// (":has_filter" 2: every client; 1: ":the_client" only).
QString CargoListSQL(bool picker = false);

// --- The refresh filter ---

// What the filter panel holds; an invalid QVariant (or NULL) is an empty box.
struct TOfferPanel
{
    QVariant Owner;  // the carrier (transport) or the client (cargo)
    QVariant CountryFrom, CityFrom, CountryTo, CityTo;  // cargo: the countries only
    QVariant Creator;
    // The transport offer's validity ranges (boxes the user does not see).
    QDate ValidFromStart, ValidFromEnd, ValidToStart, ValidToEnd;
};

// A cross filter: the other board asked for offers at a place.
struct TCrossFilter
{
    QString Kind;  // "CITY", "COUNTRY", "INTERNATIONAL_CLOSE", "INTERNATIONAL"; empty: none
    QVariant City, Country;
    QString Caption;
    bool IsSet() const { return !Kind.isEmpty(); }
    bool operator==(const TCrossFilter &) const = default;
};

struct TOfferFilter
{
    QString Expression;  // without "where"; empty: the plain "(1=1)"
    QString Caption;
    QVariantMap Params;  // every parameter of the statement and of the expression
};

// The filter of a refresh. from/to: the period boxes (invalid: empty);
// showClosed: btnShowActive is down. Every panel condition is built anew;
// the cross filter is whatever is in force. Keys and dates are bound.
TOfferFilter BuildOfferFilter(TOfferList list, const TOfferPanel &panel, const QDate &from, const QDate &to,
                              bool showClosed, const TCrossFilter &cross, bool isAdmin, int userId);

// --- Periods ---

struct TPeriod
{
    QDate From, To;
    bool operator==(const TPeriod &) const = default;
};
enum class TQuickPeriod { Today, Yesterday, ThisWeek, ThisMonth };
// "Днес", "Вчера", "Тази седмица" (Monday to Sunday; on a Sunday the next
// week), "Този месец".
TPeriod QuickPeriod(TQuickPeriod which, const QDate &today);
// The stored day numbers (from 30.12.1899; -1: empty): "от" the stored day
// or the 1st of the month; "до" the later of the stored day and today, today
// when none is stored.
TPeriod LoadedPeriod(int storedFrom, int storedTo, const QDate &today);
// The day number of a date (-1 for an invalid one) and back.
int DayNumber(const QDate &date);
QDate FromDayNumber(int number);

// --- Cross filters ---

enum class TCrossKind { SameCity, SameCountry, Neighbours1, Neighbours2 };
// The request one board puts for the other from its current offer; Kind is
// empty when the offer lacks what the kind needs (no city, or no country).
TCrossFilter CrossFilterRequest(TCrossKind kind, const QVariant &city, const QString &cityName,
                                const QVariant &country, const QString &countryName);
// Puts the request under "<target>::FILTER", "::FILTER_CITY",
// "::FILTER_COUNTRY", "::FILTER_CAPTION".
void PutCrossFilter(const QString &target, const TCrossFilter &filter);
// Takes (once) what was put for the list; Kind empty when nothing was.
TCrossFilter TakeCrossFilter(const QString &listName);

// --- Rights ---

// An administrator may change every offer, anyone else only his own (an
// offer without a creator too).
bool MayChangeOffer(bool isAdmin, int userId, const QVariant &creatorId);
QString OfferRefusal(TOfferList list);  // "Нямате достъп до този транспорт!" / "... товар!"

// --- Texts ---

// "Обем" of an offer's truck row: the stored volumes, each replaced by its
// product when all three dimensions are given.
QString OfferTruckVolumeText(const QVariant &primaryVol, const QVariant &w, const QVariant &h, const QVariant &l,
                             const QVariant &secVol, const QVariant &sw, const QVariant &sh, const QVariant &sl);
// "Размери": "%.1fx%.1fx%.1f", both parts "I:(..) II:(..)", "<няма въведени>".
QString OfferTruckSizeText(const QVariant &w, const QVariant &h, const QVariant &l, const QVariant &sw,
                           const QVariant &sh, const QVariant &sl);
// "От|Място", "До|Място": the code, a blank, the city's name (each when present).
QString CargoPlaceText(const QVariant &code, const QVariant &cityName);

// --- Database work, one unit each ---

// Copies the carrier's trucks into the offer (after removing the offer's
// trucks when replace); answers how many were copied.
int CopyFleetToOffer(TBaseDM &dm, int transportId, int karvonelId, bool replace);
// Deletes the transport offer with its trucks.
void DeleteTransportOffer(TBaseDM &dm, int transportId);
// Removes the trucks gathered for an offer that was never saved.
void PurgeOfferTrucks(TBaseDM &dm, int transportId);
// The carrier's trucks / the offer's trucks.
int KarvonelTruckCount(TBaseDM &dm, int karvonelId);
int OfferTruckCount(TBaseDM &dm, int transportId);
