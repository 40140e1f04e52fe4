/*
 * Checks the national-currency helpers around the changeover from leva to euro. It covers the
 * code, key and Bulgarian short and fraction names a document date selects; how amounts cross the
 * changeover at the fixed rate; amounts in words in the currency of a date; how long leva
 * equivalents are shown; the settings key for a rate; and the refusals for a wrong rate or a date
 * moved across the changeover. FixedClock stands in for today when a document has no date yet.
 */
#include "framework/text/national_currency.h"

#include "framework/text/clock.h"

#include <gtest/gtest.h>

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

TEST(NationalCurrency, FollowsTheDocumentDate)
{
    struct Case { QDate date; const char *code; int key; const char *shortBG; const char *fraction; };
    const Case cases[] = {
        {D(2025, 12, 31), "BGN", 1, "лв.", "ст."},
        {D(2026, 1, 1), "EUR", 2, "евро", "евроцента"},
        {D(2026, 1, 2), "EUR", 2, "евро", "евроцента"},
        {D(2001, 1, 1), "BGN", 1, "лв.", "ст."},
    };
    for (const Case &c : cases) {
        const TNationalCurrency n = NationalCurrency(c.date);
        EXPECT_EQ(n.code, QString::fromUtf8(c.code)) << c.date.toString().toStdString();
        EXPECT_EQ(n.key, c.key);
        EXPECT_EQ(n.shortBG, QString::fromUtf8(c.shortBG));
        EXPECT_EQ(n.fractionBG, QString::fromUtf8(c.fraction));
        // The euro flag is set exactly when the selected code is EUR.
        EXPECT_EQ(n.euro, n.code == QLatin1String("EUR"));
    }
    // A document without a date yet takes today's currency.
    {
        // While the clock object lives, an empty date resolves to its moment: one minute before
        // the changeover, and still in leva.
        FixedClock clock(QDateTime(D(2025, 12, 31), QTime(23, 59)));
        EXPECT_EQ(NationalCurrency(QDate()).code, QLatin1String("BGN"));
        // The code is trimmed and compared without regard to case.
        EXPECT_TRUE(IsNationalCurrencyCode(QStringLiteral(" bgn "), QDate()));
    }
    {
        FixedClock clock(QDateTime(D(2026, 1, 1), QTime(0, 0)));
        EXPECT_EQ(NationalCurrency(QDate()).code, QLatin1String("EUR"));
        // From the changeover day BGN is no longer national, and an empty code never is.
        EXPECT_FALSE(IsNationalCurrencyCode(QStringLiteral("BGN"), QDate()));
        EXPECT_FALSE(IsNationalCurrencyCode(QString(), QDate()));
    }
}

TEST(NationalCurrency, ConvertsAcrossTheDayOnlyAndRoundsToTheCent)
{
    // Cases are converted only when the two dates fall on opposite sides of the changeover, and
    // the result is then rounded to the cent. 100 euro times 1.95583 is 195.583, which gives
    // 195.58 leva.
    struct Case { double amount; QDate from, to; double expected; };
    const QDate before = D(2025, 12, 31), after = D(2026, 1, 2);
    const Case cases[] = {
        {195.583, before, after, 100.00},       // exactly the rate
        {100.00, after, before, 195.58},        // 195.583 rounds down
        {1.00, before, after, 0.51},            // 0.51129...
        {0.01, before, after, 0.01},            // 0.00511... rounds up at the half cent
        {0.0097, before, after, 0.00},          // 0.00496... rounds down
        {-100.00, after, before, -195.58},      // credit notes keep their sign
        {1000.005, before, before, 1000.005},   // same side: untouched, not rounded
        {12.34, after, D(2027, 5, 1), 12.34},
        {0.005, after, before, 0.01},           // 0.00977... up to a cent
        {2.5, after, before, 4.89},             // 4.889575 down
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ToNational(c.amount, c.from, c.to), c.expected)
            << c.amount << " " << c.from.toString().toStdString() << " -> " << c.to.toString().toStdString();
    // Conversion by code ignores case, and the same code on both sides returns the amount
    // unchanged.
    EXPECT_DOUBLE_EQ(ConvertNational(100, QStringLiteral("EUR"), QStringLiteral("bgn")), 195.58);
    EXPECT_DOUBLE_EQ(ConvertNational(100, QStringLiteral("EUR"), QStringLiteral("EUR")), 100);
}

TEST(NationalCurrency, WordsEquivalentRateKeysAndRefusals)
{
    EXPECT_EQ(NationalAmountInWordsBG(120.05, D(2025, 12, 31)), QStringLiteral("сто и двадесет лева и 05 ст."));
    // On the euro side the fraction name is "евроцента" instead of "ст.".
    EXPECT_EQ(NationalAmountInWordsBG(121.05, D(2026, 1, 2)), QStringLiteral("сто двадесет и едно евро и 05 евроцента"));
    EXPECT_EQ(NationalAmountInWordsEN(1, D(2025, 6, 1)), QStringLiteral("one lev"));
    EXPECT_EQ(NationalAmountInWordsEN(120.05, D(2026, 6, 1)), QStringLiteral("one hundred and twenty euro and 05 cents"));

    // Leva equivalents are off before the changeover and on from its first day through a default
    // end day inclusive. The second argument moves that end.
    EXPECT_FALSE(ShowsLevaEquivalent(D(2025, 12, 31)));
    EXPECT_TRUE(ShowsLevaEquivalent(D(2026, 1, 1)));
    EXPECT_TRUE(ShowsLevaEquivalent(D(2026, 8, 8)));
    EXPECT_FALSE(ShowsLevaEquivalent(D(2026, 8, 9)));
    EXPECT_TRUE(ShowsLevaEquivalent(D(2026, 9, 1), D(2026, 12, 31)));
    // Both ISO and dotted day.month.year are parsed, with spaces trimmed. Empty or impossible
    // text, such as 31 February, falls back to the default end day.
    EXPECT_EQ(DualDisplayEndFromText(QStringLiteral("2026-12-31")), D(2026, 12, 31));
    EXPECT_EQ(DualDisplayEndFromText(QStringLiteral(" 31.12.2026 ")), D(2026, 12, 31));
    EXPECT_EQ(DualDisplayEndFromText(QString()), D(2026, 8, 8));
    EXPECT_EQ(DualDisplayEndFromText(QStringLiteral("31.02.2026")), D(2026, 8, 8));

    EXPECT_EQ(CurrencyRateKey(3, D(2025, 12, 31)), QStringLiteral("currency_rate3"));
    // From the changeover the key gains an "_EUR" suffix, so rates entered against euro are stored
    // apart from rates entered against leva.
    EXPECT_EQ(CurrencyRateKey(3, D(2026, 1, 1)), QStringLiteral("currency_rate3_EUR"));

    // An empty string means the rate is accepted. A rate of 1 is refused for whichever currency is
    // national on that date, and zero or negative rates are refused for any currency.
    EXPECT_TRUE(RateRefusal(1.17, QStringLiteral("USD"), D(2026, 2, 1)).isEmpty());
    EXPECT_TRUE(RateRefusal(1.95583, QStringLiteral("EUR"), D(2025, 2, 1)).isEmpty());
    EXPECT_FALSE(RateRefusal(1, QStringLiteral("EUR"), D(2026, 2, 1)).isEmpty());
    EXPECT_FALSE(RateRefusal(1, QStringLiteral("BGN"), D(2025, 2, 1)).isEmpty());
    EXPECT_FALSE(RateRefusal(0, QStringLiteral("USD"), D(2026, 2, 1)).isEmpty());
    EXPECT_FALSE(RateRefusal(-1.2, QStringLiteral("USD"), D(2025, 2, 1)).isEmpty());

    // The third argument is whether the document already has lines. Moves within one side are
    // allowed, and so is a crossing without lines; a crossing with lines is refused in either
    // direction.
    EXPECT_TRUE(DateMoveRefusal(D(2025, 12, 30), D(2025, 12, 31), true).isEmpty());
    EXPECT_TRUE(DateMoveRefusal(D(2025, 12, 31), D(2026, 1, 1), false).isEmpty());
    EXPECT_FALSE(DateMoveRefusal(D(2025, 12, 31), D(2026, 1, 1), true).isEmpty());
    EXPECT_FALSE(DateMoveRefusal(D(2026, 1, 1), D(2025, 12, 31), true).isEmpty());
}

} // namespace
