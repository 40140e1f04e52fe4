// The central bank's rate files in their four forms, the program's rates on
// both sides of the changeover (worked out by hand), the refusals, and the
// remembered rate keys written against a real database.

#include "masterdata_fixture.h"

#include "masterdata/exchange_rates.h"

#include <QFile>

#include <map>

namespace {

// Builds a path to a file under tests/masterdata/data in the source tree, whose root is given by a
// compile-time macro.
QString Fixture(const char *name) { return QStringLiteral(KARVONEL_SOURCE_DIR "/tests/masterdata/data/") + QLatin1String(name); }

// The key, code and name of each currency; the keys become part of the stored configuration names,
// such as currency_rate3 for USD.
const std::vector<TCurrencyRow> Currencies = {
    {1, "BGN", "Български лев"}, {2, "EUR", "Евро"}, {3, "USD", "Щатски долар"}, {4, "GBP", "Британска лира"},
    {5, "CHF", "Швейцарски франк"}};

// code -> rate shown ("" for no rate), for the rows listed.
std::map<QString, QString> Shown(const TRatesOfDate &r)
{
    // Only currencies present in Rows appear in the map. An unset Rate maps to an empty string, as
    // for CHF, which has a row but no rate.
    std::map<QString, QString> out;
    for (const TImportedRate &row : r.Rows)
        out[row.Currency.Code] = row.Rate ? QString::number(*row.Rate, 'f', 5) : QString();
    return out;
}

// Before the changeover leva per unit = 1.95583 / bank rate, the euro fixed;
// from it euro per unit = 1 / bank rate, the lev fixed. 5 decimals.
const std::map<QString, QString> Leva20251231 = {
    {"EUR", "1.95583"}, {"USD", "1.88061"} /* 1.95583 / 1.04 = 1.880605.. */,
    {"GBP", "2.35642"} /* 1.95583 / 0.83 = 2.356421.. */, {"CHF", ""}};
// After the changeover EUR is the base, so it has no entry, and BGN becomes the fixed row at 1 /
// 1.95583.
const std::map<QString, QString> Euro20260102 = {
    {"BGN", "0.51129"} /* 1 / 1.95583 = 0.511291.. */, {"USD", "0.92336"} /* 1 / 1.083 = 0.923361.. */,
    {"GBP", "1.19048"} /* 1 / 0.84 = 1.190476.. */, {"CHF", ""}};

// The daily CSV, the daily XML, the history CSV and the history XML are each read for a date on
// one side of the changeover. Each case must give three rates and the caption of its side.
TEST(EcbRates, EveryFormReadsEachDateOnItsSideOfTheChangeover)
{
    const struct
    {
        const char *file;
        QDate date;
        const std::map<QString, QString> *expected;
        const char *caption;
    } cases[] = {
        {"ecb_daily_2025-12-31.csv", QDate(2025, 12, 31), &Leva20251231, "лева за 1 единица"},
        {"ecb_daily_2026-01-02.xml", QDate(2026, 1, 2), &Euro20260102, "евро за 1 единица"},
        {"ecb_history.csv", QDate(2025, 12, 31), &Leva20251231, "лева за 1 единица"},
        {"ecb_history.csv", QDate(2026, 1, 2), &Euro20260102, "евро за 1 единица"},
        {"ecb_history.xml", QDate(2025, 12, 31), &Leva20251231, "лева за 1 единица"},
        {"ecb_history.xml", QDate(2026, 1, 2), &Euro20260102, "евро за 1 единица"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.date.toString(Qt::ISODate).toStdString());
        std::vector<int> progress;
        // Progress values must rise without ever falling and end at 100.
        const TEcbRates file = ReadEcbRatesFile(Fixture(c.file), [&](int p) { progress.push_back(p); });
        const TRatesOfDate rates = RatesForDate(file, c.date, Currencies);
        EXPECT_EQ(Shown(rates), *c.expected);
        EXPECT_EQ(rates.RateCaption, QString::fromUtf8(c.caption));
        EXPECT_EQ(rates.RateCount(), 3);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
    // The bank's own figure is shown beside the rate; the fixed rows say so.
    const TRatesOfDate y2025 = RatesForDate(ReadEcbRatesFile(Fixture("ecb_history.csv")), QDate(2025, 12, 31), Currencies);
    EXPECT_EQ(y2025.Rows[0].Currency.Code, "EUR");
    EXPECT_TRUE(y2025.Rows[0].Fixed);
    EXPECT_DOUBLE_EQ(*y2025.Rows[1].EcbRate, 1.04);
    EXPECT_FALSE(y2025.Rows[1].Fixed);
}

TEST(EcbRates, NotAvailableSkipsThatCurrencyOnly)
{
    // GBP's N/A on 2 January leaves only GBP without a rate, while USD is still worked out. On 5
    // January GBP gives 1 / 0.85 = 1.176470.., shown as 1.17647.
    const TEcbRates file = ReadEcbRates("Date,USD,GBP,\n2026-01-02,1.0830,N/A,\n2026-01-05,1.0900,0.8500,\n");
    const TRatesOfDate rates = RatesForDate(file, QDate(2026, 1, 2), Currencies);
    EXPECT_EQ(Shown(rates).at("USD"), "0.92336");
    EXPECT_EQ(Shown(rates).at("GBP"), "");
    EXPECT_EQ(Shown(RatesForDate(file, QDate(2026, 1, 5), Currencies)).at("GBP"), "1.17647");
    // The daily file writes the day with or without its leading zero.
    for (const char *day : {"02 January 2026", "2 January 2026"})
        EXPECT_TRUE(ReadEcbRates(QByteArray("Date, USD, \n") + day + ", 1.0830, \n").Has(QDate(2026, 1, 2))) << day;
}

TEST(EcbRates, FilesOfAnotherFormatOrWithBadRatesAreRefused)
{
    // Each message is a fragment matched with contains. The cases cover an empty or blank file,
    // the ZIP signature named as an archive, other layouts (binary, semicolons, currency names as
    // headers, HTML, XML without rates), and rates that are not plain positive decimals: 1e3 and
    // 1.08.3 are refused. They also cover a short row, an undated row counted from the header as
    // row 1, and a rate outside any date.
    const struct
    {
        QByteArray content;
        const char *message;  // a piece of the message
    } cases[] = {
        {"", "празен"},
        {" \r\n\r\n", "празен"},
        {QByteArray("PK\x03\x04\x14\x00\x00\x00", 8), "архив (ZIP)"},
        {QByteArray("\x7f" "ELF\x02\x01\x01\x00", 8), "не е файл с курсовете на ЕЦБ"},
        {"Дата;Курс\n2026-01-02;1.08\n", "не е файл с курсовете на ЕЦБ"},
        {"Date,US Dollar\n2026-01-02,1.08\n", "не е файл с курсовете на ЕЦБ"},
        {"<html><body>rates</body></html>", "не е файл с курсовете на ЕЦБ"},
        {"<?xml version='1.0'?><rates><Cube time='2026-01-02'/></rates>", "не е файл с курсовете на ЕЦБ"},
        {"Date,USD,\n", "няма нито една дата"},
        {"Date,USD,\n2026-01-02,0,\n", "Курсът на USD за 02.01.2026 („0“) не е положително число"},
        {"Date,USD,\n2026-01-02,-1.2,\n", "(„-1.2“) не е положително число"},
        {"Date,USD,\n2026-01-02,abc,\n", "(„abc“) не е положително число"},
        {"Date,USD,\n2026-01-02,1e3,\n", "(„1e3“) не е положително число"},
        {"Date, USD, \n2 January 2026, 1.08.3, \n", "(„1.08.3“) не е положително число"},
        {"<gesmes:Envelope xmlns:gesmes='g'><Cube><Cube time='2026-01-02'><Cube currency='USD' rate='0'/>"
         "</Cube></Cube></gesmes:Envelope>",
         "Курсът на USD за 02.01.2026 („0“) не е положително число"},
        {"Date,USD,GBP,\n2026-01-02,1.08\n", "редът за 02.01.2026 е непълен"},
        {"Date,USD,\nyesterday,1.08,\n", "ред 2 няма дата („yesterday“)"},
        {"<gesmes:Envelope xmlns:gesmes='g'><Cube currency='USD' rate='1.08'/></gesmes:Envelope>", "извън дата"},
    };
    // Only ERatesRefused is caught, so any other exception escapes the try and fails the test. A
    // return without a throw is reported as not refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.left(60).toStdString());
        try {
            ReadEcbRates(c.content);
            ADD_FAILURE() << "not refused";
        } catch (const ERatesRefused &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
    for (const char *damaged : {"ecb_damaged.xml", "ecb_damaged.csv"}) {
        SCOPED_TRACE(damaged);
        EXPECT_THROW(ReadEcbRatesFile(Fixture(damaged)), ERatesRefused);
    }
    // A missing file is refused with the same ERatesRefused as a bad one.
    EXPECT_THROW(ReadEcbRatesFile(Fixture("no_such_file.csv")), ERatesRefused);
}

TEST(EcbRates, ADateTheFileLacksNamesTheNearestDates)
{
    // 1 January falls between two file dates, so both are named. 2 March lies after the last date,
    // so only 02.01.2026 is named. A file holding a single date gets its own wording.
    const struct
    {
        const char *file;
        QDate date;
        const char *message;
    } cases[] = {
        {"ecb_history.xml", QDate(2026, 1, 1),
         "Във файла няма курсове за 01.01.2026.\r\nНай-близките дати във файла: 31.12.2025, 02.01.2026."},
        {"ecb_history.csv", QDate(2026, 3, 2),
         "Във файла няма курсове за 02.03.2026.\r\nНай-близките дати във файла: 02.01.2026."},
        {"ecb_daily_2025-12-31.csv", QDate(2026, 1, 2), "Файлът има курсове само за 31.12.2025, а не за 02.01.2026."},
    };
    for (const auto &c : cases) {
        const TEcbRates file = ReadEcbRatesFile(Fixture(c.file));
        try {
            RatesForDate(file, c.date, Currencies);
            ADD_FAILURE() << c.file << " not refused";
        } catch (const ERatesRefused &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
}

// The bank's whole history has some 7 000 dates of some 30 currencies.
TEST(EcbRates, AHistoryOfManyYearsIsIndexedByDate)
{
    // Builds 30 currency columns for 7000 days, counting back from 11 December 2026. Column k on
    // day i holds 1 + k + i / 10000, and DKK (k = 3) is N/A on odd days.
    QByteArray csv = "Date";
    const QStringList codes = {"USD", "JPY", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK", "CHF",
                               "ISK", "NOK", "TRY", "AUD", "BRL", "CAD", "CNY", "HKD", "IDR", "ILS",
                               "INR", "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR", "BGN"};
    for (const QString &c : codes)
        csv += "," + c.toLatin1();
    csv += ",\n";
    QDate d(2026, 12, 11);
    for (int i = 0; i < 7000; ++i, d = d.addDays(-1)) {
        csv += d.toString(Qt::ISODate).toLatin1();
        // On 10 December 2026 (i = 1), GBP (k = 4) is 1 + 4 + 0.0001 = 5.0001. Since i is odd, DKK
        // is missing that day.
        for (int k = 0; k < codes.size(); ++k)
            csv += k == 3 && i % 2 ? QByteArray(",N/A") : "," + QByteArray::number(1.0 + k + i / 10000.0, 'f', 4);
        csv += ",\n";
    }
    int last = -1;
    const TEcbRates file = ReadEcbRates(csv, [&](int p) { last = p; });
    EXPECT_EQ(file.Days.size(), 7000u);
    // Last answers the newest date, although that date is the first row of the file.
    EXPECT_EQ(file.Last(), QDate(2026, 12, 11));
    EXPECT_EQ(last, 100);
    EXPECT_DOUBLE_EQ(file.Days.at(QDate(2026, 12, 10)).value("GBP"), 5.0001);
    EXPECT_FALSE(file.Days.at(QDate(2026, 12, 10)).contains("DKK"));
}

// Exists only to give the storage test the database fixture.
class EcbRatesStore : public MasterDataFixture
{
};

TEST_F(EcbRatesStore, RatesAreRememberedUnderTheKeyOfTheirSideOnly)
{
    // The table comes from the database, and its keys name the stored values: currency_rate<key>
    // before the changeover and currency_rate<key>_EUR from it on.
    const std::vector<TCurrencyRow> table = ReadCurrencies(dm);
    ASSERT_GE(table.size(), 5u);
    EXPECT_EQ(table[2].Code, "USD");
    // Both values for key 5 are set beforehand to show that a currency missing from the file keeps
    // what it had on each side.
    dm.SetConfigValue("currency_rate5", "1.111");
    dm.SetConfigValue("currency_rate5_EUR", "0.999");
    const TEcbRates file = ReadEcbRatesFile(Fixture("ecb_history.xml"));

    // Before the changeover three rates are written without a suffix: EUR (key 2) at 1.95583, USD
    // and GBP. Nothing is written for key 1, and no _EUR names are created.
    EXPECT_EQ(WriteImportedRates(dm, RatesForDate(file, QDate(2025, 12, 31), table)), 3);
    EXPECT_EQ(dm.GetConfigValue("currency_rate2"), "1.95583");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "1.88061");
    EXPECT_EQ(dm.GetConfigValue("currency_rate4"), "2.35642");
    EXPECT_EQ(dm.GetConfigValue("currency_rate1", "<none>"), "<none>");  // the lev was national
    EXPECT_EQ(dm.GetConfigValue("currency_rate3_EUR", "<none>"), "<none>");

    // From the changeover the _EUR names are written, with BGN (key 1) at 0.51129 and nothing for
    // EUR itself. The unsuffixed USD value from the first write stays in place.
    EXPECT_EQ(WriteImportedRates(dm, RatesForDate(file, QDate(2026, 1, 2), table)), 3);
    EXPECT_EQ(dm.GetConfigValue("currency_rate1_EUR"), "0.51129");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3_EUR"), "0.92336");
    EXPECT_EQ(dm.GetConfigValue("currency_rate4_EUR"), "1.19048");
    EXPECT_EQ(dm.GetConfigValue("currency_rate2_EUR", "<none>"), "<none>");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "1.88061");  // the other side kept
    // A currency the file lacks keeps what it had.
    EXPECT_EQ(dm.GetConfigValue("currency_rate5"), "1.111");
    EXPECT_EQ(dm.GetConfigValue("currency_rate5_EUR"), "0.999");
}

}  // namespace
