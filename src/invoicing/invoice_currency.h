#pragma once
// The currency of a foreign-currency or received invoice as its boxes show
// it on the document's date: which rate the rate box proposes, whether the
// chosen currency is the national one itself (rate 1, fixed, and the national
// amount is the currency amount), and the captions that name the national
// currency. Plain C++ over the national-currency rule: no widgets, no
// database. A null date is today's.
//
//   DocumentCurrency("EUR", 2025-12-31)   // foreign, proposes 1.95583
//   DocumentCurrency("EUR", 2026-01-02)   // national: rate 1, fixed
//   RateCaption("USD", 2026-01-02)        // "Курс (евро за 1 USD)"
//   NationalCaption("Стойност", 2025-06-01)   // "Стойност лева"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace invoicing {

struct TDocumentCurrency
{
    // The national currency of the date: the rate is 1 and cannot be typed,
    // the national amount is the currency amount.
    bool national = false;
    // What the rate box proposes: 1 for the national currency, the fixed
    // rate for the lev and the euro on the side where the other is national
    // (leva per euro before the day, euro per lev from it), none for any
    // other currency (the remembered rate of the day's side then).
    std::optional<double> rate;
};
TDocumentCurrency DocumentCurrency(const QString &currencyCode, const QDate &date);

// The rate box's caption: "Курс (лева за 1 USD)" / "Курс (евро за 1 USD)";
// with no currency chosen "Курс (евро за 1 ед. валута)".
QString RateCaption(const QString &currencyCode, const QDate &date);
// A national amount's caption: what + " " + "лева" / "евро".
QString NationalCaption(const QString &what, const QDate &date);
// A caption with the national unit after it: "Дължимо (лв.)" / "Дължимо (евро)".
QString WithNationalUnit(const QString &caption, const QDate &date);

// A rate of one side of the day (national currency per unit) as the other
// side's, to five decimals: leva per unit / 1.95583 from the day, euro per
// unit * 1.95583 before it; unchanged on the same side.
double RateAcrossTheDay(double rate, const QDate &from, const QDate &to);

// A rate as the rate boxes show it: five decimals.
QString FormatRate(double rate);

// The national amount under the total of a printed foreign-currency invoice:
// "FORINV:NATIONAL_AMOUNT" ("%.2f"), "FORINV:NATIONAL_CODE" ("BGN" / "EUR"),
// "FORINV:RATE" (five decimals) and "FORINV:NATIONAL_WORDS" (the amount in
// English words of the date's currency). All four empty when the invoice's
// currency is the national one of its date: it prints one amount.
QVariantMap ForeignInvoiceNationalValues(const QString &currencyCode, double rate, double nationalAmount,
                                         const QDate &date);

}  // namespace invoicing
