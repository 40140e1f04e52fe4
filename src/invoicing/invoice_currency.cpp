/*
 * Decides, for a currency code and a document date, how the invoice's currency stands against the
 * national currency of that date. It also builds the captions naming that currency and moves rates
 * across the changeover between the lev and the euro. Every function goes through
 * NationalCurrency(date) or IsNationalCurrencyCode. Only the lev and the euro get a proposed fixed
 * rate, and converted rates are rounded to five decimals.
 */
#include "invoicing/invoice_currency.h"

#include "framework/text/business_utils.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

#include <cmath>

namespace invoicing {

namespace {

// Rounds to five decimals, the precision rates are shown with. For example, 0.511292 becomes
// 51129.2, rounds to 51129 and gives 0.51129.
double FiveDecimals(double x) { return std::round(x * 100000.0) / 100000.0; }

}  // namespace

TDocumentCurrency DocumentCurrency(const QString &currencyCode, const QDate &date)
{
    const QString code = currencyCode.trimmed().toUpper();
    // A blank code is neither national nor given a proposed rate.
    if (code.isEmpty())
        return {};
    if (IsNationalCurrencyCode(code, date))
        return {true, 1.0};
    const bool euroDate = NationalCurrency(date).euro;
    // Each of the lev and the euro gets the fixed rate only on the side of the day where the other
    // one is national. Any other code falls through to no proposal.
    if (code == QLatin1String("EUR") && !euroDate)
        return {false, kEuroFixedRate};
    if (code == QLatin1String("BGN") && euroDate)
        return {false, FiveDecimals(1.0 / kEuroFixedRate)};
    return {};
}

QString RateCaption(const QString &currencyCode, const QDate &date)
{
    const QString code = currencyCode.trimmed();
    return QStringLiteral("Курс (%1 за 1 %2)")
        .arg(NationalCurrency(date).nameBG, code.isEmpty() ? QStringLiteral("ед. валута") : code);
}

QString NationalCaption(const QString &what, const QDate &date)
{
    return what + QLatin1Char(' ') + NationalCurrency(date).nameBG;
}

QString WithNationalUnit(const QString &caption, const QDate &date)
{
    return caption + QStringLiteral(" (") + NationalCurrency(date).shortBG + QLatin1Char(')');
}

double RateAcrossTheDay(double rate, const QDate &from, const QDate &to)
{
    if (SameNationalCurrency(from, to))
        return rate;
    // Moving a rate into a euro date divides leva per unit by kEuroFixedRate. Moving it back
    // multiplies euro per unit by it. Both results are rounded to five decimals.
    return FiveDecimals(NationalCurrency(to).euro ? rate / kEuroFixedRate : rate * kEuroFixedRate);
}

QString FormatRate(double rate) { return FormatNumber(rate, 5); }

QVariantMap ForeignInvoiceNationalValues(const QString &currencyCode, double rate, double nationalAmount,
                                         const QDate &date)
{
    const bool one = DocumentCurrency(currencyCode, date).national;
    QVariantMap v;
    v.insert(QStringLiteral("FORINV:NATIONAL_AMOUNT"), one ? QString() : FormatMoney(nationalAmount));
    v.insert(QStringLiteral("FORINV:NATIONAL_CODE"), one ? QString() : NationalCurrency(date).code);
    v.insert(QStringLiteral("FORINV:RATE"), one ? QString() : FormatRate(rate));
    v.insert(QStringLiteral("FORINV:NATIONAL_WORDS"), one ? QString() : NationalAmountInWordsEN(nationalAmount, date));
    return v;
}

}  // namespace invoicing
