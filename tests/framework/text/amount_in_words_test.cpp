/*
 * Checks how numbers and currency amounts are turned into Bulgarian and English words. A table of
 * numbers drives NumberInWordsBG and NumberInWordsEN through each gender and through the hundreds
 * and group steps. Two amount tables drive AmountInWordsBG and AmountInWordsEN for three
 * currencies that read as masculine, neuter and feminine in Bulgarian. Unknown currencies and
 * out-of-range input are checked on their own. At the end, ReadWords parses the generated words
 * back into an integer, so CheckAmount can sweep thousands of amounts and compare each reading,
 * and the BGN wording, with the rounded whole part.
 */
#include "framework/text/amount_in_words.h"
#include "framework/text/business_utils.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

#include <cmath>
#include <cstdint>

namespace {

struct WordsCase
{
    double x;
    // 0 picks the neuter form, 1 the masculine and 2 the feminine, as the rows for 1 and 2 show
    // ("едно", "един", "една"). English ignores it, and 3 is rejected with std::out_of_range.
    int gender;
    const char *bg;
    const char *en;
};

// Every branch of the three-digit step and of the group step, in both languages.
const WordsCase kNumbers[] = {
    {0, 1, "нула", "zero"},
    {1, 0, "едно", "one"},
    {1, 1, "един", "one"},
    {1, 2, "една", "one"},
    {2, 0, "две", "two"},
    {2, 1, "два", "two"},
    {2, 2, "две", "two"},
    {5, 1, "пет", "five"},
    {10, 1, "десет", "ten"},
    {11, 1, "единадесет", "eleven"},
    {12, 1, "дванадесет", "twelve"},
    {19, 1, "деветнадесет", "nineteen"},
    {20, 1, "двадесет", "twenty"},
    {21, 1, "двадесет и един", "twenty-one"},
    {22, 2, "двадесет и две", "twenty-two"},
    {30, 1, "тридесет", "thirty"},
    {48, 1, "четиридесет и осем", "forty-eight"},
    {50, 1, "петдесет", "fifty"},
    {67, 1, "шестдесет и седем", "sixty-seven"},
    {80, 1, "осемдесет", "eighty"},
    {99, 1, "деветдесет и девет", "ninety-nine"},
    {100, 1, "сто", "one hundred"},
    {101, 1, "сто и един", "one hundred and one"},
    {105, 1, "сто и пет", "one hundred and five"},
    {110, 1, "сто и десет", "one hundred and ten"},
    {115, 1, "сто и петнадесет", "one hundred and fifteen"},
    {120, 1, "сто и двадесет", "one hundred and twenty"},
    {125, 1, "сто двадесет и пет", "one hundred and twenty-five"},
    {200, 1, "двеста", "two hundred"},
    {300, 1, "триста", "three hundred"},
    {400, 1, "четиристотин", "four hundred"},
    {999, 1, "деветстотин деветдесет и девет", "nine hundred and ninety-nine"},
    {1000, 1, "хиляда", "one thousand"},
    {1001, 1, "хиляда и един", "one thousand and one"},
    {1500, 1, "хиляда и петстотин", "one thousand five hundred"},
    {1520, 1, "хиляда петстотин и двадесет", "one thousand five hundred and twenty"},
    {2000, 1, "две хиляди", "two thousand"},
    {2100, 1, "две хиляди и сто", "two thousand one hundred"},
    {2120, 1, "две хиляди сто и двадесет", "two thousand one hundred and twenty"},
    {11000, 1, "единадесет хиляди", "eleven thousand"},
    {21000, 1, "двадесет и една хиляди", "twenty-one thousand"},
    {101000, 1, "сто и една хиляди", "one hundred and one thousand"},
    {1000000, 1, "един милион", "one million"},
    {1000001, 1, "един милион и един", "one million and one"},
    {1000100, 1, "един милион и сто", "one million one hundred"},
    {1021000, 1, "един милион двадесет и една хиляди", "one million twenty-one thousand"},
    {1100000, 1, "един милион и сто хиляди", "one million one hundred thousand"},
    {2000000, 1, "два милиона", "two million"},
    {2001000, 1, "два милиона и хиляда", "two million one thousand"},
    {1002000, 1, "един милион и две хиляди", "one million two thousand"},
    {1002120, 1, "един милион две хиляди сто и двадесет", "one million two thousand one hundred and twenty"},
    {1000000000, 1, "един милиард", "one billion"},
    {3000000005.0, 1, "три милиарда и пет", "three billion and five"},
    {999999999999.0, 1,
     "деветстотин деветдесет и девет милиарда деветстотин деветдесет и девет милиона "
     "деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет",
     "nine hundred and ninety-nine billion nine hundred and ninety-nine million "
     "nine hundred and ninety-nine thousand nine hundred and ninety-nine"},
    // The fraction keeps the whole part below .995 and carries it from there.
    {12.99, 1, "дванадесет", "twelve"},
    {12.996, 1, "тринадесет", "thirteen"},
    // No sign in words.
    {-1520.05, 1, "хиляда петстотин и двадесет", "one thousand five hundred and twenty"},
};

TEST(NumberInWords, TableOfBranches)
{
    for (const WordsCase &c : kNumbers) {
        // The loop uses EXPECT rather than ASSERT, so every row runs even after a failure; the
        // trace names the value and gender of each failing row.
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " gender=" << c.gender);
        // Both languages get the same gender and value, so each row checks the Bulgarian and the
        // English step for the same branch.
        EXPECT_EQ(NumberInWordsBG(c.gender, c.x), QString::fromUtf8(c.bg));
        EXPECT_EQ(NumberInWordsEN(c.gender, c.x), QString::fromUtf8(c.en));
    }
}

// One amount in leva, in euro and in a feminine currency.
struct AmountCase
{
    double x;
    // The three expected strings are one amount in BGN, EUR and SEK. In Bulgarian these read as
    // masculine, neuter and feminine, so each row covers all three genders.
    const char *bgn;
    const char *eur;
    const char *sek;
};

// ("BGN", "лева", "ст.", "и"), ("EUR", "евро", "", "и"), ("SEK", "крони", "", "и")
const AmountCase kAmountsBG[] = {
    {1, "един лев", "едно евро", "една шведска крона"},
    {2, "два лева", "две евро", "две шведски крони"},
    {5, "пет лева", "пет евро", "пет шведски крони"},
    {21, "двадесет и един лева", "двадесет и едно евро", "двадесет и една шведски крони"},
    {101, "сто и един лева", "сто и едно евро", "сто и една шведски крони"},
    {115, "сто и петнадесет лева", "сто и петнадесет евро", "сто и петнадесет шведски крони"},
    {121, "сто двадесет и един лева", "сто двадесет и едно евро", "сто двадесет и една шведски крони"},
    {1001, "хиляда и един лева", "хиляда и едно евро", "хиляда и една шведски крони"},
    {1120, "хиляда сто и двадесет лева", "хиляда сто и двадесет евро", "хиляда сто и двадесет шведски крони"},
    {2100, "две хиляди и сто лева", "две хиляди и сто евро", "две хиляди и сто шведски крони"},
    {21000, "двадесет и една хиляди лева", "двадесет и една хиляди евро", "двадесет и една хиляди шведски крони"},
    {1002000, "един милион и две хиляди лева", "един милион и две хиляди евро",
     "един милион и две хиляди шведски крони"},
    {1002120, "един милион две хиляди сто и двадесет лева", "един милион две хиляди сто и двадесет евро",
     "един милион две хиляди сто и двадесет шведски крони"},
    {0.5, "нула лева и 50 ст.", "нула евро и 50", "нула шведски крони и 50"},
    {0, "нула лева", "нула евро", "нула шведски крони"},
    {0.996, "един лев", "едно евро", "една шведска крона"},
    {1.01, "един лев и 01 ст.", "едно евро и 01", "една шведска крона и 01"},
    {12.99, "дванадесет лева и 99 ст.", "дванадесет евро и 99", "дванадесет шведски крони и 99"},
    {12.996, "тринадесет лева", "тринадесет евро", "тринадесет шведски крони"},
    // 12.995 is stored as 12.99499...: 99 hundredths, and the whole part stays.
    {12.995, "дванадесет лева и 99 ст.", "дванадесет евро и 99", "дванадесет шведски крони и 99"},
    // The hundredths round half to even: 0.125 is exact, 12.5 gives 12.
    {0.125, "нула лева и 12 ст.", "нула евро и 12", "нула шведски крони и 12"},
    {-5.5, "пет лева", "пет евро", "пет шведски крони"},
    {1234.56, "хиляда двеста тридесет и четири лева и 56 ст.", "хиляда двеста тридесет и четири евро и 56",
     "хиляда двеста тридесет и четири шведски крони и 56"},
};

// ("BGN", "leva", "stotinki", " and "), ("EUR", "euro", "cents", " and "), ("SEK", ...)
const AmountCase kAmountsEN[] = {
    {1, "one lev", "one euro", "one Swedish krona"},
    {2, "two leva", "two euro", "two Swedish kronor"},
    {21, "twenty-one leva", "twenty-one euro", "twenty-one Swedish kronor"},
    {40, "forty leva", "forty euro", "forty Swedish kronor"},
    {101, "one hundred and one leva", "one hundred and one euro", "one hundred and one Swedish kronor"},
    {115, "one hundred and fifteen leva", "one hundred and fifteen euro", "one hundred and fifteen Swedish kronor"},
    {121, "one hundred and twenty-one leva", "one hundred and twenty-one euro",
     "one hundred and twenty-one Swedish kronor"},
    {1001, "one thousand and one leva", "one thousand and one euro", "one thousand and one Swedish kronor"},
    {1120, "one thousand one hundred and twenty leva", "one thousand one hundred and twenty euro",
     "one thousand one hundred and twenty Swedish kronor"},
    {2100, "two thousand one hundred leva", "two thousand one hundred euro", "two thousand one hundred Swedish kronor"},
    {21000, "twenty-one thousand leva", "twenty-one thousand euro", "twenty-one thousand Swedish kronor"},
    {1002000, "one million two thousand leva", "one million two thousand euro", "one million two thousand Swedish kronor"},
    {1002120, "one million two thousand one hundred and twenty leva", "one million two thousand one hundred and twenty euro",
     "one million two thousand one hundred and twenty Swedish kronor"},
    {0.5, "zero leva and 50 stotinki", "zero euro and 50 cents", "zero Swedish kronor and 50 ore"},
    {12.996, "thirteen leva", "thirteen euro", "thirteen Swedish kronor"},
    {1234.56, "one thousand two hundred and thirty-four leva and 56 stotinki",
     "one thousand two hundred and thirty-four euro and 56 cents",
     "one thousand two hundred and thirty-four Swedish kronor and 56 ore"},
};

TEST(AmountInWords, BulgarianInLevaEuroAndAFeminineCurrency)
{
    for (const AmountCase &c : kAmountsBG) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x);
        // An empty fraction name, as for EUR and SEK, still prints the two-digit hundredths after
        // the conjunction but puts no unit after them.
        EXPECT_EQ(AmountInWordsBG("BGN", "лева", "ст.", "и", c.x), QString::fromUtf8(c.bgn));
        EXPECT_EQ(AmountInWordsBG("EUR", "евро", "", "и", c.x), QString::fromUtf8(c.eur));
        // The name passed here is only "крони", yet the expected text reads "шведска
        // крона"/"шведски крони", so a currency in the table takes its own words and gender from
        // the table.
        EXPECT_EQ(AmountInWordsBG("SEK", "крони", "", "и", c.x), QString::fromUtf8(c.sek));
    }
}

TEST(AmountInWords, EnglishInLevaEuroAndAFeminineCurrency)
{
    for (const AmountCase &c : kAmountsEN) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x);
        EXPECT_EQ(AmountInWordsEN("BGN", "leva", "stotinki", " and ", c.x), QString::fromUtf8(c.bgn));
        EXPECT_EQ(AmountInWordsEN("EUR", "euro", "cents", " and ", c.x), QString::fromUtf8(c.eur));
        // The lowercase code and a separator without surrounding spaces give the same
        // single-spaced text as the calls above, so the lookup ignores case and the spacing round
        // the separator is settled by the function.
        EXPECT_EQ(AmountInWordsEN("sek", "kronor", "ore", "and", c.x), QString::fromUtf8(c.sek));
    }
}

TEST(AmountInWords, ACurrencyOutsideTheTableKeepsItsNameAndReadsMasculine)
{
    // XDR is not in the table, so the passed name is used unchanged and the number takes the
    // masculine form ("един", "двадесет и един").
    EXPECT_EQ(AmountInWordsBG("XDR", "СПТ", "", "и", 1), QString::fromUtf8("един СПТ"));
    // 21.4 has hundredths 40, printed as "и 40" with no unit because the fraction name is empty.
    EXPECT_EQ(AmountInWordsBG("XDR", "СПТ", "", "и", 21.4), QString::fromUtf8("двадесет и един СПТ и 40"));
    // An empty code also falls outside the table and keeps the passed name.
    EXPECT_EQ(AmountInWordsBG("", "лв", "ст.", "и", 3), QString::fromUtf8("три лв"));
    EXPECT_EQ(AmountInWordsEN("", "SDR", "", "and", 2), QString::fromUtf8("two SDR"));
    // The lookup trims the code and ignores its case, so " eur " finds the euro entry and its
    // neuter gender, while an unknown code gives nullptr.
    ASSERT_NE(FindCurrencyWords(" eur "), nullptr);
    EXPECT_EQ(FindCurrencyWords(" eur ")->gender, kWordsNeuter);
    EXPECT_EQ(FindCurrencyWords("XDR"), nullptr);
}

TEST(AmountInWords, OutOfRangeIsAnError)
{
    // 1e12 is one past the largest value in the number table, 999999999999.
    EXPECT_THROW(NumberInWordsBG(1, 1e12), std::out_of_range);
    // .996 carries the whole part up to 1e12, so this fails only after the fraction is rounded.
    EXPECT_THROW(NumberInWordsEN(1, 999999999999.996), std::out_of_range);
    EXPECT_THROW(AmountInWordsBG("BGN", "лева", "ст.", "и", std::nan("")), std::out_of_range);
    // Gender 3 is outside 0 to 2, as the number table uses them.
    EXPECT_THROW(NumberInWordsBG(3, 5), std::out_of_range);
    // The sign is dropped before the range check, so the negative maximum is accepted.
    EXPECT_NO_THROW(NumberInWordsBG(1, -999999999999.0));
}

// ---- A reader of the words, to check a sweep of amounts --------------------

// The value of Bulgarian or English words; -1 for a word it does not know.
std::int64_t ReadWords(const QString &text, bool english)
{
    // Built once, on first call. It maps each Bulgarian unit, teen, ten and hundred word to its
    // value, including the three gender forms of one and the two forms of two.
    static const QMap<QString, int> bgValues = [] {
        QMap<QString, int> m;
        m[QString::fromUtf8("нула")] = 0;
        // Slots 0 to 2 stay empty because zero, one and two are entered separately with their
        // gender forms, and the loop below starts at 3.
        const char *units[] = {"", "", "", "три", "четири", "пет", "шест", "седем", "осем", "девет"};
        for (const char *w : {"едно", "един", "една"})
            m[QString::fromUtf8(w)] = 1;
        for (const char *w : {"две", "два"})
            m[QString::fromUtf8(w)] = 2;
        for (int d = 3; d <= 9; ++d)
            m[QString::fromUtf8(units[d])] = d;
        const char *teens[] = {"десет", "единадесет", "дванадесет", "тринадесет", "четиринадесет",
                               "петнадесет", "шестнадесет", "седемнадесет", "осемнадесет", "деветнадесет"};
        for (int d = 0; d <= 9; ++d)
            m[QString::fromUtf8(teens[d])] = 10 + d;
        const char *tens[] = {"двадесет", "тридесет", "четиридесет", "петдесет", "шестдесет",
                              "седемдесет", "осемдесет", "деветдесет"};
        for (int d = 2; d <= 9; ++d)
            m[QString::fromUtf8(tens[d - 2])] = 10 * d;
        // Bulgarian hundreds are single words with their own value. English uses a "hundred"
        // multiplier instead, handled in the loop.
        const char *hundreds[] = {"сто", "двеста", "триста", "четиристотин", "петстотин",
                                  "шестстотин", "седемстотин", "осемстотин", "деветстотин"};
        for (int d = 1; d <= 9; ++d)
            m[QString::fromUtf8(hundreds[d - 1])] = 100 * d;
        return m;
    }();
    // Holds zero to nineteen and the tens. English hundreds come from the multiplier word, so
    // there is no hundreds entry here.
    static const QMap<QString, int> enValues = [] {
        QMap<QString, int> m;
        const char *small[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                               "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                               "seventeen", "eighteen", "nineteen"};
        for (int d = 0; d <= 19; ++d)
            m[QString::fromLatin1(small[d])] = d;
        const char *tens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
        for (int d = 2; d <= 9; ++d)
            m[QString::fromLatin1(tens[d - 2])] = 10 * d;
        return m;
    }();
    // The singular and plural forms of each scale word map to the same factor.
    static const QMap<QString, std::int64_t> bgScale = {
        {QString::fromUtf8("хиляда"), 1000},        {QString::fromUtf8("хиляди"), 1000},
        {QString::fromUtf8("милион"), 1000000},     {QString::fromUtf8("милиона"), 1000000},
        {QString::fromUtf8("милиард"), 1000000000}, {QString::fromUtf8("милиарда"), 1000000000},
    };
    static const QMap<QString, std::int64_t> enScale = {
        {"thousand", 1000}, {"million", 1000000}, {"billion", 1000000000}};

    // current collects the group being read; a scale word multiplies it into total. "one hundred
    // and twenty-one thousand five": one 1, hundred 100, twenty 120, one 121, thousand gives total
    // 121000, five gives current 5, result 121005.
    std::int64_t total = 0, current = 0;
    // Tens and units are hyphenated in English ("twenty-one").
    QString spaced = text;
    // Hyphens become spaces so "twenty-one" splits into two words that add up.
    spaced.replace(QLatin1Char('-'), QLatin1Char(' '));
    for (const QString &w : spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto &values = english ? enValues : bgValues;
        const auto &scales = english ? enScale : bgScale;
        // The conjunction carries no value and is skipped in either language.
        if (w == (english ? QStringLiteral("and") : QString::fromUtf8("и")))
            continue;
        // Inside a group the hundreds digit is the only value read so far, so multiplying current
        // gives the hundreds.
        if (english && w == QLatin1String("hundred")) {
            current *= 100;
        } else if (values.contains(w)) {
            current += values[w];
        } else if (scales.contains(w)) {
            // A scale word with nothing before it counts as one, as in "хиляда" read as 1000.
            total += (current == 0 ? 1 : current) * scales[w];
            current = 0;
        } else {
            // Any unknown word gives -1, which cannot equal a whole part, so the assertion in
            // CheckAmount fails and prints the text.
            return -1;
        }
    }
    return total + current;
}

void CheckAmount(double x)
{
    SCOPED_TRACE(testing::Message() << "x=" << std::fixed << x);
    // llround rounds halves away from zero, and integer division puts the carry into the whole
    // part. 12.996 gives 1299.6, which rounds to 1300 cents: whole 13, hundredths 0.
    const std::int64_t cents = std::llround(x * 100);
    const std::int64_t whole = cents / 100, hundredths = cents % 100;
    // Gender 1 is masculine, the form the BGN amount uses, so bg can be reused in the amount check
    // below.
    const QString bg = NumberInWordsBG(1, x), en = NumberInWordsEN(1, x);
    ASSERT_EQ(ReadWords(bg, false), whole) << bg.toStdString();
    ASSERT_EQ(ReadWords(en, true), whole) << en.toStdString();
    // The words are "нула" exactly when the whole part is zero and never otherwise.
    ASSERT_EQ(bg == QString::fromUtf8("нула"), whole == 0);
    for (const QString &words : {bg, en}) {
        // simplified() removes leading, trailing and doubled spaces, so equality proves the pieces
        // were joined with single spaces.
        ASSERT_EQ(words, words.simplified());
        // A conjunction at either end would mean it was added next to an empty group.
        ASSERT_FALSE(words.startsWith(QString::fromUtf8("и ")) || words.endsWith(QString::fromUtf8(" и")));
        ASSERT_FALSE(words.startsWith(QLatin1String("and ")) || words.endsWith(QLatin1String(" and")));
    }

    const QString amount = AmountInWordsBG("BGN", "лева", "ст.", "и", x);
    // Only a whole part of exactly 1 takes the singular "лев"; 21 still reads "лева", as in the
    // amount table. Nonzero hundredths are padded to two digits: 1.01 gives " лев и 01 ст.".
    const QString tail = QString::fromUtf8(whole == 1 ? " лев" : " лева")
                         + (hundredths > 0 ? QString::fromUtf8(" и ") + IntToStrPad(hundredths, 2, QLatin1Char('0'))
                                                 + QString::fromUtf8(" ст.")
                                           : QString());
    ASSERT_EQ(amount, bg + tail);
}

TEST(AmountInWords, SweepReadsBackAsTheAmount)
{
    // Every whole number up to 20000 passes through each hundreds and thousands branch.
    for (int n = 0; n <= 20000; ++n)
        CheckAmount(n);
    // A step of 7 cents up to 300.00 hits many different hundredths, including the .99 ones next
    // to a carry.
    for (int c = 0; c <= 30000; c += 7)
        CheckAmount(c / 100.0);
    // Pseudo-random amounts with cents up to 10^12.
    std::uint64_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A 64-bit linear congruential step that wraps modulo 2^64. The fixed seed makes the same
        // 3000 amounts each run.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Separate bit slices of the same state choose the digit count (1 to 12), the whole part
        // and the hundredths. The whole part stays below 10^12 and so within range.
        const int digits = 1 + int((seed >> 33) % 12);
        const std::int64_t whole = std::int64_t((seed >> 11) % std::uint64_t(std::pow(10.0, digits)));
        const int hundredths = int((seed >> 3) % 100);
        CheckAmount(double(whole) + hundredths / 100.0);
    }
}

} // namespace
