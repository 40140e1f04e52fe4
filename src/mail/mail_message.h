#pragma once
// One e-mail message of the program: a plain-text body and, optionally, the
// PDF of a printed document, from one sender to one recipient.
//
//   TMailMessage m;
//   m.SenderName = "Иван Петров";  m.SenderAddress = "office@example.com";
//   m.RecipientName = "Превозвач ЕООД"; m.RecipientAddress = "orders@carrier.example";
//   m.Subject = "Заявка 123"; m.Body = "..."; m.AttachmentPath = "/tmp/zayavka.pdf";
//   QByteArray bytes = BuildMimeMessage(m, QDateTime::currentDateTime());
//
// The bytes follow RFC 5322 and MIME: CR LF line ends only, no line over 998
// bytes; names and the subject as RFC 2047 encoded-words in windows-1251, the
// body as windows-1251 text, the attachment as application/pdf in base64.
// Header values lose CR, LF and every other control character first, so a
// typed value can never start a header of its own. Text that windows-1251
// lacks is refused (ENotWin1251), never sent altered.

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct TMailMessage
{
    QString SenderName;
    QString SenderAddress;
    QString RecipientName;
    QString RecipientAddress;
    QString Subject;
    QString Body;
    // A path that names no existing file sends the message without it.
    QString AttachmentPath;
};

// Whether text can be one mailbox address of the envelope and the headers:
// exactly one "@" with text on both sides, printable ASCII only, and none of
// blank, "<", ">", ",", ";", "(", ")", '"', "\".
bool IsValidMailAddress(const QString &address);

// The header value as it may be written: CR, LF and every other control
// character removed.
QString CleanHeaderText(const QString &text);

// The message bytes. Throws ENotWin1251 when the names, the subject or the
// body hold characters windows-1251 lacks, std::invalid_argument when an
// address is not valid, std::runtime_error when an existing attachment cannot
// be read.
QByteArray BuildMimeMessage(const TMailMessage &message, const QDateTime &moment);

// The "Date" header value of a moment (RFC 5322: English names, numeric
// zone), whatever the locale: "Sun, 13 Dec 2026 08:53:34 +0200".
QByteArray MailDate(const QDateTime &moment);
