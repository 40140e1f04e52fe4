/*
 * Money arithmetic and small text helpers, with no state. roundx is the one rounding routine, and
 * roundx2, FormatMoney, MoneyCents, ComputeMoneyTotals and IsAllPaid all pass amounts through it,
 * so every shown, stored and compared sum is rounded the same way. PadLeft backs both padding
 * functions. IsValidIban checks an account's length against the IbanLength table before it runs
 * the MOD 97 check.
 */
#include "framework/text/business_utils.h"

#include "framework/text/formats.h"

#include <QHash>

#include <cmath>

namespace {

// Indexed by p, so its ten entries set roundx's valid range of 0 to 9.
const std::int32_t kPowersOfTen[10] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
};

QString PadLeft(const QString &s, int width, QChar fill)
{
    // A width of 0 or less gives an empty text, even when s is not empty.
    if (width <= 0)
        return QString();
    if (s.size() >= width)
        return s.right(width);
    return QString(width - s.size(), fill) + s;
}

} // namespace

double roundx(std::uint32_t p, double x)
{
    if (p > 9)
        throw EAssertionFailed(QStringLiteral("Невалидна стойност на параметъра p в roundx()!\r\np=")
                               + QString::number(p));
    const long double s = x >= 0 ? 1.0L : -1.0L;
    const long double scale = kPowersOfTen[p];
    // The magnitude is rounded and the sign is put back afterwards, so halves go away from zero on
    // both signs. The 0.000000001 above a half lifts a value stored a hair under it: 2.675 is held
    // as 2.67499999..., times 100 that is 267.4999..., plus the offset it passes 268, and trunc
    // gives 268, so the result is 2.68.
    const long double whole = std::trunc(std::fabs(static_cast<long double>(x)) * scale + 0.500000001L);
    const double result = static_cast<double>(s * whole / scale);
    // -0.0 compares equal to 0, so a negative input that rounds to nothing returns +0 and never
    // prints as -0.00.
    return result == 0 ? 0.0 : result;
}

double roundx2(double x)
{
    return roundx(2, x);
}

QString IntToStrPad(std::int64_t n, int width, QChar fill)
{
    return PadLeft(QString::number(n), width, fill);
}

QString StrPadLeft(const QString &s, int width, QChar fill)
{
    return PadLeft(s, width, fill);
}

QString KeepChars(const QString &s, const QString &allowed)
{
    QString result = s;
    // Walks from the end so that a removal never shifts a character not yet visited.
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        if (!allowed.contains(result.at(i)))
            result.remove(i, 1);
    }
    return result;
}

QString FormatMoney(double x)
{
    return FormatNumber(roundx2(x), 2);
}

std::int64_t MoneyCents(double x)
{
    // Rounding first makes 0.1 + 0.2 and 0.3 both come to 30 cents.
    return std::llround(roundx2(x) * 100.0);
}

MoneyTotals ComputeMoneyTotals(double sumOfLines, double rate)
{
    MoneyTotals t;
    t.net = roundx2(sumOfLines);
    // With net 10.01 (from 10.005, rounded half up) and rate 0.2, 2.002 rounds to a VAT of 2.00
    // and the total is 12.01.
    t.vat = roundx2(t.net * rate);
    // Both parts hold whole cents; rounding the sum only drops the binary
    // remainder of the addition (0.1 + 0.2), never a cent.
    t.total = roundx2(t.net + t.vat);
    return t;
}

bool IsAllPaid(double due, double paid)
{
    // Whole cents avoid binary remainders: a due of 0.1 + 0.2 is 0.30000000000000004 as a double,
    // yet a payment of 0.3 counts as paid.
    return MoneyCents(paid) >= MoneyCents(due);
}

int IbanLength(const QString &countryCode)
{
    // The account lengths of the ISO 13616 registry.
    static const QHash<QString, int> lengths = {
        {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16}, {"BG", 22},
        {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22}, {"CY", 28}, {"CZ", 24},
        {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20}, {"EG", 29}, {"ES", 24}, {"FI", 18},
        {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27},
        {"GT", 28}, {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27},
        {"JO", 30}, {"KW", 30}, {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20},
        {"LV", 21}, {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20}, {"MR", 27},
        {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24}, {"PL", 28},
        {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33}, {"SA", 24}, {"SC", 31},
        {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27}, {"SO", 23}, {"ST", 25}, {"SV", 28},
        {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20}, {"YE", 30},
    };
    // An unknown or empty country gives 0, a length IsValidIban never matches.
    return lengths.value(countryCode.toUpper(), 0);
}

bool IsValidIban(const QString &text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    s = s.trimmed().toUpper();
    // Fewer than five characters cannot hold a country, check digits and an account. A length
    // other than the country's fails here, and so does an unknown country, whose length is 0.
    if (s.size() < 5 || s.size() != IbanLength(s.left(2)))
        return false;
    // The country code and check digits move to the end. Each letter then stands for two digits:
    // 'B' becomes 11 and is fed as 1, then 1.
    const QString moved = s.mid(4) + s.left(4);
    int remainder = 0;
    // Takes the long number one digit at a time and keeps only its remainder mod 97, so the int
    // never overflows.
    const auto feed = [&remainder](int digit) { remainder = (remainder * 10 + digit) % 97; };
    for (const QChar c : moved) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            feed(u - u'0');
        } else if (u >= u'A' && u <= u'Z') {
            const int value = u - u'A' + 10;
            feed(value / 10);
            feed(value % 10);
        } else {
            return false;
        }
    }
    return remainder == 1;
}
