/*
 * Database side of the issued and foreign-currency invoices, built on TBaseDM queries and the
 * rules of invoice_rules.h. Numbers are proposed from the stored maximum and drawn again at save
 * time after reading a COUNTERS row with lock, so two stations saving at once do not both keep one
 * number. Issued numbers must be unique within the calendar year of IDATE, foreign ones across all
 * years. The loader query and its computed caption feed the loader drop-down, and
 * RebuildInvoiceLines turns a chosen loader's loads into invoice lines. Payment sums are read per
 * invoice, PAYSUM and ACTUAL_PRICE are recomputed from the payment rows, and multi-statement
 * writes run in one unit through InUnit.
 */
#include "invoicing/invoice_store.h"

#include "db/db_value.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "invoicing/invoice_rules.h"

namespace invoicing {

const QString FrozenText = QStringLiteral("Има платени суми по фактурата, не може да я промените!");

namespace {

QVariantMap YearParams(int year)
{
    // Inclusive bounds of one calendar year: for 2025, Y_FROM is 2025-01-01 and Y_TO is
    // 2025-12-31, so IDATE is matched by its year alone.
    return {{QStringLiteral("Y_FROM"), QDate(year, 1, 1)}, {QStringLiteral("Y_TO"), QDate(year, 12, 31)}};
}

qint64 LargestInYear(TBaseDM &dm, int year, int exceptId)
{
    // Largest NUMBER dated in the year, leaving out the invoice whose ID is exceptId so that a
    // saved invoice's own number does not count; the proposal passes 0.
    QVariantMap p = YearParams(year);
    p.insert(QStringLiteral("ID"), exceptId);
    return dm.QueryValue(QStringLiteral("select max(NUMBER) from INVOICES "
                                        "where IDATE >= :Y_FROM and IDATE <= :Y_TO and ID <> :ID"),
                         QString(), p)
        .toLongLong();
}

// The lock two stations take turns at: the invoice counter's row, read
// with lock on the caller's unit. A conflict reaches RunInUnit, which runs
// the unit again.
void TakeNumberLock(TBaseDM &dm, int counter)
{
    // The value read is discarded; only the lock matters, so the Draw functions take it before
    // they read any maximum or check for a duplicate.
    dm.QueryValue(Format("select VAL from COUNTERS where ID = %d with lock", counter));
}

void InUnit(TBaseDM &dm, const std::function<void()> &work) { dm.RunInUnit(work); }

}  // namespace

qint64 ProposeInvoiceNumber(TBaseDM &dm, const QDate &today)
{
    // Uses the year of today, not of the invoice's date; DrawInvoiceNumber checks the number again
    // against IDATE's year at save time.
    return LargestInYear(dm, today.year(), 0) + 1;
}

qint64 ProposeForeignInvoiceNumber(TBaseDM &dm)
{
    // No year filter: foreign numbers form one sequence across all years.
    return dm.QueryValue(QStringLiteral("SELECT max(INUMBER) maxi from INT_INVOICE")).toLongLong() + 1;
}

qint64 DrawInvoiceNumber(TBaseDM &dm, int invoiceId, const QDate &idate, qint64 shown, qint64 proposed,
                         bool firstSave)
{
    // Taken before the reads below, so a second station drawing at the same moment meets the lock
    // instead of reading the same maximum.
    TakeNumberLock(dm, InvoiceCounter);
    // A first save whose number was left as proposed takes a fresh maximum. For example, 17 was
    // proposed but another station saved 17 meanwhile, so this returns 18. The year is IDATE's, so
    // an invoice dated in another year continues that year's numbers.
    if (firstSave && shown == proposed)
        return LargestInYear(dm, idate.year(), invoiceId) + 1;
    QVariantMap p = YearParams(idate.year());
    p.insert(QStringLiteral("ID"), invoiceId);
    p.insert(QStringLiteral("NUMBER"), shown);
    // A typed or already saved number is kept as it is, but refused when another invoice of the
    // same year holds it; the same number in a different year is allowed.
    if (dm.QueryHasRows(QStringLiteral("select ID from INVOICES where NUMBER = :NUMBER and ID <> :ID "
                                       "and IDATE >= :Y_FROM and IDATE <= :Y_TO"),
                        p))
        throw EInvoiceRefused(Format(NumberTakenText, PadInvoiceNumber(shown), idate.year()));
    return shown;
}

qint64 DrawForeignInvoiceNumber(TBaseDM &dm, int invoiceId, qint64 shown, qint64 proposed, bool firstSave)
{
    TakeNumberLock(dm, IntInvoiceCounter);
    const QVariantMap id{{QStringLiteral("ID"), invoiceId}};
    // Same rule as DrawInvoiceNumber without a year: a first save left as proposed gets the
    // largest number of every other foreign invoice plus 1.
    if (firstSave && shown == proposed)
        return dm.QueryValue(QStringLiteral("select max(INUMBER) from INT_INVOICE where ID <> :ID"), QString(), id)
                   .toLongLong() +
               1;
    QVariantMap p = id;
    p.insert(QStringLiteral("NUMBER"), shown);
    // One sequence over the years: a number is taken whatever year holds it.
    if (dm.QueryHasRows(QStringLiteral("select first 1 ID from INT_INVOICE where INUMBER = :NUMBER and ID <> :ID"), p))
        throw EInvoiceRefused(Format(ForeignNumberTakenText, PadInvoiceNumber(shown)));
    return shown;
}

QString InvoiceLoadersSql(int nationality)
{
    // Only "2" or "1" reaches the SQL, since any other nationality becomes 1; arg fills both %1
    // places, which compare it with client_bgint_type.
    const QString n = QString::number(nationality == 2 ? 2 : 1);
    // The first branch takes the RFQ's address rows whose owner has that type. The second branch
    // runs only for a nonzero RFQ with no address rows and takes the confirmations that its
    // RFQ_LOADS name. UNION ALL matches columns by position, so the second list must keep the
    // first one's order and types, hence the casts; cf.PRICE lands in BGN_PRICE and cf.CONF_DATE
    // in DOC_DATE.
    return QStringLiteral(
               "select x.*, oc.NAME OWNER_D, lc.NAME LOAD_COUNTRY_D, uc.NAME UNLOAD_COUNTRY_D, cu.TYPE CURRENCY_D\n"
               "from (\n"
               "  select ra.ID, ra.RFQ_ID, ra.OWNER_CLIENT_ID, ra.RECEIVER_CLIENT_ID, ra.CLIENT_CONTACTOR_ID,\n"
               "    ra.CONF_SENDER_ID, ra.CL_SEND_CONFIRM, ra.LOAD_COUNTRY, ra.LOAD_CITY, ra.LOAD_CODE,\n"
               "    ra.LOAD_ADDRESS, ra.LOAD_DATE_FROM, ra.LOAD_DATE_TO, ra.LOAD_HOUR_FROM, ra.LOAD_HOUR_TO,\n"
               "    ra.LOAD_DESCRIPTION, ra.LOAD_WEIGHT, ra.LOAD_DOUANE_ID, ra.SIDE_LOADING, ra.UNLOAD_COUNTRY,\n"
               "    ra.UNLOAD_CITY, ra.UNLOAD_CODE, ra.UNLOAD_ADDRESS, ra.UNLOAD_DOUANE_ID, ra.ARRANGEMENTS,\n"
               "    ra.BGN_PRICE, ra.CURRENCY_TYPE, ra.CURRENCY_VALUE, ra.CURRENCY_CHARGE_PRICE, ra.NO_VAT,\n"
               "    ra.TERM_DAYS, ra.TERM_DAYS_TYPE, ra.INVOICE_SENDDATE, ra.INVOICE_RECEIVEDATE,\n"
               "    ra.INVOICE_TERMDATE, rq.RFQ_DATE DOC_DATE\n"
               "  from RFQ_ADDRESSES ra\n"
               "  JOIN clients c on ((c.ID = ra.owner_client_id) and (c.client_bgint_type = %1))\n"
               "  left join RFQ rq on rq.ID = ra.RFQ_ID\n"
               "  where (ra.RFQ_ID = :RFQ)\n"
               "  union all\n"
               "  select cf.ID, cast(:RFQ as integer), cf.CLIENT_ID, cast(null as integer),\n"
               "    cast(null as integer), cast(null as integer), cast(null as smallint), cf.LOAD_COUNTRY,\n"
               "    cast(null as varchar(40)), cast(null as varchar(10)), cast(null as varchar(400)),\n"
               "    cast(null as date), cast(null as date), cast(null as time), cast(null as time),\n"
               "    cast(null as varchar(400)), cast(null as double precision), cast(null as integer),\n"
               "    cast(null as smallint), cf.UNLOAD_COUNTRY, cast(null as varchar(40)),\n"
               "    cast(null as varchar(10)), cast(null as varchar(400)), cast(null as integer),\n"
               "    cast(null as varchar(400)), cf.PRICE, cf.KV_CURRENCY_TYPE, cf.KV_CURRENCY_VALUE,\n"
               "    cf.KV_CURRENCY_PAY_PRICE, cast(null as smallint), cf.PRICE_DAYS, cf.PRICE_PCS,\n"
               "    cast(null as date), cast(null as date), cast(null as date), cf.CONF_DATE\n"
               "  from RFQ_CONFIRM cf\n"
               "  JOIN clients c on ((c.ID = cf.CLIENT_ID) and (c.client_bgint_type = %1))\n"
               "  where (cast(:RFQ as integer) <> 0)\n"
               "    and not exists (select 1 from RFQ_ADDRESSES a where a.RFQ_ID = :RFQ)\n"
               "    and cf.ID in (select l.RFQ_ADDRESS_ID from RFQ_LOADS l where l.RFQ_ID = :RFQ)\n"
               ") x\n"
               "left join CLIENTS oc on oc.ID = x.OWNER_CLIENT_ID\n"
               "left join COUNTRIES lc on lc.ID = x.LOAD_COUNTRY\n"
               "left join COUNTRIES uc on uc.ID = x.UNLOAD_COUNTRY\n"
               "left join CURRENCIES cu on cu.ID = x.CURRENCY_TYPE\n"
               "Order by x.ID")
        .arg(n);
}

int LoaderInvoiceCount(TBaseDM &dm, int loaderId, int rfqId, int invoiceId)
{
    // Counts the other invoices (invoiceId left out) already made from this loader of this RFQ; 0
    // means no other invoice uses it.
    return dm.QueryInteger(Format("Select COUNT(*) ct from INVOICES where ID <> %d and RFQ_ADDRESS_ID = %d "
                                  "and RFQ_ID = %d",
                                  invoiceId, loaderId, rfqId));
}

int LoaderIntInvoiceCount(TBaseDM &dm, int loaderId, int rfqId, int invoiceId)
{
    return dm.QueryInteger(Format("Select count(*) ct from INT_INVOICE where RFQ_ADDRESS_ID = %d and ID <> %d "
                                  "and RFQ_ID = %d",
                                  loaderId, invoiceId, rfqId));
}

int NextRowNum(TBaseDM &dm, int invoiceId)
{
    // Next row after the invoice's highest ROWNUM, so a new line goes last even when earlier rows
    // were removed.
    return dm.QueryInteger(Format("Select Max(ROWNUM) rn from INVOICE_DETAILS where INVOICE_ID = %d", invoiceId)) +
           1;
}

int RebuildInvoiceLines(TBaseDM &dm, int invoiceId, int rfqId, int loaderId, double bgnPrice)
{
    // Captured by reference and advanced by addLine, then returned. For example, two loads give
    // rows 1 and 2, the freight line takes 3, and 4 is returned.
    int rownum = 1;
    InUnit(dm, [&] {
        // Every line of the invoice is deleted, typed ones included, before the loader's lines are
        // written; with loaderId <= 0 the invoice is left with no lines and 1 is returned.
        dm.ExecSQL(Format("Delete from INVOICE_DETAILS where INVOICE_ID = %d", invoiceId));
        if (loaderId <= 0)
            return;
        TDataSet loads;
        loads.SetTransaction(&dm.IBTransaction);
        loads.SetSelectSQL(QStringLiteral("select l.ID, lc.NAME LC, uc.NAME UC, l.LOAD_GROSS_WEIGHT from RFQ_LOADS l\n"
                                          "left join COUNTRIES lc on lc.ID = l.LOAD_COUNTRY\n"
                                          "left join COUNTRIES uc on uc.ID = l.UNLOAD_COUNTRY\n"
                                          "where l.RFQ_ADDRESS_ID = :RFQ_ADDRESS and l.RFQ_ID = :RFQ Order by l.ID"));
        loads.ParamByName(QStringLiteral("RFQ_ADDRESS")).SetAsInteger(loaderId);
        loads.ParamByName(QStringLiteral("RFQ")).SetAsInteger(rfqId);
        loads.Open();
        auto addLine = [&](const QString &text, double price) {
            // Each line takes a fresh key from the line counter; its text is cut to 80 characters,
            // its quantity is 1 and its unit is "брой".
            const int key = dm.GetCounterValue(InvoiceLineCounter);
            dm.ExecSQL(QStringLiteral("insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, "
                                      "DETAIL_MEAS, DETAIL_QTY, DETAIL_PRICE) values (:K, :I, :R, :T, :M, 1, :P)"),
                       {{QStringLiteral("K"), key},
                        {QStringLiteral("I"), invoiceId},
                        {QStringLiteral("R"), rownum++},
                        {QStringLiteral("T"), text.left(80)},
                        {QStringLiteral("M"), QStringLiteral("брой")},
                        {QStringLiteral("P"), price}});
        };
        const int count = loads.RecordCount();
        // One line per load, in load ID order, each priced 0; the price goes on the freight line
        // alone.
        for (loads.First(); !loads.Eof(); loads.Next())
            addLine(LoadLineText(loads.FieldByName(QStringLiteral("LC")).AsString(),
                                 loads.FieldByName(QStringLiteral("UC")).AsString(),
                                 loads.FieldByName(QStringLiteral("LOAD_GROSS_WEIGHT")).AsFloat()),
                    0);
        // The freight line is added only when the loader has loads, so a loader with none gives no
        // lines and bgnPrice is not written; the price passes through roundx2.
        if (count > 0)
            addLine(QStringLiteral("Навло"), roundx2(bgnPrice));
    });
    return rownum;
}

void DeleteInvoiceChildren(TBaseDM &dm, int invoiceId)
{
    // The invoice's lines and payments are deleted together in one unit.
    InUnit(dm, [&] {
        dm.ExecSQL(Format("DELETE FROM INVOICE_DETAILS WHERE INVOICE_ID = %d", invoiceId));
        dm.ExecSQL(Format("DELETE FROM INVOICE_PAYMENTS WHERE INVOICE_ID = %d", invoiceId));
    });
}

void DeleteIntInvoiceChildren(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] { dm.ExecSQL(Format("DELETE FROM INT_INVOICE_PMTS WHERE INT_INVOICE_ID = %d", invoiceId)); });
}

double InvoicePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId)
{
    // Sum of the invoice's payments with the one whose ID is exceptPaymentId left out; for
    // payments of 30 and 20, leaving out the 20 gives 30.
    return dm.QueryFloat(Format("Select sum(PRICE) sp from INVOICE_PAYMENTS where ID <> %d and INVOICE_ID = %d",
                                exceptPaymentId, invoiceId));
}

double IntInvoicePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId)
{
    return dm.QueryFloat(Format("Select sum(PRICE) pp from INT_INVOICE_PMTS where INT_INVOICE_ID = %d and ID <> %d",
                                invoiceId, exceptPaymentId));
}

void RecalcInvoicePaySum(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        // PAYSUM is rebuilt from all payment rows rather than adjusted by a difference; coalesce
        // makes an invoice with no payments 0 instead of NULL.
        dm.ExecSQL(Format("update INVOICES set PAYSUM = (select coalesce(sum(PRICE), 0) from INVOICE_PAYMENTS "
                          "where INVOICE_ID = %d) where ID = %d",
                          invoiceId, invoiceId));
    });
}

void RecalcIntInvoicePaid(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        // Same rebuild for a foreign invoice, written into ACTUAL_PRICE.
        dm.ExecSQL(Format("update INT_INVOICE set ACTUAL_PRICE = (select coalesce(sum(PRICE), 0) from "
                          "INT_INVOICE_PMTS where INT_INVOICE_ID = %d) where ID = %d",
                          invoiceId, invoiceId));
    });
}

bool InvoiceHasPayments(TBaseDM &dm, int invoiceId)
{
    // Any payment row counts, whatever its amount.
    return dm.QueryHasRows(Format("select ID from INVOICE_PAYMENTS where INVOICE_ID = %d", invoiceId));
}

bool IntInvoiceHasPayments(TBaseDM &dm, int invoiceId)
{
    return dm.QueryHasRows(Format("select ID from INT_INVOICE_PMTS where INT_INVOICE_ID = %d", invoiceId));
}

void SetupInvoiceLoaders(TDataSet &q, int nationality)
{
    auto text = [](TDataSet &d, const char *field) { return d.FieldByName(QLatin1String(field)).AsString(); };
    q.setObjectName(QStringLiteral("qLoaders"));
    q.SetSelectSQL(InvoiceLoadersSql(nationality));
    // CAPTION_D is computed, not selected: a string of up to 400 characters that OnCalcFields
    // fills for each record.
    q.AddCalcField(QStringLiteral("CAPTION_D"), TFieldType::String, 400);
    // The caption joins the names the loader SQL looks up (owner, both countries, currency) with
    // the term date and both prices through LoaderCaption.
    q.OnCalcFields = [text](TDataSet &d) {
        d.FieldByName(QStringLiteral("CAPTION_D"))
            .SetValue(LoaderCaption(text(d, "OWNER_D"), text(d, "LOAD_COUNTRY_D"), text(d, "UNLOAD_COUNTRY_D"),
                                    d.FieldByName(QStringLiteral("INVOICE_TERMDATE")).Value().toDate(),
                                    text(d, "CURRENCY_D"), d.FieldByName(QStringLiteral("CURRENCY_CHARGE_PRICE")).AsFloat(),
                                    d.FieldByName(QStringLiteral("BGN_PRICE")).AsFloat()));
    };
}

}  // namespace invoicing
