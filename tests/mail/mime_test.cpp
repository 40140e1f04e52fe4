// The message bytes, read back by Python's email package (not by our code).

#include "mail_support.h"

#include "framework/text/win1251.h"
#include "mail/mail_message.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace mailtest;

namespace {

// expectedSubject differs from subject when the builder drops CR LF from a header. A name with
// attachmentExists false sets a path but writes no file, to mimic a file deleted after it was
// chosen.
struct MimeCase
{
    const char *title;
    QString senderName;
    QString recipientName;
    QString subject;
    QString expectedSubject;
    QString body;
    QString attachmentName; // made in a temporary folder; empty: none
    bool attachmentExists;
};

// The longest line of bytes, and whether every line ends in CR LF.
std::pair<qsizetype, bool> Lines(const QByteArray &bytes)
{
    // A line is counted without its CR LF. For "ab\r\n", LF sits at index 3 and start is 0, so the
    // length is 3 - 0 - 1 = 2.
    qsizetype longest = 0, start = 0;
    bool crlf = true;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            // An LF without a CR before it.
            if (i == 0 || bytes[i - 1] != '\r')
                crlf = false;
            longest = std::max(longest, i - start - 1);
            start = i + 1;
        } else if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) {
            crlf = false;
        }
    }
    // A final line without CR LF is never measured, but it also makes the result false.
    return {longest, crlf && bytes.endsWith("\r\n")};
}

} // namespace

TEST(MimeMessage, ReadBackByAnIndependentReader)
{
    // Five copies of the phrase with the trailing space trimmed make the subject long enough that
    // the header must be folded.
    const QString longSubject = QStringLiteral("Заявка за превоз на товар от София до Мюнхен, ").repeated(5).trimmed();
    const MimeCase cases[] = {
        {"Cyrillic names and subject", QStringLiteral("Иван Петров"), QStringLiteral("Превозвач ЕООД"),
         QStringLiteral("Заявка № 123/2026"), QStringLiteral("Заявка № 123/2026"),
         QStringLiteral("Здравейте,\nприложено е писмото.\n\nПоздрави"), QString(), false},
        {"header injection in the subject", QStringLiteral("Office"), QStringLiteral("Carrier \"Ltd\", <x>"),
         QStringLiteral("Заявка\r\nBcc: x@y"), QStringLiteral("ЗаявкаBcc: x@y"), QStringLiteral("текст"), QString(),
         false},
        {"an attachment with a Cyrillic name", QStringLiteral("Иван"), QStringLiteral("Клиент"),
         QStringLiteral("Потвърждение"), QStringLiteral("Потвърждение"), QStringLiteral("Вижте приложението."),
         QStringLiteral("потвърждение 12.pdf"), true},
        {"a short Cyrillic attachment name", QStringLiteral("Иван"), QStringLiteral("Клиент"),
         QStringLiteral("Заявка"), QStringLiteral("Заявка"), QStringLiteral("Файл"), QStringLiteral("заявка 17.pdf"),
         true},
        {"an ASCII attachment", QStringLiteral("Иван"), QStringLiteral("Client"), QStringLiteral("Order"),
         QStringLiteral("Order"), QStringLiteral("See the file."), QStringLiteral("order 12; v2.pdf"), true},
        {"an attachment deleted meanwhile", QStringLiteral("Иван"), QStringLiteral("Клиент"),
         QStringLiteral("Договор"), QStringLiteral("Договор"), QStringLiteral("Без файл"),
         QStringLiteral("gone.pdf"), false},
        {"a long subject and body", QStringLiteral("Карвонел Логистик ЕООД \"Транспорт\""),
         QStringLiteral("Получател"), longSubject, longSubject, QStringLiteral("ред ").repeated(600), QString(),
         false},
    };
    // A fixed moment with a +02:00 offset, so the Date header can be compared exactly.
    const QDateTime moment(QDate(2026, 3, 1), QTime(7, 5, 9), QTimeZone(2 * 3600));
    for (const MimeCase &c : cases) {
        SCOPED_TRACE(c.title);
        QTemporaryDir dir;
        QByteArray pdf;
        TMailMessage m;
        m.SenderName = c.senderName;
        m.SenderAddress = QStringLiteral("office@karvonel.example");
        m.RecipientName = c.recipientName;
        m.RecipientAddress = QStringLiteral("orders@carrier.example");
        m.Subject = c.subject;
        m.Body = c.body;
        if (!c.attachmentName.isEmpty()) {
            m.AttachmentPath = dir.filePath(c.attachmentName);
            if (c.attachmentExists) {
                // Since 7 is odd, i * 7 % 256 takes every byte value within each 256 steps, so the
                // whole binary range goes through base64. The %PDF header goes in front.
                for (int i = 0; i < 5000; ++i)
                    pdf += char(i * 7 % 256);
                pdf.prepend("%PDF-1.4\n");
                QFile f(m.AttachmentPath);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(pdf);
            }
        }
        const QByteArray bytes = BuildMimeMessage(m, moment);
        const auto [longest, crlf] = Lines(bytes);
        EXPECT_TRUE(crlf);
        EXPECT_LE(longest, 998);
        // Stricter than the 998-byte limit: every header and body line stays within 78 bytes.
        EXPECT_LE(longest, 78); // folded and wrapped as a sender should

        const QJsonObject read = ReadMail(bytes);
        const QJsonObject headers = read["headers"].toObject();
        // On failure, the reader's defect list is printed.
        EXPECT_EQ(read["defects"].toArray().size(), 0) << QJsonDocument(read["defects"].toArray()).toJson().toStdString();
        EXPECT_EQ(headers["subject"].toArray().size(), 1);
        EXPECT_FALSE(headers.contains("bcc"));
        EXPECT_EQ(read["subject"].toString(), c.expectedSubject);
        EXPECT_EQ(read["from"].toObject()["name"].toString(), c.senderName);
        EXPECT_EQ(read["from"].toObject()["address"].toString(), m.SenderAddress);
        EXPECT_EQ(read["to"].toObject()["name"].toString(), c.recipientName);
        EXPECT_EQ(read["to"].toObject()["address"].toString(), m.RecipientAddress);
        EXPECT_EQ(read["to"].toObject()["count"].toInt(), 1);
        EXPECT_EQ(read["date"].toString(), QStringLiteral("2026-03-01T07:05:09+02:00"));
        EXPECT_EQ(headers["mime-version"].toArray()[0].toString(), "1.0");
        EXPECT_EQ(headers["x-priority"].toArray()[0].toString(), "2 (High)");
        EXPECT_EQ(headers["importance"].toArray()[0].toString(), "high");
        EXPECT_EQ(headers["message-id"].toArray().size(), 1);
        // The top type is multipart/related with type text/plain even without an attachment. There
        // is one part, plus a second only when the file exists, so a deleted attachment quietly
        // leaves just the text.
        EXPECT_EQ(read["content_type"].toString(), "multipart/related");
        EXPECT_EQ(read["type_param"].toString(), "text/plain");

        const QJsonArray parts = read["parts"].toArray();
        ASSERT_EQ(parts.size(), c.attachmentExists ? 2 : 1);
        const QJsonObject text = parts[0].toObject();
        EXPECT_EQ(text["content_type"].toString(), "text/plain");
        // The text is sent as windows-1251. CR LF is turned into LF before the comparison with the
        // typed body.
        EXPECT_EQ(text["charset"].toString(), "windows-1251");
        QString body = text["text"].toString();
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(body, c.body);
        if (c.attachmentExists) {
            const QJsonObject att = parts[1].toObject();
            EXPECT_EQ(att["content_type"].toString(), "application/pdf");
            EXPECT_EQ(att["disposition"].toString(), "attachment");
            EXPECT_EQ(att["filename"].toString(), c.attachmentName);
            EXPECT_EQ(QByteArray::fromBase64(att["data"].toString().toLatin1()), pdf);
        }
    }
}

// A subject or body outside windows-1251 throws ENotWin1251. A recipient address holding CR LF
// throws std::invalid_argument instead of being stripped the way the subject is.
TEST(MimeMessage, RefusesWhatCannotBeSentAsTyped)
{
    TMailMessage m;
    m.SenderName = QStringLiteral("Иван");
    m.SenderAddress = QStringLiteral("office@karvonel.example");
    m.RecipientName = QStringLiteral("Клиент");
    m.RecipientAddress = QStringLiteral("client@example.com");
    m.Subject = QStringLiteral("Тема");
    m.Body = QStringLiteral("текст");
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_NO_THROW(BuildMimeMessage(m, now));

    TMailMessage bad = m;
    bad.Subject = QStringLiteral("Őrség");
    EXPECT_THROW(BuildMimeMessage(bad, now), ENotWin1251);
    bad = m;
    bad.Body = QStringLiteral("日本");
    EXPECT_THROW(BuildMimeMessage(bad, now), ENotWin1251);
    bad = m;
    bad.RecipientAddress = QStringLiteral("a@b>\r\nBcc: x@y");
    EXPECT_THROW(BuildMimeMessage(bad, now), std::invalid_argument);
}

// Only a single plain address passes. Empty strings, a missing local or domain part, two @,
// spaces, a trailing CR LF, angle brackets, lists and Cyrillic local parts are all refused.
TEST(MimeMessage, AddressRule)
{
    const struct
    {
        const char *address;
        bool valid;
    } cases[] = {
        {"office@karvonel.example", true}, {"a.b-c+d@x.bg", true}, {"", false}, {"office", false},
        {"@karvonel.bg", false}, {"office@", false}, {"a@b@c", false}, {"a b@c.bg", false},
        {"a@c.bg\r\n", false}, {"<a@c.bg>", false}, {"a@c.bg,b@c.bg", false}, {"иван@c.bg", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidMailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}
