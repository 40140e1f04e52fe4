/*
 * Computes the deal reports' per-row columns, request bands and footer totals in one pass over
 * rows held in memory, and converts national amounts into a report's currency. PassDealRows calls
 * CalcDealRow for each row, and CalcDealRow calls TermDate for the two deadlines, using a holiday
 * set the caller reads once. ConvertDealRow reads the before-the-changeover parts of the totals
 * and dues, which DeriveBeforeDay fills from net, VAT and paid, so DeriveBeforeDay runs before the
 * conversion.
 */
#include "reports/report_rows.h"

#include "framework/text/business_utils.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"

namespace reports {

QDate TermDate(const QDate &start, int days, int kind, const QSet<QDate> &holidays)
{
    if (!start.isValid())
        return QDate();
    // Any kind other than WorkingDays adds plain calendar days, and negative days go backwards.
    if (kind != WorkingDays)
        return start.addDays(days);
    QDate d = start;
    // The loop stops only after counting `days` qualifying days, so 0 or fewer returns start
    // itself. A Friday start with 2 working days and no holidays steps over Saturday and Sunday,
    // counts Monday as 1 and Tuesday as 2, and returns Tuesday.
    for (int left = days; left > 0;) {
        d = d.addDays(1);
        if (d.dayOfWeek() < 6 && !holidays.contains(d))
            --left;
    }
    return d;
}

namespace {

bool IsNull(const QVariant &v)
{
    // An unset QVariant and a typed NULL read from the database both count as NULL.
    return !v.isValid() || v.isNull();
}

double Num(const QVariant &v)
{
    return IsNull(v) ? 0.0 : v.toDouble();
}

}  // namespace

TDealRowCalc CalcDealRow(const TDealRow &row, const QSet<QDate> &holidays)
{
    TDealRowCalc c;
    // VAT is computed only when WITH_VAT is exactly 1; any other value gives 0.
    c.SVat = row.KarvVat == 1 ? roundx2(Num(row.SPrice) * 0.2) : 0.0;
    c.CGross = Num(row.ClientTotal);
    c.SGross = Num(row.KarvTotal);
    // Only a NULL due falls back to the gross; a stored 0 stays 0.
    c.ClientDueD = IsNull(row.ClientDue) ? c.CGross : row.ClientDue.toDouble();
    c.KarvDueD = IsNull(row.KarvDue) ? c.SGross : row.KarvDue.toDouble();
    // When the send date is missing, the deadline stays an invalid QDate.
    if (row.ClientSendDate.isValid())
        c.ConfDeadline = TermDate(row.ClientSendDate, row.ConfDays, row.ConfPcs, holidays);
    if (row.KarvSendDate.isValid())
        c.SDeadline = TermDate(row.KarvSendDate, row.SDays, row.SPcs, holidays);
    return c;
}

TDealPass PassDealRows(const std::vector<TDealRow> &rows, const QSet<QDate> &holidays)
{
    TDealPass p;
    p.Flags.reserve(rows.size());
    p.Calc.reserve(rows.size());
    bool band = false;
    QVariant previous;
    TDealTotals &t = p.Totals;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TDealRow &r = rows[i];
        TRowFlags f;
        // Requests are told apart by comparing RfqId with the previous row's, so rows must arrive
        // grouped by request. A request that reappears after another one starts a new band and
        // adds its carrier amounts again.
        f.IsRfq = i == 0 || r.RfqId != previous;
        previous = r.RfqId;
        if (f.IsRfq)
            band = !band;
        f.AltRec = band;
        const TDealRowCalc c = CalcDealRow(r, holidays);
        t.ClientBgn += Num(r.ClientBgn);
        t.ClientIvat += Num(r.ClientIvat);
        t.CGross += c.CGross;
        t.ClientPaid += Num(r.ClientPaid);
        t.ClientDueD += c.ClientDueD;
        // Only the IS_RFQ row adds the request's carrier amounts, while client amounts add on
        // every row.
        if (f.IsRfq) {
            t.KarvBgn += Num(r.KarvBgn);
            t.KarvIvat += Num(r.KarvIvat);
            t.SGross += c.SGross;
            t.KarvPaid += Num(r.KarvPaid);
            t.KarvDueD += c.KarvDueD;
        }
        p.Flags.push_back(f);
        p.Calc.push_back(c);
    }
    return p;
}

double SumOncePerKey(const std::vector<std::pair<QVariant, QVariant>> &rows)
{
    // Keys compare by their toString() text, so keys of different types with the same text merge.
    // A later amount for a key already seen is ignored, even if it differs.
    QSet<QString> seen;
    double sum = 0;
    for (const auto &[key, amount] : rows) {
        const QString k = key.toString();
        if (seen.contains(k))
            continue;
        seen.insert(k);
        sum += Num(amount);
    }
    return sum;
}

}  // namespace reports

namespace reports {

double TReportCurrency::Convert(double amount, const QDate &rowDate) const
{
    // An undated row is taken to be on the report's side and is returned unconverted.
    if (!rowDate.isValid())
        return amount;
    return ToNational(amount, rowDate, Date);
}

QVariant TReportCurrency::Convert(const QVariant &amount, const QDate &rowDate) const
{
    if (IsNull(amount))
        return QVariant();
    return Convert(amount.toDouble(), rowDate);
}

QVariant TReportCurrency::ConvertSplit(const QVariant &total, const QVariant &beforeDay) const
{
    if (IsNull(total))
        return QVariant();
    const QDate day = EuroChangeoverDate();
    const double before = Num(beforeDay);
    // When nothing falls before the changeover, the whole total is dated on the changeover day and
    // converted as one amount.
    if (before == 0)
        return Convert(total.toDouble(), day);
    // Only the part on the far side of the report's currency is converted. With a total of 300 and
    // 100 before the day, fromDay is 200, and a euro report returns 200 + ToNational(100, the day
    // before, Date), rounded to the cent.
    const double fromDay = roundx2(total.toDouble() - before);
    if (Euro)
        return roundx2(fromDay + ToNational(before, day.addDays(-1), Date));
    return roundx2(roundx2(before) + ToNational(fromDay, day, Date));
}

TReportCurrency ReportCurrency(const QDate &from, const QDate &to)
{
    TReportCurrency c;
    c.Date = to.isValid() ? to : Clock::today();
    c.Euro = NationalCurrency(c.Date).euro;
    // A period wholly in leva, or wholly in euro, is never marked Converted.
    c.Converted = c.Euro && (!from.isValid() || !SameNationalCurrency(from, c.Date));
    return c;
}

namespace {

QVariant Plus(const QVariant &a, const QVariant &b, double sign)
{
    // When both parts are NULL the result stays NULL; a single NULL counts as 0.
    if (IsNull(a) && IsNull(b))
        return QVariant();
    return roundx2(Num(a) + sign * Num(b));
}

}  // namespace

void DeriveBeforeDay(TDealNational &n)
{
    n.ClientTotal.BeforeDay = Plus(n.ClientBgn.BeforeDay, n.ClientIvat.BeforeDay, 1);
    // The due's part is built from the total's part computed on the line above, so the total line
    // must come first.
    n.ClientDue.BeforeDay = Plus(n.ClientTotal.BeforeDay, n.ClientPaid.BeforeDay, -1);
    n.KarvTotal.BeforeDay = Plus(n.KarvBgn.BeforeDay, n.KarvIvat.BeforeDay, 1);
    n.KarvDue.BeforeDay = Plus(n.KarvTotal.BeforeDay, n.KarvPaid.BeforeDay, -1);
}

void ConvertDealRow(const TDealNational &n, const TReportCurrency &c, TDealRow &row)
{
    row.ClientBgn = c.ConvertSplit(n.ClientBgn.Total, n.ClientBgn.BeforeDay);
    row.ClientIvat = c.ConvertSplit(n.ClientIvat.Total, n.ClientIvat.BeforeDay);
    row.ClientTotal = c.ConvertSplit(n.ClientTotal.Total, n.ClientTotal.BeforeDay);
    row.ClientPaid = c.ConvertSplit(n.ClientPaid.Total, n.ClientPaid.BeforeDay);
    row.ClientDue = c.ConvertSplit(n.ClientDue.Total, n.ClientDue.BeforeDay);
    row.KarvBgn = c.ConvertSplit(n.KarvBgn.Total, n.KarvBgn.BeforeDay);
    row.KarvIvat = c.ConvertSplit(n.KarvIvat.Total, n.KarvIvat.BeforeDay);
    row.KarvTotal = c.ConvertSplit(n.KarvTotal.Total, n.KarvTotal.BeforeDay);
    row.KarvPaid = c.ConvertSplit(n.KarvPaid.Total, n.KarvPaid.BeforeDay);
    row.KarvDue = c.ConvertSplit(n.KarvDue.Total, n.KarvDue.BeforeDay);
    // The agreed freight is not split: it converts as one amount by the request's date.
    row.SPrice = c.Convert(n.SPrice, n.RfqDate);
}

}  // namespace reports
