/*
 * Builds the SQL text of the management reports as plain strings, one line per source, condition
 * and order item, joined with newlines. BalanceQuery assembles the deal statement from three
 * parts: a fixed column list, six per-side sums dated by RegisterRowDate, and a TBalanceQuery's
 * extra columns, joins and WHERE lines. UnpaidQuery and DetailedQuery only fill a TBalanceQuery
 * for it, while the payment, expense and commission statements are built on their own. Each filter
 * pairs a flag parameter with a condition, and binding the flag to its set number turns that
 * condition off. Every named parameter in the text therefore needs a bound value.
 */
#include "reports/report_sql.h"

namespace reports {

namespace {

// Renders a payment term as text: the day count cast to VARCHAR(5), a blank, then one of two
// labels chosen by PRICE_PCS (2 picks the first label, any other value the second). The alias
// fills both %1 spots, so TermText("rc") reads rc.PRICE_DAYS and rc.PRICE_PCS; PRICE_DAYS 30 with
// PRICE_PCS 2 gives 30, a blank and the first label.
QString TermText(const char *alias)
{
    const QString a = QLatin1String(alias);
    return QStringLiteral("CAST(%1.PRICE_DAYS as VARCHAR(5))||' '||case %1.PRICE_PCS when 2 then 'р.дни' else "
                          "'к.дни' end")
        .arg(a);
}

}  // namespace

// Coalesce takes the first non-null date. A client row with INVOICE_DATE set uses it; one without
// falls back to rc.CONF_DATE, then r.RFQ_DATE. The carrier form skips the confirmation, so it
// needs only i and r in scope, while the client form also needs rc.
QString RegisterRowDate(RegisterDateSide side)
{
    return side == RegisterDateSide::Client ? QStringLiteral("coalesce(i.INVOICE_DATE, rc.CONF_DATE, r.RFQ_DATE)")
                                            : QStringLiteral("coalesce(i.INVOICE_DATE, r.RFQ_DATE)");
}

// Assembles the statement in a fixed order: the select list, the ten fixed joins followed by
// options.ExtraJoins, the WHERE lines, the optional AfterStatus, the price line with AfterPrice
// unless WithoutPriceCondition is set, and the ORDER BY.
QString BalanceQuery(const TBalanceQuery &o)
{
    // Every fixed item ends in a comma because the sum columns are appended after it as one more
    // element; that element is the only one without a trailing comma.
    QStringList columns = {
        QStringLiteral("rl.ID, rl.RFQ_ID,"),
        QStringLiteral("rl.DEAL_NO, rl.DEAL_DATE, r.RFQ_DATE,"),
        QStringLiteral("coalesce(cc1.CODE,'')||'-'||coalesce(cc2.CODE,'') DESTINATION,"),
        QStringLiteral("rc.PRICE_DAYS CONF_PRICE_DAYS, rc.PRICE_PCS CONF_PRICE_PCS,"),
        TermText("rc") + QStringLiteral(" C_TERM_DAYS,"),
        QStringLiteral("c.NAME C_NAME,"),
        QStringLiteral("cinv.INVOICE_NO CLIENT_INVOICE, cinv.INVOICE_SEND_DATE CLIENT_SEND_DATE,"),
        QStringLiteral("cinv.INVOICE_AMOUNT CLIENT_AMOUNT, cr3.TYPE CLIENT_AMOUNT_CURRENCY,"),
        QStringLiteral("cinv.INVOICE_BGN CLIENT_BGN_N, cinv.INVOICE_VAT CLIENT_IVAT_N, cinv.INVOICE_BGN_TOTAL CLIENT_TOTAL_N,"),
        QStringLiteral("cinv.INVOICE_PAID CLIENT_PAID_N, cinv.INVOICE_DUE_AMOUNT CLIENT_DUE_N,"),
        QStringLiteral("r.PRICE_DAYS S_PRICE_DAYS, r.PRICE_PCS S_PRICE_PCS,"),
        TermText("r") + QStringLiteral(" S_TERM_DAYS,"),
        QStringLiteral("s.NAME S_NAME,"),
        QStringLiteral("r.PRICE S_PRICE_N, r.WITH_VAT KARV_VAT,"),
        QStringLiteral("sinv.INVOICE_NO KARV_INVOICE, sinv.INVOICE_SEND_DATE KARV_SEND_DATE,"),
        QStringLiteral("sinv.INVOICE_AMOUNT KARV_AMOUNT, cr4.TYPE KARV_AMOUNT_CURRENCY,"),
        QStringLiteral("sinv.INVOICE_BGN KARV_BGN_N, sinv.INVOICE_VAT KARV_IVAT_N, sinv.INVOICE_BGN_TOTAL KARV_TOTAL_N,"),
        QStringLiteral("sinv.INVOICE_PAID KARV_PAID_N, sinv.INVOICE_DUE_AMOUNT KARV_DUE_N,"),
    };
    // The part of the register's net, VAT and paid sums dated before the
    // changeover (:EURO_DAY; its total and due follow from these, as every
    // register row's do): one indexed sum per side and column, the client's by load
    // (RFQ_INVOICES_IDX1), the carrier's by request (RFQ_INVOICES_IDX2).
    const struct
    {
        const char *column;
        const char *alias;
    } sums[] = {{"AMT_BG", "BGN"}, {"VAT", "IVAT"}, {"PAID_AMOUNT", "PAID"}};
    // Built in loop order, so the six aliases come out interleaved: CLIENT_BGN_B, KARV_BGN_B,
    // CLIENT_IVAT_B, KARV_IVAT_B, CLIENT_PAID_B, KARV_PAID_B.
    QStringList split;
    for (const auto &sum : sums) {
        // Client sums key on the load with IO_TYPE 1 and date rows by the client form of
        // RegisterRowDate. The carrier sums key on the request with IO_TYPE 2 and use the carrier
        // form. A load with no rows before :euro_day gets NULL rather than 0, since SQL's sum over
        // no rows is null.
        split << QStringLiteral("(select sum(i.%1) from RFQ_INVOICES i where i.RFQ_LOADS_ID = rl.id and i.IO_TYPE = 1"
                                " and %2 < :euro_day) CLIENT_%3_B")
                     .arg(QLatin1String(sum.column), RegisterRowDate(RegisterDateSide::Client),
                          QLatin1String(sum.alias));
        split << QStringLiteral("(select sum(i.%1) from RFQ_INVOICES i where i.RFQ_ID = r.id and i.IO_TYPE = 2"
                                " and %2 < :euro_day) KARV_%3_B")
                     .arg(QLatin1String(sum.column), RegisterRowDate(RegisterDateSide::Carrier),
                          QLatin1String(sum.alias));
    }
    // The six subqueries become a single element joined by comma-newline, which leaves no comma
    // after the last one.
    columns << split.join(QStringLiteral(",\n"));
    // When extras follow, that last element needs a comma: two extras A and B give
    // "...KARV_PAID_B," then "A," then "B".
    if (!o.ExtraColumns.isEmpty())
        columns.last() += QLatin1Char(',');
    // Each extra except the last gets a trailing comma, so the select list never ends in one
    // before FROM.
    for (qsizetype i = 0; i < o.ExtraColumns.size(); ++i)
        columns << o.ExtraColumns.at(i) + (i + 1 < o.ExtraColumns.size() ? QStringLiteral(",") : QString());

    QStringList lines;
    lines << QStringLiteral("select") << columns;
    // The invoice-info procedures are LEFT JOINed on (1=1), so a deal keeps its row even when a
    // procedure returns nothing; the cinv or sinv columns are then null.
    lines << QStringLiteral("from RFQ_LOADS rl")
          << QStringLiteral("inner JOIN RFQ r on (rl.rfq_id = r.id)")
          << QStringLiteral("inner JOIN RFQ_CONFIRM rc on (rl.rfq_ADDRESS_id = rc.id)")
          << QStringLiteral("LEFT JOIN GET_DEAL_INVOICE_INFO(1,0,rl.id) cinv on (1=1)")
          << QStringLiteral("LEFT JOIN GET_DEAL_INVOICE_INFO(2,r.id,0) sinv on (1=1)")
          << QStringLiteral("LEFT JOIN COUNTRIES cc1 on (cc1.id = rl.load_country)")
          << QStringLiteral("LEFT JOIN COUNTRIES cc2 on (cc2.id = rl.unload_country)")
          << QStringLiteral("LEFT JOIN CLIENTS   c on (c.id = rc.client_id)")
          << QStringLiteral("LEFT JOIN KARVONELS s on (s.id = r.karvonel_id)")
          << QStringLiteral("LEFT JOIN CURRENCIES cr3 on (cr3.id = cinv.invoice_currency)")
          << QStringLiteral("LEFT JOIN CURRENCIES cr4 on (cr4.id = sinv.invoice_currency)");
    // Option joins come after the fixed ones, so they can refer to the aliases joined above, as
    // DetailedQuery's join does with rl.id.
    lines << o.ExtraJoins;
    // Each bracket pairs a flag with its condition. Binding :from_filter to 2 makes the first
    // alternative true and lifts the lower date bound; any other value applies r.rfq_date >=
    // :from_date. Likewise, 4 lifts the client filter, 5 the carrier filter and 3 the upper date
    // bound.
    lines << QStringLiteral("where ((2=:from_filter) or (r.rfq_date >= :from_date)) and")
          << QStringLiteral("((4=:client_filter) or (rc.client_id = :client_id)) and")
          << QStringLiteral("((5=:karvonel_filter) or (r.karvonel_id = :karvonel_id)) and")
          << QStringLiteral("((3=:to_filter) or (r.rfq_date <= :to_date)) and")
          << QStringLiteral("((rl.status in (1,2)))");
    // AfterStatus lands directly after the status line, so it must begin with "and", as
    // UnpaidQuery's lines do.
    if (!o.AfterStatus.isEmpty())
        lines << o.AfterStatus;
    // AfterPrice is emitted only together with the price line; with WithoutPriceCondition set, it
    // is dropped even when filled.
    if (!o.WithoutPriceCondition) {
        lines << QStringLiteral("and rc.PRICE >0");
        if (!o.AfterPrice.isEmpty())
            lines << o.AfterPrice;
    }
    // Ordering by number then id keeps a request's loads together even when two requests share an
    // rfq_no.
    lines << QStringLiteral("Order by r.rfq_no, r.id, rl.deal_no, rl.deal_date");
    return lines.join(QLatin1Char('\n'));
}

bool IsClientSide(UnpaidKind kind)
{
    // Only the two client kinds count as client side; both carrier kinds give false.
    return kind == UnpaidKind::ClientsBGN || kind == UnpaidKind::ClientsEUR;
}

// Fills only the two WHERE additions and keeps the price line, so the due-amount condition follows
// "and rc.PRICE >0". The party's bgint type (1 or 2) selects the group, and the matching side's
// due amount must be positive.
TBalanceQuery UnpaidQuery(UnpaidKind kind)
{
    TBalanceQuery q;
    switch (kind) {
    case UnpaidKind::ClientsBGN:
        q.AfterStatus = QStringLiteral("and c.client_bgint_type=1");
        q.AfterPrice = QStringLiteral("and cinv.invoice_due_amount > 0");
        break;
    case UnpaidKind::ClientsEUR:
        q.AfterStatus = QStringLiteral("and c.client_bgint_type=2");
        q.AfterPrice = QStringLiteral("and cinv.invoice_due_amount > 0");
        break;
    case UnpaidKind::KarvonelsBGN:
        q.AfterStatus = QStringLiteral("and s.karvonel_bgint_type = 1");
        q.AfterPrice = QStringLiteral("and sinv.invoice_due_amount > 0");
        break;
    case UnpaidKind::KarvonelsEUR:
        q.AfterStatus = QStringLiteral("and s.karvonel_bgint_type = 2");
        q.AfterPrice = QStringLiteral("and sinv.invoice_due_amount > 0");
        break;
    }
    return q;
}

// Client payments join RFQ_PAYMENTS by load, carrier payments by request. Because the carrier join
// goes through the request, a request with three loads repeats each of its payments on three rows.
// The period bounds pay_date, and binding type_filter to 6 lifts the payment-type condition.
QString PaymentsRegisterQuery(RegisterSide side)
{
    const bool client = side == RegisterSide::Client;
    QStringList lines = {
        QStringLiteral("Select"),
        QStringLiteral("rl.id LOAD_ID, rl.DEAL_no, rl.DEAL_date,"),
        QStringLiteral("c.name C_NAME,"),
        QStringLiteral("c.client_bgint_type C_BGINT_TYPE,"),
        QStringLiteral("s.name S_NAME,"),
        QStringLiteral("s.karvonel_bgint_type S_BGINT_TYPE,"),
        QStringLiteral("pmt.*,inv.invoice_no,inv.invoice_date"),
        QStringLiteral("from RFQ_LOADS rl"),
        QStringLiteral("inner JOIN RFQ r on (rl.rfq_id = r.id)"),
        QStringLiteral("inner JOIN RFQ_CONFIRM rc on (rl.rfq_ADDRESS_id = rc.id)"),
        client ? QStringLiteral("inner JOIN RFQ_PAYMENTS pmt on (rl.id = pmt.rfq_load_id)")
               : QStringLiteral("inner JOIN RFQ_PAYMENTS pmt on (r.id = pmt.rfq_id)"),
        QStringLiteral("inner JOIN RFQ_INVOICES inv on (inv.id = pmt.invoice_id)"),
        QStringLiteral("LEFT JOIN CLIENTS   c on (c.id = rc.client_id)"),
        QStringLiteral("LEFT JOIN KARVONELS s on (s.id = r.karvonel_id)"),
        client ? QStringLiteral("where pmt.IO_TYPE=1 and ((2=:from_filter) or (pmt.pay_date >= :from_date)) and")
               : QStringLiteral("where pmt.IO_TYPE=2 and ((2=:from_filter) or (pmt.pay_date >= :from_date)) and"),
        QStringLiteral("((4=:client_filter) or (rc.client_id = :client_id)) and"),
        QStringLiteral("((5=:karvonel_filter) or (r.karvonel_id = :karvonel_id)) and"),
        QStringLiteral("((6=:type_filter) or (pmt.payment_type = :payment_type)) and"),
        QStringLiteral("((3=:to_filter) or (pmt.pay_date <= :to_date)) and"),
        QStringLiteral("((rl.status in (1,2)))"),
        QStringLiteral("Order by pmt.pay_date,r.rfq_no,r.id,rl.deal_no, rl.deal_date"),
    };
    return lines.join(QLatin1Char('\n'));
}

TBalanceQuery DetailedQuery()
{
    TBalanceQuery q;
    // Dropping the price line keeps deals whose rc.PRICE is not above 0; AfterPrice stays empty,
    // so nothing else is lost.
    q.WithoutPriceCondition = true;
    // These three extras are appended after the sum columns using BalanceQuery's comma rule. The
    // expense sum is wrapped in coalesce, so a load without side-2 expenses reads 0 instead of
    // null.
    q.ExtraColumns = {
        QStringLiteral("rl.LOAD_GROSS_WEIGHT"),
        QStringLiteral("crp.GROSS_PROFIT RFQ_GROSS_PRIZE_N, crp.COMMISSION RFQ_COMMISSION"),
        // One indexed sum per load (RFQ_EXPENSES_IDX1), in the same statement.
        QStringLiteral("coalesce((select sum(e.AMT_TOTAL) from RFQ_EXPENSES e"
                       " where e.RFQ_LOADS_ID = rl.id and e.IO_TYPE = 2), 0) DEAL_EXPENSES_N"),
    };
    // Placed after the fixed joins, where rl is already in scope for the procedure's argument.
    q.ExtraJoins = {QStringLiteral("LEFT JOIN CALC_RFQ_PRIZES(rl.id) crp on (1=1)")};
    return q;
}

// Emits one SELECT block per Part, joins the blocks with union all, and adds a single order by
// over both.
QString PrizesReportQuery()
{
    // The two kinds of commission differ in the amount, the user credited and
    // the condition that leaves out zero amounts. The literals are CHAR(6)
    // on their own ("товар " with a blank): cast to VARCHAR(10).
    struct Part
    {
        const char *type;
        const char *prize;
        const char *creator;
        const char *nonZero;
    };
    const Part parts[] = {
        {"товар", "crp.LOAD_PRIZE", "rl.LOAD_CREATOR_ID", "(crp.load_prize<>0)"},
        // Only a circular request's truck earns (the procedure's rule): the
        // others are not computed a second time.
        {"камион", "crp.TRUCK_PRIZE / crp.LOAD_NUM", "r.RFQ_CREATOR_ID", "r.DOC_TYPE = 2 and (crp.truck_prize<>0)"},
    };
    QStringList lines;
    // The first block gets no union all before it because lines is still empty at that point.
    for (const Part &p : parts) {
        if (!lines.isEmpty())
            lines << QStringLiteral("union all");
        // The creator column feeds both the USERS join and the :uid filter, so each row is named
        // after, and filtered by, the same user.
        const QString creator = QLatin1String(p.creator);
        // Truck rows divide TRUCK_PRIZE by LOAD_NUM, so a truck prize of 90 on a three-load
        // request gives 30 on each load's row.
        lines << QStringLiteral("select rl.ID, rl.DEAL_NO, r.RFQ_DATE, rl.STATUS_DATE, crp.COMMISSION RFQ_COMMISSION,")
              << QStringLiteral("u.NAME LOAD_USER_NAME, cast('%1' as varchar(10)) PRIZE_TYPE, %2 USER_PRIZE, rl.DEAL_INFO")
                     .arg(QString::fromUtf8(p.type), QLatin1String(p.prize))
              << QStringLiteral("from RFQ_LOADS rl")
              << QStringLiteral("inner JOIN RFQ r on (rl.rfq_id = r.id)")
              << QStringLiteral("LEFT JOIN CALC_RFQ_PRIZES(rl.id) crp on (1=1)")
              << QStringLiteral("LEFT JOIN USERS u on (u.id = %1)").arg(creator)
              << QStringLiteral("where ((rl.status in (1,2))) and %1").arg(QLatin1String(p.nonZero))
              << QStringLiteral("and (1=:user_filter or (%1=:uid))").arg(creator)
              << QStringLiteral("and (1=:from_filter or r.RFQ_DATE>=:from_date)")
              << QStringLiteral("and (1=:to_filter or r.RFQ_DATE<=:to_date)");
    }
    // The positions refer to the select list: 2 is DEAL_NO, 1 is ID and 7 is PRIZE_TYPE.
    lines << QStringLiteral("order by 2,1,7");
    return lines.join(QLatin1Char('\n'));
}

QString ExpensesReportQuery()
{
    // Lists side-2 expenses joined by load. The period bounds the request date, and binding
    // type_filter to 6 lifts the expense-type condition, whose value is bound as :charge_type_id.
    const QStringList lines = {
        QStringLiteral("Select"),
        QStringLiteral("rl.id LOAD_ID, rl.DEAL_no, rl.DEAL_date,rl.rfq_id RFQ_ID, r.RFQ_DATE,"),
        QStringLiteral("c.name C_NAME,"),
        QStringLiteral("c.client_bgint_type C_BGINT_TYPE,"),
        QStringLiteral("s.name S_NAME,"),
        QStringLiteral("s.karvonel_bgint_type S_BGINT_TYPE,"),
        QStringLiteral("exp.*"),
        QStringLiteral("from RFQ_LOADS rl"),
        QStringLiteral("inner JOIN RFQ r on (rl.rfq_id = r.id)"),
        QStringLiteral("inner JOIN RFQ_CONFIRM rc on (rl.rfq_ADDRESS_id = rc.id)"),
        QStringLiteral("inner JOIN RFQ_EXPENSES exp on (rl.id = exp.rfq_loads_id)"),
        QStringLiteral("LEFT JOIN CLIENTS   c on (c.id = rc.client_id)"),
        QStringLiteral("LEFT JOIN KARVONELS s on (s.id = r.karvonel_id)"),
        QStringLiteral("where exp.IO_TYPE=2 and ((2=:from_filter) or (r.rfq_date >= :from_date)) and"),
        QStringLiteral("((4=:client_filter) or (rc.client_id = :client_id)) and"),
        QStringLiteral("((5=:karvonel_filter) or (r.karvonel_id = :karvonel_id)) and"),
        QStringLiteral("((6=:type_filter) or (exp.expense_type = :charge_type_id)) and"),
        QStringLiteral("((3=:to_filter) or (r.rfq_date <= :to_date)) and"),
        QStringLiteral("((rl.status in (1,2)))"),
        QStringLiteral("Order by rl.deal_no, rl.deal_date, exp.id"),
    };
    return lines.join(QLatin1Char('\n'));
}

}  // namespace reports
