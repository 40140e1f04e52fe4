// Reading the central bank's whole history: a historical CSV and XML of the
// bank's size (7 000 dates of 31 currencies, the XML some 8 MB), read,
// indexed by date and turned into the rates of one date, with the CPU time
// of each step.
//   bench_ecb_rates [--rows DATES]

#include "bench_support.h"
#include "masterdata/exchange_rates.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

// Builds the CSV and the XML of the same rates in memory, then times ReadEcbRates on each file and
// one RatesForDate pick from the result, with bench::CpuTimer, so the figures are processor time.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without --rows there are 7000 dates.
    const int dates = bench::RowsArgument(app.arguments(), 7000);
    const QStringList codes = {"USD", "JPY", "BGN", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK", "CHF",
                               "ISK", "NOK", "TRY", "AUD", "BRL", "CAD", "CNY", "HKD", "IDR", "ILS", "INR",
                               "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR", "RUB"};
    // The CSV header is "Date" followed by each code, and every row ends with a comma before its
    // newline.
    QByteArray csv = "Date", xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gesmes:Envelope xmlns:gesmes=\"http://www.gesmes.org/xml/2002-08-01\" "
        "xmlns=\"http://www.ecb.int/vocabulary/2002-08-01/eurofxref\">\n\t<gesmes:subject>Reference rates</gesmes:subject>\n"
        "\t<gesmes:Sender>\n\t\t<gesmes:name>European Central Bank</gesmes:name>\n\t</gesmes:Sender>\n\t<Cube>\n";
    for (const QString &c : codes)
        csv += "," + c.toLatin1();
    csv += ",\n";
    QDate d(2026, 12, 11);
    // Rows run newest first, one day back per row from 2026-12-11, so both files list the same
    // dates in the same order.
    for (int i = 0; i < dates; ++i, d = d.addDays(-1)) {
        const QByteArray day = d.toString(Qt::ISODate).toLatin1();
        csv += day;
        xml += "\t\t<Cube time='" + day + "'>\n";
        for (int k = 0; k < codes.size(); ++k) {
            // Index 30 is the last code, "RUB". In the newest 1000 dates it is "N/A" in the CSV
            // and left out of the XML. Every other rate is 1 + k·3.7 + i/10000 to four places, so
            // USD (k 0) is 1.0000 on the newest date and 1.0001 on the day before.
            const QByteArray rate = k == 30 && i < 1000 ? QByteArray("N/A") : QByteArray::number(1.0 + k * 3.7 + i / 10000.0, 'f', 4);
            csv += "," + rate;
            if (rate != "N/A")
                xml += "\t\t\t<Cube currency='" + codes[k].toLatin1() + "' rate='" + rate + "'/>\n";
        }
        csv += ",\n";
        xml += "\t\t</Cube>\n";
    }
    xml += "\t</Cube>\n</gesmes:Envelope>\n";
    const std::vector<TCurrencyRow> table = {{1, "BGN", ""}, {2, "EUR", ""}, {3, "USD", ""}, {4, "GBP", ""},
                                             {5, "CHF", ""}, {6, "RON", ""}, {7, "TRY", ""}, {8, "RUB", ""}};
    for (const auto &[name, content] : {std::pair{"historical CSV", csv}, std::pair{"historical XML", xml}}) {
        bench::CpuTimer read;
        int reports = 0;
        const TEcbRates file = ReadEcbRates(content, [&](int) { ++reports; });
        const double readMs = read.ms();
        bench::CpuTimer pick;
        // 2026-01-02 is row i = 343 back from 2026-12-11, so it exists only when --rows exceeds
        // 343, and its RUB is "N/A".
        const TRatesOfDate rates = RatesForDate(file, QDate(2026, 1, 2), table);
        // The size is printed in MB of 1048576 bytes.
        std::printf("%-15s %8.2f MB  %5zu dates  read %8.1f ms  (%d progress reports)  rates of a date %.3f ms (%d)\n",
                    name, content.size() / 1048576.0, file.Days.size(), readMs, reports, pick.ms(), rates.RateCount());
    }
    std::printf("measured: files parsed in memory and one date's rates picked; nothing is read from the "
                "database, so no raw fetch stands beside it\n");
    return 0;
}
