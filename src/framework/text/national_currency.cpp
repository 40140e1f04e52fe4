/*
 * Decides the national currency of a date, a null date standing for today, and derives from that
 * one choice the captions, amount words, rate keys, conversions and refusals of documents. Every
 * date-based function here reduces to IsEuroDate, a comparison with the changeover day, so no two
 * of them can place a date on different sides. Conversions round with roundx2, and the words come
 * from the amount-in-words routines.
 */
#include "framework/text/national_currency.h"

#include "framework/text/amount_in_words.h"
#include "framework/text/business_utils.h"
#include "framework/text/clock.h"

QDate EuroChangeoverDate() { return QDate(2026, 1, 1); }

QDate DefaultDualDisplayEnd() { return QDate(2026, 8, 8); }

QDate DualDisplayEndFromText(const QString &text)
{
    const QString t = text.trimmed();
    // The formats are tried in order. "d.M.yyyy" catches a day or month typed without a leading
    // zero, such as 8.8.2026. An empty or unreadable text falls through to the default.
    for (const char *format : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return DefaultDualDisplayEnd();
}

namespace {

QDate OrToday(const QDate &date) { return date.isValid() ? date : Clock::today(); }

// The changeover day itself is already a euro date.
bool IsEuroDate(const QDate &date) { return OrToday(date) >= EuroChangeoverDate(); }

bool IsCode(const QString &code, const char *expected)
{
    return code.trimmed().compare(QLatin1String(expected), Qt::CaseInsensitive) == 0;
}

} // namespace

TNationalCurrency NationalCurrency(const QDate &date)
{
    // The values follow the TNationalCurrency field order: key, code, nameBG, shortBG, fractionBG,
    // nameEN, fractionEN, euro.
    if (IsEuroDate(date))
        return {2,
                QStringLiteral("EUR"),
                QStringLiteral("евро"),
                QStringLiteral("евро"),
                QStringLiteral("евроцента"),
                QStringLiteral("euro"),
                QStringLiteral("cents"),
                true};
    return {1,
            QStringLiteral("BGN"),
            QStringLiteral("лева"),
            QStringLiteral("лв."),
            QStringLiteral("ст."),
            QStringLiteral("leva"),
            QStringLiteral("stotinki"),
            false};
}

bool SameNationalCurrency(const QDate &a, const QDate &b) { return IsEuroDate(a) == IsEuroDate(b); }

bool IsNationalCurrencyCode(const QString &code, const QDate &date)
{
    return IsCode(code, IsEuroDate(date) ? "EUR" : "BGN");
}

double ConvertNational(double amount, const QString &fromCode, const QString &toCode)
{
    // Only "EUR" marks the euro side. Any other code, "BGN" included, counts as leva, so two such
    // codes leave the amount unchanged.
    const bool fromEuro = IsCode(fromCode, "EUR"), toEuro = IsCode(toCode, "EUR");
    if (fromEuro == toEuro)
        return amount;
    // 100 leva gives 100 / 1.95583 = 51.1292..., which rounds to 51.13; 10 euro gives 19.5583,
    // which rounds to 19.56.
    return fromEuro ? roundx2(amount * kEuroFixedRate) : roundx2(amount / kEuroFixedRate);
}

double ToNational(double amount, const QDate &fromDate, const QDate &toDate)
{
    return ConvertNational(amount, NationalCurrency(fromDate).code, NationalCurrency(toDate).code);
}

QString NationalAmountInWordsBG(double amount, const QDate &date)
{
    const TNationalCurrency c = NationalCurrency(date);
    return AmountInWordsBG(c.code, c.nameBG, c.fractionBG, QStringLiteral("и"), amount);
}

QString NationalAmountInWordsEN(double amount, const QDate &date)
{
    const TNationalCurrency c = NationalCurrency(date);
    return AmountInWordsEN(c.code, c.nameEN, c.fractionEN, QStringLiteral(" and "), amount);
}

bool ShowsLevaEquivalent(const QDate &date, const QDate &dualDisplayEnd)
{
    const QDate d = OrToday(date);
    const QDate end = dualDisplayEnd.isValid() ? dualDisplayEnd : DefaultDualDisplayEnd();
    // Both ends are inclusive: the leva total prints on the changeover day and on the end day.
    return d >= EuroChangeoverDate() && d <= end;
}

QString CurrencyRateKey(int currencyId, const QDate &date)
{
    // Currency 5 gives "currency_rate5" before the changeover and "currency_rate5_EUR" from it on,
    // so the rates of the two sides are kept apart.
    QString key = QStringLiteral("currency_rate") + QString::number(currencyId);
    if (IsEuroDate(date))
        key += QStringLiteral("_EUR");
    return key;
}

QString RateRefusal(double rate, const QString &currencyCode, const QDate &date)
{
    // Checked before the value, so a rate for the national currency is refused whatever it is.
    if (IsNationalCurrencyCode(currencyCode, date))
        return QStringLiteral("%1 е националната валута към датата на документа и за нея не се въвежда курс!")
            .arg(NationalCurrency(date).code);
    // Written as !(rate > 0) so that NaN is refused along with 0 and negative rates.
    if (!(rate > 0))
        return QStringLiteral("Курсът трябва да бъде положително число!");
    return QString();
}

QString DateMoveRefusal(const QDate &oldDate, const QDate &newDate, bool hasLinesOrPayments)
{
    // Without lines or payments, or with either date null, the move is allowed.
    if (!hasLinesOrPayments || !oldDate.isValid() || !newDate.isValid() || SameNationalCurrency(oldDate, newDate))
        return QString();
    return QStringLiteral("Датата на документ с редове или плащания не може да премине през %1 "
                          "(смяната на националната валута от лева на евро).\r\n"
                          "Издайте кредитно известие и нов документ с новата дата.")
        .arg(EuroChangeoverDate().toString(QStringLiteral("dd.MM.yyyy")));
}
