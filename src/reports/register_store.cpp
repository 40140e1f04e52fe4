/*
 * Reads and writes the invoice and payment registers used when closing a deal. Each register comes
 * in two sides: client entries belong to a load (IO_TYPE 1, keyed by the load id) and carrier
 * entries belong to the request (IO_TYPE 2, keyed by RFQ_ID). The setup functions give the editing
 * datasets their SQL. The save and delete functions fill missing keys and defaults, write, and
 * then call RecalcRegisterPaid. RecalcRegisterPaid rewrites an invoice's paid amount, due amount,
 * last payment date and paid flag, with each payment converted into the currency of the invoice's
 * entry date. The remaining functions set the owner's invoicing flag and notes, read totals and
 * expense sums, and mark a deal complete. Most of these writes run inside dm.RunInUnit.
 */
#include "reports/register_store.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "masterdata/masterdata_dm.h"
#include "reports/report_sql.h"

namespace closure {

namespace {

// A key counts as empty when it is null or zero; such a row gets a fresh counter value on save.
bool emptyKey(const TField &f) { return f.IsNull() || f.AsInteger() == 0; }

// Client-side invoicing flags and notes sit on the load row, carrier-side ones on the request row.
const char *ownerTable(Side side) { return side == Side::Client ? "RFQ_LOADS" : "RFQ"; }

}  // namespace

// Both sides share RFQ_INVOICES and are told apart by IO_TYPE. The caller binds :LOAD_ID or
// :RFQ_ID. The update omits PAID_AMOUNT and DUE_AMOUNT, so editing an invoice never overwrites
// what RecalcRegisterPaid wrote.
void SetupRegisterDataSet(TDataSet &q, Side side)
{
    q.SetSelectSQL(side == Side::Client
                       ? QStringLiteral("select * from RFQ_INVOICES where IO_TYPE=1 and RFQ_LOADS_ID=:LOAD_ID\n"
                                        "ORDER BY INVOICE_NO,INVOICE_DATE,ID")
                       : QStringLiteral("select * from RFQ_INVOICES where IO_TYPE=2 and RFQ_ID=:RFQ_ID\n"
                                        "ORDER BY INVOICE_NO,INVOICE_DATE,ID"));
    q.SetInsertSQL(QStringLiteral(
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, INVOICE_NO, INVOICE_DATE, SEND_DATE, PDATE, "
        "AMT, CURRENCY, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, DUE_AMOUNT, NOTES) values (:ID, :IO_TYPE, :RFQ_ID, "
        ":RFQ_LOADS_ID, :INVOICE_NO, :INVOICE_DATE, :SEND_DATE, :PDATE, :AMT, :CURRENCY, :AMT_BG, :VAT, "
        ":AMT_TOTAL, :PAID_AMOUNT, :DUE_AMOUNT, :NOTES)"));
    q.SetModifySQL(QStringLiteral(
        "update RFQ_INVOICES set IO_TYPE = :IO_TYPE, RFQ_ID = :RFQ_ID, RFQ_LOADS_ID = :RFQ_LOADS_ID, "
        "INVOICE_NO = :INVOICE_NO, INVOICE_DATE = :INVOICE_DATE, SEND_DATE = :SEND_DATE, PDATE = :PDATE, "
        "AMT = :AMT, CURRENCY = :CURRENCY, AMT_BG = :AMT_BG, VAT = :VAT, AMT_TOTAL = :AMT_TOTAL, NOTES = :NOTES "
        "where ID = :OLD_ID"));
    q.SetDeleteSQL(QStringLiteral("delete from RFQ_INVOICES where ID = :OLD_ID"));
    q.SetRefreshSQL(QStringLiteral("select * from RFQ_INVOICES where ID = :ID"));
}

void SetupPaymentDataSet(TDataSet &q, Side side)
{
    // The left join keeps payments that have no invoice: their INVOICE_NO and ENTRY_DATE are null.
    // These joined columns are absent from the insert and update statements.
    q.SetSelectSQL(side == Side::Client
                       ? QStringLiteral("select p.*, i.INVOICE_NO, i.INVOICE_DATE ENTRY_DATE from RFQ_PAYMENTS p\n"
                                        "left join RFQ_INVOICES i on i.ID = p.INVOICE_ID\n"
                                        "where p.IO_TYPE=1 and p.RFQ_LOAD_ID=:LOAD_ID\n"
                                        "ORDER BY p.PAY_DATE, p.ID")
                       : QStringLiteral("select p.*, i.INVOICE_NO, i.INVOICE_DATE ENTRY_DATE from RFQ_PAYMENTS p\n"
                                        "left join RFQ_INVOICES i on i.ID = p.INVOICE_ID\n"
                                        "where p.IO_TYPE=2 and p.RFQ_ID=:RFQ_ID\n"
                                        "ORDER BY p.PAY_DATE, p.ID"));
    q.SetInsertSQL(QStringLiteral(
        "insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, AMT, CURRENCY, AMT_BG, "
        "PAYMENT_TYPE, NOTES) values (:ID, :IO_TYPE, :RFQ_ID, :RFQ_LOAD_ID, :INVOICE_ID, :PAY_DATE, :AMT, "
        ":CURRENCY, :AMT_BG, :PAYMENT_TYPE, :NOTES)"));
    q.SetModifySQL(QStringLiteral(
        "update RFQ_PAYMENTS set IO_TYPE = :IO_TYPE, RFQ_ID = :RFQ_ID, RFQ_LOAD_ID = :RFQ_LOAD_ID, "
        "INVOICE_ID = :INVOICE_ID, PAY_DATE = :PAY_DATE, AMT = :AMT, CURRENCY = :CURRENCY, AMT_BG = :AMT_BG, "
        "PAYMENT_TYPE = :PAYMENT_TYPE, NOTES = :NOTES where ID = :OLD_ID"));
    q.SetDeleteSQL(QStringLiteral("delete from RFQ_PAYMENTS where ID = :OLD_ID"));
    // A payment of the other side of the changeover than its entry shows
    // what it counts there: "1000.00 BGN → 511.29 EUR".
    q.AddCalcField(QStringLiteral("CONVERSION_D"), TFieldType::String, 40);
    // The earlier handler is kept and called after CONVERSION_D is set, so calc fields defined
    // elsewhere still run.
    auto previous = q.OnCalcFields;
    q.OnCalcFields = [previous](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("CONVERSION_D"))
            .SetValue(PaymentConversionText(ds.FieldByName(QStringLiteral("AMT_BG")).AsFloat(),
                                            ds.FieldByName(QStringLiteral("PAY_DATE")).AsDate(),
                                            ds.FieldByName(QStringLiteral("ENTRY_DATE")).AsDate()));
        if (previous)
            previous(ds);
    };
    // The refresh repeats the join, so a refreshed row keeps INVOICE_NO and ENTRY_DATE.
    q.SetRefreshSQL(QStringLiteral("select p.*, i.INVOICE_NO, i.INVOICE_DATE ENTRY_DATE from RFQ_PAYMENTS p\n"
                                   "left join RFQ_INVOICES i on i.ID = p.INVOICE_ID where p.ID = :ID"));
}

namespace {

// The register rows of one side: the date their amounts belong to, then columns.
QString EntriesWithDates(Side side, const QString &columns, const QString &where)
{
    // In the template, %1 is the columns, %2 is the date expression from RegisterRowDate and %3 is
    // the condition. ENTRY_DATE always comes first, so readers take it from field 0. The client
    // query joins load, confirmation and request for that expression; the carrier query joins only
    // the request.
    if (side == Side::Client)
        return QStringLiteral("select %2 ENTRY_DATE, %1 from RFQ_INVOICES i "
                              "left join RFQ_LOADS l on l.ID = i.RFQ_LOADS_ID "
                              "left join RFQ_CONFIRM rc on rc.ID = l.RFQ_ADDRESS_ID "
                              "left join RFQ r on r.ID = l.RFQ_ID where %3")
            .arg(columns, reports::RegisterRowDate(reports::RegisterDateSide::Client), where);
    return QStringLiteral("select %2 ENTRY_DATE, %1 from RFQ_INVOICES i left join RFQ r on r.ID = i.RFQ_ID where %3")
        .arg(columns, reports::RegisterRowDate(reports::RegisterDateSide::Carrier), where);
}

}  // namespace

// Only IO_TYPE 2 reads as carrier; any other value, or no row, is treated as client. The result is
// an invalid QDate when no row or a null date comes back.
QDate RegisterEntryDate(TBaseDM &dm, int invoiceId)
{
    const QVariant io = dm.QueryValue(Format("select IO_TYPE from RFQ_INVOICES where ID=%d", invoiceId));
    const Side side = !db::isNull(io) && io.toInt() == 2 ? Side::Carrier : Side::Client;
    const QVariant d =
        dm.QueryValue(EntriesWithDates(side, QStringLiteral("i.ID"), Format("i.ID=%d", invoiceId)));
    return db::isNull(d) ? QDate() : d.toDate();
}

// paid is the rounded sum of the converted payments, and due is the total minus that. PAID_DATE is
// the latest payment date, or null when there is none. For example, a total of 1000.00 with one
// payment of 400.00 on the entry's side of the changeover gives paid 400.00 and due 600.00.
void RecalcRegisterPaid(TBaseDM &dm, int invoiceId)
{
    dm.RunInUnit([&] {
        // Each payment counts in the entry's national currency.
        const QDate entryDate = RegisterEntryDate(dm, invoiceId);
        TDataSet payments;
        payments.SetTransaction(&dm.IBTransaction);
        payments.SetSelectSQL(Format("select AMT_BG, PAY_DATE from RFQ_PAYMENTS where INVOICE_ID=%d", invoiceId));
        payments.Open();
        double sum = 0;
        for (int r = 0; r < payments.RecordCount(); ++r) {
            const QVariant amt = payments.Fields(0).ValueAt(r);
            // Payments with a null AMT_BG add nothing to the sum.
            if (!db::isNull(amt))
                sum += PaymentInEntryCurrency(amt.toDouble(), payments.Fields(1).ValueAt(r).toDate(), entryDate);
        }
        payments.Close();
        const QVariant last =
            dm.QueryValue(Format("select max(PAY_DATE) from RFQ_PAYMENTS where INVOICE_ID=%d", invoiceId));
        // Requiring at least one payment keeps the flag at 0 for an invoice with no payments,
        // whatever IsAllPaid answers.
        const bool anyPayment =
            dm.QueryHasRows(Format("select first 1 ID from RFQ_PAYMENTS where INVOICE_ID=%d", invoiceId));
        const double total = dm.QueryFloat(Format("select AMT_TOTAL from RFQ_INVOICES where ID=%d", invoiceId));
        const double paid = roundx2(sum);
        const double due = roundx2(total - paid);
        dm.ExecSQL(Format("update RFQ_INVOICES set PAID_AMOUNT=:PAID, DUE_AMOUNT=:DUE, PAID_DATE=:PAID_DATE, "
                          "PAID=:IS_PAID where ID=%d",
                          invoiceId),
                   {{QStringLiteral("PAID"), paid},
                    {QStringLiteral("DUE"), due},
                    {QStringLiteral("PAID_DATE"), db::isNull(last) ? QVariant() : QVariant(last.toDate())},
                    {QStringLiteral("IS_PAID"), anyPayment && IsAllPaid(total, paid) ? 1 : 0}});
    });
}

int RegisterPaymentCount(TBaseDM &dm, int invoiceId)
{
    return dm.QueryInteger(Format("select count(*) from RFQ_PAYMENTS where INVOICE_ID=%d", invoiceId));
}

// Does nothing unless the row is being edited or inserted. Otherwise it fills only the fields that
// are still null: an id from RegisterCounter, the deal's load, RFQ_ID (the request for carriers, 0
// for clients), today's PDATE, the side's value as IO_TYPE and a paid amount of 0.
void SaveRegisterRow(TBaseDM &dm, TDataSet &row, Side side, const DealKeys &deal, const QDate &today)
{
    dm.RunInUnit([&] {
        if (!row.IsEditing())
            return;
        TField &id = row.FieldByName(QStringLiteral("ID"));
        if (emptyKey(id))
            id.SetAsInteger(dm.GetCounterValue(RegisterCounter));
        TField &load = row.FieldByName(QStringLiteral("RFQ_LOADS_ID"));
        if (load.IsNull())
            load.SetAsInteger(deal.loadId);
        TField &rfq = row.FieldByName(QStringLiteral("RFQ_ID"));
        if (rfq.IsNull())
            rfq.SetAsInteger(side == Side::Carrier ? deal.rfqId : 0);
        TField &pdate = row.FieldByName(QStringLiteral("PDATE"));
        if (pdate.IsNull())
            pdate.SetAsDate(today);
        TField &io = row.FieldByName(QStringLiteral("IO_TYPE"));
        if (io.IsNull())
            io.SetAsInteger(int(side));
        TField &paid = row.FieldByName(QStringLiteral("PAID_AMOUNT"));
        if (paid.IsNull())
            paid.SetAsFloat(0);
        // The id is kept for the recalculation. After the recalculation, RefreshRecord re-reads
        // the row so the dataset shows the PAID_AMOUNT and DUE_AMOUNT just written.
        const int key = id.AsInteger();
        row.Post();
        RecalcRegisterPaid(dm, key);
        row.RefreshRecord();
    }, {&row});
}

// Fills the null keys the same way: the load for client payments, the request for carrier
// payments, today as PAY_DATE and the side's IO_TYPE.
void SaveRegisterPayment(TBaseDM &dm, TDataSet &payment, Side side, const DealKeys &deal, const QDate &today)
{
    dm.RunInUnit([&] {
        if (!payment.IsEditing())
            return;
        TField &id = payment.FieldByName(QStringLiteral("ID"));
        if (emptyKey(id))
            id.SetAsInteger(dm.GetCounterValue(RegisterPaymentCounter));
        if (side == Side::Client) {
            TField &load = payment.FieldByName(QStringLiteral("RFQ_LOAD_ID"));
            if (load.IsNull())
                load.SetAsInteger(deal.loadId);
        } else {
            TField &rfq = payment.FieldByName(QStringLiteral("RFQ_ID"));
            if (rfq.IsNull())
                rfq.SetAsInteger(deal.rfqId);
        }
        TField &date = payment.FieldByName(QStringLiteral("PAY_DATE"));
        if (date.IsNull())
            date.SetAsDate(today);
        TField &io = payment.FieldByName(QStringLiteral("IO_TYPE"));
        if (io.IsNull())
            io.SetAsInteger(int(side));
        const TField &invoice = payment.FieldByName(QStringLiteral("INVOICE_ID"));
        // The old invoice link must be read before Post. If a payment moves from invoice 5 to
        // invoice 8, both are recalculated: 8 first, then 5. If it is unlinked (now 0), only 5 is
        // recalculated. A new payment has a null old value, so only its new invoice is
        // recalculated.
        const QVariant before = invoice.OldValue();
        payment.Post();
        const int now = invoice.AsInteger();
        if (now != 0)
            RecalcRegisterPaid(dm, now);
        if (!db::isNull(before) && before.toInt() != 0 && before.toInt() != now)
            RecalcRegisterPaid(dm, before.toInt());
    }, {&payment});
}

void CheckRegisterRowDelete(TBaseDM &dm, int invoiceId)
{
    const int n = RegisterPaymentCount(dm, invoiceId);
    // Any payment blocks the delete. The payment count is formatted into the in-use message of the
    // thrown ERegisterRefused.
    if (n > 0)
        throw ERegisterRefused(Format(TMasterDataDM::InUseText, n));
}

void DeleteRegisterRow(TBaseDM &dm, int invoiceId)
{
    dm.RunInUnit([&] {
        // The check runs inside the unit, so a refusal throws before the delete statement is
        // reached.
        CheckRegisterRowDelete(dm, invoiceId);
        dm.ExecSQL(Format("delete from RFQ_INVOICES where ID=%d", invoiceId));
    });
}

void DeleteRegisterPayment(TBaseDM &dm, int paymentId)
{
    dm.RunInUnit([&] {
        // The invoice link is read before the payment row is deleted. A result of 0 means no
        // invoice, and then nothing is recalculated.
        const int invoiceId =
            dm.QueryInteger(Format("select INVOICE_ID from RFQ_PAYMENTS where ID=%d", paymentId));
        dm.ExecSQL(Format("delete from RFQ_PAYMENTS where ID=%d", paymentId));
        if (invoiceId != 0)
            RecalcRegisterPaid(dm, invoiceId);
    });
}

void SetInvoicingFinished(TBaseDM &dm, Side side, int ownerId, bool finished, int userId)
{
    dm.RunInUnit([&] {
        // Finishing records the user in INVOICED_BY; reopening clears only INVOICED and leaves
        // INVOICED_BY as it was.
        if (finished)
            dm.ExecSQL(Format("update %s set INVOICED=1, INVOICED_BY=%d where ID=%d", ownerTable(side), userId,
                              ownerId));
        else
            dm.ExecSQL(Format("update %s set INVOICED=0 where ID=%d", ownerTable(side), ownerId));
    });
}

void SaveInvoiceNotes(TBaseDM &dm, Side side, int ownerId, const QString &notes)
{
    dm.RunInUnit([&] {
        // An empty text is stored as NULL, not as an empty string.
        dm.ExecSQL(Format("update %s set INVOICE_NOTES=:NOTES where ID=%d", ownerTable(side), ownerId),
                   {{QStringLiteral("NOTES"), notes.isEmpty() ? QVariant() : QVariant(notes)}});
    });
}

SideTotals ReadSideTotals(TBaseDM &dm, Side side, int ownerId)
{
    const QString where = side == Side::Client ? Format("i.IO_TYPE=1 and i.RFQ_LOADS_ID=%d", ownerId)
                                               : Format("i.IO_TYPE=2 and i.RFQ_ID=%d", ownerId);
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(EntriesWithDates(side, QStringLiteral("i.AMT_TOTAL, i.PAID_AMOUNT"), where));
    q.Open();
    // In the currency of the newest entry: older ones across the changeover
    // are converted at the fixed rate.
    SideTotals t;
    // The first pass finds the newest valid entry date. The second pass converts every entry's
    // total and paid amount into that date's currency. With no entries, the totals stay at zero
    // and the date stays invalid.
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QDate d = q.Fields(0).ValueAt(r).toDate();
        if (d.isValid() && (!t.date.isValid() || d > t.date))
            t.date = d;
    }
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QDate d = q.Fields(0).ValueAt(r).toDate();
        t.invoiced += PaymentInEntryCurrency(q.Fields(1).ValueAt(r).toDouble(), d, t.date);
        t.paid += PaymentInEntryCurrency(q.Fields(2).ValueAt(r).toDouble(), d, t.date);
    }
    t.invoiced = roundx2(t.invoiced);
    t.paid = roundx2(t.paid);
    // remaining is taken from the already rounded totals, so invoiced minus paid matches the shown
    // figures exactly.
    t.remaining = roundx2(t.invoiced - t.paid);
    return t;
}

ExpenseSums ReadExpenseSums(TBaseDM &dm, const DealKeys &deal)
{
    // All three sums cover only expenses with INCLUDE_IN_PRICE=1. IO_TYPE 3 and IO_TYPE 1 are read
    // on this load; the TRANSIT ones are read across every load of the request.
    ExpenseSums s;
    s.clientPlus = dm.QueryFloat(Format(
        "select sum(AMT_TOTAL) from RFQ_EXPENSES where RFQ_LOADS_ID=%d and INCLUDE_IN_PRICE=1 and IO_TYPE=3",
        deal.loadId));
    s.carrierMinus = dm.QueryFloat(Format(
        "select sum(AMT_TOTAL) from RFQ_EXPENSES where RFQ_LOADS_ID=%d and INCLUDE_IN_PRICE=1 and IO_TYPE=1",
        deal.loadId));
    s.fromClient = dm.QueryFloat(
        Format("select sum(AMT_TOTAL) from RFQ_EXPENSES where INCLUDE_IN_PRICE=1 and IO_TYPE=3 and TRANSIT=1 and "
               "exists(select id from rfq_loads where RFQ_ID=%d and RFQ_EXPENSES.RFQ_LOADS_ID = RFQ_LOADS.ID)",
               deal.rfqId));
    return s;
}

void CompleteDeal(TBaseDM &dm, int loadId)
{
    dm.RunInUnit([&] {
        const int rfqId = dm.QueryInteger(Format("select RFQ_ID from RFQ_LOADS where ID=%d", loadId));
        const int confirmId = dm.QueryInteger(Format("select RFQ_ADDRESS_ID from RFQ_LOADS where ID=%d", loadId));
        // The load is marked 2 before the count below, so it already counts as finished there.
        dm.ExecSQL(Format("update RFQ_LOADS set STATUS=2 where ID=%d", loadId));
        // The confirmation is updated only when the load has one and it is not a contract.
        if (confirmId != 0)
            dm.ExecSQL(Format("update RFQ_CONFIRM set STATUS=2 where coalesce(IS_CONTRACT,0)<>1 and ID=%d", confirmId));
        // The request becomes 2 only when all its loads have status 2 or 4. For example, with
        // loads at 2, 4 and this one, the count is 0 and the request closes; one other load at 1
        // leaves it open.
        if (rfqId != 0 &&
            dm.QueryInteger(Format("select count(*) from RFQ_LOADS where STATUS not in (2,4) and RFQ_ID=%d", rfqId)) ==
                0)
            dm.ExecSQL(Format("update RFQ set STATUS=2 where ID=%d", rfqId));
    });
}

}  // namespace closure
