// The rules of the received invoices as tables: rates, the currency due,
// calendar terms, remainders and cuts, the captions of loaders and loads.
#include "invoicing/supplier_invoice_rules.h"

#include "framework/text/business_utils.h"
#include "invoicing/invoice_rules.h"

#include <gtest/gtest.h>

using namespace invoicing;

TEST(SupplierInvoiceRules, DefaultRatesAndCurrencyDue)
{
    EXPECT_EQ(DefaultRate("EUR"), 1.9558);
    for (const char *code : {"USD", "BGN", "eur", ""})
        EXPECT_FALSE(DefaultRate(QString::fromUtf8(code)).has_value()) << code;
    EXPECT_EQ(FormatRate(1.9558), "1.9558");
    EXPECT_EQ(FormatRate(0), "0.0000");
    // Not rounded: the leva amount keeps every digit of the product.
    EXPECT_DOUBLE_EQ(CurrencyDue(1000.33, 1.9558), 1000.33 * 1.9558);
    EXPECT_NE(CurrencyDue(1000.33, 1.9558), roundx2(1000.33 * 1.9558));
}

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
    EXPECT_DOUBLE_EQ(AmountOrZero("12.50"), 12.5);
    EXPECT_DOUBLE_EQ(AmountOrZero(" 7 "), 7);
    for (const char *t : {"", "abc", "1.2.3", "-"})
        EXPECT_DOUBLE_EQ(AmountOrZero(QString::fromUtf8(t)), 0) << t;
}

TEST(SupplierInvoiceRules, RemaindersAndCuts)
{
    struct Case
    {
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
        const double remaining = PaymentRemaining(c.due, c.paid);
        EXPECT_NEAR(remaining, c.remaining, 1e-9) << c.due << " " << c.paid;
        const TClampedPayment p = ClampPayment(c.typed, remaining);
        EXPECT_DOUBLE_EQ(p.amount, c.stored) << c.typed;
        EXPECT_EQ(p.cut, c.cut) << c.typed;
    }
    // 0.1 + 0.2 paid against 0.3: all paid, nothing left, no -0.00 payment.
    EXPECT_TRUE(IsAllPaid(0.3, 0.1 + 0.2));
    EXPECT_NE(0.3 - (0.1 + 0.2), 0.0);
    EXPECT_DOUBLE_EQ(PaymentRemaining(0.3, 0.1 + 0.2), 0);
    EXPECT_DOUBLE_EQ(PaymentRemaining(100, 120), 0);
    EXPECT_FALSE(IsAllPaid(0.3, 0.29));
}

TEST(SupplierInvoiceRules, LoaderAndLoadCaptions)
{
    EXPECT_EQ(ChargeLoaderCaption("Клиент ООД", "Германия", "България", QDate(2026, 4, 9), "EUR", 900, 1760.25),
              "Клиент ООД, от: Германия, до: България, падеж: 09/04/2026, валута: EUR, ст-ст: 900.00, навло: 1760.25");
    EXPECT_EQ(ChargeLoaderCaption("", " ", "", QDate(), "", 0.004, 0),
              "--, от: --, до: --, падеж: --, валута: --, ст-ст: --, навло: --");
    EXPECT_EQ(ChargeLoadCaption(3, "DE", "BG", 12000, "2x3", 12.5, 4),
              "№3, от: DE, до: BG ,Бр. тегло: 12000.00 ,Размери: 2x3 ,Обем: 12.50 ,Бр. : 4.00");
    EXPECT_EQ(ChargeLoadCaption(0, "", "", 0, "", 0, 0),
              "№0, от: --, до: -- ,Бр. тегло: 0.00 ,Размери: -- ,Обем: 0.00 ,Бр. : 0.00");
}
