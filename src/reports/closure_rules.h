#pragma once
// The rules of a deal's closure: the amounts of a register row being edited,
// the defaults of a payment when its invoice is chosen, the texts of the
// closure dialog and when its buttons may be used. Plain values in and out;
// the dialogs call them.

#include <QDate>
#include <QString>
#include <QVariant>

namespace closure {

// The sides of a deal's register (RFQ_INVOICES.IO_TYPE, RFQ_PAYMENTS.IO_TYPE).
enum class Side { Client = 1, Carrier = 2 };

// --- A register row being edited ---

// The money columns of a register row.
struct EntryAmounts
{
    double amtBg = 0;  // AMT_BG, the net in leva
    double vat = 0;    // VAT
    double total = 0;  // AMT_TOTAL
    double paid = 0;   // PAID_AMOUNT
    double due = 0;    // DUE_AMOUNT
};

// Which column the user changed.
enum class EntryChange { Net, Vat, Paid };

// The row after a change: a new net brings VAT = roundx2(net * 0.2) when the
// side's freight is with VAT (else 0); a new net or VAT brings the total =
// net + VAT; every change brings due = total - paid. A rounded -0.00 is 0.
EntryAmounts RecalcEntry(EntryAmounts row, EntryChange changed, bool withVat);

// --- A payment when its invoice is chosen ---

// The register row a payment is booked on.
struct PaidInvoice
{
    double amt = 0;    // AMT, in the invoice's currency
    double amtBg = 0;  // AMT_BG
    double total = 0;  // AMT_TOTAL
    double paid = 0;   // PAID_AMOUNT
    QVariant currency; // CURRENCY
    QDate date;        // the date its national amounts belong to (EntryDate)
};

// What the payment holds; an invalid or NULL value (or 0) is empty.
struct PaymentValues
{
    QVariant amt;
    QVariant amtBg;
    QVariant currency;
    QDate date;  // PAY_DATE: its AMT_BG is in the national currency of this date
};

// Fills what is empty: the national amount with roundx2(total - paid); the
// amount with roundx2(total / net * (leva * amt / total)), left empty when
// the invoice's net or total is 0; the currency with the invoice's. When the
// payment and the entry lie on two sides of the changeover, what is left is
// converted into the payment's national currency (and back for the amount).
PaymentValues PaymentDefaults(PaymentValues typed, const PaidInvoice &invoice);

// --- Across the changeover ---

// The date a register entry's national amounts (AMT_BG, VAT, AMT_TOTAL,
// PAID_AMOUNT, DUE_AMOUNT) belong to: its invoice date, or for an expected
// entry not yet invoiced its document's date (the confirmation's for the
// client, the request's for the carrier).
QDate EntryDate(const QVariant &invoiceDate, const QDate &documentDate);
// A payment's national amount (AMT_BG, of payDate's national currency) in
// the entry's: converted at the fixed rate when the two dates lie on two
// sides of the changeover; unchanged when either date is unknown.
double PaymentInEntryCurrency(double amtBg, const QDate &payDate, const QDate &entryDate);
// How a converted payment shows beside the entry it pays:
// "1000.00 BGN → 511.29 EUR"; empty when no conversion is needed.
QString PaymentConversionText(double amtBg, const QDate &payDate, const QDate &entryDate);
// A caption that names the lev for a national amount ("НЕТО (лв):",
// "Сума(лв.)") in the national currency of date.
QString NationalLabel(const QString &caption, const QDate &date);

// --- Texts ---

// The freight "%.2f %s": the currency amount and code, or the national price
// and the code of the document date's national currency ("BGN" before the
// changeover, "EUR" from it) when the side names no currency (NULL or 0).
QString FreightText(const QVariant &currencyAmount, const QVariant &currencyId, const QString &currencyCode,
                    const QVariant &levaPrice, const QDate &documentDate);
// The payment term "%d %s": "кал. дни" for kind 1, "раб. дни" otherwise.
QString TermText(const QVariant &days, const QVariant &kind);
// An expense sum "0,.00" + " лв." (" евро" for a deal dated from the
// changeover); shown only when ShowExpense holds.
QString ExpenseText(double sum, const QDate &dealDate);
bool ShowExpense(double sum);
// A side's total, "%.2f" (a rounded -0.00 shows 0.00).
QString TotalText(double value);
// The caption of the dialog and of its title: "Приключване на сделка  № %s".
QString ClosureTitle(const QString &dealNo);
// The completion question.
QString CompleteDealQuestion(const QString &dealNo);

// --- Buttons ---

// "Запис" of the invoice entry: number, date and currency set, amount and
// net above 0.
bool CanSaveInvoiceEntry(const QVariant &number, const QVariant &date, const QVariant &currency,
                         const QVariant &amt, const QVariant &amtBg);
// "Запис" of the payment entry: invoice, date and currency set, both
// amounts above 0.
bool CanSavePaymentEntry(const QVariant &invoice, const QVariant &date, const QVariant &currency,
                         const QVariant &amt, const QVariant &amtBg);
// "Приключване на сделката": a deal in progress (load STATUS 1) and an
// administrator.
bool CanCompleteDeal(const QVariant &loadStatus, bool isAdmin);

// The invoice buttons of one side.
struct SideButtons
{
    bool invoiceButtonsVisible = false;  // "Ново", "Редакция", "Изтрий" of the invoices
    bool newEnabled = false, editEnabled = false, deleteEnabled = false;
    bool finishVisible = false;          // "Фактур. Приключено"
    bool reopenVisible = false;          // "Промяна на фактури"
};
SideButtons SideButtonsFor(const QVariant &invoiced, int invoiceRows);

}  // namespace closure
