#pragma once
// The data generator: a database made through the same path as the
// delivered one (base schema, every update step, initial data) and filled as
// the screens would leave it after some years of work, for demonstrations and
// for measuring the lists on realistic data.
//
// Every key comes from a running number per counter and the counters are
// raised above the keys at the end (AdjustCountersForTables), so the program
// can add rows. The expected invoice entries hold what the data module's
// RefreshClientInvoiceEntry and RefreshCarrierInvoiceEntry make of their
// documents, written directly in their final (posted and paid) form. Every
// national amount is in the national currency of its document's date
// (NationalCurrency): leva before the euro, euro from it. The same options
// (seed and last day included) give the same database.

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace gen {

struct Options {
    int years = 5;      // the period, when days is 0
    int days = 0;       // the period in days (a part of a year)
    int scale = 1;      // every count times scale
    unsigned seed = 1;
    QDate until;        // the last day of the period; invalid: today
    int PeriodDays() const { return days > 0 ? days : years * 365; }
};

// What a generated database holds (the counts the generator promises).
struct Counts {
    int clients = 0;
    int carriers = 0;
    int requests = 0;          // RFQ
    int loads = 0;             // RFQ_LOADS of requests (RFQ_ID > 0)
    int issuedInvoices = 0;    // INVOICES
    int foreignInvoices = 0;   // INT_INVOICE
    int carrierInvoices = 0;   // KARVONEL_INVOICES
    int expenseInvoices = 0;   // CHARGE_INVOICES
    int transportOffers = 0;   // TRANSPORT
    int cargoOffers = 0;       // CARGO
    int Invoices() const { return issuedInvoices + foreignInvoices + carrierInvoices + expenseInvoices; }
};
Counts ExpectedCounts(const Options &options);

// Makes the database file path (which must not exist) and fills it. Throws
// std::runtime_error or db::DbError; nothing is left at path on failure.
// progress (may be empty) hears one line per stage.
void Generate(const QString &path, const Options &options,
              const std::function<void(const QString &)> &progress = {});

// The command line "karvonel-gen [--years N] [--scale K] [--seed S] OUT.fdb"
// (arguments without the program name). Writes OUT.fdb through a temporary
// file beside it, renamed at the end. Answers the exit status: 0 done, 1
// refused or failed (the reason on err, nothing left behind), 2 usage.
int RunCommandLine(const QStringList &arguments, const std::function<void(const QString &)> &out,
                   const std::function<void(const QString &)> &err);

// An IBAN with its check digits for a country code and a basic bank account
// number; and whether a text is a valid IBAN (ISO 13616, mod 97).
QString MakeIban(const QString &country, const QString &bban);
bool IsValidIban(const QString &iban);

// The Bulgarian holidays of a year: the fixed days and the Orthodox Easter
// from Good Friday to Easter Monday.
QList<QDate> BulgarianHolidays(int year);

}  // namespace gen
