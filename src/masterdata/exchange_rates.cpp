#include "masterdata/exchange_rates.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/business_utils.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>

#include <cmath>

const QString NoRateText = QStringLiteral("няма курс");

namespace {

// The biggest file taken: the bank's whole history is a few megabytes.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

const QString NotRatesFileText = QStringLiteral(
    "Файлът не е файл с курсовете на ЕЦБ.\r\n"
    "Изберете CSV или XML файла с еврови референтни курсове, както го публикува Европейската централна банка.");

QString ShownDate(const QDate &date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

[[noreturn]] void Refuse(const QString &text) { throw ERatesRefused(text); }

[[noreturn]] void RefuseDamaged(const QString &why)
{
    Refuse(QStringLiteral("Файлът с курсовете е повреден и не може да бъде зареден: %1.").arg(why));
}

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
    bool digits = !text.isEmpty(), point = false;
    for (int i = 0; i < text.size() && digits; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && !point && i > 0 && i + 1 < text.size())
            point = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            digits = false;
    }
    bool ok = false;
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
        const QDate d = QLocale::c().toDate(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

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
        if (cells.size() - 1 < codes.size())
            RefuseDamaged(QStringLiteral("редът за %1 е непълен").arg(ShownDate(day)));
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
        progress.At(position);
    }
    return rates;
}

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
                rates.Days[day];
                dayDepth = depth;
            } else if (attributes.hasAttribute(QLatin1String("currency"))) {
                const QString code = attributes.value(QLatin1String("currency")).trimmed().toString();
                if (!day.isValid())
                    RefuseDamaged(QStringLiteral("курсът на %1 е извън дата").arg(code.left(10)));
                if (!IsCurrencyCode(code))
                    RefuseDamaged(QStringLiteral("„%1“ не е код на валута").arg(code.left(10)));
                const QString value = attributes.value(QLatin1String("rate")).trimmed().toString();
                if (!IsNoRate(value))
                    rates.Days[day].insert(code, ParseRate(value, code, day));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == dayDepth) {
                day = QDate();
                dayDepth = -1;
            }
            --depth;
            progress.At(xml.characterOffset());
        }
    }
    if (xml.hasError()) {
        if (root)
            Refuse(NotRatesFileText);
        RefuseDamaged(QStringLiteral("XML текстът е прекъснат или неправилен (ред %1)").arg(xml.lineNumber()));
    }
    return rates;
}

} // namespace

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
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.trimmed().isEmpty())
        Refuse(QStringLiteral("Файлът е празен: в него няма курсове."));
    if (bytes.startsWith("PK\x03\x04"))
        Refuse(QStringLiteral("Файлът е архив (ZIP). Разархивирайте го и изберете CSV или XML файла в него."));
    for (const char c : bytes)
        if ((unsigned char)c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            Refuse(NotRatesFileText);
    Progress report(progress, bytes.size());
    TEcbRates rates;
    if (bytes.trimmed().startsWith('<')) {
        rates = ReadXml(bytes, report);
    } else {
        const QString text = QString::fromUtf8(bytes);
        if (text.contains(QChar::ReplacementCharacter))
            Refuse(NotRatesFileText);
        rates = ReadCsv(text, report);
    }
    if (rates.Days.empty())
        Refuse(QStringLiteral("Във файла няма нито една дата с курсове."));
    report.At(bytes.size());
    return rates;
}

TEcbRates ReadEcbRatesFile(const QString &path, const std::function<void(int)> &progress)
{
    QFile file(path);
    if (path.trimmed().isEmpty())
        Refuse(QStringLiteral("Изберете файла с курсовете на ЕЦБ."));
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        Refuse(QStringLiteral("Файлът „%1“ не може да бъде отворен.").arg(path));
    if (file.size() > MaxFileSize)
        Refuse(NotRatesFileText);
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Refuse(QStringLiteral("Файлът „%1“ не може да бъде прочетен.").arg(path));
    return ReadEcbRates(content, progress);
}

std::vector<TCurrencyRow> ReadCurrencies(TBaseDM &dm)
{
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select ID, TYPE, NAME from CURRENCIES order by ID"));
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
            const double rate = roundx(5, (national.euro ? 1.0 : kEuroFixedRate) / *it);
            if (rate > 0)
                row.Rate = rate;
        }
        out.Rows.push_back(row);
    }
    return out;
}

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
