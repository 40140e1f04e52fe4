// The services of the received invoices against a real database: the kept
// sums, the request and load checks, the charges of a load in both request
// models, the loaders and loads of a line, the cascades in one unit.
#include "invoicing/supplier_invoice_store.h"

#include "supplier_fixture.h"

#include <stdexcept>

using namespace invoicing;

namespace {

// The helpers insert rows straight into the tables, bypassing the services under test, so each
// test starts from exact figures.
class SupplierStore : public SupplierFixture
{
protected:
    // Each carrier invoice belongs to carrier 1, with its paid column starting at 0.
    void KarvonelInvoice(int id, int rfq, double due)
    {
        dm.ExecSQL("insert into KARVONEL_INVOICES (ID, RFQ_ID, KARVONEL_ID, CHARGE_PRICE, ACTUAL_PRICE) "
                   "values (:ID, :R, 1, :P, 0)",
                   {{"ID", id}, {"R", rfq}, {"P", due}});
    }
    void KarvonelPayment(int id, int invoice, double sum)
    {
        dm.ExecSQL("insert into KARVONEL_INVOICE_DETAILS (ID, KARVONEL_INVOICE_ID, INVOICE_DATE, PAY_PRICE) "
                   "values (:ID, :I, '2026-03-10', :P)",
                   {{"ID", id}, {"I", invoice}, {"P", sum}});
    }
    // Both of the charge invoice's sums start at 0, so any value seen later was written by a
    // recalculation.
    void ChargeInvoice(int id)
    {
        dm.ExecSQL("insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
                   "values (:ID, '77', '2026-03-10', 0, 0)",
                   {{"ID", id}});
    }
    // Every line points at request 10 and contract 201; only the invoice, load and price vary.
    void ChargeLine(int id, int invoice, int load, double price)
    {
        dm.ExecSQL("insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, RFQ_ADDRESS_ID, RFQ_LOAD_ID, CHARGE_DATE, "
                   "CHARGE_PRICE) values (:ID, :I, 10, 201, :L, '2026-03-10', :P)",
                   {{"ID", id}, {"I", invoice}, {"L", load}, {"P", price}});
    }
    void ChargePayment(int id, int invoice, double sum)
    {
        dm.ExecSQL("insert into CRGINV_PMTS (ID, CRGINV_ID, PDATE, PRICE) values (:ID, :I, '2026-03-11', :P)",
                   {{"ID", id}, {"I", invoice}, {"P", sum}});
    }
    // Keys runs a query and returns the ID column of each row, in the order the SQL yields them;
    // the tests compare against ordered lists.
    QStringList Keys(const QString &sql, const QVariantMap &params)
    {
        TDataSet q;
        // The query shares the fixture's transaction, so it sees rows the test inserted but has
        // not committed.
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(sql);
        // Each map entry fills the parameter of the same name.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.ParamByName(it.key()).SetValue(it.value());
        q.Open();
        QStringList keys;
        for (q.First(); !q.Eof(); q.Next())
            keys << q.FieldByName("ID").AsString();
        return keys;
    }
};

}  // namespace

// RecalcKarvonelInvoicePaid writes the sum of the invoice's payments into ACTUAL_PRICE, for
// example 300.10 + 199.90 = 500.
TEST_F(SupplierStore, CarrierPaidFollowsInsertChangeAndDelete)
{
    KarvonelInvoice(1, 10, 800);
    KarvonelInvoice(2, 20, 100);
    KarvonelPayment(11, 1, 300.10);
    KarvonelPayment(12, 1, 199.90);
    KarvonelPayment(21, 2, 5);
    RecalcKarvonelInvoicePaid(dm, 1);
    EXPECT_DOUBLE_EQ(Float("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = 1"), 500);
    // The third argument leaves out payment 12, so the result is the other payments' total,
    // 300.10.
    EXPECT_DOUBLE_EQ(KarvonelPaymentsSum(dm, 1, 12), 300.10);
    dm.ExecSQL("update KARVONEL_INVOICE_DETAILS set PAY_PRICE = 250 where ID = 12");
    RecalcKarvonelInvoicePaid(dm, 1);
    // 300.10 + 250 is not exact in binary, so a tolerance is used.
    EXPECT_NEAR(Float("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = 1"), 550.10, 1e-9);
    dm.ExecSQL("delete from KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = 1");
    RecalcKarvonelInvoicePaid(dm, 1);
    // No payment left: 0, not Null; the other invoice is untouched.
    EXPECT_EQ(dm.QueryValue("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = 1").toDouble(), 0.0);
    EXPECT_FALSE(dm.QueryValue("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = 1").isNull());
    // Invoice 2 has a payment of 5, yet it stays 0 because only invoice 1 was recalculated.
    EXPECT_DOUBLE_EQ(Float("select ACTUAL_PRICE from KARVONEL_INVOICES where ID = 2"), 0);

    // The second argument is an invoice to leave out; 0 leaves none, so invoice 1 counts for
    // request 10.
    EXPECT_EQ(OtherKarvonelInvoicesOfRequest(dm, 10, 0), 1);
    EXPECT_EQ(OtherKarvonelInvoicesOfRequest(dm, 10, 1), 0);  // its own request
    EXPECT_EQ(OtherKarvonelInvoicesOfRequest(dm, 21, 0), 0);
    // In the fixture, carrier 2 is foreign and carrier 1 is Bulgarian.
    EXPECT_TRUE(IsForeignKarvonel(dm, 2));
    EXPECT_FALSE(IsForeignKarvonel(dm, 1));
}

// RecalcChargeInvoiceSums sets PAY_DUE to the sum of the lines (180.50 + 150.25 = 330.75) and
// PRICE to the sum of the payments.
TEST_F(SupplierStore, ChargeSumsFollowLinesAndPayments)
{
    ChargeInvoice(1);
    ChargeLine(11, 1, 1000, 180.50);
    ChargeLine(12, 1, 2000, 150.25);
    ChargePayment(21, 1, 100);
    RecalcChargeInvoiceSums(dm, 1);
    EXPECT_NEAR(Float("select PAY_DUE from CHARGE_INVOICES where ID = 1"), 330.75, 1e-9);
    EXPECT_DOUBLE_EQ(Float("select PRICE from CHARGE_INVOICES where ID = 1"), 100);
    EXPECT_EQ(OtherChargeLinesOfLoad(dm, 1000, 0), 1);
    EXPECT_EQ(OtherChargeLinesOfLoad(dm, 1000, 11), 0);
    // The last line goes: due 0, paid stays the sum of the payments.
    dm.ExecSQL("delete from CRGINV_DETAILS where CRGINV_ID = 1");
    RecalcChargeInvoiceSums(dm, 1);
    // With no lines left the due amount reads 0.
    EXPECT_DOUBLE_EQ(Float("select PAY_DUE from CHARGE_INVOICES where ID = 1"), 0);
    EXPECT_DOUBLE_EQ(Float("select PRICE from CHARGE_INVOICES where ID = 1"), 100);
    dm.ExecSQL("delete from CRGINV_PMTS where ID = 21");
    RecalcChargeInvoiceSums(dm, 1);
    // Once the only payment is gone, the paid sum falls to 0.
    EXPECT_DOUBLE_EQ(Float("select PRICE from CHARGE_INVOICES where ID = 1"), 0);
}

// The delete services join the caller's unit. When the duplicate key makes the insert throw,
// RunInUnit undoes their deletions too.
TEST_F(SupplierStore, CascadesLeaveNothingAndRollBackWhole)
{
    KarvonelInvoice(1, 10, 800);
    KarvonelPayment(11, 1, 300);
    KarvonelPayment(12, 1, 200);
    ChargeInvoice(2);
    ChargeLine(21, 2, 1000, 180.50);
    ChargePayment(22, 2, 50);
    ChargeInvoice(3);
    ChargeLine(31, 3, 2000, 150.25);
    // The commit keeps the seeded rows through the rollback the test provokes.
    dm.IBTransaction.CommitRetaining();

    // A failure later in the caller's unit takes the cascade back with it.
    EXPECT_THROW(dm.RunInUnit([&] {
        DeleteChargeInvoiceChildren(dm, 2);
        DeleteKarvonelInvoicePayments(dm, 1);
        dm.ExecSQL("insert into CHARGE_INVOICES (ID, INVOICE_NO, INVOICE_DATE, PAY_DUE, PRICE) "
                   "values (3, 'x', '2026-03-10', 0, 0)");  // the key is taken
    }),
                 std::exception);
    // All three counts match the seeded rows, so nothing from the failed unit stayed.
    EXPECT_EQ(Count("select count(*) from CRGINV_DETAILS where CRGINV_ID = 2"), 1);
    EXPECT_EQ(Count("select count(*) from CRGINV_PMTS where CRGINV_ID = 2"), 1);
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = 1"), 2);

    // Called outside a unit, the same deletions stand.
    DeleteChargeInvoiceChildren(dm, 2);
    DeleteKarvonelInvoicePayments(dm, 1);
    EXPECT_EQ(Count("select count(*) from CRGINV_DETAILS where CRGINV_ID = 2"), 0);
    EXPECT_EQ(Count("select count(*) from CRGINV_PMTS where CRGINV_ID = 2"), 0);
    EXPECT_EQ(Count("select count(*) from KARVONEL_INVOICE_DETAILS where KARVONEL_INVOICE_ID = 1"), 0);
    // Only the given invoice loses its children; invoice 3 keeps its line.
    EXPECT_EQ(Count("select count(*) from CRGINV_DETAILS where CRGINV_ID = 3"), 1);
}

// LoadChargeTotal sums a load's LOAD_CHARGES columns (100 + 50.5 + 10 + 5 + 5 + 10 = 180.50) when
// such rows exist. Otherwise it sums AMT_TOTAL over all sides of its expenses, counts Null as
// nothing, and rounds to cents: 12.345 becomes 12.35. A load with neither kind of row gives 0.
TEST_F(SupplierStore, LoadChargesInBothModels)
{
    // A second load of the older request, costed in the new way only.
    dm.ExecSQL("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
               "values (9, 1001, 2, 1, 10, 1, 12.345)");
    dm.ExecSQL("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY, AMT_TOTAL) "
               "values (10, 1001, 1, 1, 10, 1, null)");
    struct Case
    {
        // load is the load's key.
        int load;
        double total;
    } cases[] = {
        {1000, 180.50},  // LOAD_CHARGES rows win over its deal expense
        {1001, 12.35},   // the request holds both models; this load only expenses
        {2000, 150.25},  // every side
        {2001, 99.99},
        {1002, 0},       // neither
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(LoadChargeTotal(dm, c.load), c.total) << c.load;
}

// ChargeLoadersSql lists a request's contract rows whatever the carrier's nationality, and an
// unknown request gives none. The by-key form needs both keys to match: contract 200 is not one of
// request 10's.
TEST_F(SupplierStore, LoadersOfEveryNationalityAndLoadsOfTheRequest)
{
    EXPECT_EQ(Keys(ChargeLoadersSql(), {{"RFQ", 10}}), (QStringList{"201", "202"}));
    EXPECT_EQ(Keys(ChargeLoadersSql(), {{"RFQ", 20}}), (QStringList{"200", "201"}));
    EXPECT_EQ(Keys(ChargeLoadersSql(), {{"RFQ", 0}}), QStringList{});
    EXPECT_EQ(Keys(ChargeLoaderByKeySql(), {{"RFQ", 20}, {"ADDRESS_ID", 201}}), QStringList{"201"});
    EXPECT_EQ(Keys(ChargeLoaderByKeySql(), {{"RFQ", 10}, {"ADDRESS_ID", 200}}), QStringList{});
    // Contract 201 carries loads of requests 20 and 21 and its own row.
    EXPECT_EQ(Keys(ChargeLoadsSql(), {{"RFQ", 20}, {"ADDRESS_ID", 201}}), QStringList{"2001"});
    EXPECT_EQ(Keys(ChargeLoadsSql(), {{"RFQ", 10}, {"ADDRESS_ID", 201}}), (QStringList{"1000", "1001"}));
    // A load is found by its key alone, even though it has no charges.
    EXPECT_EQ(Keys(ChargeLoadByKeySql(), {{"LOAD_ID", 1002}}), QStringList{"1002"});
}
