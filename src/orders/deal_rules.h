#pragma once
// The rules of the deal screens in plain C++: the conditions of the deal
// list, the client-document list and the deal pick list (built from the
// filter controls' values, typed values bound as parameters) and the texts
// the lists show (statuses, the document number, the expenses flag, the
// document information line).
//
//   TDealListFilterInput in;
//   in.numberFrom = "125"; in.dateFrom = QDate(2024, 3, 1); in.tab = 1;
//   const TDealFilter f = DealListFilter(in);
//   // f.text:   " l.DEAL_NO is not null  and l.RFQ_ID > 0  and l.DEAL_NO >= :DEAL_FROM ..."
//   // f.params: DEAL_FROM = "125", RFQ_DATE_FROM = 1.3.2024
//
// The text is the bracketed condition that replaces "(1=1)" of a list's
// select; keys chosen in combo boxes stay in the text, typed numbers and
// dates are parameters.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace deals {

struct TDealFilter
{
    QString text;        // the condition (without the surrounding brackets)
    QVariantMap params;  // values for the names the text brings in
    QString caption;     // what the filter shows, for the export's file name
    // Deal list only: the condition bounds the request (its date or its
    // carrier) and no deal number does, so the list is best read from the
    // requests (DealListSql).
    bool requestsFirst = false;
};

// The values of a filter panel. A number box counts only when its trimmed
// text is a whole number of digits; an invalid date sets no bound; a key
// of 0 or less (or NULL) is no choice.
struct TDealListFilterInput
{
    QString numberFrom, numberTo;
    QDate dateFrom, dateTo;
    int tab = 0;         // 0 "Всички", 1 "Висящи", 2 "Документация"
    int carrierId = 0;
    QString carrierName;
    int clientId = 0;
    QString clientName;
};

// The deal list (loads l, requests r, documents c).
TDealFilter DealListFilter(const TDealListFilterInput &in);

// The deal list's select, with "(1=1)" where its condition goes and its
// order by request number, request and deal. Both forms give the same rows
// for a condition that requestsFirst allows:
// - from the loads, each with its request, carrier, document and client
//   (every load shows, with or without its request);
// - requestsFirst: from the requests, each with its loads, and then the
//   rest. The request's date and carrier then pick the requests through
//   their indexes instead of the server reading every load; a load without
//   its request cannot pass such a condition anyway.
QString DealListSql(bool requestsFirst = false);

struct TDocumentFilterInput
{
    QString numberFrom, numberTo;   // document numbers
    QDate dateFrom, dateTo;
    QString dealNo;                 // "Сделка №": exact, trimmed, any non-empty text
    int tab = 0;                    // 0 "Всички", 1 "Висящи", 2 "Документация"
    int clientId = 0;
    QString clientName;
};

// The client-document list (documents c).
TDealFilter DocumentListFilter(const TDocumentFilterInput &in);

struct TDealPickFilterInput
{
    QString numberFrom, numberTo;
    QDate dateFrom, dateTo;         // the deal date
    bool activeOnly = false;        // tab "Активни"
};

// The deal pick list.
TDealFilter DealPickFilter(const TDealPickFilterInput &in);

// Whether a number box's text counts (digits only after trimming, not empty).
bool IsWholeNumberText(const QString &text);

// --- Texts ---

// A deal's status: 0 "Висяща", 1 "Докум.", 2 "Прикл.", 4 "Сторн."; NULL
// or another value "".
QString DealStatusText(const QVariant &status);
// A client document's status: 0 "Висяща", 1 "Недок.", 2 "Прикл."; else "".
QString DocumentStatusText(const QVariant &status);
// The pick list's status: 0 "Висяща", 1 "Докум.", 2 "Прикл."; else "".
QString PickStatusText(const QVariant &status);
// "П-" + number for a confirmation (IS_CONTRACT other than 1, NULL
// included), "Д-" + number for a contract; "" without a number.
QString DocumentNumberText(const QVariant &confNo, const QVariant &isContract);
// "ДА" for a sum above 0, else "НЕ" (NULL and 0.00 included).
QString ExpensesText(const QVariant &sum);

// The values the document information line reads.
struct TDocumentInfoInput
{
    bool isContract = false;
    QDate startDate, endDate;
    QVariant totalDeals, totalWeight, countDeals, countWeight;
    QString truck, trailer;
    QDate loadDate;
    QVariant price;
    QDate documentDate;   // the confirmation's date: the currency of its price
    QString description;
};
// A contract: " период: " + start + " - " + end + 14 blanks + total deals
// + "бр, " + total weight + "t" + 15 blanks + "ост. " + remaining deals +
// "бр, " + remaining weight + "t". A confirmation: " влекач: " + truck
// (when set) + " ремарке: " + trailer (when set) + "   дата на товарене: "
// + date + "   навло: " + price + "лв" + "   товар: " + description; the
// price of a confirmation dated from the euro changeover ends in " евро".
QString DocumentInfoText(const TDocumentInfoInput &in);

// The caption of a filter tab for the deal and document lists.
QString TabCaption(int tab);

}  // namespace deals
