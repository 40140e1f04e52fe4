/*
 * Runs one HTTP GET on its own thread through the libcurl multi interface and leaves a decoded
 * text for the window thread to poll. run() drives the transfer in short polls, so the atomic flag
 * set by Terminate() is seen within about 50 ms. The write callback caps the body at MaxBody, and
 * the progress callback aborts the transfer once it is terminated. The reply is written once at
 * the end, under the mutex: either the result of DecodeNewsBody or NewsErrorReply.
 */
#include "mail/http_thread.h"

#include "mail/news.h"
#include "mail/smtp_send.h"

#include <curl/curl.h>

namespace {

// Collects the body on the worker thread; cut records that MaxBody was reached.
struct TBody
{
    QByteArray data;
    bool cut = false;
};

size_t WriteBody(char *ptr, size_t size, size_t count, void *user)
{
    auto *body = static_cast<TBody *>(user);
    const size_t n = size * count;
    // Example: with 65,000 bytes held and a 2,000-byte chunk, room is 536. Those 536 bytes are
    // kept, cut is set, and returning 0 makes libcurl end with CURLE_WRITE_ERROR, which run()
    // accepts as success.
    const qsizetype room = THTTP_Thread::MaxBody - body->data.size();
    if (qsizetype(n) > room) {
        body->data.append(ptr, room);
        body->cut = true;
        return 0; // ends the transfer: the rest is not wanted
    }
    body->data.append(ptr, qsizetype(n));
    return n;
}

int Progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return from the transfer-info callback aborts the transfer, so Terminate() also
    // stops work inside a single perform call.
    return static_cast<THTTP_Thread *>(user)->Terminated() ? 1 : 0;
}

} // namespace

THTTP_Thread::THTTP_Thread(const QString &url, const THttpOptions &options, QObject *parent)
    : QThread(parent), FUrl(url), FOptions(options)
{
}

THTTP_Thread::~THTTP_Thread()
{
    // Terminate comes before wait, so the destructor does not sit out the remaining time-out of a
    // running transfer.
    Terminate();
    wait();
}

QString THTTP_Thread::Reply() const
{
    QMutexLocker lock(&FMutex);
    return FReply;
}

void THTTP_Thread::SetReply(const QString &reply)
{
    QMutexLocker lock(&FMutex);
    FReply = reply;
}

void THTTP_Thread::Terminate()
{
    FTerminated.store(true);
}

void THTTP_Thread::run()
{
    MailGlobalInit();
    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    // If either handle cannot be made, the reply is the error text and no transfer starts.
    if (!easy || !multi) {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        SetReply(NewsErrorReply);
        return;
    }
    const QByteArray url = FUrl.toUtf8();
    TBody body;
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    // Only http and https are allowed and redirects are not followed, so a 3xx answer ends as the
    // error reply.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(FOptions.ConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(FOptions.TotalTimeoutMs));
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when it runs off
    // the main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_multi_add_handle(multi, easy);

    // The transfer in small steps, so that Terminate() is seen at once.
    int running = 1;
    CURLcode result = CURLE_OK;
    // The loop also ends when perform fails; done then stays false unless a DONE message was
    // already queued, and the reply is the error text.
    while (running > 0 && !Terminated()) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    bool done = false;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            result = msg->data.result;
            done = true;
        }
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    char *type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    // The content type is copied before curl_easy_cleanup, which frees the string libcurl
    // returned.
    const QByteArray contentType(type ? type : "");
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    // A cut body counts as success only together with a 2xx status, and a termination seen after
    // the transfer finished still yields the error reply.
    const bool ok = done && !Terminated() && (result == CURLE_OK || (result == CURLE_WRITE_ERROR && body.cut)) &&
                    status >= 200 && status < 300;
    SetReply(ok ? DecodeNewsBody(body.data, contentType) : NewsErrorReply);
}
