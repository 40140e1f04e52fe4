// Counters: drawing them on their own transaction, across attachments and contention.

#include "data_fixture.h"

#include "db/attachment.h"
#include "db/db_error.h"
#include "db/transaction.h"

#include <QSet>

#include <algorithm>

namespace {

using datatest::DataTest;

// Adds nothing to DataTest; dm, tdb and seen all come from that fixture.
class CountersTest : public DataTest
{
};

TEST_F(CountersTest, TwoAttachmentsInOneProcessNeverDrawTheSameNumber)
{
    auto second = datatest::connectedModule(tdb.params());
    QSet<int> drawn;
    // Each pass draws once on each attachment, so 50 passes give 100 numbers; 100 distinct values
    // between 2 and 101 leave no gap and no repeat, and the stored value of 102 shows the row
    // keeps the next number to hand out.
    for (int i = 0; i < 50; ++i) {
        drawn.insert(dm->GetCounterValue(43));
        drawn.insert(second->GetCounterValue(43));
    }
    EXPECT_EQ(drawn.size(), 100);
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 2);
    EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), 101);
    EXPECT_EQ(seen(QStringLiteral("select VAL from COUNTERS where ID = 43")).toInt(), 102);
}

TEST_F(CountersTest, ABlockOfNumbersIsConsecutiveAndNobodyElsesNumbers)
{
    auto second = datatest::connectedModule(tdb.params());
    EXPECT_EQ(dm->GetCounterValue(43), 2);
    // A block returns its first number: 5 numbers from 3 reserve 3 to 7, so the next single draw
    // on the other attachment gets 8.
    EXPECT_EQ(dm->GetCounterValues(43, 5), 3);       // 3 to 7
    EXPECT_EQ(second->GetCounterValue(43), 8);
    EXPECT_EQ(second->GetCounterValues(43, 1), 9);
    EXPECT_EQ(seen(QStringLiteral("select VAL from COUNTERS where ID = 43")).toInt(), 10);
    // A count of 0 and an unknown counter both throw; the draw of 10 after them shows neither
    // moved the stored value.
    EXPECT_ANY_THROW(dm->GetCounterValues(43, 0));
    EXPECT_THROW(dm->GetCounterValues(4242, 3), db::DbError);
    EXPECT_EQ(dm->GetCounterValues(43, 2), 10);      // nothing was used up by the failures
}

TEST_F(CountersTest, CounterHeldByAnotherStationFailsAfterTheRetriesAndWorksOnceFree)
{
    auto other = tdb.newAttachment();
    db::Transaction holder(*other);
    // A no-op update in a transaction left open locks row 43, so every draw from dm meets a held
    // row until the rollback.
    other->executeImmediate(holder, QStringLiteral("update COUNTERS set VAL = VAL where ID = 43"));
    try {
        dm->GetCounterValue(43);
        FAIL() << "drew a number from a row another station holds";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isUpdateConflict() || e.isLockConflict()) << e.what();
    }
    holder.rollback();
    // Getting 2, the first number of a fresh counter, shows the failed attempts stored nothing.
    EXPECT_EQ(dm->GetCounterValue(43), 2);  // nothing was used up by the failures
    EXPECT_THROW(dm->GetCounterValue(4242), db::DbError);  // no such counter: not retried, reported
}

}  // namespace
