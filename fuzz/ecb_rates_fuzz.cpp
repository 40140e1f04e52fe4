// libFuzzer target of the central bank's rate-file reader: any bytes either
// read into dates whose every rate is a finite positive number, with the
// progress rising to 100, or are refused with the reader's own message;
// nothing else escapes and nothing faults.

#include "masterdata/exchange_rates.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        int last = -1;
        const TEcbRates file = ReadEcbRates(bytes, [&last](int percent) {
            if (percent < last || percent > 100) {
                std::fprintf(stderr, "progress went from %d to %d\n", last, percent);
                std::abort();
            }
            last = percent;
        });
        if (file.Days.empty() || last != 100) {
            std::fprintf(stderr, "a read without dates or not at 100 %% (%d)\n", last);
            std::abort();
        }
        for (const auto &[day, rates] : file.Days) {
            if (!day.isValid())
                std::abort();
            for (const double rate : rates)
                if (!(rate > 0) || !std::isfinite(rate)) {
                    std::fprintf(stderr, "a rate of %g\n", rate);
                    std::abort();
                }
        }
    } catch (const ERatesRefused &refused) {
        if (refused.text().isEmpty())
            std::abort();
    }
    return 0;
}
