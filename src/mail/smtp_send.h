#pragma once
// Sending one message through the company's SMTP server (libcurl).
//
//   TSmtpSettings server{"mail.example.com", 587, "office", "secret"};
//   QString error = SendMail(server, message);
//   if (!error.isEmpty()) ... // the transport's own text
//
// Port 465 speaks TLS from the start ("smtps"); on every other port STARTTLS
// is used whenever the server offers it, with the peer's certificate and
// name verified, and a failed handshake ends the send (never a retry in clear
// text). One MAIL FROM (the sender) and one RCPT TO (the recipient). A
// server that does not answer ends the send after the time-outs. Runs on
// any thread; nothing here touches a widget.

#include "mail/mail_message.h"

#include <QDateTime>
#include <QString>

struct TSmtpSettings
{
    QString Host;
    int Port = 25;
    QString UserName;
    QString Password;  // the clear password (the stored one decoded)
};

struct TSmtpOptions
{
    int ConnectTimeoutMs = 30000;  // connecting and the server's greeting
    int IdleTimeoutS = 60;         // a transfer that moves nothing this long ends
    QString CaFile;                // the certificates to trust instead of the system's (tests)
};

// Once per process, before any transfer (the program's entry does it).
void MailGlobalInit();

// The URL of the server: "smtp://host:port", "smtps://host:465".
QString SmtpUrl(const TSmtpSettings &settings);

// Sends the message built at moment; answers an empty text when the server
// took it, else the error text (the transport's description and details).
// A message that cannot be built (ENotWin1251, an invalid address) throws
// before anything is sent.
QString SendMail(const TSmtpSettings &settings, const TMailMessage &message, const TSmtpOptions &options = {},
                 const QDateTime &moment = QDateTime::currentDateTime());
