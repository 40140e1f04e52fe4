#pragma once
// The rules of the news check: the request to the vendor's news endpoint and
// what a reply asks the program to show.
//
//   QString url = NewsRequestUrl("https://news.example.com/", "0", "karvonel2_base", "4.0.0",
//                                period, last, NewsDayNumber(Clock::today()));
//   for (const QString &text : ParseNewsReply(reply)) ... // shown one after the other

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

// The markers of a reply.
inline const QString NagMessageOpen = QStringLiteral("<nag-message>");
inline const QString NagMessageClose = QStringLiteral("</nag-message>");
inline const QString NewVersionMarker = QStringLiteral("<new-version>");
inline const QString NewsErrorReply = QStringLiteral("<error>");  // the request failed
inline const QString NoNewsReply = QStringLiteral("<nonews>");

// The notice a "<new-version>" reply shows (two lines).
QString NewVersionNotice();

// The program's day number of a date: days since 30.12.1899.
int NewsDayNumber(const QDate &date);

// The version as the request writes it: its four numbers (a missing one is
// 0), each with at least two digits: "4.0.0" gives "04000000", "4.0.1.77"
// gives "04000177".
QString NewsVersionDigits(const QString &version);

// Whether the request carries "&res=none": period 0 always; period 2 when
// last >= today; period 3 when last >= today - 6; otherwise never.
bool NewsWantsNoResult(int period, int last, int today);

// endpoint (with "/" added when missing) + "appnews.php?n=" + id + "&app=" +
// app name + "&v=" + version digits (+ "&res=none"); the values
// percent-encoded. Empty when the endpoint is empty.
QString NewsRequestUrl(const QString &endpoint, const QString &installationId, const QString &appName,
                       const QString &version, int period, int last, int today);

// The text of a reply's body: decoded by the charset of its Content-Type,
// else as UTF-8 when that is valid, else as windows-1251.
QString DecodeNewsBody(const QByteArray &body, const QByteArray &contentType);

// The texts a reply asks to show, in order: the text between "<nag-message>"
// and the following "</nag-message>" (to the end when there is none), then
// the new-version notice when "<new-version>" is present. Nothing for any
// other reply ("<nonews>", "<error>", garbage).
QStringList ParseNewsReply(const QString &reply);
