/*
 * Plain calculations and caption builders for received invoices, plus the message texts both kinds
 * share. In the captions, OrDash turns blank texts into "--". In the loader caption, MoneyOrDash
 * also dashes amounts that format as zero, so a choice list shows no empty slots.
 */
#include "invoicing/supplier_invoice_rules.h"

#include "framework/text/business_utils.h"
#include "framework/text/formats.h"
#include "invoicing/invoice_rules.h"

namespace invoicing {

const QString AllPaidText = QStringLiteral("Всички суми са платени!\r\nПoвече плащания не са необходими!");
const QString PaymentCutText = QStringLiteral("Попълнената сума за плащане не може да надвишава %.2f!");
const QString ConfirmDeleteText = QStringLiteral("Моля потвърдете изтриване!");
const QString PaymentDateText = QStringLiteral("Моля, попълнете дата на плащане!");
const QString PaymentSumText = QStringLiteral("Моля, попълнете сума!");
const QString ChooseDealText = QStringLiteral("Моля, изберете сделка!");
const QString DueAmountText = QStringLiteral("Моля, попълнете сума за плащане!");

double CurrencyDue(double currencyAmount, double rate) { return currencyAmount * rate; }

QDate CalendarDueDate(const QDate &receiveDate, int days)
{
    // An invalid receive date gives an invalid due date instead of a date counted from nothing. A
    // valid receive date + 30 gives the date thirty days later.
    return receiveDate.isValid() ? receiveDate.addDays(days) : QDate();
}

double PaymentRemaining(double due, double paid)
{
    // This check comes first so that amounts equal in cents give exactly 0. For example,
    // PaymentRemaining(0.3, 0.1 + 0.2) returns 0, not a tiny floating residue.
    if (IsAllPaid(due, paid))
        return 0;
    return due - paid;
}

// The text is trimmed before parsing, so " 12.5 " reads as 12.5.
double AmountOrZero(const QString &text) { return ParseNumber(text.trimmed()).value_or(0); }

namespace {

// Whitespace-only text counts as empty, but non-empty text is returned untrimmed.
QString OrDash(const QString &s) { return s.trimmed().isEmpty() ? QStringLiteral("--") : s; }

QString MoneyOrDash(double x)
{
    const QString t = FormatMoney(x);
    // The comparison is on the formatted text, so any amount that displays as "0.00" gets a dash,
    // not only an exact 0.
    return t == QLatin1String("0.00") ? QStringLiteral("--") : t;
}

}  // namespace

QString ChargeLoaderCaption(const QString &owner, const QString &loadCountry, const QString &unloadCountry,
                            const QDate &termDate, const QString &currency, double currencyPrice, double bgnPrice)
{
    return OrDash(owner) + QStringLiteral(", от: ") + OrDash(loadCountry) + QStringLiteral(", до: ") +
           OrDash(unloadCountry) + QStringLiteral(", падеж: ") +
           (termDate.isValid() ? SlashDate(termDate) : QStringLiteral("--")) + QStringLiteral(", валута: ") +
           OrDash(currency) + QStringLiteral(", ст-ст: ") + MoneyOrDash(currencyPrice) + QStringLiteral(", навло: ") +
           MoneyOrDash(bgnPrice);
}

QString ChargeLoadCaption(int loadNumber, const QString &loadCode, const QString &unloadCode, double grossWeight,
                          const QString &dimensions, double volume, double packages)
{
    // Unlike the loader caption, numbers are never dashed: a zero weight shows as whatever
    // FormatMoney gives for 0.
    return QStringLiteral("№") + QString::number(loadNumber) + QStringLiteral(", от: ") + OrDash(loadCode) +
           QStringLiteral(", до: ") + OrDash(unloadCode) + QStringLiteral(" ,Бр. тегло: ") + FormatMoney(grossWeight) +
           QStringLiteral(" ,Размери: ") + OrDash(dimensions) + QStringLiteral(" ,Обем: ") + FormatMoney(volume) +
           QStringLiteral(" ,Бр. : ") + FormatMoney(packages);
}

}  // namespace invoicing
