/*
 * Implements the closure rules as functions over plain values: recalculating a register row's
 * amounts, filling a payment's defaults when its invoice is picked, converting national amounts
 * across the changeover by date, building display texts, and deciding which buttons may be used.
 * Amounts are rounded to cents through money. Emptiness is judged by the local helpers empty,
 * filled and positive, and each of them treats NULL as missing. PaymentDefaults builds on
 * PaymentInEntryCurrency, which defers to ToNational only when both dates are valid.
 */
#include "reports/closure_rules.h"

#include "db/db_value.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"
#include "reports/report_rules.h"

namespace closure {

namespace {

// A numeric zero also counts as empty, so a typed 0 is replaced by a default just like NULL.
bool empty(const QVariant &v) { return db::isNull(v) || v.toDouble() == 0; }

double money(double x) { return roundx2(x) + 0.0; }  // roundx2 never answers -0

bool filled(const QVariant &v)
{
    // Only strings are checked for blank text; any other non-NULL value counts as filled.
    return !db::isNull(v) && !(v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Judged on MoneyCents of the value rather than on the raw double.
bool positive(const QVariant &v) { return !db::isNull(v) && MoneyCents(v.toDouble()) > 0; }

}  // namespace

// The order matters: VAT first, then the total with that VAT, then due. Example: net 100, withVat,
// paid 30 gives VAT 20, total 120, due 90. A Vat change keeps the typed VAT and refreshes the
// total; a Paid change keeps the total and only refreshes due.
EntryAmounts RecalcEntry(EntryAmounts row, EntryChange changed, bool withVat)
{
    if (changed == EntryChange::Net)
        row.vat = withVat ? money(row.amtBg * 0.2) : 0.0;
    if (changed != EntryChange::Paid)
        row.total = money(row.amtBg + row.vat);
    row.due = money(row.total - row.paid);
    return row;
}

QDate EntryDate(const QVariant &invoiceDate, const QDate &documentDate)
{
    // A NULL or unparsable invoice date falls back to the document's date.
    if (!db::isNull(invoiceDate) && invoiceDate.toDate().isValid())
        return invoiceDate.toDate();
    return documentDate;
}

double PaymentInEntryCurrency(double amtBg, const QDate &payDate, const QDate &entryDate)
{
    if (!payDate.isValid() || !entryDate.isValid())
        return amtBg;
    return ToNational(amtBg, payDate, entryDate);
}

QString PaymentConversionText(double amtBg, const QDate &payDate, const QDate &entryDate)
{
    // Empty when either date is unknown or both dates share one national currency.
    if (!payDate.isValid() || !entryDate.isValid() || SameNationalCurrency(payDate, entryDate))
        return QString();
    return Format("%.2f %s → %.2f %s", money(amtBg), NationalCurrency(payDate).code,
                  money(PaymentInEntryCurrency(amtBg, payDate, entryDate)), NationalCurrency(entryDate).code);
}

QString NationalLabel(const QString &caption, const QDate &date)
{
    return reports::NationalTitle(caption, date);
}

PaymentValues PaymentDefaults(PaymentValues typed, const PaidInvoice &invoice)
{
    // What is paid in the entry's national currency.
    double inEntry = 0;
    // An empty national amount defaults to what remains on the invoice, converted from the
    // invoice's date into the payment's. A typed amount is instead converted from the payment's
    // date into the invoice's, so inEntry is always in the invoice's national currency.
    if (empty(typed.amtBg)) {
        inEntry = money(invoice.total - invoice.paid);
        typed.amtBg = money(PaymentInEntryCurrency(inEntry, invoice.date, typed.date));
    } else {
        inEntry = PaymentInEntryCurrency(typed.amtBg.toDouble(), typed.date, invoice.date);
    }
    if (empty(typed.amt)) {
        // The national amount paid in the invoice's currency; an invoice
        // without net or total gives no rate, and the amount stays for the
        // user to type.
        if (invoice.amtBg != 0 && invoice.total != 0) {
            const double leva = inEntry;
            // This reduces to leva * amt / net. Example: amt 500, net 1000, total 1200, paid 0, so
            // inEntry 1200 gives 1200 * 500 / 1000 = 600.
            typed.amt = money(invoice.total / invoice.amtBg * (leva * invoice.amt / invoice.total));
        } else {
            // Left NULL, so CanSavePaymentEntry stays false until the user types an amount.
            typed.amt = QVariant();
        }
    }
    // The invoice's currency is copied only when the payment names none.
    if (empty(typed.currency) && !empty(invoice.currency))
        typed.currency = invoice.currency;
    return typed;
}

QString FreightText(const QVariant &currencyAmount, const QVariant &currencyId, const QString &currencyCode,
                    const QVariant &levaPrice, const QDate &documentDate)
{
    // A currency id of NULL or 0 shows the national price with the document date's code; a NULL
    // amount prints as 0.00.
    if (empty(currencyId))
        return Format("%.2f %s", money(db::isNull(levaPrice) ? 0.0 : levaPrice.toDouble()),
                      NationalCurrency(documentDate).code);
    return Format("%.2f %s", money(db::isNull(currencyAmount) ? 0.0 : currencyAmount.toDouble()), currencyCode);
}

QString TermText(const QVariant &days, const QVariant &kind)
{
    // Any kind other than 1, NULL included, means working days.
    const bool calendar = !db::isNull(kind) && kind.toInt() == 1;
    return Format("%d %s", db::isNull(days) ? 0 : days.toInt(),
                  calendar ? QStringLiteral("кал. дни") : QStringLiteral("раб. дни"));
}

QString ExpenseText(double sum, const QDate &dealDate)
{
    return FormatFloatAs(QStringLiteral("0,.00"), money(sum)) + QLatin1Char(' ') + NationalCurrency(dealDate).shortBG;
}

bool ShowExpense(double sum) { return MoneyCents(sum) > 0; }

QString TotalText(double value) { return FormatMoney(value); }

QString ClosureTitle(const QString &dealNo) { return QStringLiteral("Приключване на сделка  № ") + dealNo; }

QString CompleteDealQuestion(const QString &dealNo)
{
    return QStringLiteral("Желаете ли да отбележите сделка № ") + dealNo + QStringLiteral(" като приключена?");
}

bool CanSaveInvoiceEntry(const QVariant &number, const QVariant &date, const QVariant &currency,
                         const QVariant &amt, const QVariant &amtBg)
{
    return filled(number) && filled(date) && filled(currency) && positive(amt) && positive(amtBg);
}

bool CanSavePaymentEntry(const QVariant &invoice, const QVariant &date, const QVariant &currency,
                         const QVariant &amt, const QVariant &amtBg)
{
    return filled(invoice) && filled(date) && filled(currency) && positive(amt) && positive(amtBg);
}

bool CanCompleteDeal(const QVariant &loadStatus, bool isAdmin)
{
    return isAdmin && !db::isNull(loadStatus) && loadStatus.toInt() == 1;
}

SideButtons SideButtonsFor(const QVariant &invoiced, int invoiceRows)
{
    SideButtons b;
    // Any invoiced value other than 1, NULL included, counts as not finished; edit and delete also
    // need at least one row.
    const bool finished = !db::isNull(invoiced) && invoiced.toInt() == 1;
    b.invoiceButtonsVisible = !finished;
    b.newEnabled = !finished;
    b.editEnabled = !finished && invoiceRows > 0;
    b.deleteEnabled = b.editEnabled;
    b.finishVisible = !finished;
    b.reopenVisible = finished;
    return b;
}

}  // namespace closure
