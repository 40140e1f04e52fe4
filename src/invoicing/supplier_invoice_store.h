#pragma once
// The database services of the carrier invoices (KARVONEL_INVOICES with
// their payments) and of the expense invoices (CHARGE_INVOICES with their
// lines CRGINV_DETAILS and payments CRGINV_PMTS): the sums the program keeps,
// the checks of a request and of a load, the charges of a load in either
// request model, the loaders and loads a line offers, the cascades of a
// delete and the cleanup of a draft never saved. No dialog: database errors
// are db::DbError.
//
//   dm.RunInUnit([&] {
//       qPayments.Post();
//       RecalcKarvonelInvoicePaid(dm, invoiceId);
//   }, {&qPayments});
//
// Every write runs in the caller's unit when there is one, else in a unit of
// its own.

#include <QDate>
#include <QString>

#include <optional>

class TBaseDM;

namespace invoicing {

// Counters of the tables.
constexpr int ChargeInvoiceCounter = 18;
constexpr int ChargeLineCounter = 19;
constexpr int KarvonelInvoiceCounter = 20;
constexpr int KarvonelPaymentCounter = 21;
constexpr int ChargePaymentCounter = 34;

// --- Kept sums ---

// KARVONEL_INVOICES.ACTUAL_PRICE = the sum of the payments' PAY_PRICE (0
// with none).
void RecalcKarvonelInvoicePaid(TBaseDM &dm, int invoiceId);
// CHARGE_INVOICES.PAY_DUE = the sum of the lines' CHARGE_PRICE and PRICE =
// the sum of the payments' PRICE (0 with none).
void RecalcChargeInvoiceSums(TBaseDM &dm, int invoiceId);
// The sums of the payments as stored, optionally without one payment (0
// with none).
double KarvonelPaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId = 0);
double ChargePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId = 0);
double ChargeLinesSum(TBaseDM &dm, int invoiceId);

// --- Checks ---

// How many other carrier invoices (ID <> invoiceId) the request has.
int OtherKarvonelInvoicesOfRequest(TBaseDM &dm, int rfqId, int invoiceId);
// How many other expense lines (ID <> lineId) are made out to the load.
int OtherChargeLinesOfLoad(TBaseDM &dm, int loadId, int lineId);
// Whether the carrier is foreign (KARVONEL_BGINT_TYPE = 2).
bool IsForeignKarvonel(TBaseDM &dm, int karvonelId);

// --- Charges of a load ---

// The extra charges of a load, rounded to cents: the six amount columns of
// its LOAD_CHARGES rows (Null counts as 0) when it has any; otherwise the
// AMT_TOTAL of every RFQ_EXPENSES row of the load, whatever side bears it;
// 0 with neither.
double LoadChargeTotal(TBaseDM &dm, int loadId);

// --- Loaders and loads of an expense line ---

// The loaders of a request (parameter :RFQ) whatever their nationality:
// the request's RFQ_ADDRESSES rows when it has any, else the client
// documents its loads are linked to, with the columns of RFQ_ADDRESSES and
// OWNER_D, LOAD_COUNTRY_D, UNLOAD_COUNTRY_D, CURRENCY_D. Ordered by ID.
QString ChargeLoadersSql();
// The same source narrowed to one loader (:RFQ and :ADDRESS_ID).
QString ChargeLoaderByKeySql();
// The loads of a loader on the request (:ADDRESS_ID and :RFQ), with the
// country codes LOAD_COUNTRY_D and UNLOAD_COUNTRY_D. A contract spans
// requests, so the request narrows them.
QString ChargeLoadsSql();
// One load by key (:LOAD_ID) with the same columns.
QString ChargeLoadByKeySql();

// --- Deletes and cleanups (each one unit) ---

// The payments of a carrier invoice (the list deletes the row itself in
// the same unit; the editor's cancel of a draft calls it alone).
void DeleteKarvonelInvoicePayments(TBaseDM &dm, int invoiceId);
// The lines and payments of an expense invoice.
void DeleteChargeInvoiceChildren(TBaseDM &dm, int invoiceId);

// --- Remembered rates ---

// The rate last typed (or imported) for a currency on date's side of the
// changeover (national currency per unit), none when nothing usable is kept.
std::optional<double> RememberedRate(TBaseDM &dm, int currencyId, const QDate &date);
// Keeps rate for the currency on date's side.
void RememberRate(TBaseDM &dm, int currencyId, const QDate &date, double rate);

}  // namespace invoicing
