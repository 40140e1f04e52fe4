/*
 * Helpers of the news check: they build the request URL, take the reply apart and decode the body
 * the HTTP thread received. NewsRequestUrl joins the percent-encoded installation id and
 * application name with NewsVersionDigits, and adds res=none when NewsWantsNoResult says so.
 * ParseNewsReply takes the text between the nag markers and adds NewVersionNotice when the
 * new-version marker is present.
 */
#include "mail/news.h"

#include "framework/text/win1251.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

QString NewVersionNotice()
{
    return QStringLiteral("Има нова версия на програмата! Имате абонамент и обновлението е безплатно за вас.") +
           QLatin1Char('\n') +
           QStringLiteral("Моля, свържете се с нашия офис в удобно за вас време, за да получите обновлението.");
}

int NewsDayNumber(const QDate &date)
{
    // Counts days from 30 Dec 1899; e.g. 1 Jan 1900 gives 2, and earlier dates give negative
    // numbers.
    return int(QDate(1899, 12, 30).daysTo(date));
}

QString NewsVersionDigits(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    QString out;
    // Writes four parts of two digits each, with missing, non-numeric or negative parts as 00:
    // "1.2.3" gives "01020300" and "1.x.3.4" gives "01000304"; a part over 99 takes three digits.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int n = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
        out += QString::number(ok && n > 0 ? n : 0).rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// last and today are compared as day counts; e.g. period 3 with last = today - 6 asks for no
// result, while today - 7 does not. Any period other than 0, 2 and 3 always gets a result.
bool NewsWantsNoResult(int period, int last, int today)
{
    switch (period) {
    case 0:
        return true;
    case 2:
        return last >= today;
    case 3:
        return last >= today - 6;
    default:
        return false;
    }
}

QString NewsRequestUrl(const QString &endpoint, const QString &installationId, const QString &appName,
                       const QString &version, int period, int last, int today)
{
    QString base = endpoint.trimmed();
    // A blank endpoint gives an empty text instead of a URL.
    if (base.isEmpty())
        return QString();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    auto enc = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    QString url = base + QStringLiteral("appnews.php?n=") + enc(installationId) + QStringLiteral("&app=") +
                  enc(appName) + QStringLiteral("&v=") + NewsVersionDigits(version);
    if (NewsWantsNoResult(period, last, today))
        url += QStringLiteral("&res=none");
    return url;
}

QStringList ParseNewsReply(const QString &reply)
{
    QStringList out;
    const qsizetype open = reply.indexOf(NagMessageOpen);
    if (open >= 0) {
        const qsizetype start = open + NagMessageOpen.size();
        const qsizetype close = reply.indexOf(NagMessageClose, start);
        // Only the first opening marker counts; without a closing marker, everything after it is
        // taken.
        out << (close < 0 ? reply.mid(start) : reply.mid(start, close - start));
    }
    if (reply.contains(NewVersionMarker))
        out << NewVersionNotice();
    return out;
}

QString DecodeNewsBody(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charsetRe.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        // windows-1251 goes straight to FromWin1251; any other named charset goes to
        // QStringDecoder, and a name it does not know falls through to the UTF-8 test.
        if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251"))
            return FromWin1251(body);
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // The whole body is decoded as stateless UTF-8; any invalid sequence sets hasError, and the
    // bytes are then read as windows-1251 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return FromWin1251(body);
}
