#pragma once
// The euro reference rates of the European Central Bank, read from the files
// the bank publishes, and the program's rates made from them.
//
//   TEcbRates file = ReadEcbRatesFile(path);              // throws ERatesRefused
//   TRatesOfDate rates = RatesForDate(file, date, ReadCurrencies(dm));
//   WriteImportedRates(dm, rates);                         // after the user confirmed
//
// The bank quotes units of a currency per 1 EUR, in four forms: the daily CSV
// ("Date, USD, JPY, ..." and one row "11 December 2026, 1.0830, ..."), the
// historical CSV ("Date,USD,..." and rows "2026-12-11,1.0830,...,N/A,..."),
// and the daily and historical XML (the gesmes envelope with
// <Cube time="2026-12-11"><Cube currency="USD" rate="1.0830"/>...</Cube>).
// "N/A" (or an empty cell) means the currency had no rate that day; any other
// rate that is not a positive number refuses the whole file.
//
// The program's rate of a currency is national currency per unit on the
// chosen date: from the changeover euro per unit = 1 / bank rate; before it
// leva per unit = kEuroFixedRate / bank rate and the euro itself is the fixed
// rate. After the changeover the lev is a foreign currency at the fixed rate
// (euro per lev = 1 / kEuroFixedRate), whatever the file says of it. The
// national currency of the date is never listed. Rates are rounded to 5
// decimals, the precision the rate boxes keep.

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

class TBaseDM;

// A file that cannot be taken, with the message the user is shown.
class ERatesRefused : public std::runtime_error
{
public:
    explicit ERatesRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

struct TEcbRates
{
    // Each date of the file: currency code -> units per 1 EUR. A currency
    // without a rate that day is absent.
    std::map<QDate, QHash<QString, double>> Days;

    bool Has(const QDate &date) const { return Days.count(date) != 0; }
    QDate First() const { return Days.empty() ? QDate() : Days.begin()->first; }
    QDate Last() const { return Days.empty() ? QDate() : Days.rbegin()->first; }
    // The file's last date before date and its first date after it (either
    // may be missing).
    std::vector<QDate> NearestDates(const QDate &date) const;
};

// Reads a rate file's content. progress, when given, hears the percent read
// (0 to 100) now and then. Throws ERatesRefused for content of another
// format (empty, binary, an archive, other text or XML) and for a rate that
// is not a positive number.
TEcbRates ReadEcbRates(const QByteArray &content, const std::function<void(int)> &progress = {});
// The same for a file; an unreadable or oversized file is refused as well.
TEcbRates ReadEcbRatesFile(const QString &path, const std::function<void(int)> &progress = {});

// A row of the CURRENCIES table.
struct TCurrencyRow
{
    int Id = 0;
    QString Code;  // CURRENCIES.TYPE, trimmed
    QString Name;
};
std::vector<TCurrencyRow> ReadCurrencies(TBaseDM &dm);

struct TImportedRate
{
    TCurrencyRow Currency;
    std::optional<double> EcbRate;  // units per 1 EUR as the file has it (the fixed rate for the lev)
    std::optional<double> Rate;     // national currency per unit, 5 decimals; none: the file has no rate
    bool Fixed = false;             // the fixed rate of the lev and the euro, not the file's
};

struct TRatesOfDate
{
    QDate Date;
    QString RateCaption;  // "евро за 1 единица" / "лева за 1 единица"
    std::vector<TImportedRate> Rows;  // every currency of the table but the national one, in its order
    int RateCount() const;
};

// The caption of the rates of date: "евро за 1 единица" / "лева за 1 единица".
QString RateCaption(const QDate &date);

// The text shown for a currency the file has no rate for.
extern const QString NoRateText;  // "няма курс"

// The program's rates of date from the file. Throws ERatesRefused when the
// file has no rates of date (the message names the nearest dates it has).
TRatesOfDate RatesForDate(const TEcbRates &file, const QDate &date, const std::vector<TCurrencyRow> &currencies);

// Remembers every rate of rates under CurrencyRateKey(currency, date), as the
// document editors read them, in one unit. Currencies without a rate are left
// as they were. Answers the count written.
int WriteImportedRates(TBaseDM &dm, const TRatesOfDate &rates);
