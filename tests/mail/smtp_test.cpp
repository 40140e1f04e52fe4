// Sends to a real SMTP server on 127.0.0.1 (aiosmtpd, started by the test),
// each message read back from its Maildir by Python's email package.

#include "mail_fixture.h"
#include "mail_support.h"

#include "mail/smtp_send.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace mailtest;

namespace {

// One fixed message with Cyrillic names and subject, so every send also checks how non-ASCII text
// is encoded.
TMailMessage Message()
{
    TMailMessage m;
    m.SenderName = QStringLiteral("Иван Петров");
    m.SenderAddress = QStringLiteral("office@karvonel.example");
    m.RecipientName = QStringLiteral("Превозвач ЕООД");
    m.RecipientAddress = QStringLiteral("orders@carrier.example");
    m.Subject = QStringLiteral("Заявка № 17");
    m.Body = QStringLiteral("Здравейте");
    return m;
}

QString Header(const QJsonObject &mail, const char *name)
{
    // Returns the first value of a header listed under headers in the JSON read back from the
    // Maildir, or an empty string when the header is absent, since at on an empty QJsonArray gives
    // an undefined value.
    return mail["headers"].toObject()[QLatin1String(name)].toArray().at(0).toString();
}

} // namespace

TEST_F(MailDialogTest, DialogDeliversTheDocument)
{
    // The server requires this login; the dialog only gets the same password through the settings
    // form below.
    SmtpServer server({"--user", "office", "--password", "парола"});
    ASSERT_GT(server.port, 0);
    // A PDF marker followed by 20000 bytes; since 31 is odd, every run of 256 values of i covers
    // all byte values, so the base64 round trip below checks binary content, not just text.
    QByteArray pdf("%PDF-1.4\n");
    for (int i = 0; i < 20000; ++i)
        pdf += char((i * 31) % 256);
    // The file name has Cyrillic letters and a space, to check how the attachment name is carried.
    const QString file = dir.filePath(QStringLiteral("заявка 17.pdf"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();

    TfrmSendAnEmail dlg(nullptr, &dm);
    dlg.SetReceiver(QStringLiteral("Превозвач ЕООД"), QStringLiteral("orders@carrier.example"));
    dlg.SetSubject(QStringLiteral("Заявка № 17"));
    dlg.show();

    // The SMTP settings as a user enters them, through "Настройки".
    bool filled = false;
    // The zero-delay timer fires once the settings form runs its modal loop from the click below;
    // if no TfrmEditSMTPSettings is the active modal widget then, filled stays false and the
    // assert after the click fails.
    QTimer::singleShot(0, [&] {
        auto *settings = qobject_cast<TfrmEditSMTPSettings *>(QApplication::activeModalWidget());
        if (!settings)
            return;
        settings->eHost->setText(QStringLiteral("127.0.0.1"));
        settings->ePort->setText(QString::number(server.port));
        settings->eUsername->setText(QStringLiteral("office"));
        settings->ePassword->setText(QStringLiteral("парола"));
        settings->eUserAddress->setText(QStringLiteral("office@karvonel.example"));
        settings->ePersonName->setText(QStringLiteral("Карвонел ООД"));
        settings->btnOk->click();
        filled = true;
    });
    dlg.btnSettings->click();
    ASSERT_TRUE(filled);
    // Pressing OK in the form stores the password encoded, not as typed.
    EXPECT_EQ(Stored(SmtpPasswordKey), EncodeSmtpPassword(QStringLiteral("парола")));

    Fill(dlg, file);
    dlg.btnOk->click();

    // Exactly one message is shown, the success notice, and the dialog closes with mrOk and ends
    // enabled again.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Съобщението е изпратено успешно!");
    EXPECT_EQ(messages.Last().Type, mtInformation);
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.isEnabled());

    // The Maildir file is parsed into JSON; the envelope headers hold exactly the receiver and the
    // sender address, while to and from carry the display names.
    const QStringList delivered = server.Delivered();
    ASSERT_EQ(delivered.size(), 1);
    const QJsonObject mail = ReadMailFile(delivered[0]);
    EXPECT_EQ(Header(mail, "x-envelope-to"), "orders@carrier.example"); // one envelope recipient
    EXPECT_EQ(Header(mail, "x-envelope-from"), "office@karvonel.example");
    EXPECT_EQ(mail["to"].toObject()["name"].toString(), "Превозвач ЕООД");
    EXPECT_EQ(mail["to"].toObject()["address"].toString(), "orders@carrier.example");
    EXPECT_EQ(mail["from"].toObject()["name"].toString(), "Иван Петров");
    EXPECT_EQ(mail["subject"].toString(), "Заявка № 17");
    // The text and the attachment arrive as the two parts of a multipart/related message.
    EXPECT_EQ(mail["content_type"].toString(), "multipart/related");
    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    QString body = parts[0].toObject()["text"].toString();
    // Line ends in the delivered text are CRLF, so they are turned into LF before comparing with
    // the editor's plain text.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(body, dlg.mMessage->toPlainText());
    EXPECT_EQ(parts[1].toObject()["filename"].toString().toStdString(), "заявка 17.pdf");
    // The attachment is decoded from base64 and must equal the written file byte for byte.
    EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()["data"].toString().toLatin1()), pdf);
}

TEST_F(MailDialogTest, RejectedLogInShowsTheErrorAndKeepsTheDialog)
{
    SmtpServer server({"--user", "office", "--password", "right"});
    ASSERT_GT(server.port, 0);
    // The stored password differs from the server's, so the login fails before any message is
    // sent.
    SetSmtp(QStringLiteral("127.0.0.1"), server.port, QStringLiteral("office"), QStringLiteral("wrong"));
    TfrmSendAnEmail dlg(nullptr, &dm);
    dlg.show();
    Fill(dlg);
    dlg.btnOk->click();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Type, mtError);
    // The server's refusal text reaches the shown error.
    EXPECT_TRUE(messages.Last().Text.contains("Login denied")) << messages.Last().Text.toStdString();
    // The dialog stays open and enabled with subject, text and attachment as Fill left them, so
    // the user can correct the settings and send again.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_NE(dlg.result(), mrOk);
    EXPECT_EQ(dlg.eSubject->text(), "Заявка № 17");
    EXPECT_EQ(dlg.mMessage->toPlainText(), "Здравейте,\nприлагаме заявката.\n\nПоздрави");
    EXPECT_EQ(dlg.eAttachment->text(), "/nonexistent/document.pdf");
    EXPECT_TRUE(server.Delivered().isEmpty());
}

TEST_F(MailDialogTest, TheDialogStaysLiveWhileTheServerIsSilent)
{
    SmtpServer silent({"--silent"});
    ASSERT_GT(silent.port, 0);
    SetSmtp(QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("office"), QStringLiteral("secret"));
    TfrmSendAnEmail dlg(nullptr, &dm);
    // Short time-outs make the silent server end the send within a few seconds; the check below
    // allows up to 5000 ms.
    dlg.SendOptions.ConnectTimeoutMs = 2000;
    dlg.SendOptions.IdleTimeoutS = 2;
    dlg.show();
    Fill(dlg);

    // A 50 ms heartbeat on the window's thread, looking at the dialog meanwhile.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, widest = 0;
    bool sawDisabled = false, sawWaitCursor = false;
    QTimer beat;
    beat.setInterval(50);
    // Each tick records the widest gap between ticks, and a gap under 200 ms shows the window's
    // event loop kept running during the send; it also notes whether the dialog was disabled and
    // the wait cursor set meanwhile.
    QObject::connect(&beat, &QTimer::timeout, [&] {
        widest = std::max(widest, clock.elapsed() - last);
        last = clock.elapsed();
        sawDisabled = sawDisabled || (dlg.Sending() && !dlg.isEnabled());
        sawWaitCursor = sawWaitCursor || (QApplication::overrideCursor() &&
                                          QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        dlg.reject(); // a close while sending is refused
    });
    beat.start();
    // The click returns only when the send has ended, with the timer ticking all the while.
    dlg.btnOk->click();
    beat.stop();

    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LT(widest, 200);
    EXPECT_TRUE(sawDisabled);
    EXPECT_TRUE(sawWaitCursor);
    // The override cursor is removed once the send ends, the error is shown once, and the refused
    // rejects left the dialog open with its receiver intact.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(dlg.eReceiver->text(), "orders@carrier.example");
}

TEST(SmtpSend, UrlByPort)
{
    // Port 465 selects the smtps scheme and every other port here smtp; an IPv6 literal host is
    // put in brackets.
    EXPECT_EQ(SmtpUrl({QStringLiteral("mail.example.com"), 587, {}, {}}), "smtp://mail.example.com:587");
    EXPECT_EQ(SmtpUrl({QStringLiteral("mail.example.com"), 25, {}, {}}), "smtp://mail.example.com:25");
    EXPECT_EQ(SmtpUrl({QStringLiteral("mail.example.com"), 465, {}, {}}), "smtps://mail.example.com:465");
    EXPECT_EQ(SmtpUrl({QStringLiteral("::1"), 25, {}, {}}), "smtp://[::1]:25");
}

TEST(SmtpSend, InjectedSubjectReachesOneRecipientWithoutBcc)
{
    SmtpServer server;
    ASSERT_GT(server.port, 0);
    TMailMessage m = Message();
    // The CRLF in the subject would start a Bcc header if passed through; the checks below expect
    // the line break dropped, one subject header, no bcc, and only the named recipient in the
    // envelope.
    m.Subject = QStringLiteral("Заявка\r\nBcc: spy@example.com");
    // An empty string back means the send succeeded.
    EXPECT_EQ(SendMail({QStringLiteral("127.0.0.1"), server.port, QString(), QString()}, m), QString());
    const QStringList delivered = server.Delivered();
    ASSERT_EQ(delivered.size(), 1);
    const QJsonObject mail = ReadMailFile(delivered[0]);
    EXPECT_EQ(Header(mail, "x-envelope-to"), "orders@carrier.example");
    EXPECT_FALSE(mail["headers"].toObject().contains("bcc"));
    EXPECT_EQ(mail["headers"].toObject()["subject"].toArray().size(), 1);
    EXPECT_EQ(mail["subject"].toString(), "ЗаявкаBcc: spy@example.com");
}

TEST(SmtpSend, TransportFailuresEndInTheirText)
{
    // Nobody listens.
    quint16 closed = 0;
    {
        // The server is destroyed at the end of the block, leaving a port nobody listens on.
        SmtpServer gone;
        closed = quint16(gone.port);
    }
    QString error = SendMail({QStringLiteral("127.0.0.1"), closed, QString(), QString()}, Message());
    EXPECT_TRUE(error.contains("connect", Qt::CaseInsensitive)) << error.toStdString();

    // A listener that never greets: the time-out ends it.
    SmtpServer silent({"--silent"});
    ASSERT_GT(silent.port, 0);
    // Short connect and idle time-outs, so the silent listener fails the send within 5 seconds.
    TSmtpOptions quick;
    quick.ConnectTimeoutMs = 2000;
    quick.IdleTimeoutS = 2;
    QElapsedTimer clock;
    clock.start();
    error = SendMail({QStringLiteral("127.0.0.1"), silent.port, QString(), QString()}, Message(), quick);
    EXPECT_LT(clock.elapsed(), 5000);
    // Either phrase is accepted as the time-out text.
    EXPECT_TRUE(error.contains("timeout", Qt::CaseInsensitive) || error.contains("timed out", Qt::CaseInsensitive))
        << error.toStdString();

    // An unknown host.
    error = SendMail({QStringLiteral("no-such-host.invalid"), 25, QString(), QString()}, Message(), quick);
    EXPECT_FALSE(error.isEmpty());
}

TEST(SmtpSend, StartTlsIsUsedAndItsCertificateChecked)
{
    TestCertificate certificate;
    // The server offers STARTTLS with a certificate made by the test, not one the system trusts.
    SmtpServer server({"--user", "office", "--password", "secret", "--tls-cert", certificate.cert(), "--tls-key",
                       certificate.key()});
    ASSERT_GT(server.port, 0);
    const TSmtpSettings settings{QStringLiteral("127.0.0.1"), server.port, QStringLiteral("office"),
                                 QStringLiteral("secret")};

    // Not trusted: the send fails, and nothing goes in clear text instead.
    const QString error = SendMail(settings, Message());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(server.Delivered().isEmpty());

    // Trusted: delivered over TLS.
    TSmtpOptions trusted;
    // Naming the certificate as the CA file makes it trusted; the server then marks the delivered
    // message with x-tls set to yes.
    trusted.CaFile = certificate.cert();
    EXPECT_EQ(SendMail(settings, Message(), trusted), QString());
    const QStringList delivered = server.Delivered();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(Header(ReadMailFile(delivered[0]), "x-tls"), "yes");
}
