/*
 * Turns the filter controls of the deal list, the document list and the deal pick list into
 * condition text with named parameters and a caption. It also builds the deal list statement and
 * formats the status, number, expense and info texts the screens show. Each filter starts from a
 * condition that always holds and appends an " and ..." clause for each filled control. Number
 * bounds count only when the text is whole digits, and dates only when valid. Carrier and client
 * IDs go into the text as numbers, while the other values go as parameters. The caption joins the
 * non-empty parts with ", " in a fixed order.
 */
#include "orders/deal_rules.h"

#include "framework/text/business_utils.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

#include <cmath>

#include <QStringList>

namespace deals {

namespace {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Only the valid ends appear. A from date alone gives "от <date>", both give "от <date> до
// <date>", and neither gives an empty part, which joinCaption drops.
QString period(const QDate &from, const QDate &to)
{
    QStringList parts;
    if (from.isValid())
        parts << QStringLiteral("от ") + FormatDate(from);
    if (to.isValid())
        parts << QStringLiteral("до ") + FormatDate(to);
    return parts.join(QLatin1Char(' '));
}

// Uses the same IsWholeNumberText test as the filters, so the caption names a bound exactly when
// the condition holds it. " 12 " gives "от № 12".
QString numbers(const QString &from, const QString &to)
{
    QStringList parts;
    if (IsWholeNumberText(from))
        parts << QStringLiteral("от № ") + from.trimmed();
    if (IsWholeNumberText(to))
        parts << QStringLiteral("до № ") + to.trimmed();
    return parts.join(QLatin1Char(' '));
}

// Empty parts are skipped, so a missing part leaves no doubled ", ".
QString joinCaption(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QStringLiteral(", "));
}

}  // namespace

// True only for ASCII digits after trimming. " 0042 " passes. "", "12-3", "+5" and "1 2" fail.
bool IsWholeNumberText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Tabs 1 and 2 match the STATUS 0 and STATUS 1 clauses of the list filters. Any other tab number
// means all rows.
QString TabCaption(int tab)
{
    switch (tab) {
    case 1:
        return QStringLiteral("Висящи");
    case 2:
        return QStringLiteral("Документация");
    default:
        return QStringLiteral("всички");
    }
}

TDealFilter DealListFilter(const TDealListFilterInput &in)
{
    TDealFilter f;
    // Keeps only loads that have a deal number and belong to a request.
    f.text = QStringLiteral(" l.DEAL_NO is not null  and l.RFQ_ID > 0 ");
    // Deal numbers compare as text ("125-01" >= "125").
    if (IsWholeNumberText(in.numberFrom)) {
        // As text, "99" sorts after "125". A range from "100" to "125" therefore excludes "99" but
        // includes "1000".
        f.text += QStringLiteral(" and l.DEAL_NO >= :DEAL_FROM ");
        f.params.insert(QStringLiteral("DEAL_FROM"), in.numberFrom.trimmed());
    }
    if (IsWholeNumberText(in.numberTo)) {
        f.text += QStringLiteral(" and l.DEAL_NO <= :DEAL_TO ");
        f.params.insert(QStringLiteral("DEAL_TO"), in.numberTo.trimmed());
    }
    if (in.dateFrom.isValid()) {
        // The deal list filters on the request's RFQ_DATE. The pick list filters on the load's
        // DEAL_DATE instead.
        f.text += QStringLiteral(" and r.RFQ_DATE >= :RFQ_DATE_FROM");
        f.params.insert(QStringLiteral("RFQ_DATE_FROM"), in.dateFrom);
    }
    if (in.dateTo.isValid()) {
        f.text += QStringLiteral(" and r.RFQ_DATE <= :RFQ_DATE_TO");
        f.params.insert(QStringLiteral("RFQ_DATE_TO"), in.dateTo);
    }
    if (in.tab == 1)
        f.text += QStringLiteral(" and l.STATUS =0");
    else if (in.tab == 2)
        f.text += QStringLiteral(" and l.STATUS = 1");
    // Only a positive ID filters, so 0 means any carrier. The number goes into the text with no
    // parameter.
    if (in.carrierId > 0)
        f.text += QStringLiteral(" and r.karvonel_id = ") + QString::number(in.carrierId);
    if (in.clientId > 0)
        f.text += QStringLiteral(" and c.client_id = ") + QString::number(in.clientId);
    // A deal number range picks the loads by their own index: from the
    // requests, the server would read that range again for every request.
    f.requestsFirst = (in.dateFrom.isValid() || in.dateTo.isValid() || in.carrierId > 0) &&
                      !IsWholeNumberText(in.numberFrom) && !IsWholeNumberText(in.numberTo);
    // Tab 2 with numbers 10 and 20 and nothing else gives "Документация, от № 10 до № 20".
    f.caption = joinCaption({TabCaption(in.tab), numbers(in.numberFrom, in.numberTo), period(in.dateFrom, in.dateTo),
                             in.carrierId > 0 ? in.carrierName : QString(),
                             in.clientId > 0 ? in.clientName : QString()});
    return f;
}

// requestsFirst only chooses which table the read starts from. Columns, joins and order are the
// same in both forms.
QString DealListSql(bool requestsFirst)
{
    // Only the load's columns the window reads: the rest (places, notes,
    // hours) would widen every row the server sorts and sends. Two requests
    // may share the digits of a deal number ("12A", "12B"): the request key
    // in the order keeps their deals apart.
    static const QString columns = QStringLiteral(
        "select l.ID,l.RFQ_ID,l.RFQ_ADDRESS_ID,l.PRIME,l.DEAL_NO,l.DEAL_NO_I,l.DEAL_DATE,l.DEAL_INFO,"
        "l.STATUS,l.LOAD_CODE,l.UNLOAD_CODE,l.INVOICED,r.KARVONEL_ID, sp.NAME KARVONEL_D,c.CLIENT_ID,"
        "cl.name CLIENT_D, r.TRUCK_REGISTRATION,r.TRAILER_REGISTRATION,r.PRICE, c.IS_CONTRACT,c.CONF_NO,c.CONF_DATE,"
        "r.RFQ_DATE, (select sum(AMT_TOTAL) from RFQ_EXPENSES where RFQ_LOADS_ID=l.ID) EXPENSES, "
        "l.INVOICED+r.INVOICED INVOICED_D ");
    static const QString fromLoads = QStringLiteral(
        "from RFQ_LOADS l left outer join RFQ r on(l.RFQ_ID=R.ID) "
        "left outer join KARVONELS sp on(r.KARVONEL_ID=sp.ID) left outer join RFQ_CONFIRM c "
        "on(l.RFQ_ADDRESS_ID=c.ID) left outer join CLIENTS cl on(c.CLIENT_ID=cl.ID) ");
    // The outer join fixes the order in which the server reads: the
    // requests first, whatever the index statistics say. The condition on
    // the load (its deal number is set) drops a request without loads.
    static const QString fromRequests = QStringLiteral(
        "from RFQ r left outer join RFQ_LOADS l on(l.RFQ_ID=R.ID) "
        "left outer join KARVONELS sp on(r.KARVONEL_ID=sp.ID) left outer join RFQ_CONFIRM c "
        "on(l.RFQ_ADDRESS_ID=c.ID) left outer join CLIENTS cl on(c.CLIENT_ID=cl.ID) ");
    static const QString rest = QStringLiteral("where (1=1) Order by r.rfq_no,l.RFQ_ID,l.DEAL_NO_I");
    return columns + (requestsFirst ? fromRequests : fromLoads) + rest;
}

TDealFilter DocumentListFilter(const TDocumentFilterInput &in)
{
    TDealFilter f;
    f.text = QStringLiteral("1=1");
    // Document numbers are whole numbers: compared as numbers.
    if (IsWholeNumberText(in.numberFrom)) {
        f.text += QStringLiteral(" and c.CONF_NO >= :CONF_FROM");
        // The trimmed digits are converted to a number, so " 007" binds as 7.
        f.params.insert(QStringLiteral("CONF_FROM"), in.numberFrom.trimmed().toLongLong());
    }
    if (IsWholeNumberText(in.numberTo)) {
        f.text += QStringLiteral(" and c.CONF_NO <= :CONF_TO");
        f.params.insert(QStringLiteral("CONF_TO"), in.numberTo.trimmed().toLongLong());
    }
    if (in.dateFrom.isValid()) {
        // Filters on the document date, CONF_DATE, but uses the same parameter names as the deal
        // list.
        f.text += QStringLiteral(" and c.CONF_DATE >= :RFQ_DATE_FROM");
        f.params.insert(QStringLiteral("RFQ_DATE_FROM"), in.dateFrom);
    }
    if (in.dateTo.isValid()) {
        f.text += QStringLiteral(" and c.CONF_DATE <= :RFQ_DATE_TO");
        f.params.insert(QStringLiteral("RFQ_DATE_TO"), in.dateTo);
    }
    // Deal numbers carry a "-": any typed text filters, exactly.
    const QString deal = in.dealNo.trimmed();
    if (!deal.isEmpty()) {
        f.text += QStringLiteral(" and c.DEAL_NO = :DEAL_NO ");
        f.params.insert(QStringLiteral("DEAL_NO"), deal);
    }
    // The tabs filter the document's own STATUS, not the load's.
    if (in.tab == 1)
        f.text += QStringLiteral(" and c.STATUS = 0");
    else if (in.tab == 2)
        f.text += QStringLiteral(" and c.STATUS = 1");
    if (in.clientId > 0)
        f.text += QStringLiteral(" and c.client_id = ") + QString::number(in.clientId);
    // A typed deal number appears in the caption as "сделка <number>".
    f.caption = joinCaption({TabCaption(in.tab), numbers(in.numberFrom, in.numberTo), period(in.dateFrom, in.dateTo),
                             deal.isEmpty() ? QString() : QStringLiteral("сделка ") + deal,
                             in.clientId > 0 ? in.clientName : QString()});
    return f;
}

TDealFilter DealPickFilter(const TDealPickFilterInput &in)
{
    TDealFilter f;
    f.text = QStringLiteral("(1=1) and l.DEAL_NO is not null and l.RFQ_ID > 0 ");
    if (IsWholeNumberText(in.numberFrom)) {
        f.text += QStringLiteral(" and l.DEAL_NO >= :DEAL_FROM ");
        f.params.insert(QStringLiteral("DEAL_FROM"), in.numberFrom.trimmed());
    }
    if (IsWholeNumberText(in.numberTo)) {
        f.text += QStringLiteral(" and l.DEAL_NO <= :DEAL_TO ");
        f.params.insert(QStringLiteral("DEAL_TO"), in.numberTo.trimmed());
    }
    if (in.dateFrom.isValid()) {
        // The pick list filters on the load's DEAL_DATE.
        f.text += QStringLiteral(" and l.DEAL_DATE >= :RFQ_DATE_FROM");
        f.params.insert(QStringLiteral("RFQ_DATE_FROM"), in.dateFrom);
    }
    if (in.dateTo.isValid()) {
        f.text += QStringLiteral(" and l.DEAL_DATE <= :RFQ_DATE_TO");
        f.params.insert(QStringLiteral("RFQ_DATE_TO"), in.dateTo);
    }
    // Keeps statuses 0 and 1 and drops 2 and 4.
    if (in.activeOnly)
        f.text += QStringLiteral(" and l.STATUS < 2");
    f.caption = joinCaption({in.activeOnly ? QStringLiteral("Активни") : QStringLiteral("всички"),
                             numbers(in.numberFrom, in.numberTo), period(in.dateFrom, in.dateTo)});
    return f;
}

// Maps codes 0, 1, 2 and 4. Code 3, any other code and null give empty text.
QString DealStatusText(const QVariant &status)
{
    if (isNull(status))
        return QString();
    switch (status.toInt()) {
    case 0:
        return QStringLiteral("Висяща");
    case 1:
        return QStringLiteral("Докум.");
    case 2:
        return QStringLiteral("Прикл.");
    case 4:
        return QStringLiteral("Сторн.");
    default:
        return QString();
    }
}

// Maps codes 0 to 2. Any other code and null give empty text.
QString DocumentStatusText(const QVariant &status)
{
    if (isNull(status))
        return QString();
    switch (status.toInt()) {
    case 0:
        return QStringLiteral("Висяща");
    case 1:
        return QStringLiteral("Недок.");
    case 2:
        return QStringLiteral("Прикл.");
    default:
        return QString();
    }
}

QString PickStatusText(const QVariant &status)
{
    // Status 4 is left blank in the pick list. Every other code gets the DealStatusText label.
    if (isNull(status) || status.toInt() == 4)
        return QString();
    return DealStatusText(status);
}

QString DocumentNumberText(const QVariant &confNo, const QVariant &isContract)
{
    if (isNull(confNo))
        return QString();
    // Only IS_CONTRACT 1 gives "Д-", and null or any other value gives "П-". CONF_NO 57 with
    // IS_CONTRACT 1 gives "Д-57".
    const bool contract = !isNull(isContract) && isContract.toInt() == 1;
    return (contract ? QStringLiteral("Д-") : QStringLiteral("П-")) + QString::number(confNo.toLongLong());
}

QString ExpensesText(const QVariant &sum)
{
    // Compared in cents: a sum that shows 0.00 is no expense.
    if (!isNull(sum) && std::llround(sum.toDouble() * 100.0) > 0)
        return QStringLiteral("ДА");
    return QStringLiteral("НЕ");
}

QString DocumentInfoText(const TDocumentInfoInput &in)
{
    // A null value counts as 0.
    auto num = [](const QVariant &v) { return FormatFloat(isNull(v) ? 0.0 : v.toDouble()); };
    if (in.isContract) {
        // Remaining equals the total minus the counted amount, with null counting as 0. A contract
        // for 10 runs with 3 counted shows 7 remaining runs.
        const double remainingDeals = (isNull(in.totalDeals) ? 0.0 : in.totalDeals.toDouble()) -
                                      (isNull(in.countDeals) ? 0.0 : in.countDeals.toDouble());
        const double remainingWeight = (isNull(in.totalWeight) ? 0.0 : in.totalWeight.toDouble()) -
                                       (isNull(in.countWeight) ? 0.0 : in.countWeight.toDouble());
        // A contract line shows the period, the totals and the remainders, set apart by fixed runs
        // of 14 and 15 spaces.
        return QStringLiteral(" период: ") + FormatDate(in.startDate) + QStringLiteral(" - ") + FormatDate(in.endDate) +
               QString(14, QLatin1Char(' ')) + num(in.totalDeals) + QStringLiteral("бр, ") + num(in.totalWeight) +
               QStringLiteral("t") + QString(15, QLatin1Char(' ')) + QStringLiteral("ост. ") +
               FormatFloat(remainingDeals) + QStringLiteral("бр, ") + FormatFloat(remainingWeight) + QStringLiteral("t");
    }
    QString s;
    // Truck and trailer appear only when filled. The load date, freight and cargo always appear.
    if (!in.truck.isEmpty())
        s += QStringLiteral(" влекач: ") + in.truck;
    if (!in.trailer.isEmpty())
        s += QStringLiteral(" ремарке: ") + in.trailer;
    s += QStringLiteral("   дата на товарене: ") + FormatDate(in.loadDate);
    // The currency follows the document date. A euro date gives a space and the short name after
    // the amount, otherwise "лв" follows directly. A null price shows only the currency.
    const TNationalCurrency national = NationalCurrency(in.documentDate);
    s += QStringLiteral("   навло: ") + (isNull(in.price) ? QString() : FormatMoney(in.price.toDouble())) +
         (national.euro ? QLatin1Char(' ') + national.shortBG : QStringLiteral("лв"));
    s += QStringLiteral("   товар: ") + in.description;
    return s;
}

}  // namespace deals
