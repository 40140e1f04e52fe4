// The shared operations of the main data module against a real database.

#include "masterdata/shared_ops.h"

#include "db/db_error.h"
#include "db/db_value.h"
#include "db/transaction.h"
#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/clock.h"
#include "framework/text/win1251.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

namespace {

using testsupport::TestDatabase;
namespace sample = testsupport::sample;

// Each test builds its own TestDatabase with the sample rows and connects a TBaseDM to it. tdb is
// declared before dm, so the database exists before the module and outlives it.
class SharedOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        ASSERT_TRUE(dm.Connect());
    }
    void TearDown() override { dm.Disconnect(); }

    // value and count go through dm's own transaction and so see its uncommitted work. tdb.value
    // reads through another attachment, which is why the tests use it to check what was stored for
    // good.
    QVariant value(const QString &sql) { return dm.QueryValue(sql); }
    int count(const QString &sql) { return dm.QueryInteger(sql); }

    // Documents of 2025 unless told: their national amounts are in leva.
    void addRequest(int id, int status, double price, int withVat, int currency = 0, double payPrice = 0,
                    const QDate &date = QDate(2025, 6, 2))
    {
        // A currency of 0 and an invalid date are stored as NULL. The request number equals the
        // id, and INVOICED starts at 1, so a refresh that resets it shows up.
        dm.ExecSQL(QStringLiteral("insert into RFQ (ID, RFQ_NO, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
                                  "PRICE, WITH_VAT, KV_CURRENCY_TYPE, KV_CURRENCY_PAY_PRICE, INVOICED, RFQ_DATE) "
                                  "values (:ID, :ID, :STATUS, 1, 1, 1, :PRICE, :VAT, :CUR, :PAY, 1, :D)"),
                   {{"ID", id}, {"STATUS", status}, {"PRICE", price}, {"VAT", withVat},
                    {"CUR", currency ? QVariant(currency) : QVariant()}, {"PAY", payPrice},
                    {"D", date.isValid() ? QVariant(date) : QVariant()}});
    }
    void addConfirm(int id, int status, double price, int withVat, int currency = 0, double payPrice = 0,
                    const QDate &date = QDate(2025, 6, 2))
    {
        // Follows the same conventions as addRequest; the confirmation number equals its id.
        dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, PRICE, WITH_VAT, "
                                  "KV_CURRENCY_TYPE, KV_CURRENCY_PAY_PRICE, CONF_DATE) "
                                  "values (:ID, 1, :ID, :STATUS, :PRICE, :VAT, :CUR, :PAY, :D)"),
                   {{"ID", id}, {"STATUS", status}, {"PRICE", price}, {"VAT", withVat},
                    {"CUR", currency ? QVariant(currency) : QVariant()}, {"PAY", payPrice},
                    {"D", date.isValid() ? QVariant(date) : QVariant()}});
    }
    void addLoad(int id, int requestId, int confirmId, int status = 1)
    {
        // RFQ_ADDRESS_ID takes the confirmation id; the tests set it to 0 to unlink a load. A
        // requestId of 0 leaves the load without a request. DEAL_NO is the id as text, and
        // INVOICED starts at 1.
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
                                  "values (%1, %2, %3, %4, '%1', 1)")
                       .arg(id)
                       .arg(requestId)
                       .arg(confirmId)
                       .arg(status));
    }
    // A posted entry, as the closure screen leaves it.
    void addPostedEntry(int id, int ioType, int requestId, int loadId)
    {
        // The amounts 50 + 10 = 60, in currency 1, dated 2024-03-01. A kept posted entry is
        // therefore told from a planned one (total 120 in most tests) by its total of 60.
        dm.ExecSQL(QStringLiteral("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE, AMT, AMT_BG, "
                                  "VAT, AMT_TOTAL, CURRENCY, INVOICE_NO) values (%1, %2, %3, %4, '2024-03-01', 50, "
                                  "50, 10, 60, 1, 'F-1')")
                       .arg(id)
                       .arg(ioType)
                       .arg(requestId)
                       .arg(loadId));
    }

    struct Entry
    {
        // paid and the two ids start at -1, which differs from the 0 a refresh stores for a
        // missing id or an unpaid amount.
        double amt = 0, amtBg = 0, vat = 0, total = 0, due = 0, paid = -1;
        int currency = 0, rfqId = -1, loadId = -1;
        bool posted = false;
    };
    // The entries of one side and owner, in key order.
    std::vector<Entry> entries(int ioType, const QString &ownerColumn, int owner)
    {
        // Reads through dm's transaction, so uncommitted entries are included. A set PDATE marks
        // an entry as posted.
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(QStringLiteral("select * from RFQ_INVOICES where IO_TYPE = %1 and %2 = %3 order by ID")
                           .arg(ioType)
                           .arg(ownerColumn)
                           .arg(owner));
        q.Open();
        std::vector<Entry> out;
        for (q.First(); !q.Eof(); q.Next()) {
            Entry e;
            e.amt = q.FieldByName("AMT").AsFloat();
            e.amtBg = q.FieldByName("AMT_BG").AsFloat();
            e.vat = q.FieldByName("VAT").AsFloat();
            e.total = q.FieldByName("AMT_TOTAL").AsFloat();
            e.due = q.FieldByName("DUE_AMOUNT").AsFloat();
            e.paid = q.FieldByName("PAID_AMOUNT").AsFloat();
            e.currency = q.FieldByName("CURRENCY").AsInteger();
            e.rfqId = q.FieldByName("RFQ_ID").AsInteger();
            e.loadId = q.FieldByName("RFQ_LOADS_ID").AsInteger();
            e.posted = !q.FieldByName("PDATE").IsNull();
            out.push_back(e);
        }
        return out;
    }
    // Client entries (IO_TYPE 1) belong to a load; carrier entries (IO_TYPE 2) belong to a
    // request.
    std::vector<Entry> clientEntries(int load) { return entries(1, "RFQ_LOADS_ID", load); }
    std::vector<Entry> carrierEntries(int request) { return entries(2, "RFQ_ID", request); }

    TestDatabase tdb{TestDatabase::Version::Current, TestDatabase::Content::SampleRows};
    TBaseDM dm;
};

// --- Contact data ---------------------------------------------------------

struct ContactOps
{
    // Holds one owner's table and its three contact functions, so the same tests run for both
    // owners.
    const char *name;
    const char *table;
    int owner;
    std::function<QString(TBaseDM &, int, int)> last;
    std::function<void(TBaseDM &, int, int, const QString &)> add;
    std::function<void(TBaseDM &, int, int, QStringList &)> list;
};

// Lets gtest print the owner's name instead of the struct's bytes.
void PrintTo(const ContactOps &ops, std::ostream *os) { *os << ops.name; }

class ContactTest : public SharedOpsTest, public ::testing::WithParamInterface<ContactOps>
{
};

TEST_P(ContactTest, SameDatumTwiceIsStoredOnceAndTheNewestIsLast)
{
    const ContactOps &ops = GetParam();
    // The second identical add must not create a row.
    ops.add(dm, ops.owner, 1, "+359 2 123 456");
    ops.add(dm, ops.owner, 1, "+359 2 123 456");
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where CONTACT_ID = %2").arg(ops.table).arg(ops.owner)), 1);

    // The same text under another kind or another owner is another datum;
    // apostrophes are stored as typed.
    ops.add(dm, ops.owner, 3, "+359 2 123 456");
    // Four rows exist after this: the first phone, the kind-3 copy, the other owner's copy and the
    // apostrophe text; none of them is merged.
    ops.add(dm, ops.owner + 1, 1, "+359 2 123 456");
    ops.add(dm, ops.owner, 1, "O'Brien' or ''='");
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(ops.table)), 4);
    EXPECT_EQ(ops.last(dm, ops.owner, 1), "O'Brien' or ''='");
    EXPECT_EQ(ops.last(dm, ops.owner, 3), "+359 2 123 456");
    // A kind never added reads as empty text.
    EXPECT_EQ(ops.last(dm, ops.owner, 2), "");
    // Re-adding the newest text adds no row, as the count of 4 below shows. "ő" has no
    // Windows-1251 code, so the next add throws ENotWin1251 and stores nothing.
    ops.add(dm, ops.owner, 1, "O'Brien' or ''='");
    // Text the database cannot hold is refused, nothing stored.
    EXPECT_THROW(ops.add(dm, ops.owner, 1, "Győr"), ENotWin1251);
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(ops.table)), 4);
}

TEST_P(ContactTest, KindOneListsTheGroupNewestFirst)
{
    const ContactOps &ops = GetParam();
    // Texts are added in the order тел, факс, уеб, поща, мобилен. Kind 1 lists this owner's kinds
    // 1, 2, 3 and 6 in reverse order of adding; it leaves out уеб of kind 4 and the other owner's
    // fax.
    ops.add(dm, ops.owner, 1, "тел");
    ops.add(dm, ops.owner, 2, "факс");
    ops.add(dm, ops.owner, 4, "уеб");
    ops.add(dm, ops.owner, 3, "поща");
    ops.add(dm, ops.owner, 6, "мобилен");
    ops.add(dm, ops.owner + 1, 2, "чужд факс");

    // The list is replaced, not appended to, so the old row must disappear.
    QStringList list{"стар ред"};
    ops.list(dm, ops.owner, 1, list);
    EXPECT_EQ(list, QStringList({"мобилен", "поща", "факс", "тел"}));
    ops.list(dm, ops.owner, 2, list);
    EXPECT_EQ(list, QStringList({"факс"}));
    // A kind with no data empties the list.
    ops.list(dm, ops.owner, 5, list);
    EXPECT_TRUE(list.isEmpty());
}

// The name generator turns ContactOps::name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Owners, ContactTest,
    ::testing::Values(ContactOps{"Client", "CONTACTINFO", sample::Client, LastClientContact, AddClientContact,
                                 ClientContactList},
                      ContactOps{"Carrier", "KARVONEL_CONTACTINFO", sample::Carrier, LastKarvonelContact,
                                 AddKarvonelContact, KarvonelContactList}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Recently used texts, terms, currencies --------------------------------

TEST_F(SharedOpsTest, RememberRecentKeepsTheNewestAndCommits)
{
    // The maximum is 2. After L'Aquila, София, L'Aquila again and Пловдив, list 1 keeps Пловдив
    // and L'Aquila and drops София. List 2 is counted separately.
    RememberRecent(dm, 1, "L'Aquila", 2);
    RememberRecent(dm, 1, "София", 2);
    RememberRecent(dm, 1, "L'Aquila", 2);  // used again: the newest now
    RememberRecent(dm, 1, "Пловдив", 2);
    RememberRecent(dm, 2, "друг списък", 2);
    // Read through another attachment: stored for good.
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS where MRU_ID = 1").toInt(), 2);
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS where MRU_ID = 1 and MRU_VAL in ('Пловдив', 'L''Aquila')")
                  .toInt(),
              2);
    EXPECT_EQ(tdb.value("select first 1 MRU_VAL from MRU_ITEMS where MRU_ID = 1 order by ID desc").toString(),
              "Пловдив");
}

// Two stations (two data modules on one file) record texts while one of them
// is in the middle of a save: neither refuses the other, and nothing of the
// saving station's unit is held by the text it recorded.
TEST_F(SharedOpsTest, RecentTextsOfTwoStationsNeverBlockEachOther)
{
    // A second data module on the same database file plays the other station.
    TBaseDM other;
    other.IBDatabase.Params = tdb.params();
    other.ConnectPauseMs = 0;
    ASSERT_TRUE(other.Connect());
    {
        // The unit on dm's transaction holds a changed CITIES row while texts are recorded.
        TUnitOfWork save(dm.IBTransaction);
        dm.ExecSQL(QStringLiteral("update CITIES set NAME = NAME where ID = 1"));
        RememberRecent(dm, 1, "София", 5);
        // Both stations record София in list 1. Only one row of it is kept, as the counts after
        // the rollback show.
        EXPECT_NO_THROW(RememberRecent(other, 1, "София", 5));
        EXPECT_NO_THROW(RememberRecent(other, 2, "Пловдив", 5));
        // The saving station's unit is still whole and can go on.
        EXPECT_EQ(dm.ExecSQL(QStringLiteral("update CITIES set NAME = NAME where ID = 2")), 1);
        // Rolling back the unit keeps the texts, so they were recorded apart from it.
        save.Rollback();
    }
    other.Disconnect();
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS where MRU_ID = 1 and MRU_VAL = 'София'").toInt(), 1);
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS where MRU_ID = 1").toInt(), 1);
    EXPECT_EQ(tdb.value("select list(MRU_VAL) from MRU_ITEMS where MRU_ID = 2").toString(), "Пловдив");
}

// Another station in the middle of recording holds the counter's row: the
// text waits for it a little; a row held for good fails that one statement
// only, and the caller's unit goes on.
TEST_F(SharedOpsTest, RecentTextWaitsBrieflyForAnotherStationAndNeverSpoilsTheCallersUnit)
{
    // A raw attachment whose open transaction will hold the row.
    auto other = tdb.newAttachment();
    {
        db::Transaction holder(*other);
        // A no-op update locks row 29 of COUNTERS for as long as holder stays open.
        other->executeImmediate(holder, QStringLiteral("update COUNTERS set VAL = VAL where ID = 29"));
        TUnitOfWork save(dm.IBTransaction);
        dm.ExecSQL(QStringLiteral("update CITIES set POST_CODE = '1700' where ID = 1"));
        try {
            // The row is not released in this block, so the call must end in a lock or update
            // conflict.
            RememberRecent(dm, 1, "София", 5);
            ADD_FAILURE() << "recorded through a row another station holds";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.isLockConflict() || e.isUpdateConflict()) << e.what();
        }
        // The caller's unit still commits its post code after the failed call.
        save.Commit();
        holder.rollback();
    }
    EXPECT_EQ(tdb.value("select POST_CODE from CITIES where ID = 1").toString(), "1700");
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS").toInt(), 0);

    db::Transaction holder(*other);
    other->executeImmediate(holder, QStringLiteral("update COUNTERS set VAL = VAL where ID = 29"));
    // This time the row is freed after 60 ms. RememberRecent must wait that long and then record.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        holder.rollback();
    });
    EXPECT_NO_THROW(RememberRecent(dm, 1, "София", 5));
    release.join();
    EXPECT_EQ(tdb.value("select count(*) from MRU_ITEMS where MRU_VAL = 'София'").toInt(), 1);
}

TEST_F(SharedOpsTest, RecentTextsKeepTheMostRecentUpToTheMaximum)
{
    // Each case records its texts in order under its maximum. A reused text moves to the front,
    // and the oldest text beyond the maximum drops out; for example, maximum 3 with a, b, c, d, b
    // keeps b, d, c. Empty and blank texts are not recorded.
    const struct
    {
        int maximum;
        std::vector<const char *> used;
        QStringList kept;  // newest first
    } cases[] = {
        {1, {"a", "b"}, {"b"}},
        {2, {"a", "b", "c"}, {"c", "b"}},
        {2, {"a", "b", "a"}, {"a", "b"}},
        {3, {"a", "b", "c", "d", "b"}, {"b", "d", "c"}},
        {3, {"a", "", "  "}, {"a"}},
    };
    // Each case uses its own list, 11, 12 and so on, so the cases never mix.
    int list = 10;
    for (const auto &c : cases) {
        ++list;
        for (const char *text : c.used)
            RememberRecent(dm, list, QString::fromUtf8(text), c.maximum);
        QStringList kept;
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(QStringLiteral("select MRU_VAL from MRU_ITEMS where MRU_ID = %1 order by ID desc").arg(list));
        q.Open();
        for (; !q.Eof(); q.Next())
            kept << q.FieldByName("MRU_VAL").AsString();
        EXPECT_EQ(kept, c.kept) << "maximum " << c.maximum;
    }
}

TEST_F(SharedOpsTest, DueDate)
{
    // A Monday holiday right after a weekend, so one working-day count skips three days in a row.
    dm.ExecSQL("insert into HOLIDAYS (THE_DAY) values ('2024-03-04')");  // a Monday
    // Friday 1 March 2024 plus 3 working days: 4 March is a holiday, so 5, 6 and 7 March count,
    // giving the 7th. 30 calendar days from 15 February of leap year 2024 are the 14 days left in
    // February plus 16 in March. 0 working days from Saturday 2 March returns that Saturday
    // unchanged. An invalid start gives an invalid date.
    struct Case
    {
        int days, kind;
        QDate start, expected;
    } cases[] = {
        {10, TermCalendarDays, QDate(2024, 3, 1), QDate(2024, 3, 11)},
        {10, TermCalendarDays, QDate(2023, 3, 1), QDate(2023, 3, 11)},
        {30, 0, QDate(2024, 2, 15), QDate(2024, 3, 16)},  // an unknown kind counts calendar days
        // Friday + 3 working days: Saturday, Sunday and the holiday skipped.
        {3, TermWorkingDays, QDate(2024, 3, 1), QDate(2024, 3, 7)},
        {1, TermWorkingDays, QDate(2024, 3, 1), QDate(2024, 3, 5)},
        {0, TermWorkingDays, QDate(2024, 3, 2), QDate(2024, 3, 2)},
        {5, TermWorkingDays, QDate(), QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DueDate(dm, c.days, c.kind, c.start), c.expected)
            << c.days << " days of kind " << c.kind << " from " << c.start.toString(Qt::ISODate).toStdString();
}

TEST_F(SharedOpsTest, CurrencyIdByCode)
{
    EXPECT_EQ(CurrencyIdByCode(dm, "BGN"), sample::CurrencyBGN);
    EXPECT_EQ(CurrencyIdByCode(dm, "EUR"), sample::CurrencyEUR);
    EXPECT_EQ(CurrencyIdByCode(dm, "XYZ"), 0);
    // The quoted text is compared as a code, so it matches nothing and gives 0.
    EXPECT_EQ(CurrencyIdByCode(dm, "' or ''='"), 0);
}

// --- Expected invoice entries ---------------------------------------------

TEST_F(SharedOpsTest, ClientEntryFromTheConfirmationFreight)
{
    // Expected values follow Entry's field order. VAT is 20% rounded to cents: 33.33 × 0.2 = 6.666
    // becomes 6.67, with a total of 40.00, and 100.005 rounds to 100.01. With a foreign currency,
    // the pay price 100 becomes amt and the price 195.58 becomes amtBg.
    struct Case
    {
        double price;
        int withVat, currency;
        double payPrice;
        Entry expected;
    } cases[] = {
        // No currency: the amount is the net in leva, in "BGN".
        {100.00, 1, 0, 0, {100.00, 100.00, 20.00, 120.00, 120.00, 0, sample::CurrencyBGN, 0, 0}},
        {33.33, 1, 0, 0, {33.33, 33.33, 6.67, 40.00, 40.00, 0, sample::CurrencyBGN, 0, 0}},
        {100.005, 0, 0, 0, {100.01, 100.01, 0, 100.01, 100.01, 0, sample::CurrencyBGN, 0, 0}},
        // A foreign currency: its own amount beside the leva.
        {195.58, 0, sample::CurrencyEUR, 100.0, {100.00, 195.58, 0, 195.58, 195.58, 0, sample::CurrencyEUR, 0, 0}},
    };
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        // Each case takes its own confirmation and load ids: 101/201, 102/202 and so on.
        const int confirm = 100 + n, load = 200 + n;
        addConfirm(confirm, 1, c.price, c.withVat, c.currency, c.payPrice);
        // With request 0, the load hangs only on its confirmation.
        addLoad(load, 0, confirm);
        RefreshClientInvoiceEntry(dm, load);
        const auto rows = clientEntries(load);
        ASSERT_EQ(rows.size(), 1u) << "case " << n;
        const Entry &e = rows[0];
        const Entry &x = c.expected;
        EXPECT_DOUBLE_EQ(e.amt, x.amt) << "case " << n;
        EXPECT_DOUBLE_EQ(e.amtBg, x.amtBg) << "case " << n;
        EXPECT_DOUBLE_EQ(e.vat, x.vat) << "case " << n;
        EXPECT_DOUBLE_EQ(e.total, x.total) << "case " << n;
        EXPECT_DOUBLE_EQ(e.due, x.total) << "case " << n;
        EXPECT_DOUBLE_EQ(e.paid, 0) << "case " << n;
        EXPECT_EQ(e.currency, x.currency) << "case " << n;
        EXPECT_EQ(e.rfqId, 0) << "case " << n;
        EXPECT_EQ(e.loadId, load) << "case " << n;
        EXPECT_FALSE(e.posted) << "case " << n;
        // addLoad set INVOICED to 1; making the planned entry resets it to 0.
        EXPECT_EQ(count(QStringLiteral("select INVOICED from RFQ_LOADS where ID = %1").arg(load)), 0);
    }
    // Stored for good, through another attachment.
    EXPECT_EQ(tdb.value("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and PDATE is null").toInt(), 4);
}

// An entry without a foreign currency is in the national currency of its
// document's date: its AMT_BG holds leva for a 2025 document, euro for a 2026
// one; a document without a date takes today's.
TEST_F(SharedOpsTest, EntryWithoutCurrencyTakesTheNationalCurrencyOfTheDocumentDate)
{
    // Today is 5 January 2026, so the case without a date falls on the euro side.
    FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    struct Case
    {
        QDate date;
        int currency;
        int expected;
    } cases[] = {
        {QDate(2025, 12, 31), 0, sample::CurrencyBGN},
        {QDate(2026, 1, 1), 0, sample::CurrencyEUR},
        {QDate(2026, 3, 2), 0, sample::CurrencyEUR},
        {QDate(), 0, sample::CurrencyEUR},
        // A currency chosen stays whatever the date: a lev price of 2026 is a foreign one.
        {QDate(2026, 3, 2), sample::CurrencyBGN, sample::CurrencyBGN},
    };
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        // A pay price is given only when a currency is chosen. Both documents carry the case's
        // date.
        addConfirm(300 + n, 1, 100, 1, c.currency, c.currency ? 195.58 : 0, c.date);
        addLoad(400 + n, 0, 300 + n);
        RefreshClientInvoiceEntry(dm, 400 + n);
        addRequest(500 + n, 1, 80, 0, c.currency, c.currency ? 156.47 : 0, c.date);
        RefreshCarrierInvoiceEntry(dm, 500 + n);
        const auto client = clientEntries(400 + n), carrier = carrierEntries(500 + n);
        ASSERT_EQ(client.size(), 1u) << "case " << n;
        ASSERT_EQ(carrier.size(), 1u) << "case " << n;
        EXPECT_EQ(client[0].currency, c.expected) << "case " << n;
        EXPECT_EQ(carrier[0].currency, c.expected) << "case " << n;
        // Nothing is converted: the document's figures as they stand.
        EXPECT_DOUBLE_EQ(client[0].amtBg, 100) << "case " << n;
        EXPECT_DOUBLE_EQ(carrier[0].amtBg, 80) << "case " << n;
    }
}

TEST_F(SharedOpsTest, ClientEntryIsReplacedWhenTheFreightChanges)
{
    // Loads 201 and 202 share confirmation 101: 100 plus 20% VAT gives 120 each.
    addConfirm(101, 1, 100, 1);
    addLoad(201, 0, 101);
    addLoad(202, 0, 101);
    RefreshClientInvoiceEntry(dm, 201);
    RefreshClientInvoiceEntry(dm, 202);
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 250, WITH_VAT = 0 where ID = 101");
    // Only 201 is refreshed after the change to 250 without VAT. Its total becomes 250, while 202
    // still shows 120.
    RefreshClientInvoiceEntry(dm, 201);
    const auto rows = clientEntries(201);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].total, 250);
    EXPECT_DOUBLE_EQ(rows[0].vat, 0);
    // The other load keeps its own entry until it is refreshed.
    ASSERT_EQ(clientEntries(202).size(), 1u);
    EXPECT_DOUBLE_EQ(clientEntries(202)[0].total, 120);
}

TEST_F(SharedOpsTest, PostedClientEntryFreezesTheDeal)
{
    addConfirm(101, 1, 100, 1);
    addLoad(201, 0, 101);
    RefreshClientInvoiceEntry(dm, 201);
    // The entry is posted and the load flagged as invoiced before the price changes. The refresh
    // must leave both untouched, with the total still 120.
    dm.ExecSQL("update RFQ_INVOICES set PDATE = '2024-03-10', INVOICE_NO = '0000000007' where RFQ_LOADS_ID = 201");
    dm.ExecSQL("update RFQ_LOADS set INVOICED = 1 where ID = 201");
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 999 where ID = 101");

    RefreshClientInvoiceEntry(dm, 201);
    const auto rows = clientEntries(201);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].posted);
    EXPECT_DOUBLE_EQ(rows[0].total, 120);
    EXPECT_EQ(count("select INVOICED from RFQ_LOADS where ID = 201"), 1);
}

TEST_F(SharedOpsTest, UnlinkedLoadLosesItsPlannedEntryButKeepsThePostedOne)
{
    addConfirm(101, 1, 100, 1);
    addLoad(201, 0, 101);
    addLoad(202, 0, 101);
    RefreshClientInvoiceEntry(dm, 201);
    RefreshClientInvoiceEntry(dm, 202);
    // Load 202 gets a posted entry of 60 beside its planned one.
    addPostedEntry(900, 1, 0, 202);

    // A link id of 0 unlinks both loads: 201 loses its only entry, and 202 keeps only the posted
    // one.
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 0 where ID in (201, 202)");
    RefreshClientInvoiceEntry(dm, 201);
    RefreshClientInvoiceEntry(dm, 202);
    EXPECT_TRUE(clientEntries(201).empty());
    const auto rows = clientEntries(202);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].posted);
    EXPECT_DOUBLE_EQ(rows[0].total, 60);
}

// An older database may hold payments on an unposted entry: regeneration
// keeps that entry (no second one beside it), whatever the freight or the
// link does, on both sides.
TEST_F(SharedOpsTest, EntryWithPaymentsIsKeptAsPosted)
{
    addConfirm(101, 1, 100, 1);
    // Load 201 hangs on request 11 and on confirmation 101.
    addLoad(201, 11, 101);
    addRequest(11, 1, 1000, 1);
    RefreshClientInvoiceEntry(dm, 201);
    RefreshCarrierInvoiceEntry(dm, 11);
    const int client = count("select ID from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 201");
    const int carrier = count("select ID from RFQ_INVOICES where IO_TYPE = 2 and RFQ_ID = 11");
    // Payments of 30 and 40 point at the unposted entries through INVOICE_ID.
    dm.ExecSQL(QStringLiteral("insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, AMT_BG) "
                              "values (1, 1, 0, 201, %1, 30)")
                   .arg(client));
    dm.ExecSQL(QStringLiteral("insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, AMT_BG) "
                              "values (2, 2, 11, 0, %1, 40)")
                   .arg(carrier));
    // After these price changes, the refreshed totals still read 120 (100 + 20%) and 1200 (1000 +
    // 20%), under the same id.
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 500 where ID = 101");
    dm.ExecSQL("update RFQ set PRICE = 700 where ID = 11");

    RefreshClientInvoiceEntry(dm, 201);
    RefreshCarrierInvoiceEntry(dm, 11);
    auto rows = clientEntries(201);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].total, 120);
    EXPECT_EQ(count("select ID from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = 201"), client);
    rows = carrierEntries(11);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].total, 1200);

    // Unlinked, or the request pending again: the paid entries stay.
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 0 where ID = 201");
    dm.ExecSQL("update RFQ set STATUS = 0 where ID = 11");
    RefreshClientInvoiceEntry(dm, 201);
    RefreshCarrierInvoiceEntry(dm, 11);
    EXPECT_EQ(clientEntries(201).size(), 1u);
    EXPECT_EQ(carrierEntries(11).size(), 1u);
}

TEST_F(SharedOpsTest, CarrierEntryFollowsTheRequestStatus)
{
    // A request in euro: the pay price 511.29 becomes amt, and the price 1000 becomes amtBg, with
    // VAT 200 and a total of 1200.
    addRequest(11, 1, 1000, 1, sample::CurrencyEUR, 511.29);
    RefreshCarrierInvoiceEntry(dm, 11);
    auto rows = carrierEntries(11);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].amt, 511.29);
    EXPECT_DOUBLE_EQ(rows[0].amtBg, 1000);
    EXPECT_DOUBLE_EQ(rows[0].vat, 200);
    EXPECT_DOUBLE_EQ(rows[0].total, 1200);
    EXPECT_DOUBLE_EQ(rows[0].due, 1200);
    EXPECT_EQ(rows[0].currency, sample::CurrencyEUR);
    EXPECT_EQ(rows[0].rfqId, 11);
    EXPECT_EQ(rows[0].loadId, 0);
    // addRequest stored INVOICED 1; the planned entry resets it to 0.
    EXPECT_EQ(count("select INVOICED from RFQ where ID = 11"), 0);

    // Pending again: the planned entry goes, and none comes back.
    dm.ExecSQL("update RFQ set STATUS = 0, INVOICED = 1 where ID = 11");
    RefreshCarrierInvoiceEntry(dm, 11);
    EXPECT_TRUE(carrierEntries(11).empty());
    EXPECT_EQ(count("select INVOICED from RFQ where ID = 11"), 1);

    // A posted carrier entry freezes the request.
    dm.ExecSQL("update RFQ set STATUS = 1 where ID = 11");
    // A posted entry of request 11 with no load. The refresh keeps it alone and adds no planned
    // entry beside it.
    addPostedEntry(900, 2, 11, 0);
    RefreshCarrierInvoiceEntry(dm, 11);
    rows = carrierEntries(11);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].posted);
}

TEST_F(SharedOpsTest, FailedRebuildLeavesTheOldEntry)
{
    addConfirm(101, 1, 100, 1);
    addLoad(201, 0, 101);
    RefreshClientInvoiceEntry(dm, 201);
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 300 where ID = 101");
    dm.ExecSQL("delete from COUNTERS where ID = 49");  // no key can be drawn
    // CommitRetaining makes the new price and the missing counter row lasting, so only the
    // refresh's own work can be undone.
    dm.IBTransaction.CommitRetaining();

    // The refresh fails as a whole: the old entry of 120 is still there, and another attachment
    // sees one row.
    EXPECT_ANY_THROW(RefreshClientInvoiceEntry(dm, 201));
    const auto rows = clientEntries(201);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].total, 120);
    EXPECT_EQ(tdb.value("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 201").toInt(), 1);
}

// A document's deals regenerated together end as each regenerated alone
// would: a fresh planned entry where nothing is posted or paid, posted and
// paid deals untouched (with whatever stands beside them), the document's own
// cargo row and another document's deal left alone; one key per new entry.
TEST_F(SharedOpsTest, DocumentEntriesTogetherMatchEachDealAlone)
{
    addConfirm(101, 1, 100, 1);                     // regenerated deal by deal
    addConfirm(102, 1, 100, 1);                     // regenerated together
    addConfirm(103, 1, 100, 1);                     // another document
    addLoad(399, 0, 103);
    RefreshClientInvoiceEntry(dm, 399);
    // Both documents get the same setup, with deals numbered from 200 and from 300. Deal 1 has no
    // entry, 2 a stale planned entry, 3 a planned entry with a posted one beside it, 4 a posted
    // entry, 5 a paid one, and 6 no entry.
    for (const int doc : {101, 102}) {
        const int base = doc == 101 ? 200 : 300;
        addLoad(base, 0, doc);                      // its own cargo row: no entry
        for (int i = 1; i <= 6; ++i)
            addLoad(base + i, 11, doc);
        RefreshClientInvoiceEntry(dm, base + 2);    // a stale planned entry
        RefreshClientInvoiceEntry(dm, base + 3);
        RefreshClientInvoiceEntry(dm, base + 4);
        RefreshClientInvoiceEntry(dm, base + 5);
        addPostedEntry(base + 50, 1, 0, base + 3);  // posted beside its planned entry
        dm.ExecSQL(QStringLiteral("update RFQ_INVOICES set PDATE = '2024-03-10' where RFQ_LOADS_ID = %1")
                       .arg(base + 4));             // posted itself
        dm.ExecSQL(QStringLiteral("insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, AMT_BG) "
                                  "select %1, 1, 0, %1, ID, 30 from RFQ_INVOICES where RFQ_LOADS_ID = %1")
                       .arg(base + 5));             // paid
        // INVOICED is set to 2 on the deals, so each path's effect on the flag can be compared.
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set INVOICED = 2 where ID > %1 and ID < %2").arg(base).arg(base + 10));
        // The new price is 250 without VAT, or 127.82 in euro.
        dm.ExecSQL(QStringLiteral("update RFQ_CONFIRM set PRICE = 250, WITH_VAT = 0, KV_CURRENCY_TYPE = %1, "
                                  "KV_CURRENCY_PAY_PRICE = 127.82 where ID = %2")
                       .arg(sample::CurrencyEUR)
                       .arg(doc));
    }
    // Document 101 is regenerated deal by deal, and 102 in one call.
    for (int i = 1; i <= 6; ++i)
        RefreshClientInvoiceEntry(dm, 200 + i);
    const int counter = count("select VAL from COUNTERS where ID = 49");
    RefreshClientInvoiceEntries(dm, 102);
    EXPECT_EQ(count("select VAL from COUNTERS where ID = 49"), counter + 3);   // deals 1, 2 and 6
    // The three new entries take ids from the old counter value up to two above it. They belong to
    // deals 1, 2 and 6.
    EXPECT_EQ(count(QStringLiteral("select count(*) from RFQ_INVOICES where ID between %1 and %2 and "
                                   "RFQ_LOADS_ID in (301, 302, 306)")
                        .arg(counter)
                        .arg(counter + 2)),
              3);

    // i = 0 also compares the documents' own cargo rows, whose entries must match too.
    for (int i = 0; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const auto alone = clientEntries(200 + i), together = clientEntries(300 + i);
        ASSERT_EQ(together.size(), alone.size());
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_DOUBLE_EQ(together[k].amt, alone[k].amt);
            EXPECT_DOUBLE_EQ(together[k].amtBg, alone[k].amtBg);
            EXPECT_DOUBLE_EQ(together[k].vat, alone[k].vat);
            EXPECT_DOUBLE_EQ(together[k].total, alone[k].total);
            EXPECT_DOUBLE_EQ(together[k].due, alone[k].due);
            EXPECT_DOUBLE_EQ(together[k].paid, alone[k].paid);
            EXPECT_EQ(together[k].currency, alone[k].currency);
            EXPECT_EQ(together[k].rfqId, alone[k].rfqId);
            EXPECT_EQ(together[k].posted, alone[k].posted);
        }
        EXPECT_EQ(value(QStringLiteral("select INVOICED from RFQ_LOADS where ID = %1").arg(300 + i)),
                  value(QStringLiteral("select INVOICED from RFQ_LOADS where ID = %1").arg(200 + i)));
    }
    // What the comparison stands on: the new price reached deals 1, 2 and 6.
    ASSERT_EQ(clientEntries(306).size(), 1u);
    EXPECT_DOUBLE_EQ(clientEntries(306)[0].amt, 127.82);
    EXPECT_EQ(clientEntries(306)[0].currency, sample::CurrencyEUR);
    EXPECT_EQ(clientEntries(303).size(), 2u);
    EXPECT_DOUBLE_EQ(clientEntries(304)[0].total, 120);
    EXPECT_DOUBLE_EQ(clientEntries(399)[0].total, 120);
    EXPECT_EQ(count("select INVOICED from RFQ_LOADS where ID = 304"), 2);

    // Stored for good; a failed key draw leaves the entries as they were.
    EXPECT_EQ(tdb.value("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID between 301 and 306").toInt(), 7);
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 300 where ID = 102");
    dm.ExecSQL("delete from COUNTERS where ID = 49");
    dm.IBTransaction.CommitRetaining();
    // Another price change with the counter row removed: the whole call fails, and deal 1 keeps
    // its entry of 127.82.
    EXPECT_ANY_THROW(RefreshClientInvoiceEntries(dm, 102));
    EXPECT_DOUBLE_EQ(clientEntries(301)[0].amt, 127.82);
}

// --- Cancelled requests ----------------------------------------------------

TEST_F(SharedOpsTest, RestoreCancelledRequest)
{
    // Request 11 is cancelled (status 4), with loads 201 to 204; its load 201 points at
    // confirmation 101. Request 12 and its load 205 serve as a control.
    addRequest(11, 4, 1000, 0);
    addRequest(12, 4, 1000, 0);
    addConfirm(101, 4, 100, 0);
    addConfirm(102, 2, 100, 0);
    addLoad(201, 11, 101, 4);
    addLoad(202, 11, 102, 4);
    addLoad(203, 11, 0, 4);
    addLoad(204, 11, 0, 2);
    addLoad(205, 12, 0, 4);

    // Restoring request 11 returns it, its three cancelled loads and confirmation 101 to status 1.
    // Load 204 and confirmation 102, both in status 2, stay as they were.
    RestoreCancelledRequest(dm, 11);
    EXPECT_EQ(count("select STATUS from RFQ where ID = 11"), 1);
    EXPECT_EQ(count("select count(*) from RFQ_LOADS where RFQ_ID = 11 and STATUS = 1"), 3);
    EXPECT_EQ(count("select STATUS from RFQ_LOADS where ID = 204"), 2);
    EXPECT_EQ(count("select STATUS from RFQ_CONFIRM where ID = 101"), 1);
    EXPECT_EQ(count("select STATUS from RFQ_CONFIRM where ID = 102"), 2);
    // Another request stays cancelled.
    EXPECT_EQ(count("select STATUS from RFQ where ID = 12"), 4);
    EXPECT_EQ(count("select STATUS from RFQ_LOADS where ID = 205"), 4);
}

// --- Calculated fields -----------------------------------------------------

TEST(SharedOpsCalcTest, Texts)
{
    const QDate d(2024, 3, 5);
    // CircularTripSuffix takes a row's id and its round partner's id. The lower id gets " (I)" and
    // the higher " (II)"; a null, 0 or equal partner gives no suffix.
    EXPECT_EQ(CircularTripSuffix(10, 12), " (I)");
    EXPECT_EQ(CircularTripSuffix(12, 10), " (II)");
    EXPECT_EQ(CircularTripSuffix(12, QVariant()), "");
    EXPECT_EQ(CircularTripSuffix(12, 0), "");
    EXPECT_EQ(CircularTripSuffix(12, 12), "");

    // The date shows a two-digit day and a month without a leading zero (05.3.2024). The info text
    // writes the freight with two decimals and the delivery date as dd/MM/yyyy. With all nulls, it
    // falls back to empty parts and 0.00.
    EXPECT_EQ(RfqNoDateText(7, d, " (I)"), "№7/05.3.2024 (I)");
    EXPECT_EQ(RfqInfoText(7, d, "Превозвач ЕООД", 1234.5, QDate(2024, 3, 9), " (II)"),
              "№7/05.3.2024, Превозвач:Превозвач ЕООД, Навло: 1234.50, дата на дост.09/03/2024 (II)");
    EXPECT_EQ(RfqInfoText(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), ""),
              "№/, Превозвач:, Навло: 0.00, дата на дост.");

    EXPECT_EQ(TransportNumbers("CA 1234 AB", "CA 5678 EE"), "CA 1234 AB/CA 5678 EE");
    EXPECT_EQ(TransportNumbers("CA 1234 AB", ""), "CA 1234 AB");
    EXPECT_EQ(TransportNumbers("CA 1234 AB", QVariant()), "CA 1234 AB");

    // 1 gives "А", while 0 and null give "п". Null and 0 give empty text for the notification and
    // the nationality.
    EXPECT_EQ(UserTypeText(1), "А");
    EXPECT_EQ(UserTypeText(0), "п");
    EXPECT_EQ(UserTypeText(QVariant()), "п");
    EXPECT_EQ(NotifTypeText(0), "Кредитно");
    EXPECT_EQ(NotifTypeText(1), "Дебитно");
    EXPECT_EQ(NotifTypeText(QVariant()), "");
    EXPECT_EQ(NationalityText(1), "Български");
    EXPECT_EQ(NationalityText(2), "Чуждестранен");
    EXPECT_EQ(NationalityText(0), "");
}

TEST_F(SharedOpsTest, RequestListCalculatedFields)
{
    // Rows 21 and 22 name each other as ROUND_ID, so the lower one shows (I) and the other (II).
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, ROUND_ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
               "PRICE, DEADLINE, TRUCK_REGISTRATION, TRAILER_REGISTRATION) values "
               "(21, 5, '2024-03-05', 22, 1, 1, 1, 800, '2024-03-08', 'CA 1111 AA', 'CA 2222 BB')");
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, ROUND_ID, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
               "PRICE, TRUCK_REGISTRATION) values (22, 6, '2024-03-06', 21, 1, 1, 1, 700.456, 'CA 1111 AA')");
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL("select s.name KARVONEL_D, r.* from RFQ r left outer join KARVONELS s on(s.ID=r.KARVONEL_ID) "
                   "order by r.ID");
    // The three calculated fields are declared before Open, and CalcRfqFields fills them for each
    // row.
    q.AddCalcField("RFQ_INFO_D", TFieldType::String, 200);
    q.AddCalcField("RFQ_NO_DATE_D", TFieldType::String, 40);
    q.AddCalcField("TRANSPORT_NUMBERS", TFieldType::String, 120);
    q.OnCalcFields = [](TDataSet &ds) { CalcRfqFields(ds); };
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("RFQ_INFO_D").AsString(),
              "№5/05.3.2024, Превозвач:Превозвач ЕООД, Навло: 800.00, дата на дост.08/03/2024 (I)");
    EXPECT_EQ(q.FieldByName("RFQ_NO_DATE_D").AsString(), "№5/05.3.2024 (I)");
    EXPECT_EQ(q.FieldByName("TRANSPORT_NUMBERS").AsString(), "CA 1111 AA/CA 2222 BB");
    q.Next();
    // Row 22 has no DEADLINE, so the delivery date is empty, and 700.456 is shown as 700.46.
    EXPECT_EQ(q.FieldByName("RFQ_INFO_D").AsString(),
              "№6/06.3.2024, Превозвач:Превозвач ЕООД, Навло: 700.46, дата на дост. (II)");
    EXPECT_EQ(q.FieldByName("TRANSPORT_NUMBERS").AsString(), "CA 1111 AA");
}

}  // namespace
