#pragma once
// The database services of a deal's invoice register (RFQ_INVOICES) and its
// payments (RFQ_PAYMENTS): the saves with their fills, the deletes with their
// guard, the paid columns kept from the payments, the invoicing state of
// each side, the sums the closure dialog shows and the completion of a deal.
// No dialog: a refusal throws ERegisterRefused with the text the screen
// shows; database errors are db::DbError. Every action is one unit (it joins
// the caller's unit when there is one).

#include "reports/closure_rules.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <stdexcept>

class TBaseDM;
class TDataSet;

namespace closure {

class ERegisterRefused : public std::runtime_error
{
public:
    explicit ERegisterRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Counters of the register and of its payments.
constexpr int RegisterCounter = 49;
constexpr int RegisterPaymentCounter = 51;

// The keys of one deal: its load and its request.
struct DealKeys
{
    int loadId = 0;
    int rfqId = 0;
};

// The register rows of one side of a deal (parameter :LOAD_ID for the
// client side, :RFQ_ID for the carrier side) with the statements that write
// them back; the paid columns are written only by RecalcRegisterPaid.
void SetupRegisterDataSet(TDataSet &q, Side side);
// The payments of one side (the same parameters), with the number and date
// of the invoice they are booked on (INVOICE_NO, ENTRY_DATE, read-only) and
// CONVERSION_D: a payment dated on the other side of the changeover than its
// invoice, as it counts there (PaymentConversionText).
void SetupPaymentDataSet(TDataSet &q, Side side);

// The date a register row's national amounts belong to (EntryDate: its
// invoice date, or its document's date); invalid for an unknown row.
QDate RegisterEntryDate(TBaseDM &dm, int invoiceId);

// The register's paid columns from the row's payments: PAID_AMOUNT =
// roundx2(sum of the payments' AMT_BG, each in the entry's national currency:
// a payment dated on the other side of the changeover converted at the fixed
// rate), DUE_AMOUNT = roundx2(AMT_TOTAL -
// PAID_AMOUNT), PAID_DATE = the latest PAY_DATE (NULL without payments),
// PAID = 1 when there are payments and nothing is left to pay, else 0.
void RecalcRegisterPaid(TBaseDM &dm, int invoiceId);

// The payments booked on a register row.
int RegisterPaymentCount(TBaseDM &dm, int invoiceId);

// Saves the register row the dataset holds in insert or edit: ID from the
// counter, RFQ_LOADS_ID the load, RFQ_ID the request for carrier rows and 0
// for client rows, PDATE today, IO_TYPE the side, PAID_AMOUNT 0 (each only
// when empty); posts it and recomputes its paid columns. One unit.
void SaveRegisterRow(TBaseDM &dm, TDataSet &row, Side side, const DealKeys &deal, const QDate &today);

// Saves the payment the dataset holds: ID from the counter, RFQ_LOAD_ID
// (client) or RFQ_ID (carrier), PAY_DATE today, IO_TYPE (each only when
// empty); posts it and recomputes the register row it names and, when it
// moved, the one it named before. One unit.
void SaveRegisterPayment(TBaseDM &dm, TDataSet &payment, Side side, const DealKeys &deal, const QDate &today);

// Refuses (ERegisterRefused with the related-records text and the count)
// the delete of a register row that carries payments. Nothing is changed.
void CheckRegisterRowDelete(TBaseDM &dm, int invoiceId);
// Deletes a register row after the check above, in one unit.
void DeleteRegisterRow(TBaseDM &dm, int invoiceId);
// Deletes a payment and recomputes the row it was booked on, in one unit.
void DeleteRegisterPayment(TBaseDM &dm, int paymentId);

// "Фактур. Приключено" (finished) and "Промяна на фактури": the side's
// INVOICED and INVOICED_BY on the load (client) or the request (carrier).
void SetInvoicingFinished(TBaseDM &dm, Side side, int ownerId, bool finished, int userId);
// The side's INVOICE_NOTES (empty text: NULL).
void SaveInvoiceNotes(TBaseDM &dm, Side side, int ownerId, const QString &notes);

// The totals under one side: invoiced (sum of AMT_TOTAL), paid (sum of
// PAID_AMOUNT), remaining; NULL sums count as 0. They are in the national
// currency of the side's newest entry (date; invalid without entries), an
// entry of the other side of the changeover converted at the fixed rate.
struct SideTotals
{
    double invoiced = 0;
    double paid = 0;
    double remaining = 0;
    QDate date;
};
SideTotals ReadSideTotals(TBaseDM &dm, Side side, int ownerId);

// The expense sums of the dialog (NULL as 0): the client's expenses added to
// the freight, the carrier's, and those the client pays that pass on to the
// carrier (over every load of the request).
struct ExpenseSums
{
    double clientPlus = 0;    // "Разходи +НАВЛО: "
    double carrierMinus = 0;  // "Разходи - НАВЛО: "
    double fromClient = 0;    // "Разходи от клиент: "
};
ExpenseSums ReadExpenseSums(TBaseDM &dm, const DealKeys &deal);

// Completes the deal: the load to STATUS 2, its confirmation (not a
// contract) to 2, and the request to 2 when none of its other loads is still
// open (a cancelled load, STATUS 4, is not open). One unit.
void CompleteDeal(TBaseDM &dm, int loadId);

}  // namespace closure
