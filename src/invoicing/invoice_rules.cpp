/*
 * Holds the invoicing rules that need no database or widgets: proposing and parsing invoice
 * numbers, computing totals and their display texts, checking VAT rates and print capacity,
 * building the key/value maps the domestic and foreign invoice printouts read, wording loader
 * captions and freight converted across the currency changeover, capping payments, and building
 * list filters and quick periods. Each function takes plain values and returns a value; they share
 * only the message constants and the month-name table. The filter builders grow one condition text
 * by repeatedly replacing a "#filter#" marker, and the print builder recomputes the money totals
 * from the sum of lines and the rate instead of taking displayed figures.
 */
#include "invoicing/invoice_rules.h"

#include "framework/text/amount_in_words.h"
#include "framework/text/business_utils.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/national_currency.h"

#include <algorithm>

namespace invoicing {

// Message templates; the %s and %d placeholders are filled by a Format-style call, for example the
// number and year in NumberTakenText.
const QString InvalidNumberText = QStringLiteral("Невалиден номер на фактурата!");
const QString NumberTakenText = QStringLiteral("Вече има фактура с № %s през %d г.!");
const QString NumberRedrawnText = QStringLiteral("Фактурата е записана с № %s.");
const QString ForeignNumberTakenText = QStringLiteral("Вече има инвойс с № %s!");
const QString ForeignNumberRedrawnText = QStringLiteral("Инвойсът е записан с № %s.");
const QString SumCaption = QStringLiteral("Сума:");
const QString TotalCaption = QStringLiteral("Общо:");
const QString InvalidVatRateText = QStringLiteral("Невалидна данъчна ставка !");
const QString BicTooLongText =
    QStringLiteral("BIC кодът \"%s\" е по-дълъг от 10 знака и не може да се запише във фактурата!");

namespace {

// Only ASCII '0' to '9' pass, so digits of other scripts are refused. An empty string is never all
// digits.
bool AllDigits(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Indexed by month minus one; the names stay English whatever the locale.
const char *const EnglishMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Zero-pads to two digits, so 5 becomes "05".
QString Two(int n) { return IntToStrPad(n, 2, u'0'); }

// "dd - mm - yy"
QString DashDate(const QDate &d)
{
    // An invalid date gives an empty text, which BuildForeignInvoicePrintValues uses to tell
    // whether a reference date was given.
    if (!d.isValid())
        return QString();
    return Two(d.day()) + QStringLiteral(" - ") + Two(d.month()) + QStringLiteral(" - ") + Two(d.year() % 100);
}

}  // namespace

// The yearly numbering restarts: only invoices with a valid date in today's year count. For
// example, numbers 5 (this year) and 9 (last year) propose 6, and no invoices propose 1.
qint64 ProposeInvoiceNumber(const std::vector<TNumberedInvoice> &invoices, const QDate &today)
{
    qint64 largest = 0;
    for (const auto &inv : invoices)
        if (inv.date.isValid() && inv.date.year() == today.year())
            largest = std::max(largest, inv.number);
    return largest + 1;
}

// Foreign invoices number on without a yearly reset; an empty list proposes 1, and negative
// numbers never win because the search starts at 0.
qint64 ProposeForeignInvoiceNumber(const std::vector<qint64> &numbers)
{
    qint64 largest = 0;
    for (qint64 n : numbers)
        largest = std::max(largest, n);
    return largest + 1;
}

// Returns nullopt for text that is not all digits, is zero, or exceeds the int range after
// trimming. For example, "0000012345" gives 12345 and "0000" gives nothing.
std::optional<int> ParseInvoiceNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (!AllDigits(t))
        return std::nullopt;
    // Leading zeros are the number's padding; what follows them must fit.
    QString digits = t;
    // Stripping keeps at least one digit, so "000" becomes "0" and is refused below as not
    // positive.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // More than ten significant digits is refused before conversion, so toLongLong cannot
    // overflow.
    if (digits.size() > 10)
        return std::nullopt;
    const qint64 v = digits.toLongLong();
    if (v <= 0 || v > 2147483647LL)
        return std::nullopt;
    return int(v);
}

// The nine-digit cap keeps every accepted value within int, since the largest is 999999999.
std::optional<int> ParseShortNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (!AllDigits(t) || t.size() > 9)
        return std::nullopt;
    return t.toInt();
}

QString PadInvoiceNumber(qint64 number) { return IntToStrPad(number, 10, u'0'); }

// Rounding is left to ComputeMoneyTotals; this adds the display texts, with the rate text giving
// the VAT caption, e.g. "20" gives "ДДС(20%):".
TInvoiceTotals InvoiceTotals(double sumOfLines, double rate, const QString &rateText)
{
    const MoneyTotals m = ComputeMoneyTotals(sumOfLines, rate);
    TInvoiceTotals t;
    t.net = m.net;
    t.vat = m.vat;
    t.total = m.total;
    // When the net rounds to zero cents or below, all three totals show "-" rather than "0.00".
    const bool shown = MoneyCents(m.net) > 0;
    t.netText = shown ? FormatMoney(m.net) : QStringLiteral("-");
    t.vatText = shown ? FormatMoney(m.vat) : QStringLiteral("-");
    t.totalText = shown ? FormatMoney(m.total) : QStringLiteral("-");
    t.vatCaption = Format(QStringLiteral("ДДС(%s%%):"), rateText);
    return t;
}

// Accepts only non-empty text of at most ten characters made of ASCII digits and dots; anything
// ParseNumber cannot read gives nullopt.
std::optional<double> ParseVatRate(const QString &text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.')
            return std::nullopt;
    const auto v = ParseNumber(text);
    if (!v || *v < 0)
        return std::nullopt;
    return *v;
}

// Lines longer than 44 characters take two printed rows; the sum of these weights is what
// CheckPrintCapacity receives.
int PrintRowWeight(const QString &lineText) { return lineText.size() > 44 ? 2 : 1; }

// A document size of "1" allows eight rows; any other size allows 46. An empty result means the
// rows fit.
QString CheckPrintCapacity(const QString &docSize, int rows)
{
    if (docSize == QLatin1String("1")) {
        if (rows > 8)
            return QStringLiteral("Внимание !!!!!\r\nВъведените редове са повече от предвидените за печат!\r\n"
                                  "Моля, променете формата на фактурата в \"Настройки\",\r\n"
                                  "ако желаете да отпечатате повече редове!");
    } else if (rows > 46) {
        return QStringLiteral("Внимание!\r\nВъведените редове са повече от предвидените за печат!!!\r\n"
                              "Моля, намалете техният брой за да се съберат на една страница!");
    }
    return QString();
}

// Without a number nothing is printed, even when a date is set; otherwise the text is
// "number/date".
QString LaData(const QString &number, const QDate &date)
{
    if (number.isEmpty())
        return QString();
    return number + u'/' + FormatDate(date);
}

// Counts how many of the three VAT-ground boxes are ticked, from 0 to 3.
int ChecksCount(bool nonChargedVat, bool requestedVat, bool newVehicle)
{
    return int(nonChargedVat) + int(requestedVat) + int(newVehicle);
}

// Copies the national currency of the given date into the invoice's currency: code, Bulgarian
// name, fraction name, short name and the euro flag.
TInvoiceCurrency InvoiceCurrency(const QDate &invoiceDate)
{
    const TNationalCurrency n = NationalCurrency(invoiceDate);
    return {n.code, n.nameBG, n.fractionBG, n.shortBG, n.euro};
}

QString LevaEquivalentText(double total, const QDate &invoiceDate, const QDate &dualDisplayEnd)
{
    // The invoice's date decides, not today: a reprint after the end of the
    // dual display still shows the line the invoice was issued with.
    if (!invoiceDate.isValid() || !ShowsLevaEquivalent(invoiceDate, dualDisplayEnd))
        return QString();
    // The lev is taken as the currency on the day before the changeover, so this works for any
    // euro-dated invoice.
    const TNationalCurrency lev = NationalCurrency(EuroChangeoverDate().addDays(-1));
    const TNationalCurrency euro = NationalCurrency(invoiceDate);
    const double leva = ConvertNational(total, euro.code, lev.code);
    return QStringLiteral("Равностойност в лева: ") + FormatMoney(leva) + u' ' + lev.shortBG +
           QStringLiteral(" (по фиксирания курс ") + QString::number(kEuroFixedRate, 'f', 5) + u' ' + lev.shortBG +
           QStringLiteral(" за 1 ") + euro.shortBG + u')';
}

// Every key is prefixed "PRN_INVOICE:"; all values are strings except CHECKS, which is stored as
// an int.
QVariantMap BuildInvoicePrintValues(const TInvoicePrintInput &in)
{
    QVariantMap v;
    auto put = [&v](const char *key, const QString &value) {
        v.insert(QStringLiteral("PRN_INVOICE:") + QLatin1String(key), value);
    };
    // Type 0 prints as credit and 1 as debit; any other type, or no notification, prints nothing.
    const QString notify = !in.notification ? QString()
                           : in.notifType == 0 ? QStringLiteral("КРЕДИТНО")
                           : in.notifType == 1 ? QStringLiteral("ДЕБИТНО")
                                               : QString();
    put("INVOICENOTIFY", notify);
    // The referred number is trimmed and left-padded with zeros to ten characters, matching
    // PadInvoiceNumber.
    put("INVOICENOTIFNUM", in.notification && !in.referredNumber.isEmpty()
                               ? StrPadLeft(in.referredNumber.trimmed(), 10, u'0')
                               : QString());
    put("INVOICENOTIFDATE", in.notification ? FormatDate(in.referredDate) : QString());
    put("INVOICENO", PadInvoiceNumber(in.number));
    put("INVOICEDATE", FormatDate(in.date));
    put("INVOICEPLACE", in.place);
    put("INVOICEFIRMPERSON", in.company);
    put("INVOICEDNUM", in.dannum);
    put("INVOICEBULSTAT", in.bulstat);
    put("INVOICECITY", in.city);
    put("INVOICEADDRESS", in.address);
    put("INVOICEMOL", in.mol);
    put("INVOICE_EIK", in.distEik);
    put("INVOICE_VAT", in.distVat);
    put("INVOICECASHSIZE", in.distCash);
    put("INVOICECREATOR", in.creator);
    put("INVOICERECIEVER", in.receiver);
    put("INVOICESELLDATE", FormatDate(in.sellDate));
    put("INVOICE_LADATA", LaData(in.laNumber, in.laDate));
    put("INVOICELKNO", in.lkNo);
    put("INVOICEMVR", in.mvr);
    put("INVOICECRDPUB", FormatDate(in.cardDate));
    put("INVOICESECOND_VAT", in.rateText);
    put("INVOICE_NCVAT", in.nonChargedVat ? QStringLiteral("1") : QStringLiteral("0"));
    put("INVOICE_RQVAT", in.requestedVat ? QStringLiteral("1") : QStringLiteral("0"));
    put("INVOICE_NEWVEHICLE", in.newVehicle ? QStringLiteral("1") : QStringLiteral("0"));
    put("INVOICE_RQDETAIL", in.requestedVat ? in.rvDetails : QString());
    put("INVOICE_NVDETAIL", in.newVehicle ? in.nvDetails : QString());
    // Totals are recomputed here from the lines and rate, so the printed figures and the amount in
    // words come from the same rounding as InvoiceTotals.
    const MoneyTotals m = ComputeMoneyTotals(in.sumOfLines, in.rate);
    const TInvoiceCurrency cur = InvoiceCurrency(in.date);
    put("INVOICESPCASH", NationalAmountInWordsBG(m.total, in.date));
    put("INVOICECURRENCY", cur.shortName);
    put("INVOICEEQUIVALENT", LevaEquivalentText(m.total, in.date, in.dualDisplayEnd));
    put("INVOICESUM", FormatMoney(m.net));
    put("INVOICEVAT", FormatMoney(m.vat));
    put("INVOICEGRTOT", FormatMoney(m.total));
    // "2" marks a bank payment and "1" cash; the bank name, code and account print only for bank
    // payments.
    put("INVOICEIN_CASH", in.bank ? QStringLiteral("2") : QStringLiteral("1"));
    put("INVOICEBANK", in.bank ? in.bankName : QString());
    put("INVOICEBCODE", in.bank ? in.bankCode : QString());
    put("INVOICEBACCOUNT", in.bank ? in.account : QString());
    put("PSONLYCOPY", in.copy ? QStringLiteral("1") : QStringLiteral("0"));
    v.insert(QStringLiteral("PRN_INVOICE:CHECKS"), ChecksCount(in.nonChargedVat, in.requestedVat, in.newVehicle));
    return v;
}

// Formats as two-digit day, English month name and two-digit year, separated by " - ".
QString ForeignLongDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return Two(date.day()) + QStringLiteral(" - ") + QLatin1String(EnglishMonths[date.month() - 1]) +
           QStringLiteral(" - ") + Two(date.year() % 100);
}

// Every key is prefixed "FORINV:".
QVariantMap BuildForeignInvoicePrintValues(const TForeignPrintInput &in)
{
    QVariantMap v;
    auto put = [&v](const char *key, const QString &value) {
        v.insert(QStringLiteral("FORINV:") + QLatin1String(key), value);
    };
    put("INUMBER", in.number);
    put("IDATE", ForeignLongDate(in.date));
    // Our reference always joins number and date with '/', even when either is empty.
    put("OURREF", in.ourRefNo + u'/' + DashDate(in.ourRefDate));
    put("VATNO", in.vatNo);
    QString yourRef;
    const QString yourDate = DashDate(in.yourRefDate);
    // Your reference joins both parts only when both are present; otherwise it shows whichever
    // part exists, or nothing.
    if (!in.yourRefNo.isEmpty() && !yourDate.isEmpty())
        yourRef = in.yourRefNo + u'/' + yourDate;
    else
        yourRef = in.yourRefNo.isEmpty() ? yourDate : in.yourRefNo;
    put("YOURREF", yourRef);
    put("LOADPLACE", in.loadPlace);
    put("UNLOADPLACE", in.unloadPlace);
    // The arrival date uses the two-digit year form "dd/mm/yy".
    put("ARRDATE", SlashDate(in.arrivalDate, true));
    put("TRUCKNUM", in.truckNumbers);
    put("CURRENCY", in.currency);
    put("PAYSUM", FormatMoney(in.currencyValue));
    put("DAYS", in.days);
    // The client block is name, address and country on three lines joined by CRLF.
    put("CLIENT_ADDRESS", in.clientName + QStringLiteral("\r\n") + in.clientAddress + QStringLiteral("\r\n") +
                              in.clientCountry);
    return v;
}

QString LoadLineText(const QString &loadCountry, const QString &unloadCountry, double grossWeight)
{
    return QStringLiteral("Превоз ") + QStringLiteral(" от ") + loadCountry + QStringLiteral(" до ") + unloadCountry +
           QStringLiteral(" на товар с бр. тегло ") + FormatFloat(grossWeight) + QStringLiteral(" кг.");
}

QString LoaderCaption(const QString &owner, const QString &loadCountry, const QString &unloadCountry,
                      const QDate &termDate, const QString &currency, double currencyPrice, double bgnPrice)
{
    // Blank texts and prices that format as "0.00" show "--", as does an invalid due date, so each
    // part of the caption stays visible.
    auto orDash = [](const QString &s) { return s.trimmed().isEmpty() ? QStringLiteral("--") : s; };
    auto money = [](double x) {
        const QString t = FormatMoney(x);
        return t == QLatin1String("0.00") ? QStringLiteral("--") : t;
    };
    return owner + QStringLiteral(", от: ") + orDash(loadCountry) + QStringLiteral(", до: ") + orDash(unloadCountry) +
           QStringLiteral(", падеж: ") + (termDate.isValid() ? SlashDate(termDate) : QStringLiteral("--")) +
           QStringLiteral(", валута: ") + orDash(currency) + QStringLiteral(", стойност: ") + money(currencyPrice) +
           QStringLiteral(", навло: ") + money(bgnPrice);
}

// The price is returned unchanged with an empty note when either date is invalid, both dates share
// one national currency, or the price is zero cents; otherwise it is converted by ToNational and
// the note names both currencies and the converted amount.
TFreightPrice FreightInInvoiceCurrency(double loaderPrice, const QDate &documentDate, const QDate &invoiceDate)
{
    if (!documentDate.isValid() || !invoiceDate.isValid() || SameNationalCurrency(documentDate, invoiceDate) ||
        MoneyCents(loaderPrice) == 0)
        return {loaderPrice, QString()};
    const TInvoiceCurrency from = InvoiceCurrency(documentDate);
    const TInvoiceCurrency to = InvoiceCurrency(invoiceDate);
    const double price = ToNational(loaderPrice, documentDate, invoiceDate);
    return {price, QStringLiteral("Навлото на товародателя е ") + FormatMoney(loaderPrice) + u' ' + from.shortName +
                       QStringLiteral(" (документ от ") + FormatDate(documentDate) + QStringLiteral("), а фактурата е в ") +
                       to.name + QStringLiteral(".\r\nРедът \"Навло\" е превърнат по фиксирания курс ") +
                       QString::number(kEuroFixedRate, 'f', 5) + QStringLiteral(": ") + FormatMoney(price) + u' ' +
                       to.shortName + u'.'};
}

// Compared in whole cents, so an amount equal to the remaining sum is not capped. For example, 150
// against 120.50 remaining gives 120.50 with the flag set, while 100 gives 100 unflagged.
TClampedPayment ClampPayment(double amount, double remaining)
{
    if (MoneyCents(amount) > MoneyCents(remaining))
        return {roundx2(remaining), true};
    return {roundx2(amount), false};
}

namespace {

// Each condition replaces the marker with itself followed by a fresh marker, so later conditions
// chain with "and". Parameters are bound by name, and the caption gains the matching words.
void AddDates(TInvoiceFilter &f, const QDate &from, const QDate &to)
{
    if (from.isValid()) {
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (IDATE >= :F_DATE_FROM) #filter#"));
        f.params.insert(QStringLiteral("F_DATE_FROM"), from);
        f.caption += QStringLiteral(" от дата ") + SlashDate(from);
    }
    if (to.isValid()) {
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (IDATE <= :F_DATE_TO) #filter#"));
        f.params.insert(QStringLiteral("F_DATE_TO"), to);
        f.caption += QStringLiteral(" до дата ") + SlashDate(to);
    }
}

// The marker is removed with its leading space first, then bare; with no conditions the text
// becomes "(1=1)".
void Finish(TInvoiceFilter &f)
{
    f.text.remove(QStringLiteral(" #filter#"));
    f.text.remove(QStringLiteral("#filter#"));
    f.caption = f.caption.trimmed();
}

}  // namespace

// IS_WAITING 0, 1 and 2 select the issued, pending and cancelled tabs; All adds no state
// condition. Conditions are added in order: state, dates, client.
TInvoiceFilter InvoiceFilter(InvoiceTab tab, const QDate &from, const QDate &to, const QString &client)
{
    TInvoiceFilter f;
    f.text = QStringLiteral("(1=1) #filter#");
    switch (tab) {
    case InvoiceTab::All: break;
    case InvoiceTab::Issued:
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (IS_WAITING = 0) #filter#"));
        f.caption = QStringLiteral("Издадени ");
        break;
    case InvoiceTab::Pending:
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (IS_WAITING = 1) #filter#"));
        f.caption = QStringLiteral("Чакащи ");
        break;
    case InvoiceTab::Cancelled:
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (IS_WAITING = 2) #filter#"));
        f.caption = QStringLiteral("Анулирани ");
        break;
    }
    AddDates(f, from, to);
    if (!client.isEmpty()) {
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (COMPANY = :F_CLIENT) #filter#"));
        f.params.insert(QStringLiteral("F_CLIENT"), client);
        f.caption += QStringLiteral(" за клиент ") + client;
    }
    Finish(f);
    return f;
}

// The client condition is added only for a positive id; the name is used for the caption alone.
TInvoiceFilter ForeignInvoiceFilter(const QDate &from, const QDate &to, int clientId, const QString &clientName)
{
    TInvoiceFilter f;
    f.text = QStringLiteral("(1=1) #filter#");
    AddDates(f, from, to);
    if (clientId > 0) {
        f.text.replace(QStringLiteral("#filter#"), QStringLiteral("and (CUSTOMER_ID = :F_CLIENT) #filter#"));
        f.params.insert(QStringLiteral("F_CLIENT"), clientId);
        f.caption += QStringLiteral(" за клиент ") + clientName;
    }
    Finish(f);
    return f;
}

std::pair<QDate, QDate> QuickPeriod(QuickPeriodKind kind, const QDate &today)
{
    switch (kind) {
    case QuickPeriodKind::Today: return {today, today};
    case QuickPeriodKind::Yesterday: return {today.addDays(-1), today.addDays(-1)};
    case QuickPeriodKind::ThisWeek: {
        // Qt numbers Monday 1 to Sunday 7; this maps Sunday to 1 and Monday to 2. On a Wednesday w
        // is 4, so the period runs from two days back to four days ahead, Monday to Sunday.
        const int w = today.dayOfWeek() % 7 + 1;  // Sunday = 1
        return {today.addDays(-w + 2), today.addDays(-w + 8)};
    }
    case QuickPeriodKind::ThisMonth:
        return {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth())};
    }
    // Reached only for a kind outside the listed cases; it falls back to today alone.
    return {today, today};
}

// A trimmed code of ten characters or fewer is kept as it is, including an empty one. An
// eleven-character code ending in "XXX" in any case is cut to its first eight, so "AAAABBCCXXX"
// becomes "AAAABBCC"; any longer code gives nullopt.
std::optional<QString> InvoiceBic(const QString &bic)
{
    const QString t = bic.trimmed();
    if (t.size() <= 10)
        return t;
    if (t.size() == 11 && t.endsWith(QLatin1String("XXX"), Qt::CaseInsensitive))
        return t.left(8);
    return std::nullopt;
}

// Formats as "dd/mm/yyyy", or "dd/mm/yy" when shortYear is set; an invalid date gives an empty
// text.
QString SlashDate(const QDate &date, bool shortYear)
{
    if (!date.isValid())
        return QString();
    return Two(date.day()) + u'/' + Two(date.month()) + u'/' +
           (shortYear ? Two(date.year() % 100) : IntToStrPad(date.year(), 4, u'0'));
}

}  // namespace invoicing
