/*
 * Builds the raw bytes of a mail to one recipient: headers, then a windows-1251 plain-text part
 * and an optional PDF part, separated by a random multipart boundary. BuildMimeMessage first
 * checks the names, the cleaned subject and the body against windows-1251. It then builds From and
 * To with Mailbox and the subject with EncodedWords, encodes both parts with Base64Lines and names
 * the attachment with FileParameter. MailDate formats the Date header whatever the locale, and
 * IsValidMailAddress is also used by the settings dialog. Nothing is written anywhere; the caller
 * gets the bytes or an exception.
 */
#include "mail/mail_message.h"

#include "framework/text/win1251.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

namespace {

const QByteArray CRLF("\r\n");
const QByteArray Charset("windows-1251");

// Base64 of data in lines of at most 76 characters, each ended by CR LF.
QByteArray Base64Lines(const QByteArray &data)
{
    const QByteArray text = data.toBase64();
    QByteArray out;
    // The reservation covers the text plus CR LF per line; e.g. 152 base64 characters become two
    // lines of 76 plus CR LF, 156 bytes, within the 158 reserved.
    out.reserve(text.size() + text.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < text.size(); i += 76)
        out += text.mid(i, 76) + CRLF;
    return out;
}

// RFC 2047 encoded-words (B encoding) of the windows-1251 bytes, joined by a
// folding blank (CR LF SP), which a reader drops between two words. Each word
// is "=?windows-1251?B?" + 48 characters of base64 (36 bytes) + "?=", 67
// characters, so that "Subject: " and a word stay within 76.
QByteArray EncodedWords(const QString &text)
{
    const QByteArray bytes = ToWin1251OrThrow(text);
    // 36 is a multiple of 3, so no byte is split between two words and only the last word can
    // carry padding; e.g. 40 bytes give a 48-character word and an 8-character one.
    constexpr int chunk = 36;
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); i += chunk) {
        // The fold goes only between words, so a one-word text stays on the header's own line.
        if (i > 0)
            out += CRLF + ' ';
        out += "=?" + Charset + "?B?" + bytes.mid(i, chunk).toBase64() + "?=";
    }
    return out;
}

// "name <address>" with the name encoded; "<address>" without a name.
QByteArray Mailbox(const QString &name, const QString &address)
{
    // The address is validated first, so toLatin1 below only ever sees printable ASCII.
    if (!IsValidMailAddress(address))
        throw std::invalid_argument("invalid mail address");
    // A name that cleans to nothing, e.g. a lone tab, gives the bare angle form instead of an
    // empty encoded-word.
    const QString clean = CleanHeaderText(name).trimmed();
    const QByteArray angle = '<' + address.toLatin1() + '>';
    if (clean.isEmpty())
        return angle;
    // The address goes on a folded continuation line, so a long encoded name never pushes it past
    // the line limit.
    return EncodedWords(clean) + CRLF + ' ' + angle;
}

// Builds 32 hex digits from four 32-bit values, each left-padded to 8, so the length is fixed; it
// is used in the boundary and in the Message-ID.
QByteArray RandomToken()
{
    QByteArray out;
    QRandomGenerator *rng = QRandomGenerator::global();
    for (int i = 0; i < 4; ++i)
        out += QByteArray::number(rng->generate(), 16).rightJustified(8, '0');
    return out;
}

bool IsPlainToken(const QString &name)
{
    for (QChar c : name) {
        const ushort u = c.unicode();
        // A quote or backslash would need escaping inside name="...", so it forces the encoded
        // form, as does any control or non-ASCII character.
        if (u < 0x20 || u > 0x7E || u == '"' || u == '\\')
            return false;
    }
    return true;
}

// A parameter of the attachment's headers: name="value" for a plain ASCII
// name, else the RFC 2231 form in UTF-8, split into numbered continuations so
// that no line grows long.
QByteArray FileParameter(const QByteArray &key, const QString &fileName)
{
    // The plain form needs a non-empty printable ASCII name of at most 60 characters; e.g.
    // "order.pdf" gives name="order.pdf".
    if (!fileName.isEmpty() && IsPlainToken(fileName) && fileName.size() <= 60)
        return key + "=\"" + fileName.toLatin1() + '"';
    // The second argument adds -_.!~*'() to the escaped set, so only ASCII letters and digits stay
    // as they are and every other UTF-8 byte becomes %XX.
    const QByteArray encoded = fileName.toUtf8().toPercentEncoding("", "-_.!~*'()");
    // Up to 48 escaped characters go into a single key*=utf-8''... parameter; longer ones are
    // split into 40-character pieces.
    if (encoded.size() <= 48)
        return key + "*=utf-8''" + encoded;
    QByteArray out;
    int n = 0;
    for (qsizetype i = 0; i < encoded.size(); ++n) {
        // Example: at i=0 with 100 characters left, a '%' at index 38 cuts the piece to 38, so
        // that escape starts the next piece; a '%' at index 39 gives 39.
        qsizetype len = std::min<qsizetype>(40, encoded.size() - i);
        // Never split a "%XX" escape.
        if (i + len < encoded.size()) {
            if (encoded[i + len - 1] == '%')
                len -= 1;
            else if (encoded[i + len - 2] == '%')
                len -= 2;
        }
        // Pieces are joined by ';' and a fold, and only piece 0 carries the utf-8'' prefix.
        if (n > 0)
            out += ';' + CRLF + ' ';
        out += key + '*' + QByteArray::number(n) + "*=" + (n == 0 ? "utf-8''" : "") + encoded.mid(i, len);
        i += len;
    }
    return out;
}

} // namespace

bool IsValidMailAddress(const QString &address)
{
    // Requires exactly one '@' with text on each side: "a@b" passes, while "@b", "a@" and "a@b@c"
    // fail, as does any address over 254 characters.
    if (address.count(QLatin1Char('@')) != 1)
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at == 0 || at == address.size() - 1 || address.size() > 254)
        return false;
    for (QChar c : address) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u >= 0x7F)
            return false;
        // Blanks and controls have already failed above; these specials are refused as well, since
        // they are delimiters in address headers.
        if (QStringLiteral("<>,;()\"\\[]:").contains(c))
            return false;
    }
    return true;
}

QString CleanHeaderText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        // Drops C0 controls (CR, LF and tab among them), DEL, C1 controls and the Unicode line and
        // paragraph separators.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            continue;
        out += c;
    }
    return out;
}

QByteArray MailDate(const QDateTime &moment)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = moment.date();
    const QTime t = moment.time();
    // offsetFromUtc is in seconds, so 7200 becomes 120 minutes and writes "+0200", and -16200
    // writes "-0430".
    const int offset = moment.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    QByteArray out;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the index minus one.
    out += days[d.dayOfWeek() - 1];
    out += ", " + QByteArray::number(d.day()) + ' ' + months[d.month() - 1] + ' ' + QByteArray::number(d.year());
    out += ' ' + QByteArray::number(t.hour()).rightJustified(2, '0') + ':' +
           QByteArray::number(t.minute()).rightJustified(2, '0') + ':' +
           QByteArray::number(t.second()).rightJustified(2, '0');
    out += ' ';
    out += offset < 0 ? '-' : '+';
    out += QByteArray::number(absOffset / 60).rightJustified(2, '0') +
           QByteArray::number(absOffset % 60).rightJustified(2, '0');
    return out;
}

QByteArray BuildMimeMessage(const TMailMessage &message, const QDateTime &moment)
{
    // Every text is checked before anything is built.
    const QString subject = CleanHeaderText(message.Subject).trimmed();
    // The subject is checked after cleaning, as it will be written; the names and the body are
    // checked as given.
    for (const QString *text : {&message.SenderName, &message.RecipientName, &subject, &message.Body})
        if (!IsWin1251Text(*text))
            throw ENotWin1251(*text);

    const QByteArray from = Mailbox(message.SenderName, message.SenderAddress);
    const QByteArray to = Mailbox(message.RecipientName, message.RecipientAddress);
    // The sender's domain ends the Message-ID; Mailbox has already validated the address, so the
    // '@' is present.
    const QString domain = message.SenderAddress.mid(message.SenderAddress.indexOf(QLatin1Char('@')) + 1);
    const QByteArray boundary = "=_karvonel_" + RandomToken();

    QByteArray out;
    out += "Date: " + MailDate(moment) + CRLF;
    out += "Message-ID: <" + QByteArray::number(moment.toMSecsSinceEpoch()) + '.' + RandomToken() + '@' +
           domain.toLatin1() + '>' + CRLF;
    out += "From: " + from + CRLF;
    out += "To: " + to + CRLF;
    // An empty subject still writes a Subject header, with no value.
    out += "Subject: " + (subject.isEmpty() ? QByteArray() : EncodedWords(subject)) + CRLF;
    out += "MIME-Version: 1.0" + CRLF;
    out += "X-Priority: 2 (High)" + CRLF;
    out += "Importance: high" + CRLF;
    // The parameters are folded onto a second line that starts with a blank.
    out += "Content-Type: multipart/related; type=\"text/plain\";" + CRLF + " boundary=\"" + boundary + '"' + CRLF;
    out += CRLF;
    out += "This is a multi-part message in MIME format." + CRLF;

    // The body: the typed line ends become CR LF.
    QString body = message.Body;
    // CR LF and lone CR first become LF, then every LF becomes CR LF; so "a\r\nb\rc\nd" ends with
    // three CR LF pairs and none doubled.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    out += CRLF + "--" + boundary + CRLF;
    out += "Content-Type: text/plain; charset=" + Charset + CRLF;
    out += "Content-Transfer-Encoding: base64" + CRLF + CRLF;
    out += Base64Lines(ToWin1251OrThrow(body));

    const QFileInfo info(message.AttachmentPath);
    // A path that is empty or names no regular file adds no part, whereas an existing file that
    // cannot be opened throws.
    if (!message.AttachmentPath.isEmpty() && info.isFile()) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read " + info.absoluteFilePath()).toStdString());
        const QByteArray data = file.readAll();
        // Only the file name, cleaned of control characters, goes into the headers; the folder
        // never appears.
        const QString name = CleanHeaderText(info.fileName());
        out += CRLF + "--" + boundary + CRLF;
        out += "Content-Type: application/pdf;" + CRLF + ' ' + FileParameter("name", name) + CRLF;
        out += "Content-Transfer-Encoding: base64" + CRLF;
        out += "Content-Disposition: attachment;" + CRLF + ' ' + FileParameter("filename", name) + CRLF + CRLF;
        out += Base64Lines(data);
    }
    out += CRLF + "--" + boundary + "--" + CRLF;
    return out;
}
