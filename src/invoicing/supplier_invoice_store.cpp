/*
 * Database routines behind the received-invoice screens. The SQL is built with Format, with
 * integer keys spliced in. Writes go through InUnit, which hands the work to RunInUnit; reads are
 * single-value queries. The stored totals ACTUAL_PRICE, PAY_DUE and PRICE are recomputed from the
 * child rows by the Recalc functions, so those must run after any change to payments or lines. The
 * loader and load queries are built from shared SQL text, and the caller binds their named
 * parameters.
 */
#include "invoicing/supplier_invoice_store.h"

#include "framework/data/basedm.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "invoicing/invoice_store.h"

#include <stdexcept>

namespace invoicing {

namespace {

void InUnit(TBaseDM &dm, const std::function<void()> &work) { dm.RunInUnit(work); }

QString WithoutOrder(const QString &sql)
{
    // Cuts the SQL at the last "Order by" (case-insensitive) so the source can be nested as a
    // derived table. "select ... Order by ID" becomes "select ... ", and text without an "Order
    // by" is returned unchanged.
    const int at = sql.lastIndexOf(QLatin1String("Order by"), -1, Qt::CaseInsensitive);
    return at < 0 ? sql : sql.left(at);
}

}  // namespace

void RecalcKarvonelInvoicePaid(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        // coalesce gives an invoice with no payments 0 instead of Null.
        dm.ExecSQL(Format("update KARVONEL_INVOICES set ACTUAL_PRICE = (select coalesce(sum(PAY_PRICE), 0) from "
                          "KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = %d) where ID = %d",
                          invoiceId, invoiceId));
    });
}

void RecalcChargeInvoiceSums(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        // Both totals are set in one statement from the current child rows, so calling it after
        // each post keeps them in step with the rows.
        dm.ExecSQL(Format("update CHARGE_INVOICES set "
                          "PAY_DUE = (select coalesce(sum(CHARGE_PRICE), 0) from CRGINV_DETAILS where CRGINV_ID = %d), "
                          "PRICE = (select coalesce(sum(PRICE), 0) from CRGINV_PMTS where CRGINV_ID = %d) "
                          "where ID = %d",
                          invoiceId, invoiceId, invoiceId));
    });
}

double KarvonelPaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId)
{
    // Excluding exceptPaymentId lets an edit add the payment's new amount in place of its stored
    // one.
    return dm.QueryFloat(Format("Select sum(PAY_PRICE) pp from KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = "
                                "%d and ID <> %d",
                                invoiceId, exceptPaymentId));
}

double ChargePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId)
{
    return dm.QueryFloat(
        Format("Select sum(PRICE) pp from CRGINV_PMTS where CRGINV_ID = %d and ID <> %d", invoiceId, exceptPaymentId));
}

double ChargeLinesSum(TBaseDM &dm, int invoiceId)
{
    return dm.QueryFloat(Format("Select sum(CHARGE_PRICE) sp from CRGINV_DETAILS where CRGINV_ID = %d", invoiceId));
}

int OtherKarvonelInvoicesOfRequest(TBaseDM &dm, int rfqId, int invoiceId)
{
    return dm.QueryInteger(
        Format("Select count(*) ct from KARVONEL_INVOICES where RFQ_ID = %d and ID <> %d", rfqId, invoiceId));
}

int OtherChargeLinesOfLoad(TBaseDM &dm, int loadId, int lineId)
{
    return dm.QueryInteger(
        Format("Select count(*) ct from CRGINV_DETAILS where RFQ_LOAD_ID = %d and ID <> %d", loadId, lineId));
}

bool IsForeignKarvonel(TBaseDM &dm, int karvonelId)
{
    // Only the value 2 counts as foreign.
    return dm.QueryInteger(Format("select KARVONEL_BGINT_TYPE from KARVONELS where ID = %d", karvonelId)) == 2;
}

double LoadChargeTotal(TBaseDM &dm, int loadId)
{
    // Any LOAD_CHARGES row selects this model, even one whose amounts are all Null, which then
    // totals 0. RFQ_EXPENSES is read only when the load has no such rows.
    if (dm.QueryHasRows(Format("select ID from LOAD_CHARGES where RFQ_LOAD_ID = %d", loadId)))
        return roundx2(dm.QueryFloat(
            Format("select sum(coalesce(MO, 0) + coalesce(STORAGE, 0) + coalesce(TPO, 0) + coalesce(VT, 0) + "
                   "coalesce(OTHER, 0) + coalesce(FK, 0)) ep from LOAD_CHARGES where RFQ_LOAD_ID = %d",
                   loadId)));
    return roundx2(
        dm.QueryFloat(Format("select sum(coalesce(AMT_TOTAL, 0)) ep from RFQ_EXPENSES where RFQ_LOADS_ID = %d", loadId)));
}

QString ChargeLoadersSql()
{
    // The invoices' loader source, every nationality admitted.
    QString sql = InvoiceLoadersSql(1);
    const QString condition = QStringLiteral("(c.client_bgint_type = 1)");
    // The condition must occur exactly twice. Otherwise the function throws rather than return a
    // list still filtered by nationality.
    if (sql.count(condition) != 2)
        throw std::logic_error("the loader source has changed its nationality condition");
    // "(1 = 1)" keeps the surrounding SQL valid while admitting every type.
    sql.replace(condition, QStringLiteral("(1 = 1)"));
    return sql;
}

QString ChargeLoaderByKeySql()
{
    // The inner source's :RFQ parameter still has to be bound, alongside :ADDRESS_ID.
    return QStringLiteral("select * from (\n") + WithoutOrder(ChargeLoadersSql()) +
           QStringLiteral(") k where k.ID = :ADDRESS_ID");
}

namespace {
// Left joins keep loads whose countries are unset; those loads get Null codes.
const char *const LoadColumns = "select l.*, lc.CODE LOAD_COUNTRY_D, uc.CODE UNLOAD_COUNTRY_D from RFQ_LOADS l\n"
                                "left join COUNTRIES lc on lc.ID = l.LOAD_COUNTRY\n"
                                "left join COUNTRIES uc on uc.ID = l.UNLOAD_COUNTRY\n";
}

QString ChargeLoadsSql()
{
    return QString::fromUtf8(LoadColumns) +
           QStringLiteral("where l.RFQ_ADDRESS_ID = :ADDRESS_ID and l.RFQ_ID = :RFQ Order by l.ID");
}

QString ChargeLoadByKeySql() { return QString::fromUtf8(LoadColumns) + QStringLiteral("where l.ID = :LOAD_ID"); }

void DeleteKarvonelInvoicePayments(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        dm.ExecSQL(Format("DELETE FROM KARVONEL_INVOICE_DETAILS WHERE KARVONEL_INVOICE_ID = %d", invoiceId));
    });
}

void DeleteChargeInvoiceChildren(TBaseDM &dm, int invoiceId)
{
    InUnit(dm, [&] {
        // Both deletes share one unit, so lines and payments are removed together.
        dm.ExecSQL(Format("DELETE FROM CRGINV_DETAILS WHERE CRGINV_ID = %d", invoiceId));
        dm.ExecSQL(Format("Delete from CRGINV_PMTS where CRGINV_ID = %d", invoiceId));
    });
}

std::optional<double> RememberedRate(TBaseDM &dm, int currencyId, const QDate &date)
{
    // The rate is read and written under the same CurrencyRateKey, so a value kept by RememberRate
    // comes back here.
    const std::optional<double> rate = ParseNumber(dm.GetConfigValue(CurrencyRateKey(currencyId, date)).trimmed());
    // Stored text that is zero, negative or unparsable gives nullopt.
    if (rate && *rate > 0)
        return rate;
    return std::nullopt;
}

void RememberRate(TBaseDM &dm, int currencyId, const QDate &date, double rate)
{
    dm.SetConfigValue(CurrencyRateKey(currencyId, date), FormatFloat(rate));
}

}  // namespace invoicing
