#pragma once
// The computed columns and totals of the deal reports (one row per deal, in
// the statement's order), worked out over rows held in memory:
//
//   std::vector<TDealRow> rows = ...;            // read from the opened rows
//   const TDealPass pass = PassDealRows(rows, holidays);
//   pass.Flags[i].IsRfq;  pass.Calc[i].CGross;  pass.Totals.KarvBgn;
//
// IS_RFQ marks the first row of each request; ALT_REC bands the requests (the
// first request's rows true, the next one's false ...); carrier amounts belong
// to the request and count once, on its IS_RFQ row. Working-day deadlines
// are counted with the holidays read once, never with a statement per row.

#include <QDate>
#include <QSet>
#include <QVariant>

#include <utility>
#include <vector>

namespace reports {

// The kind of a payment term's days.
inline constexpr int CalendarDays = 1;
inline constexpr int WorkingDays = 2;

// The day a term of days ends: working days (kind 2) count from the day
// after start and skip Saturdays, Sundays and holidays (0 days: start
// itself); any other kind adds calendar days. Invalid start: invalid date.
QDate TermDate(const QDate &start, int days, int kind, const QSet<QDate> &holidays);

// The values of one deal row that the pass reads (NULL: an invalid QVariant).
struct TDealRow
{
    QVariant RfqId;
    QVariant ClientBgn, ClientIvat, ClientTotal, ClientPaid, ClientDue;
    QVariant KarvBgn, KarvIvat, KarvTotal, KarvPaid, KarvDue;
    QVariant SPrice;
    int KarvVat = 0;  // the request's WITH_VAT
    QDate ClientSendDate;
    int ConfDays = 0, ConfPcs = 0;
    QDate KarvSendDate;
    int SDays = 0, SPcs = 0;
};

// The columns computed from one row alone.
struct TDealRowCalc
{
    double SVat = 0;        // roundx2(S_PRICE * 0.2) with KARV_VAT 1, else 0
    double CGross = 0;      // CLIENT_TOTAL, 0 when NULL
    double SGross = 0;      // KARV_TOTAL, 0 when NULL
    double ClientDueD = 0;  // CLIENT_DUE, or C_GROSS when NULL
    double KarvDueD = 0;    // KARV_DUE, or S_GROSS when NULL
    QDate ConfDeadline;     // from CLIENT_SEND_DATE and the confirmation's term
    QDate SDeadline;        // from KARV_SEND_DATE and the request's term
};
TDealRowCalc CalcDealRow(const TDealRow &row, const QSet<QDate> &holidays);

struct TRowFlags
{
    bool IsRfq = false;
    bool AltRec = false;
};

// The totals of the footers and of the balance's summary: client sums over
// every row, carrier sums over IS_RFQ rows.
struct TDealTotals
{
    double ClientBgn = 0, ClientIvat = 0, CGross = 0, ClientPaid = 0, ClientDueD = 0;
    double KarvBgn = 0, KarvIvat = 0, SGross = 0, KarvPaid = 0, KarvDueD = 0;
};

struct TDealPass
{
    std::vector<TRowFlags> Flags;
    std::vector<TDealRowCalc> Calc;
    TDealTotals Totals;
};

TDealPass PassDealRows(const std::vector<TDealRow> &rows, const QSet<QDate> &holidays);

// The sum of amounts listed once per key however many rows show the key
// (a carrier payment is listed once per deal of its request): each key's
// first amount counts. Pairs of (key, amount); a NULL amount counts 0.
double SumOncePerKey(const std::vector<std::pair<QVariant, QVariant>> &rows);

}  // namespace reports

namespace reports {

// --- The currency of a report over a period ---
//
// A national amount is in the national currency of the date it belongs to
// (leva before the changeover, euro from it). A report over a period shows
// every national amount in the currency of the period's end (its "to" date,
// today when it has none): a period wholly before the changeover stays in
// leva as it always was; one that reaches the changeover is in euro, the
// amounts of dates before it converted at the fixed rate (ToNational, each
// rounded to the cent), and its caption says so.
//
//   const TReportCurrency cur = ReportCurrency(from, to);
//   double shown = cur.Convert(row.AmtBg, row.PayDate);
//   setWindowTitle(caption + CurrencyCaptionNote(cur));
struct TReportCurrency
{
    QDate Date;              // a day on the report's side of the changeover
    bool Euro = false;       // the figures are in euro
    bool Converted = false;  // the period starts before the changeover and reaches it

    // A national amount of rowDate in the report's currency (an invalid
    // rowDate counts as on the report's side). NULL stays NULL.
    double Convert(double amount, const QDate &rowDate) const;
    QVariant Convert(const QVariant &amount, const QDate &rowDate) const;
    // A sum over rows on both sides of the day, read as its total and the
    // part of the rows dated before the changeover: the part on the other
    // side of the report's currency is converted as one amount. NULL total
    // (no rows) stays NULL.
    QVariant ConvertSplit(const QVariant &total, const QVariant &beforeDay) const;
};

// The currency of a report over from .. to (either may be unset; an unset
// "to" is today, an unset "from" reaches back before the changeover).
TReportCurrency ReportCurrency(const QDate &from, const QDate &to);

// The national amounts of one deal row as the statement reads them: the
// register's sums of each side with their part dated before the changeover
// (a register row's date: its invoice date, for an expected entry not yet
// invoiced the date of its document), the request's agreed freight with the
// request's date.
struct TSplitAmount
{
    QVariant Total;
    QVariant BeforeDay;
};
struct TDealNational
{
    TSplitAmount ClientBgn, ClientIvat, ClientTotal, ClientPaid, ClientDue;
    TSplitAmount KarvBgn, KarvIvat, KarvTotal, KarvPaid, KarvDue;
    QVariant SPrice;
    QDate RfqDate;
};
// Fills the before-the-day parts of the totals and dues from those of the
// net, VAT and paid (a register row's total is its net + VAT, its due its
// total - paid), so the statement sums three columns per side, not five.
void DeriveBeforeDay(TDealNational &national);
// The row's national columns in the report's currency, written into row.
void ConvertDealRow(const TDealNational &national, const TReportCurrency &currency, TDealRow &row);

}  // namespace reports
