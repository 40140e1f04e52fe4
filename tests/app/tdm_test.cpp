// The program's data module over the counters of its tables: raised at every
// connect and on request, never lowered; "Empty DB" in one unit.

#include "app/tdm.h"
#include "app/tdm_counters.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using testsupport::TestDatabase;

class TdmCounters : public ::testing::Test
{
protected:
    // A missing row gives an invalid value, which toInt turns into 0.
    int counter(int id) { return tdb.value(QStringLiteral("select VAL from COUNTERS where ID = %1").arg(id)).toInt(); }
    // The highest key over every table that shares the counter. Empty tables add 0.
    int top(const TCounterTable &entry)
    {
        int n = 0;
        for (const QString &table : entry.tables)
            n = std::max(n, tdb.value(QStringLiteral("select max(%1) from %2").arg(entry.keyColumn, table)).toInt());
        return n;
    }
    // A template, so that subclasses of Tdm such as FailingClear connect the same way. A failed
    // ASSERT returns only from this helper.
    template <class DM>
    void connect(DM &dm)
    {
        dm.ConnectPauseMs = 0;
        dm.IBDatabase.Params = tdb.params();
        ASSERT_TRUE(dm.Connect());
    }

    // Each test gets its own fresh database with the sample rows.
    TestDatabase tdb{TestDatabase::Version::Current, TestDatabase::Content::SampleRows};
};

TEST_F(TdmCounters, ConnectRaisesEveryCounterAboveItsKeysAndNeverLowersOne)
{
    // Keys written by an import or a restore, behind the counters' backs.
    tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME) values (900, 1, 'Варна')"));
    tdb.exec(QStringLiteral("insert into REPORT_CLAUSES (ID) values (700)"));
    tdb.exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID) values (7, 1)"));  // 15, shared with RFQ
    tdb.exec(QStringLiteral("insert into CARGO (ID) values (5)"));                      // 11, shared with TRANSPORT
    tdb.exec(QStringLiteral("insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, "
                            "DETAIL_MEAS, DETAIL_QTY, DETAIL_PRICE) values (9, 1, 1, 'x', 'kg', 1, 1)"));
    tdb.exec(QStringLiteral("insert into ACTIVITY_TYPES (ID, NAME) values (12, 'x')"));
    tdb.exec(QStringLiteral("insert into RFQ_PAYMENTS (ID) values (30)"));
    // Lowers these counters to 1 so that the connect has to raise each of them.
    for (int id : {9, 200, 15, 11, 23, 4, 51, 43})
        tdb.exec(QStringLiteral("update COUNTERS set VAL = 1 where ID = %1").arg(id));
    tdb.exec(QStringLiteral("update COUNTERS set VAL = 500 where ID = 27"));  // above CURRENCIES: stays
    tdb.exec(QStringLiteral("delete from COUNTERS where ID = 50"));          // a missing row stays missing
    // Snapshot before the connect. The deleted row 50 reads as 0 here.
    std::map<int, int> before;
    for (const TCounterTable &entry : CounterMap())
        before[entry.counter] = counter(entry.counter);

    Tdm dm;
    connect(dm);

    // Each value is one above the highest key of its tables. For example, CITIES 900 gives 901,
    // the shared 15 gets 8 from RFQ_CONFIRM's 7, and 11 gets 6 from CARGO's 5. Counter 27 keeps
    // 500 because it is already higher.
    const std::map<int, int> expected{{9, 901}, {200, 701}, {15, 8}, {11, 6}, {23, 10},
                                      {4, 13},  {51, 31},   {43, 2}, {27, 500}};
    for (const auto &[id, value] : expected)
        EXPECT_EQ(counter(id), value) << "counter " << id;
    // The connect does not create a row for the missing counter 50.
    EXPECT_FALSE(tdb.value(QStringLiteral("select 1 from COUNTERS where ID = 50")).isValid());
    for (const TCounterTable &entry : CounterMap()) {
        if (entry.counter == 50)
            continue;
        // Checked for every counter but 50: none went down, and each is above every key of its
        // tables.
        EXPECT_GE(counter(entry.counter), before[entry.counter]) << "counter " << entry.counter << " went down";
        EXPECT_GT(counter(entry.counter), top(entry)) << "counter " << entry.counter;
    }
    // The next city takes a free key.
    EXPECT_EQ(dm.GetCounterValue(9), 901);

    // The maintenance command runs the same: a counter lowered since is raised again.
    tdb.exec(QStringLiteral("update COUNTERS set VAL = 1 where ID = 200"));
    // The maintenance command repeats the raise: 200 goes from 1 back to 701.
    dm.AdjustCounters();
    EXPECT_EQ(counter(200), 701);
}

// The highest keys read at every start come from descending indexes, not from
// a read of every row of the table.
TEST_F(TdmCounters, TheHighestKeyOfEveryCountedTableIsReadFromAnIndex)
{
    Tdm dm;
    connect(dm);
    // APP_CONFIG_KEYS is checked along with every table of the counter map.
    std::vector<std::pair<QString, QString>> keys{{QStringLiteral("APP_CONFIG_KEYS"), QStringLiteral("KEY_ID")}};
    for (const TCounterTable &entry : CounterMap())
        for (const QString &table : entry.tables)
            keys.emplace_back(table, entry.keyColumn);
    for (const auto &[table, key] : keys) {
        // Asks the server for the plan of the same max query, through the module's own attachment
        // and transaction.
        const QString plan = db::Statement(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(),
                                           QStringLiteral("select max(%1) from %2").arg(key, table))
                                 .plan();
        // The plan must walk the descending index named DK_ plus the table name.
        EXPECT_TRUE(plan.contains(QStringLiteral("ORDER DK_") + table)) << plan.toStdString();
    }
}

// The program's module with a failure after its own clearing.
class FailingClear : public Tdm
{
public:
    // While set, ClearData fails after the base clearing has run.
    bool fail = true;
    int opened = 0;
    // A delete from a table that does not exist raises a database error only after Tdm::ClearData
    // has removed the rows.
    void ClearData() override
    {
        Tdm::ClearData();
        if (fail)
            ExecSQL(QStringLiteral("delete from NO_SUCH_TABLE"));
    }
    // Counts how often the lists are reopened.
    bool OpenDatasets() override
    {
        ++opened;
        return Tdm::OpenDatasets();
    }
};

TEST_F(TdmCounters, EmptyDatabaseThatFailsLeavesEveryRowAndReopensTheLists)
{
    FailingClear dm;
    connect(dm);
    // A config row written here must survive the failed emptying and go with the successful one.
    dm.SetConfigValueById(1500, QStringLiteral("value"));
    dm.ProcessIdle();
    const int config = tdb.value(QStringLiteral("select count(*) from APP_CONFIG")).toInt();
    const int cities = tdb.value(QStringLiteral("select count(*) from CITIES")).toInt();
    ASSERT_GT(cities, 0);
    dm.opened = 0;
    // The error reaches the caller, but the lists are reopened exactly once anyway.
    EXPECT_THROW(dm.EmptyDatabase(), db::DbError);
    EXPECT_EQ(dm.opened, 1);
    dm.ProcessIdle();
    // Every row is back, including those the base clearing had deleted, so the emptying is undone
    // as one unit.
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from CITIES")).toInt(), cities);
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from APP_CONFIG")).toInt(), config);
    EXPECT_TRUE(dm.qCities.Active());
    EXPECT_EQ(dm.qCities.RecordCount(), cities);

    // Without the failure, the same call empties the tables and reopens the lists, which are then
    // empty.
    dm.fail = false;
    dm.EmptyDatabase();
    dm.ProcessIdle();
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from CITIES")).toInt(), 0);
    EXPECT_EQ(tdb.value(QStringLiteral("select count(*) from APP_CONFIG where KEY_ID = 1500")).toInt(), 0);
    EXPECT_TRUE(dm.qCities.Active());
    EXPECT_EQ(dm.qCities.RecordCount(), 0);
}

}  // namespace
