// The register services against a real database.

#include "reports/register_store.h"

#include "closure_fixture.h"
#include "db/attachment.h"
#include "db/db_error.h"
#include "db/db_value.h"
#include "db/transaction.h"
#include "framework/data/dataset.h"
#include "masterdata/shared_ops.h"

#include <QDate>

namespace {

using namespace closure;

// PaidOf reads an invoice's paid columns, and Confirm marks an entry confirmed. The fixed today is
// passed to every save so that default dates are predictable.
class RegisterStoreTest : public ClosureFixture
{
protected:
    struct Paid
    {
        double paid, due;
        QVariant date;
        int isPaid;
    };
    // Reads through dm's own transaction, so it sees what the saves wrote before any commit.
    Paid PaidOf(int invoiceId)
    {
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(QStringLiteral("select PAID_AMOUNT, DUE_AMOUNT, PAID_DATE, PAID from RFQ_INVOICES where ID = %1")
                           .arg(invoiceId));
        q.Open();
        return {q.FieldByName("PAID_AMOUNT").AsFloat(), q.FieldByName("DUE_AMOUNT").AsFloat(),
                q.FieldByName("PAID_DATE").Value(), q.FieldByName("PAID").AsInteger()};
    }
    // Confirms an expected entry as the dialog does.
    void Confirm(int invoiceId, const char *number)
    {
        // The payment save copies INVOICE_NO from here, as the check of "1" after the first
        // payment shows.
        dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set PDATE = '2026-12-01', INVOICE_NO = '%1' where ID = %2")
                       .arg(number)
                       .arg(invoiceId));
    }
    const QDate today{2026, 12, 13};
};

TEST_F(RegisterStoreTest, PaidColumnsFollowEveryPaymentChange)
{
    const int a = EntryId(1, "RFQ_LOADS_ID", 100);  // 1800.00 due
    const int b = EntryId(1, "RFQ_LOADS_ID", 101);  // 800.00 due
    Confirm(a, "1");
    Confirm(b, "2");
    TDataSet pay;
    pay.SetTransaction(&dm.IBTransaction);
    // The payment data set is opened on load 100, the load both entries belong to.
    SetupPaymentDataSet(pay, Side::Client);
    pay.ParamByName("LOAD_ID").SetAsInteger(100);
    pay.Open();

    // A first payment.
    pay.Append();
    pay.FieldByName("INVOICE_ID").SetAsInteger(a);
    pay.FieldByName("PAY_DATE").SetAsDate(QDate(2026, 12, 5));
    pay.FieldByName("AMT").SetAsFloat(1000);
    pay.FieldByName("CURRENCY").SetAsInteger(1);
    pay.FieldByName("AMT_BG").SetAsFloat(1000);
    // The pair {100, 10} is the load and the request, as the carrier row in the next test shows.
    SaveRegisterPayment(dm, pay, Side::Client, {100, 10}, today);
    // The save fills the load, the side's IO_TYPE and the entry's number on the payment row
    // itself.
    EXPECT_EQ(pay.FieldByName("RFQ_LOAD_ID").AsInteger(), 100);
    EXPECT_EQ(pay.FieldByName("IO_TYPE").AsInteger(), 1);
    EXPECT_EQ(pay.FieldByName("INVOICE_NO").AsString(), "1");
    // 1800 due less 1000 paid leaves 800, so PAID stays 0 and PAID_DATE is the payment's date.
    Paid p = PaidOf(a);
    EXPECT_DOUBLE_EQ(p.paid, 1000);
    EXPECT_DOUBLE_EQ(p.due, 800);
    EXPECT_EQ(p.date.toDate(), QDate(2026, 12, 5));
    EXPECT_EQ(p.isPaid, 0);

    // The rest, dated today by default: paid in full.
    pay.Append();
    // No PAY_DATE is set, so the save dates this payment today. 1000 + 800 reaches the 1800 due,
    // so PAID becomes 1 and PAID_DATE moves to today.
    pay.FieldByName("INVOICE_ID").SetAsInteger(a);
    pay.FieldByName("AMT").SetAsFloat(800);
    pay.FieldByName("CURRENCY").SetAsInteger(1);
    pay.FieldByName("AMT_BG").SetAsFloat(800);
    SaveRegisterPayment(dm, pay, Side::Client, {100, 10}, today);
    const int second = pay.FieldByName("ID").AsInteger();
    p = PaidOf(a);
    EXPECT_DOUBLE_EQ(p.paid, 1800);
    EXPECT_DOUBLE_EQ(p.due, 0);
    EXPECT_EQ(p.date.toDate(), today);
    EXPECT_EQ(p.isPaid, 1);

    // Moved to the other invoice: both rows follow.
    ASSERT_TRUE(dm.LocateByKey(pay, "ID", second));
    // Moving the second payment refigures both entries: a falls back to the first payment only,
    // with its 5 December date, and b is paid in full by the 800.
    pay.Edit();
    pay.FieldByName("INVOICE_ID").SetAsInteger(b);
    SaveRegisterPayment(dm, pay, Side::Client, {100, 10}, today);
    p = PaidOf(a);
    EXPECT_DOUBLE_EQ(p.paid, 1000);
    EXPECT_EQ(p.isPaid, 0);
    EXPECT_EQ(p.date.toDate(), QDate(2026, 12, 5));
    p = PaidOf(b);
    EXPECT_DOUBLE_EQ(p.paid, 800);
    EXPECT_DOUBLE_EQ(p.due, 0);
    EXPECT_EQ(p.isPaid, 1);

    // Deleted: nothing paid, no date.
    DeleteRegisterPayment(dm, second);
    // Deleting b's only payment restores its whole 800 due and sets PAID_DATE to NULL.
    p = PaidOf(b);
    EXPECT_DOUBLE_EQ(p.paid, 0);
    EXPECT_DOUBLE_EQ(p.due, 800);
    EXPECT_TRUE(db::isNull(p.date));
    EXPECT_EQ(p.isPaid, 0);
    // Stored for good.
    EXPECT_DOUBLE_EQ(tdb.value(QStringLiteral("select PAID_AMOUNT from RFQ_INVOICES where ID = %1").arg(a)).toDouble(),
                     1000);
}

// For each side, a new row is saved, paid against, edited and deleted. The expected keys show that
// the client row gets RFQ_ID 0, while both rows take load 100.
TEST_F(RegisterStoreTest, SavedRowsGetTheirFillsAndKeepTheirPayments)
{
    struct Case
    {
        Side side;
        int param;
        int expectedRfq, expectedLoad;
    } cases[] = {
        {Side::Client, 100, 0, 100},  // a client row carries RFQ_ID 0
        {Side::Carrier, 10, 10, 100}, // a carrier row the request and the current load
    };
    for (const Case &c : cases) {
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        SetupRegisterDataSet(q, c.side);
        // A client register is opened by its load, a carrier register by its request.
        q.ParamByName(c.side == Side::Client ? "LOAD_ID" : "RFQ_ID").SetAsInteger(c.param);
        q.Open();
        q.Append();
        q.FieldByName("INVOICE_NO").SetAsString("F-9");
        q.FieldByName("INVOICE_DATE").SetAsDate(QDate(2026, 12, 10));
        q.FieldByName("AMT").SetAsFloat(100);
        q.FieldByName("CURRENCY").SetAsInteger(1);
        q.FieldByName("AMT_BG").SetAsFloat(100);
        q.FieldByName("VAT").SetAsFloat(20);
        q.FieldByName("AMT_TOTAL").SetAsFloat(120);
        // The save assigns an ID and fills RFQ_ID, RFQ_LOADS_ID and IO_TYPE from the side, with
        // PDATE as today. DUE_AMOUNT equals AMT_TOTAL, 120, since nothing is paid yet.
        SaveRegisterRow(dm, q, c.side, {100, 10}, today);
        const int id = q.FieldByName("ID").AsInteger();
        EXPECT_GT(id, 0);
        EXPECT_EQ(tdb.value(QStringLiteral("select RFQ_ID from RFQ_INVOICES where ID = %1").arg(id)).toInt(),
                  c.expectedRfq);
        EXPECT_EQ(tdb.value(QStringLiteral("select RFQ_LOADS_ID from RFQ_INVOICES where ID = %1").arg(id)).toInt(),
                  c.expectedLoad);
        EXPECT_EQ(tdb.value(QStringLiteral("select IO_TYPE from RFQ_INVOICES where ID = %1").arg(id)).toInt(),
                  int(c.side));
        EXPECT_EQ(tdb.value(QStringLiteral("select PDATE from RFQ_INVOICES where ID = %1").arg(id)).toDate(), today);
        EXPECT_DOUBLE_EQ(q.FieldByName("DUE_AMOUNT").AsFloat(), 120);

        // A payment, then the total raised by an edit: the due follows at save.
        AddPayment(900 + id, int(c.side), c.expectedRfq, 100, id, "2026-12-11", 50);
        // The payment key 900 + id differs between the two cases. Its 50 is what this edit's save
        // must take into account.
        q.Edit();
        q.FieldByName("AMT_BG").SetAsFloat(200);
        q.FieldByName("VAT").SetAsFloat(40);
        q.FieldByName("AMT_TOTAL").SetAsFloat(240);
        // The save rereads the payments: a total of 240 less 50 paid leaves 190 due.
        SaveRegisterRow(dm, q, c.side, {100, 10}, today);
        EXPECT_DOUBLE_EQ(q.FieldByName("PAID_AMOUNT").AsFloat(), 50);
        EXPECT_DOUBLE_EQ(q.FieldByName("DUE_AMOUNT").AsFloat(), 190);

        // Its delete is refused with the count, and nothing is deleted.
        try {
            // The refusal arrives as ERegisterRefused, with the number of linked payments (here 1)
            // in its text, and the row stays in place.
            DeleteRegisterRow(dm, id);
            ADD_FAILURE() << "deleted a row with payments";
        } catch (const ERegisterRefused &e) {
            EXPECT_EQ(e.text(), "Записът не може да бъде изтрит, тъй като се използва от 1 свързани записа!");
        }
        EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from RFQ_INVOICES where ID = %1").arg(id)).toInt(), 1);
        // Without the payment it goes.
        DeleteRegisterPayment(dm, 900 + id);
        DeleteRegisterRow(dm, id);
        EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from RFQ_INVOICES where ID = %1").arg(id)).toInt(), 0);
    }
}

// Client invoicing state lives on RFQ_LOADS and carrier state on RFQ, each with INVOICED and the
// user id in INVOICED_BY. Clearing the client flag sets INVOICED to 0, and load 101 reads 0 as
// well.
TEST_F(RegisterStoreTest, InvoicingStateNotesAndTotals)
{
    SetInvoicingFinished(dm, Side::Client, 100, true, 7);
    SetInvoicingFinished(dm, Side::Carrier, 10, true, 8);
    EXPECT_EQ(tdb.value("select INVOICED || '/' || INVOICED_BY from RFQ_LOADS where ID = 100").toString(), "1/7");
    EXPECT_EQ(tdb.value("select INVOICED || '/' || INVOICED_BY from RFQ where ID = 10").toString(), "1/8");
    SetInvoicingFinished(dm, Side::Client, 100, false, 9);
    EXPECT_EQ(tdb.value("select INVOICED from RFQ_LOADS where ID = 100").toInt(), 0);
    EXPECT_EQ(tdb.value("select INVOICED from RFQ_LOADS where ID = 101").toInt(), 0);

    // An apostrophe in the notes is stored verbatim.
    SaveInvoiceNotes(dm, Side::Carrier, 10, QStringLiteral("Плаща се на 2 вноски; L'Aquila"));
    EXPECT_EQ(tdb.value("select INVOICE_NOTES from RFQ where ID = 10").toString(), "Плаща се на 2 вноски; L'Aquila");
    // Text the save cannot take makes it throw, and the column keeps its NULL.
    EXPECT_ANY_THROW(SaveInvoiceNotes(dm, Side::Client, 100, QStringLiteral("日本")));
    EXPECT_TRUE(tdb.value("select INVOICE_NOTES from RFQ_LOADS where ID = 100").isNull());

    const int entry = EntryId(1, "RFQ_LOADS_ID", 100);
    // With PAID_AMOUNT 1000.5 on the 1800 entry, the remaining amount is 1800 - 1000.5 = 799.5.
    dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set PAID_AMOUNT = 1000.5 where ID = %1").arg(entry));
    SideTotals t = ReadSideTotals(dm, Side::Client, 100);
    EXPECT_DOUBLE_EQ(t.invoiced, 1800);
    EXPECT_DOUBLE_EQ(t.paid, 1000.5);
    EXPECT_DOUBLE_EQ(t.remaining, 799.5);
    t = ReadSideTotals(dm, Side::Carrier, 10);
    EXPECT_DOUBLE_EQ(t.invoiced, 1200);
    EXPECT_DOUBLE_EQ(t.paid, 0);
    t = ReadSideTotals(dm, Side::Client, 555);  // no rows: zeros
    EXPECT_DOUBLE_EQ(t.invoiced + t.paid + t.remaining, 0);
}

// Worked through the five rows: the IO_TYPE 3 rows of load 100 give clientPlus 120 + 60 = 180. The
// IO_TYPE 1 rows of load 100 give carrierMinus 75, leaving out the 999 row with INCLUDE_IN_PRICE
// 0. The TRANSIT rows, 60 on load 100 and 40 on load 101, give fromClient 100.
TEST_F(RegisterStoreTest, ExpenseSums)
{
    const char *const rows[] = {
        "insert into RFQ_EXPENSES (EXPENSE_TYPE, AMT, CURRENCY, ID, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, TRANSIT) values (1, 1, 1, 1, 100, 3, 120, 1, 0)",
        "insert into RFQ_EXPENSES (EXPENSE_TYPE, AMT, CURRENCY, ID, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, TRANSIT) values (1, 1, 1, 2, 100, 3, 60, 1, 1)",
        "insert into RFQ_EXPENSES (EXPENSE_TYPE, AMT, CURRENCY, ID, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, TRANSIT) values (1, 1, 1, 3, 101, 3, 40, 1, 1)",
        "insert into RFQ_EXPENSES (EXPENSE_TYPE, AMT, CURRENCY, ID, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, TRANSIT) values (1, 1, 1, 4, 100, 1, 75, 1, 0)",
        "insert into RFQ_EXPENSES (EXPENSE_TYPE, AMT, CURRENCY, ID, RFQ_LOADS_ID, IO_TYPE, AMT_TOTAL, INCLUDE_IN_PRICE, TRANSIT) values (1, 1, 1, 5, 100, 1, 999, 0, 0)",
    };
    for (const char *sql : rows)
        dm.ExecSQL(QString::fromUtf8(sql));
    const ExpenseSums s = ReadExpenseSums(dm, {100, 10});
    EXPECT_DOUBLE_EQ(s.clientPlus, 180);
    EXPECT_DOUBLE_EQ(s.carrierMinus, 75);
    EXPECT_DOUBLE_EQ(s.fromClient, 100);  // both loads of the request
    // Keys with no rows give zeros rather than NULLs.
    const ExpenseSums none = ReadExpenseSums(dm, {555, 555});
    EXPECT_DOUBLE_EQ(none.clientPlus + none.carrierMinus + none.fromClient, 0);
}

// Each case resets the statuses, completes load 100, then checks the load, confirmation 200,
// contract 201 and request 10. The request moves to 2 only when load 101 is not open: status 1
// keeps it open, while 2 and 4 do not. The contract keeps 1 in every case.
TEST_F(RegisterStoreTest, CompleteDeal)
{
    struct Case
    {
        const char *what;
        int otherLoadStatus;   // of load 101
        bool failing;          // the request's update fails
        int load, confirm, contract, request;  // statuses afterwards
    } cases[] = {
        {"another load still open", 1, false, 2, 2, 1, 1},
        {"the last open load", 2, false, 2, 2, 1, 2},
        {"a cancelled sibling is not open", 4, false, 2, 2, 1, 2},
        {"a failing statement leaves all three", 2, true, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        dm.ExecSQL("update RFQ_LOADS set STATUS = 1 where ID = 100");
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set STATUS = %1 where ID = 101").arg(c.otherLoadStatus));
        dm.ExecSQL("update RFQ_CONFIRM set STATUS = 1");
        dm.ExecSQL("update RFQ set STATUS = 1 where ID = 10");
        // Committed so that each case starts from the same stored statuses, which the second
        // attachment below also sees.
        dm.IBTransaction.CommitRetaining();
        if (c.failing) {
            // Another station holds the request row: the last statement fails.
            auto other = tdb.newAttachment();
            db::Transaction holder(*other);
            other->executeImmediate(holder, QStringLiteral("update RFQ set RFQ_NO = RFQ_NO where ID = 10"));
            EXPECT_THROW(CompleteDeal(dm, 100), db::DbError) << c.what;
            // Rolling back releases the request row before the next case.
            holder.rollback();
        } else {
            CompleteDeal(dm, 100);
        }
        EXPECT_EQ(tdb.value("select STATUS from RFQ_LOADS where ID = 100").toInt(), c.load) << c.what;
        EXPECT_EQ(tdb.value("select STATUS from RFQ_CONFIRM where ID = 200").toInt(), c.confirm) << c.what;
        EXPECT_EQ(tdb.value("select STATUS from RFQ_CONFIRM where ID = 201").toInt(), c.contract) << c.what;
        EXPECT_EQ(tdb.value("select STATUS from RFQ where ID = 10").toInt(), c.request) << c.what;
    }
}

}  // namespace

namespace {

// The summary of one side reads that deal's rows only (through its index),
// however large the register grows: the rows it reads stay far below the
// register's size.
TEST_F(RegisterStoreTest, DealInvoiceSummaryReadsOnlyTheDealsRows)
{
    // Inserts 600 entries on loads 5001 to 5600, with sides alternating between 1 and 2 through
    // mod(i, 2). None of them is on load 100 or request 10.
    dm.ExecSQL(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= 600) do begin "
        "insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, AMT, AMT_BG, VAT, AMT_TOTAL, PAID_AMOUNT, "
        "DUE_AMOUNT) values (10000 + :i, 1 + mod(:i, 2), 0, 5000 + :i, 1, 1, 0, 1, 0, 1); i = i + 1; end end"));
    dm.IBTransaction.CommitRetaining();
    // Sums the sequential and indexed record reads of the current connection from the monitoring
    // tables.
    const QString rowsRead = QStringLiteral(
        "select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
        "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    // The client side is asked for by load 100 with request 0, the carrier side by request 10 with
    // load 0.
    for (const char *call : {"select INVOICE_BGN_TOTAL from GET_DEAL_INVOICE_INFO(1, 0, 100)",
                             "select INVOICE_BGN_TOTAL from GET_DEAL_INVOICE_INFO(2, 10, 0)"}) {
        // A first call beforehand keeps the one-time reads of loading the procedure out of the
        // count.
        tdb.value(QString::fromLatin1(call));  // the procedure is loaded
        const qint64 before = tdb.value(rowsRead).toLongLong();
        // Two readings in a row give the cost of the counting query itself, which is subtracted
        // from the measured call.
        const qint64 idle = tdb.value(rowsRead).toLongLong() - before;
        const qint64 start = tdb.value(rowsRead).toLongLong();
        const double total = tdb.value(QString::fromLatin1(call)).toDouble();
        const qint64 read = tdb.value(rowsRead).toLongLong() - start - idle;
        // Fewer than 100 rows read, against more than 600 in the table, shows that the deal's rows
        // are reached without scanning the register.
        EXPECT_LT(read, 100) << call;
        EXPECT_GT(total, 0) << call;
    }
}

}  // namespace
