// The VAT, total and defaults of a deal's expenses.

#include "orders/expense_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Checks the expense rules without a database. ExpenseAmounts turns a net amount and a VAT flag
// into the flag, VAT and total to store. ExpenseDefaults gives the values each side stores for a
// new expense, and it throws for a side outside 1 to 3.
TEST(ExpenseRules, VatAndTotalOfATypedNet)
{
    // Each case applies the 20% rate and rounds to cents. For example, 1234.56 gives 246.912,
    // stored as 246.91, with a total of 1481.47. A net of 0.03 gives 0.006, which rounds to 0.01.
    // A negative net keeps its sign in both VAT and total.
    const struct
    {
        QVariant net, hasVat;
        int vatFlag;
        double vat, total;
    } cases[] = {
        {100.0, 1, 1, 20.0, 120.0},
        {100.0, 0, 0, 0.0, 100.0},
        {100.0, QVariant(), 0, 0.0, 100.0},  // an empty flag is 0
        {QVariant(), 1, 1, 0.0, 0.0},        // an empty net counts 0
        {10.01, 1, 1, 2.0, 12.01},
        {0.03, 1, 1, 0.01, 0.04},
        {0.1, 1, 1, 0.02, 0.12},
        {-50.0, 1, 1, -10.0, -60.0},
        {1234.56, 1, 1, 246.91, 1481.47},
    };
    for (const auto &c : cases) {
        const ExpenseAmountValues r = ExpenseAmounts(c.net, c.hasVat);
        // Each failure message includes the net, so a failing row can be told apart from the
        // others.
        EXPECT_EQ(r.hasVat, c.vatFlag) << c.net.toString().toStdString();
        EXPECT_DOUBLE_EQ(r.vat, c.vat) << c.net.toString().toStdString();
        EXPECT_DOUBLE_EQ(r.total, c.total) << c.net.toString().toStdString();
    }
}

TEST(ExpenseRules, DefaultsOfEachSide)
{
    // An invalid QVariant stands for a null column. Only the cargo side leaves INCLUDE_IN_PRICE
    // null, and only the client side sets TRANSIT.
    const ExpenseDefaultValues carrier = ExpenseDefaults(ExpenseCarrierSide);
    EXPECT_EQ(carrier.ioType, 1);
    EXPECT_EQ(carrier.hasVat, 0);
    EXPECT_EQ(carrier.includeInPrice, 1);
    EXPECT_FALSE(carrier.transit.isValid());

    const ExpenseDefaultValues cargo = ExpenseDefaults(ExpenseCargoSide);
    EXPECT_EQ(cargo.ioType, 2);
    EXPECT_EQ(cargo.hasVat, 0);
    EXPECT_FALSE(cargo.includeInPrice.isValid());
    EXPECT_FALSE(cargo.transit.isValid());

    const ExpenseDefaultValues client = ExpenseDefaults(ExpenseClientSide);
    EXPECT_EQ(client.ioType, 3);
    EXPECT_EQ(client.hasVat, 0);
    EXPECT_EQ(client.includeInPrice, 0);
    EXPECT_EQ(client.transit, 0);

    // Sides 0 and 4, one on each side of the valid range, must both raise std::invalid_argument.
    EXPECT_THROW(ExpenseDefaults(0), std::invalid_argument);
    EXPECT_THROW(ExpenseDefaults(4), std::invalid_argument);
}

}  // namespace
