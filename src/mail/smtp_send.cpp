/*
 * Sends one message over SMTP with libcurl: BuildMimeMessage produces the full text, ReadBytes
 * feeds it to libcurl from memory, and libcurl's result code becomes an empty text or an error
 * text. MailGlobalInit guards the process-wide libcurl setup, and SendMail calls it before
 * creating its handle, so a send that comes first still initialises. SmtpUrl picks the scheme from
 * the port and brackets IPv6 hosts. The handle and the recipient list are owned by unique_ptrs
 * with libcurl deleters, so every return path releases them.
 */
#include "mail/smtp_send.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The message bytes and how many of them libcurl has already taken; pos grows from 0 up to
// data.size().
struct TUpload
{
    QByteArray data;
    qsizetype pos = 0;
};

// libcurl's read callback copies as many unsent bytes as fit in size * count and advances pos;
// returning 0 at the end tells libcurl the upload is complete. Example: 5000 bytes into a
// 4096-byte buffer give 4096, then 904, then 0.
size_t ReadBytes(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<TUpload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data.constData() + upload->pos, n);
    upload->pos += qsizetype(n);
    return n;
}

struct TCurlDeleter
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct TSlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

void MailGlobalInit()
{
    // call_once makes concurrent first calls from several threads run curl_global_init just once.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString SmtpUrl(const TSmtpSettings &settings)
{
    QString host = settings.Host.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 address
    const QString scheme = settings.Port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp");
    return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(settings.Port);
}

QString SendMail(const TSmtpSettings &settings, const TMailMessage &message, const TSmtpOptions &options,
                 const QDateTime &moment)
{
    // The MIME text is built before any libcurl setup, so a message that cannot be built throws
    // before a connection is opened.
    TUpload upload{BuildMimeMessage(message, moment)};
    MailGlobalInit();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("The mail transport could not be started.");
    CURL *c = curl.get();

    const QByteArray url = SmtpUrl(settings).toUtf8();
    const QByteArray user = settings.UserName.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    const QByteArray from = '<' + message.SenderAddress.toLatin1() + '>';
    const QByteArray to = '<' + message.RecipientAddress.toLatin1() + '>';
    const QByteArray caFile = options.CaFile.toLocal8Bit();
    // libcurl keeps pointers to the recipient list and to the error buffer, so both must live
    // until curl_easy_perform returns; they are locals of this call.
    std::unique_ptr<curl_slist, TSlistDeleter> recipients(curl_slist_append(nullptr, to.constData()));
    char errors[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_TRY asks for STARTTLS and goes on without TLS when the server does not offer it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // Credentials are set only for a non-empty user name, so a server without authentication is
    // not sent an AUTH.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBytes);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(options.IdleTimeoutS));
    // With a limit of 1 byte per second over IdleTimeoutS seconds, a transfer that stalls that
    // long is aborted.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(options.IdleTimeoutS));
    // Keeps libcurl from using signals for its time-outs, which matters when this runs off the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);

    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OK)
        return QString();
    QString text = QString::fromUtf8(curl_easy_strerror(result));
    const QString details = QString::fromUtf8(errors).trimmed();
    // The error buffer's details are appended only when present and different from the generic
    // text.
    if (!details.isEmpty() && details != text)
        text += QStringLiteral(": ") + details;
    return text;
}
