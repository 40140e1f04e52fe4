#pragma once
// The rules of the client documents: confirmations (one load of a shipper)
// and transport contracts (a framework agreement counting its runs and
// tonnes). Both are rows of RFQ_CONFIRM, told apart by IS_CONTRACT (1 for a
// contract; 0 or NULL for a confirmation), each with its own cargo rows in
// RFQ_LOADS (RFQ_ADDRESS_ID = the document, PRIME = 1).
//
// Plain C++ over the data module's statement services: no widgets. Typed
// values travel as bound parameters; keys the program holds stay in the text.

#include <QDate>
#include <QMap>
#include <QString>
#include <QVariantMap>

class TBaseDM;

namespace orders {

// --- Numbers ---

// The next number of the kind: the largest CONF_NO of that kind + 1; 1 when
// there is none or it is not above 0. Confirmations and contracts are
// numbered apart.
int NextConfNo(TBaseDM &dm, bool isContract);
// No other document of the kind (other than id) holds the number.
bool IsConfNoFree(TBaseDM &dm, bool isContract, int number, int id);
// "Повтарящ се номер на Потвърждение!" / "Повтарящ се номер на Договор!"
QString DuplicateConfNoText(bool isContract);

// The number of a confirmation made from a request's load: the request's
// RFQ_NO for a one-way request (DOC_TYPE 0), else the digits of the load's
// deal number ("125A-01" gives 12501). nextFree when that gives no number
// (no digits, or more than a whole number holds).
int ConfNoFromDeal(const QString &dealNo, int requestDocType, int rfqNo, int nextFree);

// --- Texts ---

// The confirmation list's status: 1 the deal number, 2 "Прикл.(deal)",
// 4 "Сторн.(deal)", otherwise "Висяща".
QString ConfirmationStatusText(int status, const QString &dealNo);
// The contract list's status: 1 "Докум.", 2 "Приключен", otherwise "Висящ".
QString ContractStatusText(int status);
// A deal under a contract: 0 "Висяща", 1 "Недок.", 2 "Прикл.", 4 "СТОРНО".
QString ContractDealStatusText(int status);
// A deal's line under a contract: " влекач: " + tractor (when set),
// " ремарке: " + trailer (when set), "   дата на товарене: " + the pick-up
// date, "   товар: " + the cargo description.
QString ContractDealInfo(const QString &tractor, const QString &trailer, const QDate &loadDate,
                         const QString &cargo);

// Whole months from start to end: (y2-y1)*12 + (m2-m1), one less when the
// end's day is before the start's day, unless the end is the last day of
// its month (15.1 to 14.3 gives 1; 31.1 to 28.2.2023 gives 1). 0 when a date
// is missing or the end comes first.
int MonthsBetween(const QDate &start, const QDate &end);
// "Началната дата на периода е след крайната!" when both dates are set and
// the end comes first; empty otherwise.
QString ContractPeriodRefusal(const QDate &start, const QDate &end);

// The contract's summary, "ПЕРИОД и ОБЕМИ": runs, tonnes and client freight
// agreed, used and remaining, the carriers' freight of its deals and the
// profit. Tonnes as whole numbers, money with two decimals.
struct TContractSummary
{
    QString runsAgreed, runsUsed, runsLeft;
    QString tonnesAgreed, tonnesUsed, tonnesLeft;
    QString freightAgreed, freightUsed, freightLeft;
    QString carrierFreight, profit;
};
TContractSummary ContractSummary(int totalDeals, int countDeals, double totalWeight, double countWeight,
                                 double price, double carrierFreight);
// The carriers' freight of the contract's live deals (status 0, 1, 2): the
// sum of their requests' PRICE; 0 when none.
double ContractCarrierFreight(TBaseDM &dm, int contractId);

// --- List filters ---

// A list's filter: the condition for SetFilter, its bound values and the
// caption's description.
struct TDocFilter
{
    QString text;
    QVariantMap params;
    QString caption;
};

// The filter panel of both lists. Keys 0 stand for an empty box; tonnes are
// the typed texts (a text that is no number adds no condition).
struct TDocFilterInput
{
    int tab = 0;              // confirmations: 0 all, 1 pending, 2 documentation; contracts: 0 all, 1 pending
    int countryFrom = 0;
    int countryTo = 0;
    int clientId = 0;
    QString weightFrom, weightTo;
    QDate dateFrom, dateTo;
    QString onlyUnlinked;     // pick mode of the confirmations: the deal number that may stay; null when not picking
};
TDocFilter ConfirmationFilter(const TDocFilterInput &in);
TDocFilter ContractFilter(const TDocFilterInput &in);

// --- Deletes and unsaved documents ---

// Why the document may not go, or empty: a linked, closed or cancelled
// document (status above 0) "Записът не може да бъде изтрит, тъй като е
// свързан по сделка!"; one with request loads linked to it the related-records
// message with their count.
QString DocumentDeleteRefusal(TBaseDM &dm, int documentId, int status);
// The document's own cargo rows (RFQ_ID 0); never a request's load.
void DeleteDocumentCargo(TBaseDM &dm, int documentId);
// The close check of a document never saved, one unit: its own cargo rows
// go, and the request load it was made from (when primeCargoLoad is set and
// still unlinked) is no longer its cargo row (PRIME 0).
void PurgeUnsavedDocument(TBaseDM &dm, int documentId, int primeCargoLoad);
// The client entries of every deal of the document (loads with RFQ_ID > 0),
// after its save: a changed price reaches the unposted entries.
void RegenerateDocumentEntries(TBaseDM &dm, int documentId);

// --- Storno of a confirmation ---

struct TConfStornoInfo
{
    int confNo = 0;
    QString dealNo;          // the cargo row's deal number; empty for a document of its own
    int requestId = 0;       // the cargo row's request; 0 when none
    QString rfqNo;           // the request's number
    int requestDocType = 0;
};
struct TConfStornoQuestion
{
    QString text;
    bool cancelsRequest = false;   // the question names the request: it is cancelled too
};
// The question, from the "storno.full" setting ("0" cancels only a one-way
// request along; anything else every request).
TConfStornoQuestion ConfirmationStornoQuestion(const TConfStornoInfo &info, const QString &stornoFull);
// One unit: the cargo row, the confirmation and, when the question said so,
// the request get status 4.
void StornoConfirmation(TBaseDM &dm, int confId, int cargoLoadId, int requestId, bool cancelRequest);

// --- Copy ---

// A new document of the same kind from sourceId, one unit: the next number,
// today's date, no deal, status 0, the signed-in user as creator, not sent,
// not disabled; a contract starts with no runs or tonnes used. Each cargo row
// is copied as a new cargo row of its own (RFQ_ID 0, PRIME 1, status 0, no
// deal, not invoiced). Returns the new document's id.
int CopyClientDocument(TBaseDM &dm, int sourceId);

// --- Printing ---

// A place of the cargo as printed: country, code, city and address (the empty
// ones left out), and the additional description.
struct TPrintPlace
{
    QString country, code, city, address, extra;
};

// What a client document prints, as its editor shows it.
struct TClientDocPrint
{
    bool isContract = false;
    bool foreign = false;            // the client is served in English
    QString number, date;
    int loadNumber = 1;
    QString requestDocType;          // DOC_TYPE of the cargo row's request; empty without one
    QString clientName, contactPerson, postalAddress, billingAddress, phone, fax, email, vatNo, mobile;
    QString truckType, truckRegistration, trailerRegistration, equipment, transportType;
    QString deadline, deadlineHour, loadDate, loadHour;
    QDate documentDate;              // the document's date (null: today's), whose national currency it is in
    double price = 0;                // PRICE: the freight in the national currency
    QString currencyCode;            // empty or the national currency's code: in the national currency
    QString currencyName;            // as printed (NAME, NAME_ENG for a foreign client)
    double currencyAmount = 0;       // KV_CURRENCY_PAY_PRICE
    QString dueAsShown;              // the currency amount and currency as the editor shows them
    QString arrangements;
    QString cargoType;
    double loadingMetres = 0, grossKg = 0;
    int packages = 0;
    QString cargoDescription;
    TPrintPlace start, end, startDouane, endDouane;
    QString days, daysKind;          // the term and its kind as shown
    bool withVat = false;
    QString author;
};
// Whether expected invoice entries of the document's loads exist: a move of
// its date across the euro changeover would change what they are in.
bool ClientDocHasEntries(TBaseDM &dm, int docId);

// Every "CC:" key of the confirmation document, each put on every print
// ("CC:CARGO_EN" empty for a Bulgarian client and "CC:CARGO" for a foreign
// one; the places "-CMR-" and "CC:LOAD_NO" "1" where there is nothing else).
QMap<QString, QString> ClientDocumentPrintValues(const TClientDocPrint &d);

}  // namespace orders
