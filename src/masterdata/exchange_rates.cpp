/*
 * Reads the currency table, turns one day of a read bank file into the program's rates, and stores
 * those rates as configuration values under per-currency keys. ReadCurrencies supplies the rows
 * that RatesForDate walks, and WriteImportedRates stores what RatesForDate produced, so the three
 * are called in that order.
 */
#include "masterdata/exchange_rates.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

const QString NoRateText = QStringLiteral("няма курс");

namespace {

[[noreturn]] void Refuse(const QString &text) { throw ERatesRefused(text); }

QString ShownDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

std::vector<TCurrencyRow> ReadCurrencies(TBaseDM &dm)
{
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select ID, TYPE, NAME from CURRENCIES order by ID"));
    // Codes are trimmed and upper-cased so they match the bank's three-capital codes; ID order is
    // the order RatesForDate keeps.
    q.Open();
    std::vector<TCurrencyRow> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.FieldByName(QStringLiteral("ID")).AsInteger(),
                       q.FieldByName(QStringLiteral("TYPE")).AsString().trimmed().toUpper(),
                       q.FieldByName(QStringLiteral("NAME")).AsString().trimmed()});
    q.Close();
    return out;
}

int TRatesOfDate::RateCount() const
{
    int n = 0;
    for (const TImportedRate &r : Rows)
        n += r.Rate.has_value();
    return n;
}

QString RateCaption(const QDate &date) { return NationalCurrency(date).nameBG + QStringLiteral(" за 1 единица"); }

TRatesOfDate RatesForDate(const TEcbRates &file, const QDate &date, const std::vector<TCurrencyRow> &currencies)
{
    // For a single-date file the message names that date; otherwise it names up to two nearest
    // dates from NearestDates.
    if (!file.Has(date)) {
        if (file.Days.size() == 1)
            Refuse(QStringLiteral("Файлът има курсове само за %1, а не за %2.")
                       .arg(ShownDate(file.First()), ShownDate(date)));
        QStringList near;
        for (const QDate &d : file.NearestDates(date))
            near << ShownDate(d);
        Refuse(QStringLiteral("Във файла няма курсове за %1.\r\nНай-близките дати във файла: %2.")
                   .arg(ShownDate(date), near.join(QStringLiteral(", "))));
    }
    const QHash<QString, double> &day = file.Days.at(date);
    const TNationalCurrency national = NationalCurrency(date);
    // The two currencies of the changeover, as the rule names them.
    const QString levCode = NationalCurrency(EuroChangeoverDate().addDays(-1)).code;
    // The lev is the national currency on the day before the changeover and the euro from the
    // changeover on, so both codes come from the same rule.
    const QString euroCode = NationalCurrency(EuroChangeoverDate()).code;

    TRatesOfDate out;
    out.Date = date;
    out.RateCaption = RateCaption(date);
    for (const TCurrencyRow &c : currencies) {
        if (IsNationalCurrencyCode(c.Code, date))
            continue;
        TImportedRate row;
        row.Currency = c;
        if (national.euro && c.Code == levCode) {
            row.Fixed = true;
            row.EcbRate = kEuroFixedRate;
            row.Rate = roundx(5, 1.0 / kEuroFixedRate);
        } else if (!national.euro && c.Code == euroCode) {
            row.Fixed = true;
            row.EcbRate = 1.0;
            row.Rate = roundx(5, kEuroFixedRate);
        } else if (const auto it = day.find(c.Code); it != day.end()) {
            row.EcbRate = *it;
            // Example after the changeover: a bank rate of 1.0830 gives 1 / 1.0830 = 0.923361...,
            // stored as 0.92336. A quotient that rounds to zero leaves Rate empty, as for a
            // currency the file lacks.
            const double rate = roundx(5, (national.euro ? 1.0 : kEuroFixedRate) / *it);
            if (rate > 0)
                row.Rate = rate;
        }
        out.Rows.push_back(row);
    }
    return out;
}

// Rows without a rate are skipped, so their keys keep their old values; all writes share one unit.
int WriteImportedRates(TBaseDM &dm, const TRatesOfDate &rates)
{
    int written = 0;
    dm.RunInUnit([&] {
        written = 0;
        for (const TImportedRate &r : rates.Rows)
            if (r.Rate) {
                dm.SetConfigValue(CurrencyRateKey(r.Currency.Id, rates.Date), FormatFloat(*r.Rate));
                ++written;
            }
    });
    return written;
}
