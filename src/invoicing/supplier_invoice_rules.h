#pragma once
// The rules of the invoices the company receives: the carrier's invoice for
// a request (amount due in the national currency of its date, for a foreign carrier in a currency at the
// day's rate, the payment term) and the expense invoices of agents and
// warehouses, whose lines carry the charges of one load each. Plain C++: no
// widgets, no database.
//
//   CurrencyDue(1000, 1.95583)    // 1955.83, not rounded
//   PaymentRemaining(800, 300.5)  // 499.5
//   IsAllPaid(0.3, 0.1 + 0.2)     // true: cents are compared
//
// The cut of a payment to what is left is ClampPayment of invoice_rules.h
// (whole cents); "all paid" is IsAllPaid of the money helpers.

#include <QDate>
#include <QString>

#include <optional>

namespace invoicing {

// The rate a chosen currency starts with and the captions that name the
// national currency of the document's date: invoice_currency.h.

// The amount due in the national currency from the currency amount at the rate, not rounded.
double CurrencyDue(double currencyAmount, double rate);

// A term in calendar days: the receive date + days (invalid without a date).
QDate CalendarDueDate(const QDate &receiveDate, int days);

// What is left to pay: due - paid, never below 0 (an overpayment leaves 0).
double PaymentRemaining(double due, double paid);

// An amount typed into a due or payment box: its value, or 0 when the text
// is not a number (an empty text is 0 too).
double AmountOrZero(const QString &text);

// A loader of a request as the expense line offers it: owner, ", от: "
// load country, ", до: " unload country, ", падеж: " due date
// ("dd/mm/yyyy"), ", валута: " currency, ", ст-ст: " currency amount,
// ", навло: " price in leva; "--" for an empty text and for an amount
// that shows "0.00".
QString ChargeLoaderCaption(const QString &owner, const QString &loadCountry, const QString &unloadCountry,
                            const QDate &termDate, const QString &currency, double currencyPrice, double bgnPrice);
// A load as the expense line offers it: "№" number, ", от: " load country
// code, ", до: " unload country code, " ,Бр. тегло: " gross weight,
// " ,Размери: " dimensions, " ,Обем: " volume, " ,Бр. : " packages;
// numbers with two decimals, "--" for an empty code or dimensions.
QString ChargeLoadCaption(int loadNumber, const QString &loadCode, const QString &unloadCode, double grossWeight,
                          const QString &dimensions, double volume, double packages);

// Payment-term kinds of a carrier invoice.
inline constexpr int TermKindCalendar = 1;  // "Календарни дни"
inline constexpr int TermKindWorking = 2;   // "Работни дни"

// The messages both kinds of invoice share.
extern const QString AllPaidText;           // "Всички суми са платени!\r\nПoвече плащания не са необходими!"
extern const QString PaymentCutText;        // "Попълнената сума за плащане не може да надвишава %.2f!"
extern const QString ConfirmDeleteText;     // "Моля потвърдете изтриване!"
extern const QString PaymentDateText;       // "Моля, попълнете дата на плащане!"
extern const QString PaymentSumText;        // "Моля, попълнете сума!"
extern const QString ChooseDealText;        // "Моля, изберете сделка!"
extern const QString DueAmountText;         // "Моля, попълнете сума за плащане!"

}  // namespace invoicing
