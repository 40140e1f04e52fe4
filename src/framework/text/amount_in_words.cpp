/*
 * Writes whole numbers and money amounts in Bulgarian or English words. The amount is checked and
 * rounded once into a whole part, which is split into four groups of three digits. Each group is
 * read by the language's own routine, and the groups are joined with their thousand, million or
 * billion words. Bulgarian agrees the numerals one and two with a gender, taken from the currency
 * table or from the caller. Amounts add the currency word, which is singular only for exactly one,
 * and any hundredths as two digits between the conjunction and the fraction word.
 */
#include "framework/text/amount_in_words.h"

#include "framework/text/business_utils.h"

#include <QStringList>

#include <cmath>
#include <stdexcept>

namespace {

// The word tables are UTF-8 literals.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

// ---- The currencies ---------------------------------------------------------

const CurrencyWords kCurrencies[] = {
    {"BGN", kWordsMasculine, "лев", "лева", "lev", "leva"},
    {"EUR", kWordsNeuter, "евро", "евро", "euro", "euro"},
    {"USD", kWordsMasculine, "щатски долар", "щатски долара", "US dollar", "US dollars"},
    {"GBP", kWordsFeminine, "британска лира", "британски лири", "pound sterling", "pounds sterling"},
    {"CHF", kWordsMasculine, "швейцарски франк", "швейцарски франка", "Swiss franc", "Swiss francs"},
    {"SEK", kWordsFeminine, "шведска крона", "шведски крони", "Swedish krona", "Swedish kronor"},
    {"NOK", kWordsFeminine, "норвежка крона", "норвежки крони", "Norwegian krone", "Norwegian kroner"},
    {"DKK", kWordsFeminine, "датска крона", "датски крони", "Danish krone", "Danish kroner"},
    {"CZK", kWordsFeminine, "чешка крона", "чешки крони", "Czech koruna", "Czech korunas"},
    {"TRY", kWordsFeminine, "турска лира", "турски лири", "Turkish lira", "Turkish liras"},
    {"RUB", kWordsFeminine, "руска рубла", "руски рубли", "Russian rouble", "Russian roubles"},
    {"JPY", kWordsFeminine, "японска йена", "японски йени", "Japanese yen", "Japanese yen"},
    {"UAH", kWordsFeminine, "украинска гривна", "украински гривни", "Ukrainian hryvnia", "Ukrainian hryvnias"},
    {"RON", kWordsFeminine, "румънска лея", "румънски леи", "Romanian leu", "Romanian lei"},
    {"MDL", kWordsFeminine, "молдовска лея", "молдовски леи", "Moldovan leu", "Moldovan lei"},
    {"PLN", kWordsFeminine, "полска злота", "полски злоти", "Polish zloty", "Polish zlotys"},
};

// ---- Shared -------------------------------------------------------------------

constexpr double kWordsLimit = 1e12;

// The whole part that the words read: a fraction that rounds to 100
// hundredths (.995 and more) carries, exactly where the fraction of the
// amount in words counts as zero.
qint64 WholePart(double x)
{
    // NaN and infinities throw instead of reaching the conversion to an integer.
    if (!std::isfinite(x))
        throw std::out_of_range("Amount in words: the amount is not a number");
    x = std::fabs(x);
    double whole = std::floor(x);
    // 2.996 has whole part 2 and 99.6 hundredths, which round to 100, so the words read 3;
    // AmountInWords drops those hundredths to match.
    if (std::nearbyint((x - whole) * 100.0) >= 100.0)
        whole += 1;
    // Four groups of three digits reach 999,999,999,999 at most, so 1e12 and more is refused.
    if (whole >= kWordsLimit)
        throw std::out_of_range("Amount in words: the amount is too large");
    return static_cast<qint64>(whole);
}

void CheckGender(int gender)
{
    // Gender is used as a column index into kGenderedBG, so any value outside the range throws.
    if (gender < kWordsNeuter || gender > kWordsFeminine)
        throw std::out_of_range("Number in words: gender must be 0, 1 or 2");
}

// The four groups of three digits, units first.
struct Groups
{
    int value[4];
};

// 1234567 splits into {567, 234, 1, 0}; the limit in WholePart leaves nothing above the fourth
// group.
Groups SplitGroups(qint64 whole)
{
    Groups g{};
    for (int i = 0; i < 4; ++i) {
        g.value[i] = static_cast<int>(whole % 1000);
        whole /= 1000;
    }
    return g;
}

// ---- Bulgarian ---------------------------------------------------------------

const char *const kUnitsBG[10] = {"нула", "едно", "две", "три", "четири", "пет", "шест", "седем", "осем", "девет"};
const char *const kGenderedBG[2][3] = {{"едно", "един", "една"}, {"две", "два", "две"}};
const char *const kTeenPrefixBG[10] = {
    "", "едина", "двана", "трина", "четирина", "петна", "шестна", "седемна", "осемна", "деветна",
};
const char *const kGroupSingularBG[4] = {"", "хиляда", "милион", "милиард"};
const char *const kGroupPluralBG[4] = {"", "хиляди", "милиона", "милиарда"};
const int kGroupGenderBG[4] = {-1, kWordsFeminine, kWordsMasculine, kWordsMasculine};

// The words of three digits, hundreds first, each word followed by a blank;
// hasAnd tells whether they hold an "и" of their own.
QString ThreeDigitsBG(int n, int gender, bool &hasAnd)
{
    const int d1 = n / 100, d2 = n / 10 % 10, d3 = n % 10;
    QString r;
    hasAnd = false;

    // Hundreds use one word for 1, the unit plus "ста" for 2 and 3, and the unit plus "стотин" for
    // 4 to 9.
    if (d1 == 1)
        r += QStringLiteral("сто ");
    else if (d1 == 2 || d1 == 3)
        r += U(kUnitsBG[d1]) + QStringLiteral("ста ");
    else if (d1 >= 4)
        r += U(kUnitsBG[d1]) + QStringLiteral("стотин ");

    // After hundreds, "и" comes before a teen or a round ten, as in 110 or 150. For a teen, the
    // units digit is spent inside the teen word, and the function returns right after it.
    if (d1 != 0 && (d2 == 1 || (d3 == 0 && d2 != 0))) {
        r += QStringLiteral("и ");
        hasAnd = true;
    }

    // Tens; the teens spend the units digit.
    if (d2 == 1)
        return r + U(kTeenPrefixBG[d3]) + QStringLiteral("десет ");
    if (d2 == 2)
        r += QStringLiteral("двадесет ");
    else if (d2 >= 3)
        r += U(kUnitsBG[d2]) + QStringLiteral("десет ");

    // "и" also comes before units that follow hundreds or tens: 21 reads "двадесет и" followed by
    // the one of the gender.
    if (d3 != 0 && (d1 != 0 || d2 != 0)) {
        r += QStringLiteral("и ");
        hasAnd = true;
    }

    // Only one and two change with gender, through the columns of kGenderedBG.
    if (d3 == 1 || d3 == 2)
        r += U(kGenderedBG[d3 - 1][gender]) + QLatin1Char(' ');
    else if (d3 >= 3)
        r += U(kUnitsBG[d3]) + QLatin1Char(' ');
    return r;
}

QString WholeInWordsBG(int gender, qint64 whole)
{
    if (whole == 0)
        return U(kUnitsBG[0]);
    const Groups g = SplitGroups(whole);
    QString words[4];
    bool hasAnd[4] = {};
    int lowest = -1, highest = -1;
    for (int i = 0; i < 4; ++i) {
        if (g.value[i] == 0)
            continue;
        if (lowest < 0)
            lowest = i;
        highest = i;
        // The units group takes the caller's gender, thousands are feminine, and millions and
        // billions are masculine. For example, 2000 reads "две хиляди".
        const int groupGender = kGroupGenderBG[i] < 0 ? gender : kGroupGenderBG[i];
        // One thousand is "хиляда", not "една хиляда".
        if (!(i == 1 && g.value[i] == 1))
            words[i] = ThreeDigitsBG(g.value[i], groupGender, hasAnd[i]);
        // The singular word is used only for a group value of exactly 1, so 21 thousand takes the
        // plural.
        words[i] += U(g.value[i] == 1 ? kGroupSingularBG[i] : kGroupPluralBG[i]);
    }
    // When more than one group is read, the lowest group gets a leading "и" unless it holds one of
    // its own. For example, 1001 in the masculine reads "хиляда и един".
    if (highest > lowest && !hasAnd[lowest])
        words[lowest] = QStringLiteral("и ") + words[lowest];

    QString result;
    // Groups of zero leave empty strings, and simplified collapses the extra blanks.
    for (int i = 3; i >= 0; --i)
        result += words[i] + QLatin1Char(' ');
    return result.simplified();
}

// ---- English ---------------------------------------------------------------

const char *const kSmallEN[20] = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen",
};
const char *const kTensEN[10] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char *const kGroupEN[4] = {"", "thousand", "million", "billion"};

// 1 to 99: "seven", "fifteen", "forty", "twenty-one".
QString BelowHundredEN(int n)
{
    // Below 20 the word comes from one table. Above that the tens word is joined by a hyphen to
    // any units, so 40 gives "forty" and 21 gives "twenty-one".
    if (n < 20)
        return QLatin1String(kSmallEN[n]);
    QString r = QLatin1String(kTensEN[n / 10]);
    if (n % 10 != 0)
        r += QLatin1Char('-') + QLatin1String(kSmallEN[n % 10]);
    return r;
}

// 1 to 999: "one hundred", "one hundred and five", "two hundred and thirty-four".
QString ThreeDigitsEN(int n)
{
    if (n < 100)
        return BelowHundredEN(n);
    QString r = QLatin1String(kSmallEN[n / 100]) + QLatin1String(" hundred");
    if (n % 100 != 0)
        r += QLatin1String(" and ") + BelowHundredEN(n % 100);
    return r;
}

QString WholeInWordsEN(qint64 whole)
{
    if (whole == 0)
        return QLatin1String(kSmallEN[0]);
    const Groups g = SplitGroups(whole);
    QStringList parts;
    // Groups are read from the highest down and zero groups are skipped, so 1234 reads "one
    // thousand two hundred and thirty-four" and 1005 reads "one thousand and five".
    for (int i = 3; i >= 0; --i) {
        if (g.value[i] == 0)
            continue;
        QString words = ThreeDigitsEN(g.value[i]);
        if (i > 0)
            words += QLatin1Char(' ') + QLatin1String(kGroupEN[i]);
        // A last group under one hundred after a higher one: "one thousand and five".
        else if (!parts.isEmpty() && g.value[0] < 100)
            words = QLatin1String("and ") + words;
        parts << words;
    }
    return parts.join(QLatin1Char(' '));
}

// ---- Amounts ---------------------------------------------------------------

enum class Language { BG, EN };

QString AmountInWords(Language lang, const QString &currencyCode, const QString &currency,
                      const QString &fractionWord, const QString &conjunction, double x)
{
    const qint64 whole = WholePart(x);
    // A known code supplies the gender and its own currency words; an unknown code keeps the
    // caller's currency word and reads as masculine.
    const CurrencyWords *cw = FindCurrencyWords(currencyCode);
    const int gender = cw ? cw->gender : kWordsMasculine;
    QString currencyWord = currency;
    if (cw) {
        if (lang == Language::BG)
            currencyWord = U(whole == 1 ? cw->singularBG : cw->pluralBG);
        else
            currencyWord = U(whole == 1 ? cw->singularEN : cw->pluralEN);
    }

    QStringList parts;
    parts << (lang == Language::BG ? WholeInWordsBG(gender, whole) : WholeInWordsEN(whole)) << currencyWord;
    // Frac keeps the sign of x; the hundredths round half to even.
    int hundredths = static_cast<int>(std::nearbyint((x - std::trunc(x)) * 100.0));
    if (hundredths == 100)
        hundredths = 0;
    if (hundredths > 0)
        parts << conjunction << IntToStrPad(hundredths, 2, QLatin1Char('0')) << fractionWord;
    // simplified also removes the blanks left by an empty currency, conjunction or fraction word.
    return parts.join(QLatin1Char(' ')).simplified();
}

} // namespace

// The code is trimmed and upper-cased first, so " usd " finds USD. The result points into the
// static table, or is null for an unknown code.
const CurrencyWords *FindCurrencyWords(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    for (const CurrencyWords &w : kCurrencies)
        if (c == QLatin1String(w.code))
            return &w;
    return nullptr;
}

// Reads only the whole part, with the same rounding carry and limits as amounts.
QString NumberInWordsBG(int gender, double x)
{
    CheckGender(gender);
    return WholeInWordsBG(gender, WholePart(x));
}

// Checks gender the same way as the Bulgarian reader, then reads the whole part in English.
QString NumberInWordsEN(int gender, double x)
{
    CheckGender(gender);
    return WholeInWordsEN(WholePart(x));
}

QString AmountInWordsBG(const QString &currencyCode, const QString &currency,
                        const QString &fractionWord, const QString &conjunction, double x)
{
    return AmountInWords(Language::BG, currencyCode, currency, fractionWord, conjunction, x);
}

QString AmountInWordsEN(const QString &currencyCode, const QString &currency,
                        const QString &fractionWord, const QString &conjunction, double x)
{
    return AmountInWords(Language::EN, currencyCode, currency, fractionWord, conjunction, x);
}
