#pragma once
// The rules of the issued and foreign-currency invoices, in plain C++: no
// widgets, no database. The screens and the invoice services call them.
//
//   auto t = InvoiceTotals(10.125, 0.20, "20");   // 10.13 / 2.03 / 12.16
//   t.vatCaption == "ДДС(20%):"
//   auto f = InvoiceFilter(InvoiceTab::Pending, from, to, "Клиент ООД");
//   list.SetFilter(f.text, f.params, f.caption);
//
// Money follows the one money rule (ComputeMoneyTotals); "all paid" and a
// payment's cut compare whole cents.

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>
#include <vector>

namespace invoicing {

// --- Numbers ---

// One stored invoice as the number proposal sees it.
struct TNumberedInvoice
{
    QDate date;
    qint64 number = 0;
};
// The number an issued invoice proposes when it opens: the largest number
// dated in today's year + 1, or 1 when that year has none (numbers restart
// every calendar year).
qint64 ProposeInvoiceNumber(const std::vector<TNumberedInvoice> &invoices, const QDate &today);
// The number a foreign-currency invoice proposes: the largest stored number
// + 1 across every year, or 1.
qint64 ProposeForeignInvoiceNumber(const std::vector<qint64> &numbers);
// An issued invoice's number as typed: digits only, 1 to 2147483647;
// nullopt otherwise (the screen says InvalidNumberText).
std::optional<int> ParseInvoiceNumber(const QString &text);
// A foreign invoice's number and its reference numbers and payment term:
// at most 9 digits, so they always fit the integer column; nullopt for an
// empty text or anything else.
std::optional<int> ParseShortNumber(const QString &text);
// A number as shown everywhere: ten digits with leading zeros.
QString PadInvoiceNumber(qint64 number);

extern const QString InvalidNumberText;       // "Невалиден номер на фактурата!"
extern const QString NumberTakenText;         // "Вече има фактура с № %s през %d г.!"
extern const QString NumberRedrawnText;       // "Фактурата е записана с № %s."
extern const QString ForeignNumberTakenText;  // "Вече има инвойс с № %s!"
extern const QString ForeignNumberRedrawnText;// "Инвойсът е записан с № %s."

// --- Totals ---

// The three amounts of an invoice and the grid's footers: "Сума:", the
// VAT caption "ДДС(<rate text>%):", "Общо:", each beside its value as
// "%.2f", or "-" when the net is not above zero.
struct TInvoiceTotals
{
    double net = 0;
    double vat = 0;
    double total = 0;
    QString netText;    // "10.13" or "-"
    QString vatText;
    QString totalText;
    QString vatCaption; // "ДДС(20%):"
};
// sumOfLines: the unrounded sum of quantity x price; rate a fraction.
TInvoiceTotals InvoiceTotals(double sumOfLines, double rate, const QString &rateText);
extern const QString SumCaption;    // "Сума:"
extern const QString TotalCaption;  // "Общо:"

// The VAT rate as typed, in percent: nullopt for an empty text, one longer
// than 10 characters or one that is not a non-negative number.
std::optional<double> ParseVatRate(const QString &text);
extern const QString InvalidVatRateText;  // "Невалидна данъчна ставка !"

// --- Printing ---

// The rows a line takes on the printed form: 2 when its text is longer than
// 44 characters, else 1.
int PrintRowWeight(const QString &lineText);
// The refusal of a print by its rows (empty when the rows fit): DOCSIZE "1"
// holds 8 rows, any other size 46.
QString CheckPrintCapacity(const QString &docSize, int rows);
// The power of attorney as printed: number, "/", date ("dd.M.yyyy");
// empty when there is no number.
QString LaData(const QString &number, const QDate &date);
// How many of the three special ticks are set.
int ChecksCount(bool nonChargedVat, bool requestedVat, bool newVehicle);

// The currency an issued invoice is written in, its words in one place: the
// national currency of the invoice's own date (lev before 1 January 2026,
// euro from it). Lines, totals, payments, words and print of an invoice all
// name it; a null date asks for today's.
struct TInvoiceCurrency
{
    QString code;       // "BGN" / "EUR"
    QString name;       // "лева" / "евро": the amount in words
    QString fraction;   // "ст." / "евроцента"
    QString shortName;  // "лв." / "евро": after an amount
    bool euro = false;
};
TInvoiceCurrency InvoiceCurrency(const QDate &invoiceDate);

// The line an invoice dated from the changeover to dualDisplayEnd prints
// under its total: "Равностойност в лева: 1955.83 лв. (по фиксирания курс
// 1.95583 лв. за 1 евро)", the total converted at the fixed rate; empty for
// an invoice of any other date. Decided by the invoice's date, never by
// today, so that a reprint shows the same document.
QString LevaEquivalentText(double total, const QDate &invoiceDate, const QDate &dualDisplayEnd);

// Everything an issued invoice prints, as the editor shows it.
struct TInvoicePrintInput
{
    bool notification = false;
    int notifType = -1;  // 0 credit, 1 debit
    QString referredNumber;
    QDate referredDate;
    qint64 number = 0;
    QDate date;
    QString place;
    QString company, dannum, bulstat, city, address, mol;
    QString distEik, distVat, distCash;
    QString creator, receiver;
    QDate sellDate;
    QString laNumber;
    QDate laDate;
    QString lkNo, mvr;
    QDate cardDate;
    QString rateText;
    bool nonChargedVat = false, requestedVat = false, newVehicle = false;
    QString rvDetails, nvDetails;
    double sumOfLines = 0;
    double rate = 0;
    bool bank = false;
    QString bankName, bankCode, account;
    bool copy = false;
    // The last day of the dual display (the company-wide setting); null:
    // the default day.
    QDate dualDisplayEnd;
};
// The "PRN_INVOICE:" values, every key every time (empty where a key does
// not apply), and "PRN_INVOICE:CHECKS" as an integer. Beside the keys of the
// form: "PRN_INVOICE:INVOICECURRENCY" (the currency after every amount) and
// "PRN_INVOICE:INVOICEEQUIVALENT" (LevaEquivalentText, or empty).
QVariantMap BuildInvoicePrintValues(const TInvoicePrintInput &in);

struct TForeignPrintInput
{
    QString number;  // as typed
    QDate date;
    QString ourRefNo;
    QDate ourRefDate;
    QString vatNo;
    QString yourRefNo;
    QDate yourRefDate;
    QString loadPlace, unloadPlace;
    QDate arrivalDate;
    QString truckNumbers;
    QString currency;
    double currencyValue = 0;
    QString days;
    QString clientName, clientAddress, clientCountry;
};
// The 13 "FORINV:" values.
QVariantMap BuildForeignInvoicePrintValues(const TForeignPrintInput &in);
// "10 - March - 09": the English document's long date.
QString ForeignLongDate(const QDate &date);

// --- Lines, loaders ---

// The line of one load of a loader: "Превоз " + " от " + load country +
// " до " + unload country + " на товар с бр. тегло " + weight + " кг.".
QString LoadLineText(const QString &loadCountry, const QString &unloadCountry, double grossWeight);
// A loader as the drop-down shows it: owner, ", от: ", ", до: ",
// ", падеж: " (dd/mm/yyyy), ", валута: ", ", стойност: ", ", навло: ";
// "--" for an empty country, date or currency and an amount of "0.00".
QString LoaderCaption(const QString &owner, const QString &loadCountry, const QString &unloadCountry,
                      const QDate &termDate, const QString &currency, double currencyPrice, double bgnPrice);

// The freight line's price in the invoice's currency. A loader's price is
// a national amount of its document's date; when that document and the
// invoice lie on different sides of the changeover the price is converted
// at the fixed rate and notice says so (empty otherwise). An unknown date
// leaves the price as it is.
struct TFreightPrice
{
    double price = 0;
    QString notice;
};
TFreightPrice FreightInInvoiceCurrency(double loaderPrice, const QDate &documentDate, const QDate &invoiceDate);

// --- Payments ---

// A payment typed against the amount still open: the amount, or the
// remainder when it exceeds it in cents (cut = true).
struct TClampedPayment
{
    double amount = 0;
    bool cut = false;
};
TClampedPayment ClampPayment(double amount, double remaining);

// --- Lists ---

enum class InvoiceTab { All = 0, Issued = 1, Pending = 2, Cancelled = 3 };
// A list's filter: the text for SetFilter (the marker removed), the bound
// values it names and the caption.
struct TInvoiceFilter
{
    QString text;
    QVariantMap params;
    QString caption;
    bool IsEmpty() const { return text == QLatin1String("(1=1)"); }
};
// The issued invoices' filter: the tab's state, the dates ("IDATE"),
// the client's name ("COMPANY"); the client is bound, never pasted.
TInvoiceFilter InvoiceFilter(InvoiceTab tab, const QDate &from, const QDate &to, const QString &client);
// The foreign invoices' filter: the dates and the client's key
// ("CUSTOMER_ID", caption " за клиент " and the name).
TInvoiceFilter ForeignInvoiceFilter(const QDate &from, const QDate &to, int clientId, const QString &clientName);

enum class QuickPeriodKind { Today, Yesterday, ThisWeek, ThisMonth };
// The dates a quick button sets. The week runs Monday to Sunday; on a
// Sunday it is the following Monday to Sunday.
std::pair<QDate, QDate> QuickPeriod(QuickPeriodKind kind, const QDate &today);

// --- Client data copied into the invoice ---

// A BIC as the invoice's CODE column (10) takes it: an 11-character BIC
// ending "XXX" becomes its 8-character form; nullopt for a longer BIC
// that cannot be shortened (BicTooLongText).
std::optional<QString> InvoiceBic(const QString &bic);
extern const QString BicTooLongText;  // "BIC кодът \"%s\" е по-дълъг от 10 знака ..."

// "dd/mm/yyyy" and friends with their "/" kept.
QString SlashDate(const QDate &date, bool shortYear = false);

}  // namespace invoicing
