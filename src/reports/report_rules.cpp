/*
 * Turns the filter row's values into report statement parameters, window captions, an export file
 * name and currency-aware column titles, all as plain functions with no database access.
 * ReportParams and PrizesReportParams bind each filter as a pair of a switch constant and a value.
 * ReportCaption and PrizesReportCaption share PeriodCaption for the date part. The currency
 * helpers read a TReportCurrency made by ReportCurrency to reword lev titles or to append a
 * conversion note.
 */
#include "reports/report_rules.h"

#include "framework/text/national_currency.h"

namespace reports {

DatePeriod QuickPeriod(QuickPeriodKind kind, const QDate &today)
{
    switch (kind) {
    case QuickPeriodKind::Today:
        return {today, today};
    case QuickPeriodKind::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case QuickPeriodKind::ThisWeek: {
        // A Sunday (7) steps back six days to the Monday before it, and a Monday stays put.
        const QDate monday = today.addDays(1 - today.dayOfWeek());  // Qt: Monday 1 .. Sunday 7
        return {monday, monday.addDays(6)};
    }
    case QuickPeriodKind::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // The first of the next month minus one day is the last day of this month whatever its
        // length; in a leap year, February gives the 29th.
        return {first, first.addMonths(1).addDays(-1)};
    }
    }
    // This is reached only for a value outside the enum, and both dates are then invalid.
    return {};
}

namespace {

bool IsSet(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}

void Put(QVariantMap &m, const char *filter, const char *value, bool set, int off, const QVariant &v)
{
    // Each filter writes two keys: its switch (FilterSet when set, otherwise its own off constant)
    // and its value, or NULL when unset.
    m.insert(QLatin1String(filter), set ? FilterSet : off);
    m.insert(QLatin1String(value), set ? v : QVariant());
}

}  // namespace

QVariantMap ReportParams(const TReportFilters &f)
{
    QVariantMap m;
    Put(m, "FROM_FILTER", "FROM_DATE", f.From.isValid(), FromFilterOff, f.From);
    Put(m, "TO_FILTER", "TO_DATE", f.To.isValid(), ToFilterOff, f.To);
    Put(m, "CLIENT_FILTER", "CLIENT_ID", IsSet(f.ClientId), ClientFilterOff, f.ClientId);
    Put(m, "KARVONEL_FILTER", "KARVONEL_ID", IsSet(f.KarvonelId), KarvonelFilterOff, f.KarvonelId);
    // EURO_DAY is bound for every report, whether or not its statement uses it.
    m.insert(QStringLiteral("EURO_DAY"), EuroChangeoverDate());
    // Both type controls write TYPE_FILTER and the charge type's comes last, so with both flags
    // set, its switch and value are the ones bound for TYPE_FILTER.
    if (f.UsePaymentType)
        Put(m, "TYPE_FILTER", "PAYMENT_TYPE", !f.PaymentType.isEmpty(), TypeFilterOff, f.PaymentType);
    if (f.UseChargeType)
        Put(m, "TYPE_FILTER", "CHARGE_TYPE_ID", IsSet(f.ChargeTypeId), TypeFilterOff, f.ChargeTypeId);
    return m;
}

QVariantMap PrizesReportParams(const QDate &from, const QDate &to, const QVariant &userId)
{
    QVariantMap m;
    m.insert(QStringLiteral("FROM_FILTER"), from.isValid() ? 3 : 1);
    m.insert(QStringLiteral("FROM_DATE"), from.isValid() ? QVariant(from) : QVariant());
    m.insert(QStringLiteral("TO_FILTER"), to.isValid() ? 3 : 1);
    m.insert(QStringLiteral("TO_DATE"), to.isValid() ? QVariant(to) : QVariant());
    m.insert(QStringLiteral("USER_FILTER"), IsSet(userId) ? 3 : 1);
    m.insert(QStringLiteral("UID"), IsSet(userId) ? userId : QVariant());
    return m;
}

QString CaptionDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

QString PeriodCaption(const QString &baseTitle, const QString &before, const QDate &from, const QDate &to,
                      const QString &after)
{
    // Without dates, the before and after parts are dropped, so party and type filters do not show
    // in the caption.
    if (!from.isValid() && !to.isValid())
        return baseTitle + QStringLiteral(" - цялостен");
    QString c = baseTitle + before;
    if (from.isValid())
        c += QStringLiteral(" от ") + CaptionDate(from);
    if (to.isValid())
        c += QStringLiteral(" до ") + CaptionDate(to);
    return c + after;
}

}  // namespace

QString ReportCaption(const QString &baseTitle, const TReportFilters &f)
{
    QString before, after;
    if (f.UsePaymentType && !f.PaymentType.isEmpty())
        before += QLatin1Char(' ') + f.PaymentType;
    if (f.UseChargeType && IsSet(f.ChargeTypeId))
        before += QLatin1Char(' ') + f.ChargeTypeName;
    if (IsSet(f.ClientId))
        after += QStringLiteral(" Клиент ") + f.ClientName;
    if (IsSet(f.KarvonelId))
        after += QStringLiteral(" Превозвач ") + f.KarvonelName;
    return PeriodCaption(baseTitle, before, f.From, f.To, after);
}

QString PrizesReportCaption(const QString &baseTitle, const QDate &from, const QDate &to, const QString &userName)
{
    QString c = PeriodCaption(baseTitle, QString(), from, to, QString());
    // The user's name is appended after the period part, including after " - цялостен".
    if (!userName.isEmpty())
        c += QStringLiteral(" за ") + userName;
    return c;
}

QString ReportExportFileName(const QString &caption)
{
    QString name = caption;
    // Only the first "[" counts, and the "]" must follow it; otherwise the whole caption is kept.
    // "Справка [Баланс 01/03/2009]" gives "Баланс 01-03-2009.CSV".
    const qsizetype open = caption.indexOf(QLatin1Char('['));
    const qsizetype close = open >= 0 ? caption.indexOf(QLatin1Char(']'), open) : -1;
    if (open >= 0 && close > open)
        name = caption.mid(open + 1, close - open - 1);
    name.remove(QLatin1Char('"'));
    // Control characters and the characters a Windows file name cannot hold become "-".
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?<>|").contains(c))
            c = QLatin1Char('-');
    name = name.trimmed();
    // Trailing dots are chopped after trimming, and a name left empty falls back to "export".
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("export");
    return name + QStringLiteral(".CSV");
}

QString CurrencyCaptionNote(const TReportCurrency &c)
{
    // No note is added unless the period runs into euro from before the changeover; the rate is
    // printed with five decimals.
    if (!c.Converted)
        return QString();
    return QStringLiteral(" (в евро; сумите преди %1 са преизчислени по курс %2)")
        .arg(EuroChangeoverDate().toString(QStringLiteral("dd.MM.yyyy")), QString::number(kEuroFixedRate, 'f', 5));
}

namespace {

// The lev's words as titles write them, the longer forms first.
struct LevWord
{
    const char *lev;
    const char *euro;
};
// "лв." must come before "лв", or its dot would be left behind, as in "евро.".
const LevWord LevWords[] = {{"Лева", "Евро"}, {"лева", "евро"}, {"Лв.", "Евро"}, {"лв.", "евро"}, {"лв", "евро"}};

}  // namespace

QString NationalTitle(const QString &title, const TReportCurrency &c)
{
    return NationalTitle(title, c.Date);
}

QString NationalTitle(const QString &title, const QDate &date)
{
    // Replacement happens only when the date's national currency is euro.
    if (!NationalCurrency(date).euro)
        return title;
    QString t = title;
    for (const LevWord &w : LevWords)
        t.replace(QString::fromUtf8(w.lev), QString::fromUtf8(w.euro));
    return t;
}

QString NationalCsvTitle(const QString &title, const TReportCurrency &c)
{
    // Splitting at the last "|" leaves every upper line intact; a title without a bar is all lower
    // line.
    const qsizetype bar = title.lastIndexOf(QLatin1Char('|'));
    const QString upper = bar >= 0 ? title.left(bar + 1) : QString();
    QString lower = bar >= 0 ? title.mid(bar + 1) : title;
    // The bracketed forms are removed before the bare ones so no empty "()" remains, and
    // simplified() then closes any gap the removal left.
    for (const char *form : {"(лв.)", "(лв)", "Лева", "лева", "Лв.", "лв.", "лв"})
        lower.remove(QString::fromUtf8(form));
    lower = lower.simplified();
    if (lower.isEmpty())
        lower = QStringLiteral("Сума");
    // The code comes from the report's date, not from the word the title had, so a title that said
    // "лева" gets the euro code in a euro report.
    return upper + lower + QStringLiteral(" (") + NationalCurrency(c.Date).code + QLatin1Char(')');
}

}  // namespace reports
