#pragma once
// The rules of a request to a carrier, as the request editor runs them:
// numbering and the shown number, the deal numbers of its loads, what a save
// takes from the loads of annex 1, the copy, the cancel (storno), the editing
// locks, the language of the document, the money boxes and the values of the
// printed request. Plain C++ over the data module; nothing here shows a
// dialog: database errors and refused text reach the caller.
//
//   TDataSet qLoads, qLoadsR;
//   requests::SetupLoadsDataSet(qLoads, dm, requests::Annex1);
//   requests::SetupLoadsDataSet(qLoadsR, dm, requests::Annex2);
//   dm.SetParamAndReopen(qLoads, "RFQ", rfqId);
//   requests::RenumberDeals(dm, qLoads, qLoadsR, "125A");   // 125A-01, 125A-51

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TBaseDM;
class TDataSet;

namespace requests {

// --- The loads of a request (RFQ_LOADS) ---

// DIRECTION of the loads of each annex.
inline constexpr int Annex1 = 0;
inline constexpr int Annex2 = 1;

// Counters.
inline constexpr int RequestCounter = 15;
inline constexpr int LoadCounter = 31;
inline constexpr int ContactPersonCounter = 45;

// Sets q up as the loads of one annex of the request :RFQ, with the joined
// confirmation number ("П-00000"), date and kind, refresh by ID, and the
// insert, modify and delete statements of the load columns. Not opened.
void SetupLoadsDataSet(TDataSet &q, TBaseDM &dm, int direction);
// Sets q up as the insert target of a copy: "select * from RFQ_LOADS where
// (1=0)" with the insert statement of every load column.
void SetupLoadsCopyDataSet(TDataSet &q, TBaseDM &dm);
// Sets q up over RFQ_LOADS with the given select (the cargo rows of a client
// document), refresh by ID and the load statements of SetupLoadsDataSet.
void SetupCargoRowsDataSet(TDataSet &q, TBaseDM &dm, const QString &selectSQL);

// --- Numbering ---

// max(RFQ_NO) + 1 over every request; 1 when there is none or the largest
// is not above 0.
int NextRfqNo(TBaseDM &dm);
// The shown number: the number directly followed by the series ("12" + "A").
QString RfqNoD(const QVariant &rfqNo, const QVariant &series);
// A character the series may hold: 0-9, A-Z, a-z and the letters А-я
// (Windows-1251 codes 192-255).
bool IsSeriesChar(QChar c);
// Every character of text is a series character.
bool IsSeriesText(const QString &text);
// How many other requests (ID <> requestId) already show that number.
int CountSameShownNumber(TBaseDM &dm, const QString &rfqNoD, int requestId);

// The deal number of a load: annex 1, i = 1, 2, ...: rfqNoD + "-" + the last
// two digits of i ("07", the 100th "00"); annex 2, k = 0, 1, ...: rfqNoD +
// "-" + (51 + k).
QString DealNo(const QString &rfqNoD, int direction, int position);

// Renumbers the loads of both annexes from the shown number: annex 1 in its
// order gets LOAD_NUMBER 1, 2, ... and its deal numbers; annex 2 follows
// with LOAD_NUMBER (annex-1 count) + k + 1 and -51, -52 ... Rows already so
// numbered are not written. A confirmation linked to a renumbered load
// (RFQ_ADDRESS_ID, coalesce(IS_CONTRACT,0)<>1) gets the new DEAL_NO. Both
// datasets are reopened on the same rows. One unit.
void RenumberDeals(TBaseDM &dm, TDataSet &qLoads, TDataSet &qLoadsR, const QString &rfqNoD);

// The loads of annex 1 as a save reads them.
struct TLoadPlace {
    QVariant deadline;
    QVariant loadCode, loadCountry;
    QVariant unloadCode, unloadCountry;
};
// What the request takes from them: the earliest deadline (empty deadlines
// are skipped; NULL when no load has one), the pick-up code and country of
// the first load that has a pick-up country, the drop-off of the last load.
// Without loads the places stay NULL and hasLoads is false.
struct TRequestRoute {
    QVariant deadline;
    QVariant loadCode, loadCountry;
    QVariant unloadCode, unloadCountry;
    bool hasLoads = false;
};
TRequestRoute PrepareFromLoads(const std::vector<TLoadPlace> &loads);
// The places of every row of an open loads dataset, without moving.
std::vector<TLoadPlace> LoadPlacesOf(TDataSet &qLoads);
// Writes the route into the request row in edit: DEADLINE always, the four
// place columns when there are loads and they differ.
void ApplyRoute(TDataSet &rfq, const TRequestRoute &route);

// A one-way document keeps one load: every load of annex 2 and every load of
// annex 1 after its first (LOAD_NUMBER, then key order) is deleted with its
// unposted expected invoice entries, in one unit. Answers how many loads
// went.
int DeleteExtraLoads(TBaseDM &dm, int requestId);
// Removes what a request that was never saved left behind: its loads and
// their charges, and the loads' unposted expected entries. One unit.
void DeleteUnsavedRequestLoads(TBaseDM &dm, int requestId);

// --- Copy ---

// The copy of the request that rfq (in edit) holds, in one unit: rfq is
// posted, a new row (key from counter 15, every field copied) is appended
// with the next number n (the next again while n + series is already shown
// by a request), its shown number, today, status 0, the user as creator,
// and nothing of the original's state (ROUND_ID NULL, KV_SEND_CONFIRM,
// CL_SEND_CONFIRM, INVOICED, INVOICED_BY, IS_DISABLED 0, INVOICE_NOTES
// NULL), and posted; every load of both annexes is copied into qLoadsCopy
// (key from counter 31) as a new deal of the copy: no link, status 0, PRIME
// 0, not invoiced, numbered from the copy's shown number, dated today, the
// user as creator. Answers the copy's key; rfq stands on the copy. When
// anything fails nothing is stored and rfq is as before.
int CopyRequest(TBaseDM &dm, TDataSet &rfq, TDataSet &qLoads, TDataSet &qLoadsR, TDataSet &qLoadsCopy,
                int userId);

// --- Cancel (storno) ---

// A full cancel takes the request and all its loads: a document of type 0,
// or "storno.full" anything but "0" (pass the key read with default "1").
bool IsFullCancel(int docType, const QString &stornoFull);
// "Сторниране на сделка № " + deal number + "."; the linked confirmation's
// sentence when it has a number and is not a contract; the request's
// sentence (with its shown number) on a full cancel; the question.
QString StornoQuestion(const QString &dealNo, const QString &confNo, bool isContract, bool full,
                       const QString &rfqNoD);
// The cancel in one unit: the load's confirmation (never a contract) and the
// load go to status 4; a full cancel also the request, every load of it and
// every confirmation linked to them.
void ExecuteStorno(TBaseDM &dm, int loadId, int requestId, bool full);

// --- Locks ---

// Cancelled (4) locks for everyone; any status above 0 locks for a user who
// is not an administrator. NULL counts as 0.
bool IsLocked(const QVariant &status, bool isAdmin);

// --- Language ---

// KARVONEL_BGINT_TYPE of the carrier is "2".
bool IsForeignCarrier(TBaseDM &dm, int carrierId);
// The texts and lookup fields of the document in the carrier's language.
struct TRequestVocabulary {
    bool foreign = false;
    QStringList transportTypes;  // "комплектен товар", "групажен товар"
    QStringList cargoTypes;      // "Безопасен", "ADR"
    QStringList dayKinds;        // keys 1, 2
    QString cityField;           // NAME / NAME_ENG
    QString countryFields;       // "CODE;NAME" / "CODE;NAME_ENG"
    QString truckTypeField;      // NAME / NAME_ENG
    QString report;              // "SingleRFQBG" / "SingleRFQEN"
};
TRequestVocabulary RequestVocabulary(bool isForeign);

// --- Money ---

// A typed money text: digits and at most one ".", at most two decimals.
bool IsMoneyText(const QString &text);
// A typed rate: digits and at most one ".".
bool IsRateText(const QString &text);
// The national freight of a currency amount at a rate, in cents.
double LevaFromCurrency(double rate, double amount);
// The last rate stored for the currency on documentDate's side of the
// changeover (CurrencyRateKey); NULL when none or not a number.
QVariant ReadCurrencyRate(TBaseDM &dm, int currencyId, const QDate &documentDate);
// Stores the rate as its shortest text under the key of documentDate's side.
void WriteCurrencyRate(TBaseDM &dm, int currencyId, const QDate &documentDate, double rate);

// The captions of the freight box for a document of date (null: today): the
// national amounts name the national currency of that date, the rate says it
// is national currency per unit of the chosen one.
struct TFreightCaptions {
    QString rate;    // "Курс (лв. за 1)" / "Курс (евро за 1)"
    QString net;     // "Сума НЕТО лв." / "Сума НЕТО евро"
    QString gross;   // "Сума БРУТО лв." / "Сума БРУТО евро"
};
TFreightCaptions FreightCaptions(const QDate &date);
// A freight is entered: the national or the currency amount is set and not 0.
bool HasFreight(const QVariant &price, const QVariant &currencyAmount);
// The freight of a document copied from one date to another (a copy is dated
// today). On the same side of the euro changeover nothing changes. Across it
// the national amounts are converted at the fixed rate (to the cent), and the
// rate follows the new national currency: none for a currency that is the
// national one of the new date, the old national currency's value in the new
// one for the lev or euro chosen as a foreign currency, any other rate
// converted at the fixed rate (to 5 decimals).
struct TFreightValues {
    QVariant price;  // PRICE: the national freight (its VAT and gross are computed from it)
    QVariant rate;   // KV_CURRENCY_VALUE
};
TFreightValues FreightForDate(const TFreightValues &freight, const QString &currencyCode, const QDate &from,
                              const QDate &to);
// FreightForDate over the row of table (RFQ or RFQ_CONFIRM) with key id,
// stored; the row's currency read from CURRENCIES.
void CarryFreightToDate(TBaseDM &dm, const QString &table, int id, const QDate &from, const QDate &to);

// Whether the request has money that a move of its date across the
// changeover would change the meaning of: loaders with prices, or expected
// invoice entries of the request or of its loads.
bool RequestHasPricedRows(TBaseDM &dm, int requestId);

// --- Status ---

// The colour of the status label as 0xRRGGBB: 0 orange, 1 olive, 2 blue,
// 4 grey (0 for others).
unsigned RequestStatusColor(const QVariant &status);

// --- The printed request ---

// What the print of a request takes besides the request's own columns.
struct TRfqPrintInput {
    QVariantMap request;        // the request row's columns by name
    bool foreign = false;
    QString carrierName;
    QString contactPerson;      // empty: none
    QString truckTypeName;      // in the document's language
    QString currencyCode;       // CURRENCIES.TYPE
    QString currencyName;       // NAME, or NAME_ENG for a foreign carrier
    QString daysKindText;       // the kind of days as shown
    QString loadCountryName, unloadCountryName;
    QString author;             // the creator's NAME, or NAME_ENG
    QVariant loadDeadline;      // the current load's DEADLINE
    QString unloadHourText;     // the current load's UNLOAD_HOUR_TEXT
};
// Every "RFQ:" key the print takes, "RFQ:KARVONEL_MOBILE" (empty) included.
QMap<QString, QString> RfqPrintValues(const TRfqPrintInput &in);
// The input read for a request row: names of the carrier, contact person,
// truck type, currency, countries and author from the database, the
// current load's deadline and hour from the given values.
TRfqPrintInput ReadRfqPrintInput(TBaseDM &dm, const QVariantMap &request, const QVariant &loadDeadline,
                                 const QString &unloadHourText);
// The columns of the current row of a dataset by name.
QVariantMap RowValues(const TDataSet &q);

}  // namespace requests
