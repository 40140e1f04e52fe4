// The rules of a request's loads, and the deal columns the database keeps,
// against a real database.

#include "orders/load_rules.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/clock.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

using testsupport::TestDatabase;

// The date the fixed clock reports as today; a new load's DEAL_DATE is expected to equal it.
const QDate Today(2026, 12, 10);

// Each test runs against a fresh database with sample rows, with dm connected to it and request 1
// (RFQ_NO 77) already inserted. Members are built in declaration order, so the clock exists before
// the database and dm, and is destroyed after them.
class LoadRulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        // A failed connection stops the test here, before anything touches the database.
        ASSERT_TRUE(dm.Connect());
        // Request 1 owns every load these tests add; its RFQ_NO 77 becomes the prefix of the
        // default deal numbers, such as "77-01".
        exec("insert into RFQ (ID, RFQ_NO, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID) "
             "values (1, 77, 0, 1, 1, 1)");
    }
    void TearDown() override { dm.Disconnect(); }

    void exec(const QString &sql, const QVariantMap &params = {})
    {
        dm.ExecSQL(sql, params);
        // Commits while keeping the transaction open, so the rows are committed before stored()
        // reads them through tdb, and dm's open datasets stay usable.
        dm.IBTransaction.CommitRetaining();
    }
    QVariant stored(const QString &sql) { return tdb.value(sql); }

    void addLoad(int id, int direction, int number, int status = 0)
    {
        // Every load goes to request 1 with address 0 and prime 0; only the ID, direction, number
        // and status vary.
        exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DIRECTION, LOAD_NUMBER, STATUS) "
                            "values (%1, 1, 0, 0, %2, %3, %4)")
                 .arg(id)
                 .arg(direction)
                 .arg(number)
                 .arg(status));
    }

    FixedClock clock{QDateTime(Today, QTime(9, 0))};
    TestDatabase tdb{TestDatabase::Version::Current, TestDatabase::Content::SampleRows};
    TBaseDM dm;
};

// The result is the largest LOAD_NUMBER of that request and direction plus one, or 1 when there is
// none. A stored 0 gives 0+1=1. Gaps are not filled: numbers 1 and 4 give 5. Return loads are
// counted apart, so 5 gives 6, and request 2, which has no loads, starts at 1.
TEST_F(LoadRulesTest, NextLoadNumberCountsWithinTheAnnex)
{
    EXPECT_EQ(NextLoadNumber(dm, 1, LoadDirectionOut), 1);
    addLoad(10, LoadDirectionOut, 0);
    EXPECT_EQ(NextLoadNumber(dm, 1, LoadDirectionOut), 1);
    addLoad(11, LoadDirectionOut, 1);
    addLoad(12, LoadDirectionOut, 4);
    EXPECT_EQ(NextLoadNumber(dm, 1, LoadDirectionOut), 5);
    EXPECT_EQ(NextLoadNumber(dm, 1, LoadDirectionReturn), 1);
    addLoad(13, LoadDirectionReturn, 5);
    EXPECT_EQ(NextLoadNumber(dm, 1, LoadDirectionReturn), 6);
    EXPECT_EQ(NextLoadNumber(dm, 2, LoadDirectionOut), 1);
}

// The deal number is the request number, a dash and two digits. Number 100 is cut to "00", and a
// return adds 50, so load 3 becomes "77-53".
TEST(LoadRules, DefaultDealNumbers)
{
    const struct
    {
        const char *rfqNo;
        int number, direction;
        const char *expected;
    } cases[] = {
        {"77", 1, LoadDirectionOut, "77-01"},
        {"77", 12, LoadDirectionOut, "77-12"},
        {"77", 100, LoadDirectionOut, "77-00"},
        {"125", 3, LoadDirectionOut, "125-03"},
        {"77", 3, LoadDirectionReturn, "77-53"},
        {"77", 1, LoadDirectionReturn, "77-51"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultDealNo(c.rfqNo, c.number, c.direction), c.expected) << c.rfqNo << " " << c.number;
}

// The integer form of the deal number is the database's, on insert and on
// update alike.
TEST_F(LoadRulesTest, TriggerKeepsTheIntegerFormOfTheDealNumber)
{
    // Only the digits of DEAL_NO are kept: "77B-01" gives 7701 and "2010/15-03" gives 20101503. A
    // text with no digits, or digits beyond the int range such as 2147483648, gives 0.
    const struct
    {
        const char *dealNo;
        int expected;
    } cases[] = {
        {"77-01", 7701},
        {"77B-01", 7701},
        {"125A-01", 12501},
        {"A-B", 0},
        {"2010/15-03", 20101503},
        {"2147483647", 2147483647},
        {"2147483648", 0},
        {"99999999999-01", 0},
    };
    // The inserted IDs start at 101, and the update below always reuses row 101.
    int id = 100;
    for (const auto &c : cases) {
        ++id;
        exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO) values (%1, 1, 0, :NO)").arg(id),
             {{"NO", QString::fromUtf8(c.dealNo)}});
        EXPECT_EQ(stored(QStringLiteral("select DEAL_NO_I from RFQ_LOADS where ID = %1").arg(id)).toInt(), c.expected)
            << c.dealNo;
        // Rewriting row 101 checks the update path with the same expected value. On the first pass
        // it sets the value the row already holds.
        exec(QStringLiteral("update RFQ_LOADS set DEAL_NO = :NO where ID = 101"), {{"NO", QString::fromUtf8(c.dealNo)}});
        EXPECT_EQ(stored("select DEAL_NO_I from RFQ_LOADS where ID = 101").toInt(), c.expected) << c.dealNo;
    }
}

// LoadInfoTexts joins address, city and country with ", " and keeps the separator when a part is
// empty, as in ", Милано, IT". The customs texts end in a country code, not a country name.
TEST(LoadRules, AddressListTexts)
{
    LoadPlaceNames n;
    n.loadAddress = "бул. Витоша 1";
    n.loadCity = "София";
    n.loadCountry = "България";
    n.unloadAddress = "Leopoldstr. 5";
    n.unloadCity = "Мюнхен";
    n.unloadCountry = "Германия";
    n.loadDouaneAddress = "Митница Кулата";
    n.loadDouaneCity = "Мюнхен";
    n.loadDouaneCountryCode = "DE";
    n.unloadDouaneCity = "Милано";
    n.unloadDouaneCountryCode = "IT";
    const LoadInfo info = LoadInfoTexts(3, n);
    EXPECT_EQ(info.nomer, 3);
    EXPECT_EQ(info.loadAddressInfo, "бул. Витоша 1, София, България");
    EXPECT_EQ(info.unloadAddressInfo, "Leopoldstr. 5, Мюнхен, Германия");
    EXPECT_EQ(info.loadDouaneInfo, "Митница Кулата, Мюнхен, DE");
    EXPECT_EQ(info.unloadDouaneInfo, ", Милано, IT");
}

// When rows is false, nobody may delete. Otherwise a user may delete only status 0, while an admin
// may delete at statuses 1 and 4 as well.
TEST(LoadRules, WhoMayDeleteALoad)
{
    const struct
    {
        bool admin, rows;
        int status;
        bool expected;
    } cases[] = {
        {false, true, 0, true},  {false, true, 1, false}, {false, true, 2, false}, {false, false, 0, false},
        {true, true, 1, true},   {true, true, 4, true},   {true, false, 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CanDeleteLoad(c.admin, c.rows, c.status), c.expected)
            << c.admin << " " << c.rows << " " << c.status;
}

TEST_F(LoadRulesTest, LoadIsPreparedBeforeItsFirstPost)
{
    // Both datasets run in dm's transaction, so the load and the request are read in the same
    // transaction that PrepareLoadForPost uses.
    TDataSet request;
    request.SetTransaction(&dm.IBTransaction);
    request.SetSelectSQL("select * from RFQ where ID = 1");
    request.Open();
    TDataSet load;
    load.SetTransaction(&dm.IBTransaction);
    load.SetSelectSQL("select * from RFQ_LOADS where RFQ_ID = 1 and DIRECTION = 0");
    load.Open();

    // Annex 1: time from the hour field, zeros, the deal, codes, deadline.
    load.Append();
    load.FieldByName("LOAD_NUMBER").SetAsInteger(1);
    load.FieldByName("LOAD_COUNTRY").SetAsInteger(1);
    load.FieldByName("UNLOAD_COUNTRY").SetAsInteger(2);
    load.FieldByName("DEADLINE").SetAsDate(QDate(2026, 12, 20));
    // The hour text "08:30" becomes LOAD_TIME_FROM. The other expected results are default values
    // for a new annex 1 load: the request's deal number for load 1, today's date, country codes
    // looked up from countries 1 and 2, and the load's deadline passed on to the request, which
    // had none.
    PrepareLoadForPost(dm, load, request, LoadDirectionOut, "08:30");
    EXPECT_EQ(load.FieldByName("LOAD_TIME_FROM").AsTime(), QTime(8, 30));
    EXPECT_EQ(load.FieldByName("RFQ_ADDRESS_ID").AsInteger(), 0);
    EXPECT_FALSE(load.FieldByName("STATUS").IsNull());
    EXPECT_FALSE(load.FieldByName("PRIME").IsNull());
    EXPECT_EQ(load.FieldByName("DEAL_NO").AsString(), "77-01");
    EXPECT_EQ(load.FieldByName("DEAL_DATE").AsDate(), Today);
    EXPECT_EQ(load.FieldByName("LOAD_CODE").AsString(), "BG");
    EXPECT_EQ(load.FieldByName("UNLOAD_CODE").AsString(), "DE");
    EXPECT_EQ(request.FieldByName("DEADLINE").AsDate(), QDate(2026, 12, 20));

    // A stored deal number stays; a blank hour field leaves the time; a
    // removed country removes its code.
    load.FieldByName("DEAL_NO").SetAsString("77B-01");
    load.FieldByName("DEAL_DATE").SetAsDate(QDate(2026, 11, 1));
    load.FieldByName("UNLOAD_COUNTRY").Clear();
    // A mask with only blanks and a colon counts as no hour, so the time set on the first call
    // stays.
    PrepareLoadForPost(dm, load, request, LoadDirectionOut, "  :  ");
    EXPECT_EQ(load.FieldByName("DEAL_NO").AsString(), "77B-01");
    EXPECT_EQ(load.FieldByName("DEAL_DATE").AsDate(), QDate(2026, 11, 1));
    EXPECT_EQ(load.FieldByName("LOAD_TIME_FROM").AsTime(), QTime(8, 30));
    EXPECT_TRUE(load.FieldByName("UNLOAD_CODE").IsNull());

    // The request's deadline: annex 1 takes an earlier one, never a later
    // one; annex 2 only fills an empty one.
    const struct
    {
        // Annex 1 keeps the earlier of the two dates. Annex 2 writes only into an empty request
        // deadline. An empty load deadline leaves the request unchanged.
        int direction;
        QDate requestDeadline, loadDeadline, expected;
    } cases[] = {
        {LoadDirectionOut, QDate(2026, 12, 20), QDate(2026, 12, 18), QDate(2026, 12, 18)},
        {LoadDirectionOut, QDate(2026, 12, 20), QDate(2026, 12, 22), QDate(2026, 12, 20)},
        {LoadDirectionReturn, QDate(2026, 12, 20), QDate(2026, 12, 18), QDate(2026, 12, 20)},
        {LoadDirectionReturn, QDate(), QDate(2026, 12, 18), QDate(2026, 12, 18)},
        {LoadDirectionOut, QDate(2026, 12, 20), QDate(), QDate(2026, 12, 20)},
    };
    for (const auto &c : cases) {
        // An invalid QDate is stored as a null value, so the field is empty rather than holding an
        // invalid date.
        request.FieldByName("DEADLINE").SetValue(c.requestDeadline.isValid() ? QVariant(c.requestDeadline) : QVariant());
        load.FieldByName("DEADLINE").SetValue(c.loadDeadline.isValid() ? QVariant(c.loadDeadline) : QVariant());
        // The hour text is left out here; only the request's deadline is checked.
        PrepareLoadForPost(dm, load, request, c.direction);
        EXPECT_EQ(request.FieldByName("DEADLINE").AsDate(), c.expected)
            << c.direction << " " << c.requestDeadline.toString().toStdString();
    }

    // Annex 2: the return's numbering; the hour field is not read.
    TDataSet ret;
    ret.SetTransaction(&dm.IBTransaction);
    ret.SetSelectSQL("select * from RFQ_LOADS where RFQ_ID = 1 and DIRECTION = 1");
    ret.Open();
    ret.Append();
    ret.FieldByName("LOAD_NUMBER").SetAsInteger(2);
    // Load 2 of the return gets "77-52" (2 + 50). The hour text is ignored, so LOAD_TIME_FROM
    // stays null.
    PrepareLoadForPost(dm, ret, request, LoadDirectionReturn, "10:15");
    EXPECT_EQ(ret.FieldByName("DEAL_NO").AsString(), "77-52");
    EXPECT_TRUE(ret.FieldByName("LOAD_TIME_FROM").IsNull());
}

TEST_F(LoadRulesTest, DeleteTakesThePlannedEntriesAlongUnderTheRule)
{
    // Load 10 has status 1, which only an admin may delete; load 11 has status 0.
    addLoad(10, LoadDirectionOut, 1, 1);
    addLoad(11, LoadDirectionOut, 2, 0);
    for (int load : {10, 11}) {
        // Each load gets one planned invoice (null PDATE, ID load×10) and one posted invoice (ID
        // load×10+1). An expense is added next, with ID equal to the load ID.
        exec(QStringLiteral("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE, AMT_TOTAL) "
                            "values (%1, 1, 0, %2, null, 120)").arg(load * 10).arg(load));
        exec(QStringLiteral("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE, AMT_TOTAL) "
                            "values (%1, 1, 0, %2, '2026-12-01', 120)").arg(load * 10 + 1).arg(load));
        exec(QStringLiteral("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, IO_TYPE, EXPENSE_TYPE, AMT, CURRENCY) "
                            "values (%1, %1, 2, 1, 10, 1)").arg(load));
    }
    const auto count = [this](const char *sql, int load) {
        return stored(QString::fromUtf8(sql).arg(load)).toInt();
    };
    const char *loads = "select count(*) from RFQ_LOADS where ID = %1";
    const char *planned = "select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = %1 and PDATE is null";
    const char *posted = "select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = %1 and PDATE is not null";
    const char *expenses = "select count(*) from RFQ_EXPENSES where RFQ_LOADS_ID = %1";

    // A linked load is not a user's to delete.
    EXPECT_FALSE(DeleteLoad(dm, 10, false));
    EXPECT_EQ(count(loads, 10), 1);
    EXPECT_EQ(count(planned, 10), 1);

    // A delete that is allowed removes the load and its planned invoices. Posted invoices and
    // expenses stay.
    for (const auto &[load, admin] : {std::pair{10, true}, std::pair{11, false}}) {
        EXPECT_TRUE(DeleteLoad(dm, load, admin)) << load;
        EXPECT_EQ(count(loads, load), 0) << load;
        EXPECT_EQ(count(planned, load), 0) << load;
        EXPECT_EQ(count(posted, load), 1) << load;
        EXPECT_EQ(count(expenses, load), 1) << load;
    }
    // Once load 11 is gone there is no row left, so even an admin is refused.
    EXPECT_FALSE(DeleteLoad(dm, 11, true));
}

}  // namespace
