#pragma once
// The rules every management report shares, as plain values: the quick
// periods of the filter row, the parameters of the report statements from the
// filter values, the window caption and the name an export proposes.
//
//   TReportFilters f;
//   f.From = QDate(2009, 3, 1);
//   const QVariantMap params = ReportParams(f);  // FROM_FILTER 1, FROM_DATE ...
//   setWindowTitle(ReportCaption(QStringLiteral("Справка баланс"), f));
//   // "Справка баланс от 01/03/2009"
//
// Dates are bound as dates; a filter that is not set binds its constant and a
// NULL value, so the statement's "((N=:x_filter) or (...))" stays true.

#include "reports/report_rows.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace reports {

// --- Quick periods ---

enum class QuickPeriodKind { Today, Yesterday, ThisWeek, ThisMonth };

struct DatePeriod
{
    QDate From;
    QDate To;
};

// Today; yesterday; Monday to Sunday of the week that holds today (a Sunday
// ends its week); the first to the last day of today's month.
DatePeriod QuickPeriod(QuickPeriodKind kind, const QDate &today);

// --- Filter values ---

// What the filter row holds. The type flags tell which type control the
// report has (its parameter names differ).
struct TReportFilters
{
    QDate From;  // invalid: not set
    QDate To;
    QVariant ClientId;  // invalid or NULL: not set
    QString ClientName;
    QVariant KarvonelId;
    QString KarvonelName;
    bool UsePaymentType = false;
    QString PaymentType;  // empty: not set; otherwise matched exactly
    bool UseChargeType = false;
    QVariant ChargeTypeId;
    QString ChargeTypeName;
};

// The constants that switch a condition off when its control is empty.
inline constexpr int FilterSet = 1;
inline constexpr int FromFilterOff = 2;
inline constexpr int ToFilterOff = 3;
inline constexpr int ClientFilterOff = 4;
inline constexpr int KarvonelFilterOff = 5;
inline constexpr int TypeFilterOff = 6;

// The statement parameters (names in upper case) from the filters:
// FROM_FILTER / FROM_DATE, TO_FILTER / TO_DATE, CLIENT_FILTER / CLIENT_ID,
// KARVONEL_FILTER / KARVONEL_ID always (a report binds those its statement
// has); TYPE_FILTER with PAYMENT_TYPE or with CHARGE_TYPE_ID for the type
// control the report has. A set filter
// is 1 with its value (dates as QDate); an unset one its constant with NULL.
// EURO_DAY is the changeover date, for the statements that split their sums
// by side of it.
QVariantMap ReportParams(const TReportFilters &filters);

// The commission report's own scheme: 1 switches a condition off and 3 on;
// FROM_FILTER / FROM_DATE, TO_FILTER / TO_DATE, USER_FILTER / UID.
QVariantMap PrizesReportParams(const QDate &from, const QDate &to, const QVariant &userId);

// --- Captions ---

// "dd/mm/yyyy", as captions show dates.
QString CaptionDate(const QDate &date);

// The base title with the parts that are set, in the order payment type
// (" " + text), charge type (" " + name), from (" от "), to (" до "), client
// (" Клиент "), carrier (" Превозвач "); the base title + " - цялостен" when
// neither date is set, whatever else is.
QString ReportCaption(const QString &baseTitle, const TReportFilters &filters);

// The commission report's caption: the period rule above without parties,
// then " за " + the user's name when a user is chosen.
QString PrizesReportCaption(const QString &baseTitle, const QDate &from, const QDate &to,
                            const QString &userName);

// --- Export ---

// The file name an export proposes for a window caption: the text between
// the first "[" and the following "]" when the caption holds them (otherwise
// the whole caption), double quotes removed, every character a file name
// cannot hold ("/" of the dates among them) replaced by "-", and ".CSV".
QString ReportExportFileName(const QString &caption);

// --- The currency of the figures ---

// What a report's caption adds after its period: " (в евро; сумите преди
// 01.01.2026 са преизчислени по курс 1.95583)" for a period that reaches the
// changeover from before it; nothing for one wholly on one side (its column
// titles name its currency).
QString CurrencyCaptionNote(const TReportCurrency &currency);

// A title that names the lev for a national amount ("Сума Лева",
// "Платено(лв)", "НЕТО(лв)", "Сума Лв.", "Клиенти неплатени - лева") in the
// report's currency: unchanged in leva, the euro's word in its place in euro.
QString NationalTitle(const QString &title, const TReportCurrency &currency);
// The same for the national currency of a date (a null date: today's).
QString NationalTitle(const QString &title, const QDate &date);

// The title of a national-amount column in a CSV export: the lev's word
// dropped and the currency's code added to the lower line: "Сума Лева" ->
// "Сума (EUR)", "Фактурирано|ДДС" -> "Фактурирано|ДДС (EUR)", "Сума (лв)" ->
// "Сума (BGN)"; a lower line that was only the word becomes "Сума".
QString NationalCsvTitle(const QString &title, const TReportCurrency &currency);

}  // namespace reports
