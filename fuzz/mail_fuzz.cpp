// libFuzzer target of the mail texts: any news reply decodes and reads
// without a fault, every text it shows comes from the reply; any typed
// names, subject and body give a message with CR LF line ends only, no line
// over 998 bytes and exactly the program's own headers (no typed text can
// start a header), or are refused as text the code page lacks.

#include "framework/text/win1251.h"
#include "mail/mail_message.h"
#include "mail/news.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char *what)
{
    std::fprintf(stderr, "mail_fuzz: %s\n", what);
    std::abort();
}

void CheckNews(const QByteArray &in)
{
    for (const char *type : {"", "text/html; charset=windows-1251", "text/plain; charset=utf-8",
                             "text/plain; charset=\"koi8-r\"", "text/plain; charset=bogus"}) {
        const QString reply = DecodeNewsBody(in, type);
        for (const QString &shown : ParseNewsReply(reply))
            if (shown != NewVersionNotice() && !reply.contains(shown))
                Fail("a shown text is not part of the reply");
    }
}

void CheckMessage(const QByteArray &in)
{
    // The fields, separated by NUL bytes: sender name, recipient name, subject, body.
    const QList<QByteArray> f = in.split('\0');
    TMailMessage m;
    m.SenderName = QString::fromUtf8(f.value(0));
    m.RecipientName = QString::fromUtf8(f.value(1));
    m.Subject = QString::fromUtf8(f.value(2));
    m.Body = QString::fromUtf8(f.value(3));
    m.SenderAddress = QStringLiteral("office@karvonel.example");
    m.RecipientAddress = QStringLiteral("orders@carrier.example");
    QByteArray bytes;
    try {
        bytes = BuildMimeMessage(m, QDateTime(QDate(2026, 12, 13), QTime(9, 0), QTimeZone(7200)));
    } catch (const ENotWin1251 &) {
        return;
    }
    qsizetype lineStart = 0;
    bool inHeaders = true;
    QList<QByteArray> headerNames;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            Fail("a bare CR");
        if (bytes[i] != '\n')
            continue;
        if (i == 0 || bytes[i - 1] != '\r')
            Fail("a bare LF");
        const QByteArray line = bytes.mid(lineStart, i - 1 - lineStart);
        if (line.size() > 998)
            Fail("a line over 998 bytes");
        if (inHeaders) {
            if (line.isEmpty())
                inHeaders = false;
            else if (line[0] != ' ' && line[0] != '\t')
                headerNames << line.left(line.indexOf(':'));
        }
        lineStart = i + 1;
    }
    const QList<QByteArray> expected{"Date",         "Message-ID", "From",       "To",          "Subject",
                                     "MIME-Version", "X-Priority", "Importance", "Content-Type"};
    if (headerNames != expected)
        Fail("the headers are not the program's own");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    CheckNews(in);
    CheckMessage(in);
    return 0;
}
