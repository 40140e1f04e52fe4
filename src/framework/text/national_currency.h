#pragma once

// The national currency of a date. Bulgaria's national currency was the lev
// until 31 December 2025 and is the euro from 1 January 2026, at the
// irrevocable rate 1 EUR = 1.95583 BGN. A national amount stored with a
// document (AMT_BG, BGN_PRICE, a request's PRICE and the like) is in the
// national currency of that document's date; nothing stored is converted.
// This is the only place that knows the day: every caption, word, rate key and
// conversion of a national amount asks it with the document's date.

#include <QDate>
#include <QString>

// The day the euro became the national currency.
QDate EuroChangeoverDate();
// Leva per euro, fixed by law.
inline constexpr double kEuroFixedRate = 1.95583;

// The last day on which an issued invoice dated from the changeover also
// prints its total in leva, when the settings name no other day.
QDate DefaultDualDisplayEnd();
// The company-wide configuration value (TBaseDM::GetConfigValue) that moves
// that day, written "yyyy-MM-dd"; DualDisplayEndFromText reads it, taking
// "dd.MM.yyyy" as well, and answers the default for an empty or unreadable text.
inline constexpr const char *kDualDisplayEndKey = "dual_display_end";
QDate DualDisplayEndFromText(const QString &text);

struct TNationalCurrency
{
    int key = 0;          // CURRENCIES.ID of the delivered reference rows: 1 BGN, 2 EUR
    QString code;         // "BGN" / "EUR"
    QString nameBG;       // "лева" / "евро": amounts and words
    QString shortBG;      // "лв." / "евро": after an amount, in captions
    QString fractionBG;   // "ст." / "евроцента"
    QString nameEN;       // "leva" / "euro"
    QString fractionEN;   // "stotinki" / "cents"
    bool euro = false;
};

// The national currency on date; a null date asks for today's (Clock::today()).
TNationalCurrency NationalCurrency(const QDate &date);
// Whether the two dates lie on the same side of the changeover (null: today).
bool SameNationalCurrency(const QDate &a, const QDate &b);
// Whether code ("BGN", "EUR", any case, blanks trimmed) is the national
// currency on date. An empty code is not.
bool IsNationalCurrencyCode(const QString &code, const QDate &date);

// A national amount of fromDate's currency in toDate's currency: unchanged on
// the same side of the day, otherwise converted at the fixed rate and rounded
// by roundx2 (leva / 1.95583 to euro, euro * 1.95583 to leva).
double ToNational(double amount, const QDate &fromDate, const QDate &toDate);
// The same by currency codes, for a national amount whose currency is known
// ("BGN" or "EUR") rather than its date.
double ConvertNational(double amount, const QString &fromCode, const QString &toCode);

// The amount in words in date's national currency, as printed under "Словом":
//   date in 2025: "сто и двадесет лева и 05 ст." / "one hundred and twenty leva and 05 stotinki"
//   date in 2026: "сто и двадесет евро и 05 евроцента" / "one hundred and twenty euro and 05 cents"
QString NationalAmountInWordsBG(double amount, const QDate &date);
QString NationalAmountInWordsEN(double amount, const QDate &date);

// Whether a document of date prints its total in leva as well: from the
// changeover to dualDisplayEnd inclusive (DefaultDualDisplayEnd() when null).
bool ShowsLevaEquivalent(const QDate &date, const QDate &dualDisplayEnd = QDate());

// The remembered rate of a currency ("currency_rate" + key) for date's side:
// the key as it always was before the day (leva per unit), with "_EUR" after
// it from the day (euro per unit).
QString CurrencyRateKey(int currencyId, const QDate &date);

// Why a typed rate cannot stand (empty when it can): a rate of 0 or below, or
// a rate typed for the national currency of date itself.
QString RateRefusal(double rate, const QString &currencyCode, const QDate &date);

// Why a document may not move from oldDate to newDate (empty when it may):
// it crosses the changeover while it has lines or payments.
QString DateMoveRefusal(const QDate &oldDate, const QDate &newDate, bool hasLinesOrPayments);
