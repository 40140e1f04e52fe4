// The closure rules as tables.

#include "reports/closure_rules.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>

namespace {

using namespace closure;

// The table-driven cases run RecalcEntry with the kind of change and the VAT flag. Each case
// checks all five resulting amounts.
TEST(ClosureRules, EntryAmounts)
{
    struct Case
    {
        const char *what;
        // The amounts are, in order: net, VAT, total, paid, due.
        EntryAmounts row;
        EntryChange change;
        bool withVat;
        EntryAmounts expected;
    } cases[] = {
        {"net 100 with VAT", {100, 0, 0, 0, 0}, EntryChange::Net, true, {100, 20, 120, 0, 120}},
        {"net 100 without VAT", {100, 55, 0, 0, 0}, EntryChange::Net, false, {100, 0, 100, 0, 100}},
        {"net 10.01 rounds the VAT", {10.01, 0, 0, 0, 0}, EntryChange::Net, true, {10.01, 2.00, 12.01, 0, 12.01}},
        {"a typed VAT is kept", {100, 19.5, 120, 0, 120}, EntryChange::Vat, true, {100, 19.5, 119.5, 0, 119.5}},
        {"a paid amount lowers the due", {100, 20, 120, 50.25, 120}, EntryChange::Paid, true,
         {100, 20, 120, 50.25, 69.75}},
        {"paid in full is 0.00, not -0.00", {0.1, 0.02, 0.12, 0.12, 0}, EntryChange::Paid, true,
         {0.1, 0.02, 0.12, 0.12, 0}},
    };
    for (const Case &c : cases) {
        const EntryAmounts r = RecalcEntry(c.row, c.change, c.withVat);
        EXPECT_DOUBLE_EQ(r.amtBg, c.expected.amtBg) << c.what;
        EXPECT_DOUBLE_EQ(r.vat, c.expected.vat) << c.what;
        EXPECT_DOUBLE_EQ(r.total, c.expected.total) << c.what;
        EXPECT_DOUBLE_EQ(r.paid, c.expected.paid) << c.what;
        EXPECT_DOUBLE_EQ(r.due, c.expected.due) << c.what;
        // 0.12 − 0.12 must not leave a negative zero, which would show as "-0.00".
        EXPECT_FALSE(std::signbit(r.due)) << c.what;
    }
}

TEST(ClosureRules, PaymentDefaults)
{
    // The fields are the currency amount, net, total, paid and currency. The invoice's rate is
    // 511.29 / 1000, and 1200 − 200 = 1000 leva is left.
    const PaidInvoice eur{511.29, 1000, 1200, 200, 2};
    struct Case
    {
        const char *what;
        PaymentValues typed;
        PaidInvoice invoice;
        PaymentValues expected;
    } cases[] = {
        // What is left in leva; the amount in euro at the invoice's rate.
        {"empty payment", {}, eur, {511.29, 1000.0, 2}},
        // Typed leva on a currency row: only the amount follows.
        {"typed leva", {QVariant(), 600.0, QVariant()}, eur, {306.77, 600.0, 2}},
        {"typed values stay", {10.0, 20.0, 3}, eur, {10.0, 20.0, 3}},
        // No net: no rate, the amount stays for the user.
        {"net 0", {}, {100, 0, 0, 0, 1}, {QVariant(), 0.0, 1}},
        {"a zero amount counts as empty", {0.0, 0.0, 0}, {100, 100, 120, 0, 1}, {120.0, 120.0, 1}},
        // A leva invoice of 2025 paid in 2026: the 600.00 leva left are
        // 306.78 euro (306.775...); the amount in the invoice's currency
        // (leva) is what is left, not the euro converted back (600.01).
        {"euro on a leva invoice", {QVariant(), QVariant(), QVariant(), QDate(2026, 1, 15)},
         {1000, 1000, 1200, 600, 1, QDate(2025, 12, 20)}, {600.0, 306.78, 1}},
        // 200.00 euro typed count 391.17 leva (391.166) in the invoice's currency.
        {"typed euro on a leva invoice", {QVariant(), 200.0, QVariant(), QDate(2026, 1, 15)},
         {1000, 1000, 1200, 600, 1, QDate(2025, 12, 20)}, {391.17, 200.0, 1}},
        {"both in 2026", {QVariant(), QVariant(), QVariant(), QDate(2026, 1, 15)},
         {300, 300, 360, 0, 2, QDate(2026, 1, 10)}, {360.0, 360.0, 2}},
    };
    for (const Case &c : cases) {
        const PaymentValues r = PaymentDefaults(c.typed, c.invoice);
        // A null and an invalid amount both count as empty, so the amount is compared only when
        // one is expected.
        EXPECT_EQ(r.amt.isNull() || !r.amt.isValid(), c.expected.amt.isNull() || !c.expected.amt.isValid())
            << c.what;
        if (c.expected.amt.isValid()) {
            EXPECT_DOUBLE_EQ(r.amt.toDouble(), c.expected.amt.toDouble()) << c.what;
        }
        EXPECT_DOUBLE_EQ(r.amtBg.toDouble(), c.expected.amtBg.toDouble()) << c.what;
        EXPECT_EQ(r.currency.toInt(), c.expected.currency.toInt()) << c.what;
    }
}

TEST(ClosureRules, Texts)
{
    // A freight in the national currency only shows its price in the
    // national currency of the document's date.
    const QDate lev(2025, 12, 31), euro(2026, 1, 1);
    // A zero or null currency price falls back to the national price in the national currency of
    // the date; a nonzero one is shown with its own code.
    EXPECT_EQ(FreightText(QVariant(), QVariant(), QString(), 1500.0, lev), "1500.00 BGN");
    EXPECT_EQ(FreightText(0.0, 0, QStringLiteral("EUR"), 1500.0, lev), "1500.00 BGN");
    EXPECT_EQ(FreightText(QVariant(), QVariant(), QString(), 766.94, euro), "766.94 EUR");
    EXPECT_EQ(FreightText(766.94, 2, QStringLiteral("EUR"), 1500.0, lev), "766.94 EUR");
    EXPECT_EQ(TermText(30, 1), "30 кал. дни");
    EXPECT_EQ(TermText(15, 2), "15 раб. дни");
    // Null days and a null kind give 0 working days.
    EXPECT_EQ(TermText(QVariant(), QVariant()), "0 раб. дни");
    EXPECT_EQ(ExpenseText(1234.5, lev), "1234.50 лв.");
    EXPECT_EQ(ExpenseText(1234.5, euro), "1234.50 евро");
    EXPECT_EQ(NationalLabel(QStringLiteral("НЕТО (лв):"), lev), QStringLiteral("НЕТО (лв):"));
    EXPECT_EQ(NationalLabel(QStringLiteral("НЕТО (лв):"), euro), QStringLiteral("НЕТО (евро):"));
    EXPECT_EQ(NationalLabel(QStringLiteral("Сума(лв.)"), euro), QStringLiteral("Сума(евро)"));
    // Only a positive amount from 0.01 upward shows.
    EXPECT_TRUE(ShowExpense(0.01));
    EXPECT_FALSE(ShowExpense(0.004));
    EXPECT_FALSE(ShowExpense(-5));
    // A tiny negative total prints without a minus sign.
    EXPECT_EQ(TotalText(-0.001), "0.00");
    EXPECT_EQ(TotalText(1234.5), "1234.50");
    // The title has two spaces before "№".
    EXPECT_EQ(ClosureTitle("0000000042"), "Приключване на сделка  № 0000000042");
    EXPECT_EQ(CompleteDealQuestion("42"), "Желаете ли да отбележите сделка № 42 като приключена?");
}

TEST(ClosureRules, Buttons)
{
    const QDate d(2026, 12, 13);
    // Each of the five values blocks saving on its own. A blank number such as " ", a null date,
    // currency or total, or a zero amount each refuses.
    EXPECT_TRUE(CanSaveInvoiceEntry("F1", d, 1, 100.0, 100.0));
    EXPECT_FALSE(CanSaveInvoiceEntry(" ", d, 1, 100.0, 100.0));
    EXPECT_FALSE(CanSaveInvoiceEntry("F1", QVariant(), 1, 100.0, 100.0));
    EXPECT_FALSE(CanSaveInvoiceEntry("F1", d, QVariant(), 100.0, 100.0));
    EXPECT_FALSE(CanSaveInvoiceEntry("F1", d, 1, 0.0, 100.0));
    EXPECT_FALSE(CanSaveInvoiceEntry("F1", d, 1, 100.0, QVariant()));
    // 0.01 is accepted and a negative amount is refused.
    EXPECT_TRUE(CanSavePaymentEntry(7, d, 1, 0.01, 0.01));
    EXPECT_FALSE(CanSavePaymentEntry(QVariant(), d, 1, 1.0, 1.0));
    EXPECT_FALSE(CanSavePaymentEntry(7, d, 1, -1.0, 1.0));

    // Only status 1 with a true second argument allows completion.
    EXPECT_TRUE(CanCompleteDeal(1, true));
    EXPECT_FALSE(CanCompleteDeal(1, false));
    EXPECT_FALSE(CanCompleteDeal(2, true));
    EXPECT_FALSE(CanCompleteDeal(QVariant(), true));

    // With 1 as the first argument, the side switches to the finished layout, where only reopen
    // shows. A null first argument behaves as unfinished, and the second argument (2 against 0)
    // enables edit and delete.
    SideButtons open = SideButtonsFor(0, 0);
    EXPECT_TRUE(open.invoiceButtonsVisible && open.newEnabled && open.finishVisible);
    EXPECT_FALSE(open.editEnabled || open.deleteEnabled || open.reopenVisible);
    open = SideButtonsFor(QVariant(), 2);
    EXPECT_TRUE(open.editEnabled && open.deleteEnabled);
    const SideButtons done = SideButtonsFor(1, 2);
    EXPECT_FALSE(done.invoiceButtonsVisible || done.newEnabled || done.editEnabled || done.finishVisible);
    EXPECT_TRUE(done.reopenVisible);
}

}  // namespace
