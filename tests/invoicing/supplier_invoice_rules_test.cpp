// The rules of the received invoices as tables: rates, the currency due,
// calendar terms, remainders and cuts, the captions of loaders and loads.
#include "invoicing/supplier_invoice_rules.h"

#include "framework/text/business_utils.h"
#include "invoicing/invoice_currency.h"
#include "invoicing/invoice_rules.h"

#include <gtest/gtest.h>

using namespace invoicing;

// Checks DocumentCurrency and RateCaption for each code on both sides of the first day of 2026.
// Before it the national unit is лева, and from it евро. EUR and BGN swap their roles as the
// national currency with a fixed rate. USD has no fixed rate on either side. The code is matched
// after trimming and regardless of case, but the caption shows it as typed, and an empty code is
// captioned "ед. валута".
TEST(SupplierInvoiceRules, RatesAndCaptionsOnEitherSideOfTheDay)
{
    // The two dates are the last day before the change and the first day after it, so each code is
    // tried on both sides.
    const QDate before(2025, 12, 31), after(2026, 1, 1);
    // A case holds the code as typed (spaces, lower case or empty are allowed) and the expected
    // national flag, fixed rate and caption.
    struct Case
    {
        const char *code;
        QDate date;
        bool national;
        // std::nullopt means no fixed rate is known for the code on that date; optional equality
        // matches it only against another nullopt.
        std::optional<double> rate;
        const char *caption;
    } cases[] = {
        {"EUR", before, false, 1.95583, "Курс (лева за 1 EUR)"},
        {"EUR", after, true, 1.0, "Курс (евро за 1 EUR)"},
        {" bgn ", before, true, 1.0, "Курс (лева за 1 bgn)"},
        {"BGN", after, false, 0.51129, "Курс (евро за 1 BGN)"},
        {"USD", before, false, std::nullopt, "Курс (лева за 1 USD)"},
        {"USD", after, false, std::nullopt, "Курс (евро за 1 USD)"},
        {"", after, false, std::nullopt, "Курс (евро за 1 ед. валута)"},
    };
    for (const Case &c : cases) {
        // The trace names the code and date, because every case runs through the same
        // expectations.
        SCOPED_TRACE(std::string(c.code) + " " + c.date.toString().toStdString());
        const TDocumentCurrency d = DocumentCurrency(QString::fromUtf8(c.code), c.date);
        EXPECT_EQ(d.national, c.national);
        EXPECT_EQ(d.rate, c.rate);
        EXPECT_EQ(RateCaption(QString::fromUtf8(c.code), c.date), QString::fromUtf8(c.caption));
    }
    // NationalCaption appends the unit word after a space, while WithNationalUnit appends the
    // short unit in brackets.
    EXPECT_EQ(NationalCaption("Стойност", before), "Стойност лева");
    EXPECT_EQ(NationalCaption("Стойност", after), "Стойност евро");
    EXPECT_EQ(WithNationalUnit("Дължимо", before), "Дължимо (лв.)");
    EXPECT_EQ(WithNationalUnit("Дължимо", after), "Дължимо (евро)");
    // A rate moved across the day, to five decimals; unchanged on one side.
    EXPECT_DOUBLE_EQ(RateAcrossTheDay(1.67, before, after), 0.85386);
    // Converting back multiplies by the fixed rate: 0.8 × 1.95583 = 1.564664, which rounds to
    // 1.56466. The forward case divides: 1.67 / 1.95583 ≈ 0.853855, which rounds to 0.85386.
    EXPECT_DOUBLE_EQ(RateAcrossTheDay(0.8, after, before), 1.56466);
    // Both dates are after the change, so the rate is returned unchanged.
    EXPECT_DOUBLE_EQ(RateAcrossTheDay(1.67, after, QDate(2027, 1, 1)), 1.67);
    EXPECT_EQ(FormatRate(1.95583), "1.95583");
    // Not rounded: the national amount keeps every digit of the product.
    EXPECT_DOUBLE_EQ(CurrencyDue(1000.33, 1.95583), 1000.33 * 1.95583);
    // 1000.33 × 1.95583 = 1956.4754239 while roundx2 gives 1956.48, so the inequality shows that
    // no rounding happened.
    EXPECT_NE(CurrencyDue(1000.33, 1.95583), roundx2(1000.33 * 1.95583));
}

// ForeignInvoiceNationalValues fills the FORINV fields: the national amount with two decimals, the
// national code (BGN before the change, EUR after), the rate with five decimals, and the amount in
// words.
TEST(SupplierInvoiceRules, ForeignInvoicePrintsItsNationalAmountOnlyBesideAnotherCurrency)
{
    // The amount passed in comes back formatted as the national amount, "1670.00", with nothing
    // multiplied by the rate.
    const QVariantMap usd2025 = ForeignInvoiceNationalValues("USD", 1.67, 1670, QDate(2025, 12, 31));
    EXPECT_EQ(usd2025["FORINV:NATIONAL_AMOUNT"], "1670.00");
    EXPECT_EQ(usd2025["FORINV:NATIONAL_CODE"], "BGN");
    EXPECT_EQ(usd2025["FORINV:RATE"], "1.67000");
    EXPECT_EQ(usd2025["FORINV:NATIONAL_WORDS"], "one thousand six hundred and seventy leva");
    const QVariantMap eur2025 = ForeignInvoiceNationalValues("EUR", 1.95583, 1760.25, QDate(2025, 6, 1));
    EXPECT_EQ(eur2025["FORINV:NATIONAL_CODE"], "BGN");
    EXPECT_EQ(eur2025["FORINV:NATIONAL_AMOUNT"], "1760.25");
    const QVariantMap usd2026 = ForeignInvoiceNationalValues("USD", 0.85, 850.5, QDate(2026, 1, 2));
    EXPECT_EQ(usd2026["FORINV:NATIONAL_CODE"], "EUR");
    // Fractions are spelled as cents: 850.5 gives "and 50 cents".
    EXPECT_EQ(usd2026["FORINV:NATIONAL_WORDS"], "eight hundred and fifty euro and 50 cents");
    // A euro invoice of 2026 is in the national currency: one amount.
    const QVariantMap eur2026 = ForeignInvoiceNationalValues("EUR", 1, 900, QDate(2026, 1, 2));
    // The map still holds its four keys, each with empty text, so a reader of any FORINV key gets
    // blank rather than missing.
    ASSERT_EQ(eur2026.size(), 4);
    for (const QVariant &v : eur2026)
        EXPECT_TRUE(v.toString().isEmpty());
}

// CalendarDueDate adds plain calendar days with no shift off weekends, and an invalid receive date
// yields an invalid due date.
TEST(SupplierInvoiceRules, CalendarTermsAndTypedAmounts)
{
    struct Case
    {
        QDate receive;
        int days;
        QDate due;
    } cases[] = {
        {QDate(2026, 3, 6), 30, QDate(2026, 4, 5)},   // a Friday + 30 lands on a Sunday: calendar days
        {QDate(2026, 12, 20), 15, QDate(2027, 1, 4)}, // across the year
        {QDate(2026, 3, 6), 0, QDate(2026, 3, 6)},
        {QDate(), 10, QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarDueDate(c.receive, c.days), c.due) << c.receive.toString().toStdString();
    // AmountOrZero parses trimmed text.
    EXPECT_DOUBLE_EQ(AmountOrZero("12.50"), 12.5);
    EXPECT_DOUBLE_EQ(AmountOrZero(" 7 "), 7);
    // Text that is not a whole number, including a lone minus sign, gives 0.
    for (const char *t : {"", "abc", "1.2.3", "-"})
        EXPECT_DOUBLE_EQ(AmountOrZero(QString::fromUtf8(t)), 0) << t;
}

TEST(SupplierInvoiceRules, RemaindersAndCuts)
{
    struct Case
    {
        // due is the invoice's amount owed, paid is what is already paid, and typed is the new
        // payment as entered.
        double due, paid, typed;
        double remaining;
        double stored;
        bool cut;
    } cases[] = {
        {800, 0, 900, 800, 800, true},          // more than is due
        {800, 300, 500, 500, 500, false},       // exactly the rest
        {35.50, 0, 35.504, 35.50, 35.50, false},// equal in cents: passes unchanged
        {35.50, 0, 35.506, 35.50, 35.50, true}, // a cent more
        {100, 99.99, 0.01, 0.01, 0.01, false},
    };
    for (const Case &c : cases) {
        // The tolerance absorbs binary error in the difference, as with 100 − 99.99.
        const double remaining = PaymentRemaining(c.due, c.paid);
        EXPECT_NEAR(remaining, c.remaining, 1e-9) << c.due << " " << c.paid;
        const TClampedPayment p = ClampPayment(c.typed, remaining);
        EXPECT_DOUBLE_EQ(p.amount, c.stored) << c.typed;
        EXPECT_EQ(p.cut, c.cut) << c.typed;
    }
    // 0.1 + 0.2 paid against 0.3: all paid, nothing left, no -0.00 payment.
    EXPECT_TRUE(IsAllPaid(0.3, 0.1 + 0.2));
    // Plain subtraction leaves a tiny non-zero residue, so the zero and all-paid results around it
    // do not come from raw subtraction.
    EXPECT_NE(0.3 - (0.1 + 0.2), 0.0);
    EXPECT_DOUBLE_EQ(PaymentRemaining(0.3, 0.1 + 0.2), 0);
    // Overpayment leaves 0, never a negative remainder.
    EXPECT_DOUBLE_EQ(PaymentRemaining(100, 120), 0);
    // A whole cent left means the invoice is not all paid.
    EXPECT_FALSE(IsAllPaid(0.3, 0.29));
}

// ChargeLoaderCaption joins client, origin, destination, due date (dd/MM/yyyy), currency, value
// and freight. Blank or whitespace text, an invalid date, and amounts that show as 0.00 (such as
// 0.004) all print as "--".
TEST(SupplierInvoiceRules, LoaderAndLoadCaptions)
{
    EXPECT_EQ(ChargeLoaderCaption("Клиент ООД", "Германия", "България", QDate(2026, 4, 9), "EUR", 900, 1760.25),
              "Клиент ООД, от: Германия, до: България, падеж: 09/04/2026, валута: EUR, ст-ст: 900.00, навло: 1760.25");
    EXPECT_EQ(ChargeLoaderCaption("", " ", "", QDate(), "", 0.004, 0),
              "--, от: --, до: --, падеж: --, валута: --, ст-ст: --, навло: --");
    // ChargeLoadCaption prints its numbers with two decimals even when they are zero; only its
    // text fields fall back to "--".
    EXPECT_EQ(ChargeLoadCaption(3, "DE", "BG", 12000, "2x3", 12.5, 4),
              "№3, от: DE, до: BG ,Бр. тегло: 12000.00 ,Размери: 2x3 ,Обем: 12.50 ,Бр. : 4.00");
    EXPECT_EQ(ChargeLoadCaption(0, "", "", 0, "", 0, 0),
              "№0, от: --, до: -- ,Бр. тегло: 0.00 ,Размери: -- ,Обем: 0.00 ,Бр. : 0.00");
}
