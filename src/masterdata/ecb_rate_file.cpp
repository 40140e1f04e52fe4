// Reading the central bank's rate files (no database, no widgets: the fuzz
// target builds this file by itself).
#include "masterdata/exchange_rates.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// The biggest file taken: the bank's whole history is a few megabytes.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

// This is the shared refusal for content that is not one of the bank's formats: a wrong header,
// binary bytes, undecodable text, a wrong XML root or an oversized file.
const QString NotRatesFileText = QStringLiteral(
    "Файлът не е файл с курсовете на ЕЦБ.\r\n"
    "Изберете CSV или XML файла с еврови референтни курсове, както го публикува Европейската централна банка.");

QString ShownDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

// Every refusal leaves by this throw, so a caller never receives a partly filled TEcbRates.
[[noreturn]] void Refuse(const QString &text) { throw ERatesRefused(text); }

// Used once the content is recognised as a rate file but a row or element in it is wrong.
[[noreturn]] void RefuseDamaged(const QString &why)
{
    Refuse(QStringLiteral("Файлът с курсовете е повреден и не може да бъде зареден: %1.").arg(why));
}

// A code must be exactly three ASCII capitals, so a header cell holding lowercase letters, digits
// or a longer note marks the CSV as not the bank's.
bool IsCurrencyCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    for (const QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

// A cell that says the currency had no rate that day.
bool IsNoRate(const QString &text)
{
    return text.isEmpty() || text.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

// A rate as the bank writes it: digits with an optional decimal point, above 0.
double ParseRate(const QString &text, const QString &code, const QDate &date)
{
    // The scan runs before conversion so that only plain digits with at most one point, never
    // first or last, pass: "1.0830" passes, while ".5", "5.", "1,08", "1e3" and "-2" are refused.
    bool digits = !text.isEmpty(), point = false;
    for (int i = 0; i < text.size() && digits; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && !point && i > 0 && i + 1 < text.size())
            point = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digits = false;
    }
    bool ok = false;
    // The C locale reads the point as the decimal separator whatever the user's locale is. A
    // failed scan skips conversion and leaves ok false, and a zero such as "0.000" fails the rate
    // > 0 test.
    const double rate = digits ? QLocale::c().toDouble(text, &ok) : 0;
    if (!ok || !(rate > 0) || !std::isfinite(rate))
        Refuse(QStringLiteral("Курсът на %1 за %2 („%3“) не е положително число.\r\n"
                              "Файлът не може да бъде зареден; не е записано нищо.")
                   .arg(code, ShownDate(date), text.left(40)));
    return rate;
}

QDate ParseDay(const QString &text)
{
    // The historical files write 2026-12-11, the daily CSV "11 December 2026".
    for (const char *format : {"yyyy-MM-dd", "d MMMM yyyy", "d MMM yyyy"}) {
        // The C locale gives English month names, so "December" parses whatever the user's
        // language is; a text that fits no format yields an invalid date.
        const QDate d = QLocale::c().toDate(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// Turns a position into a whole percent and calls the callback only when that percent changes. The
// total is raised to 1 so empty content cannot divide by zero, and FLast starts at -1 so the
// constructor always reports 0. Example: a total of 2000 and a position of 1000 give 50.
class Progress
{
public:
    Progress(const std::function<void(int)> &report, qint64 total) : FReport(report), FTotal(std::max<qint64>(total, 1))
    {
        At(0);
    }
    void At(qint64 position)
    {
        if (!FReport)
            return;
        const int percent = int(std::min<qint64>(100, position * 100 / FTotal));
        if (percent != FLast) {
            FLast = percent;
            FReport(percent);
        }
    }

private:
    const std::function<void(int)> &FReport;
    qint64 FTotal;
    int FLast = -1;
};

// Splits lines by hand so a last line without a newline is still read. Blank lines are skipped,
// and the first non-blank line is the header that fixes the column order of the codes.
TEcbRates ReadCsv(const QString &text, Progress &progress)
{
    TEcbRates rates;
    QStringList codes;
    qint64 position = 0;
    int lineNo = 0;
    bool header = true;
    while (position < text.size()) {
        qint64 end = text.indexOf(QLatin1Char('\n'), position);
        if (end < 0)
            end = text.size();
        const QStringView line = QStringView(text).mid(position, end - position).trimmed();
        position = end + 1;
        ++lineNo;
        if (line.isEmpty())
            continue;
        const QList<QStringView> cells = line.split(QLatin1Char(','));
        if (header) {
            header = false;
            if (cells.first().trimmed().compare(QLatin1String("Date"), Qt::CaseInsensitive) != 0)
                Refuse(NotRatesFileText);
            // The bank ends its lines with a comma: empty cells only at the end.
            int last = int(cells.size()) - 1;
            // Example: "Date,USD,JPY," splits into four cells; the trailing empty one is dropped,
            // leaving USD and JPY.
            while (last > 0 && cells[last].trimmed().isEmpty())
                --last;
            for (int i = 1; i <= last; ++i) {
                const QString code = cells[i].trimmed().toString();
                if (!IsCurrencyCode(code))
                    Refuse(NotRatesFileText);
                codes << code;
            }
            if (codes.isEmpty())
                Refuse(NotRatesFileText);
            continue;
        }
        const QString dayText = cells.first().trimmed().toString();
        const QDate day = ParseDay(dayText);
        if (!day.isValid())
            RefuseDamaged(QStringLiteral("ред %1 няма дата („%2“)").arg(lineNo).arg(dayText.left(40)));
        // A row needs one cell per code, so fewer cells mean a cut row; cells beyond the codes are
        // allowed only when empty, as after the trailing comma.
        if (cells.size() - 1 < codes.size())
            RefuseDamaged(QStringLiteral("редът за %1 е непълен").arg(ShownDate(day)));
        // operator[] creates the day even when every cell is N/A, so such a day still counts as
        // present. A repeated day adds to the same hash, and a later value replaces an earlier one
        // for the same code.
        QHash<QString, double> &dayRates = rates.Days[day];
        for (int i = 1; i < cells.size(); ++i) {
            const QString value = cells[i].trimmed().toString();
            if (i > codes.size()) {
                if (!value.isEmpty())
                    RefuseDamaged(QStringLiteral("редът за %1 има повече курсове от валутите в заглавието")
                                      .arg(ShownDate(day)));
                continue;
            }
            if (!IsNoRate(value))
                dayRates.insert(codes[i - 1], ParseRate(value, codes[i - 1], day));
        }
        // The position counts characters while the total counts bytes, so the percent is
        // approximate; the final At in ReadEcbRates reaches 100.
        progress.At(position);
    }
    return rates;
}

// Reads tokens while tracking depth. The first element must be named Envelope; name() is the local
// name, so a prefix such as gesmes: is accepted. Every element except Cube is skipped.
TEcbRates ReadXml(const QByteArray &content, Progress &progress)
{
    TEcbRates rates;
    QXmlStreamReader xml(content);
    int depth = 0, dayDepth = -1;
    QDate day;
    bool root = true;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (root) {
                root = false;
                if (xml.name() != QLatin1String("Envelope"))
                    Refuse(NotRatesFileText);
                continue;
            }
            if (xml.name() != QLatin1String("Cube"))
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (attributes.hasAttribute(QLatin1String("time"))) {
                const QString dayText = attributes.value(QLatin1String("time")).trimmed().toString();
                day = QDate::fromString(dayText, QStringLiteral("yyyy-MM-dd"));
                if (!day.isValid())
                    RefuseDamaged(QStringLiteral("„%1“ не е дата").arg(dayText.left(40)));
                // Creates the day even if no rate follows, and records its depth so the matching
                // end tag closes it.
                rates.Days[day];
                dayDepth = depth;
            } else if (attributes.hasAttribute(QLatin1String("currency"))) {
                const QString code = attributes.value(QLatin1String("currency")).trimmed().toString();
                // A currency Cube outside any dated Cube has no day to belong to, so it refuses
                // the file.
                if (!day.isValid())
                    RefuseDamaged(QStringLiteral("курсът на %1 е извън дата").arg(code.left(10)));
                if (!IsCurrencyCode(code))
                    RefuseDamaged(QStringLiteral("„%1“ не е код на валута").arg(code.left(10)));
                // A missing rate attribute gives an empty value, which IsNoRate treats as no rate.
                const QString value = attributes.value(QLatin1String("rate")).trimmed().toString();
                if (!IsNoRate(value))
                    rates.Days[day].insert(code, ParseRate(value, code, day));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Only the end of the dated Cube clears the day; the currency Cubes end one level
            // deeper and leave it set.
            if (depth == dayDepth) {
                day = QDate();
                dayDepth = -1;
            }
            --depth;
            progress.At(xml.characterOffset());
        }
    }
    // If the reader failed before any start element, root is still true and the content is not the
    // bank's XML; otherwise the file counts as damaged at the reported line.
    if (xml.hasError()) {
        if (root)
            Refuse(NotRatesFileText);
        RefuseDamaged(QStringLiteral("XML текстът е прекъснат или неправилен (ред %1)").arg(xml.lineNumber()));
    }
    return rates;
}

} // namespace

// lower_bound finds the first date not before date, so its predecessor is the last date before it,
// and upper_bound gives the first date after it. For file dates A < B < C, a date between B and C
// gives B then C, and a date before A gives only A.
std::vector<QDate> TEcbRates::NearestDates(const QDate &date) const
{
    std::vector<QDate> out;
    auto after = Days.upper_bound(date);
    auto before = Days.lower_bound(date);
    if (before != Days.begin())
        out.push_back(std::prev(before)->first);
    if (after != Days.end())
        out.push_back(after->first);
    return out;
}

TEcbRates ReadEcbRates(const QByteArray &content, const std::function<void(int)> &progress)
{
    QByteArray bytes = content;
    // A UTF-8 byte order mark is dropped so the checks below see the first real character.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.trimmed().isEmpty())
        Refuse(QStringLiteral("Файлът е празен: в него няма курсове."));
    // The ZIP signature is checked before the control-byte scan, which would otherwise refuse the
    // archive with the generic message.
    if (bytes.startsWith("PK\x03\x04"))
        Refuse(QStringLiteral("Файлът е архив (ZIP). Разархивирайте го и изберете CSV или XML файла в него."));
    // Bytes from 0x80 up pass this scan; in CSV they are checked as UTF-8 below.
    for (const char c : bytes)
        if ((unsigned char)c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            Refuse(NotRatesFileText);
    Progress report(progress, bytes.size());
    TEcbRates rates;
    // Leading whitespace is ignored when choosing the XML reader.
    if (bytes.trimmed().startsWith('<')) {
        rates = ReadXml(bytes, report);
    } else {
        const QString text = QString::fromUtf8(bytes);
        // fromUtf8 puts a replacement character where the bytes are not valid UTF-8, so text in
        // another encoding is refused.
        if (text.contains(QChar::ReplacementCharacter))
            Refuse(NotRatesFileText);
        rates = ReadCsv(text, report);
    }
    // A correct header with no data rows gives no days and is refused here.
    if (rates.Days.empty())
        Refuse(QStringLiteral("Във файла няма нито една дата с курсове."));
    report.At(bytes.size());
    return rates;
}

TEcbRates ReadEcbRatesFile(const QString &path, const std::function<void(int)> &progress)
{
    QFile file(path);
    // The path is checked before opening; a directory fails isFile.
    if (path.trimmed().isEmpty())
        Refuse(QStringLiteral("Изберете файла с курсовете на ЕЦБ."));
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("Файлът „%1“ не може да бъде отворен.").arg(path));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > MaxFileSize)
        Refuse(NotRatesFileText);
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Refuse(QStringLiteral("Файлът „%1“ не може да бъде прочетен.").arg(path));
    return ReadEcbRates(content, progress);
}
