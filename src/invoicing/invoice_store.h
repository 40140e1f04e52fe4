#pragma once
// The database services of the invoices: numbers (proposal, the draw in the
// save's unit, the duplicate refusal), the loaders of a request in either
// request model, loader uniqueness, the lines rebuilt from a loader, the
// cascades of a delete and of a cancelled draft, and the paid sums kept by
// the program. No dialog: a refusal throws EInvoiceRefused with the text the
// screen shows; database errors are db::DbError.
//
//   dm.RunInUnit([&] {
//       const qint64 n = DrawInvoiceNumber(dm, id, idate, shown, proposed, firstSave);
//       q.FieldByName("NUMBER").SetValue(n);
//       q.Post();
//   }, {&q}, TBaseDM::ContentionAttempts);
//
// Every write here runs in the caller's unit when there is one, else in a
// unit of its own.

#include <QDate>
#include <QString>

#include <stdexcept>

class TBaseDM;
class TDataSet;

namespace invoicing {

class EInvoiceRefused : public std::runtime_error
{
public:
    explicit EInvoiceRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Counters of the invoice tables.
constexpr int InvoiceCounter = 22;
constexpr int InvoiceLineCounter = 23;
constexpr int InvoicePaymentCounter = 24;
constexpr int IntInvoiceCounter = 32;
constexpr int IntInvoicePaymentCounter = 33;

// --- Numbers ---

// The proposal when an issued invoice opens: the largest NUMBER dated in
// today's year + 1, or 1.
qint64 ProposeInvoiceNumber(TBaseDM &dm, const QDate &today);
// The proposal of a foreign invoice: the largest INUMBER + 1, or 1.
qint64 ProposeForeignInvoiceNumber(TBaseDM &dm);

// Runs inside the save's unit (the caller's unit must be open). Takes the
// invoices' lock (a locked read of the invoice counter's row: a second
// station conflicts and its unit is run again), then:
// - at the first save of a new invoice whose number still equals the
//   proposal, draws the number again for the year of idate;
// - otherwise refuses a number another invoice (other ID) has in that year
//   (NumberTakenText, padded number and year).
// Answers the number to store.
qint64 DrawInvoiceNumber(TBaseDM &dm, int invoiceId, const QDate &idate, qint64 shown, qint64 proposed,
                         bool firstSave);
// The same for a foreign invoice over its running sequence (every year).
qint64 DrawForeignInvoiceNumber(TBaseDM &dm, int invoiceId, qint64 shown, qint64 proposed, bool firstSave);

// --- Loaders ---

// The loaders of a request (parameter :RFQ) whose owner has the nationality
// (1 Bulgarian, 2 foreign), with the columns of RFQ_ADDRESSES and, for
// showing, OWNER_D (the owner's name), LOAD_COUNTRY_D, UNLOAD_COUNTRY_D and
// CURRENCY_D (the currency's code): the request's RFQ_ADDRESSES rows when it
// has any, otherwise the client documents its loads are linked to (never
// for request 0, the key of a document's own cargo rows), mapped
// to the same columns. Ordered by ID. Read-only. DOC_DATE is the date whose
// national currency BGN_PRICE is in: the request's date for an
// RFQ_ADDRESSES row, the client document's date for the other kind.
QString InvoiceLoadersSql(int nationality);
// Gives q (closed) the loaders' select of that nationality and the calculated
// CAPTION_D each loader is chosen by (LoaderCaption).
void SetupInvoiceLoaders(TDataSet &q, int nationality);

// How many other invoices (ID <> invoiceId) of the same request are made
// out to the loader.
int LoaderInvoiceCount(TBaseDM &dm, int loaderId, int rfqId, int invoiceId);
int LoaderIntInvoiceCount(TBaseDM &dm, int loaderId, int rfqId, int invoiceId);

// Deletes every line of the invoice and, with a loader, appends one line per
// load of the loader on this request (RFQ_ADDRESS_ID = loader and RFQ_ID =
// request) and, after at least one load, the freight line "Навло" with
// bgnPrice; keys from counter 23, ROWNUM from 1. One unit. Answers the next
// ROWNUM.
int RebuildInvoiceLines(TBaseDM &dm, int invoiceId, int rfqId, int loaderId, double bgnPrice);
// The next ROWNUM of an invoice's lines: the largest + 1, or 1.
int NextRowNum(TBaseDM &dm, int invoiceId);

// --- Deletes and cleanups (each one unit) ---

// The lines and payments of an invoice (the list deletes the row itself
// through its dataset in the same unit; the editor's cancel of a draft
// calls them alone).
void DeleteInvoiceChildren(TBaseDM &dm, int invoiceId);
void DeleteIntInvoiceChildren(TBaseDM &dm, int invoiceId);

// --- Paid sums ---

// INVOICES.PAYSUM = the sum of the invoice's payments (0 with none).
void RecalcInvoicePaySum(TBaseDM &dm, int invoiceId);
// INT_INVOICE.ACTUAL_PRICE = the sum of the invoice's payments (0 with none).
void RecalcIntInvoicePaid(TBaseDM &dm, int invoiceId);
// The sum of the payments, optionally without one payment (0 with none).
double InvoicePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId = 0);
double IntInvoicePaymentsSum(TBaseDM &dm, int invoiceId, int exceptPaymentId = 0);
bool InvoiceHasPayments(TBaseDM &dm, int invoiceId);
bool IntInvoiceHasPayments(TBaseDM &dm, int invoiceId);

extern const QString FrozenText;  // "Има платени суми по фактурата, не може да я промените!"

}  // namespace invoicing
