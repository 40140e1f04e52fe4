// The links between deals and client documents against a real database,
// with the rows inserted directly.

#include "orders/deal_links.h"

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/text/clock.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using testsupport::TestDatabase;

// The clock fixture below stands at 9:00 of this day, so a deal date filled in as today comes out
// as this date.
const QDate Today(2026, 12, 10);

// Each test gets its own database with the sample rows and a data module connected to it; members
// are built in declaration order, so the clock stands before the database, and the link service is
// bound to dm, which SetUp connects before any test body runs.
class DealLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        // ASSERT stops the test here if the module cannot connect, so no body runs without a
        // connection.
        ASSERT_TRUE(dm.Connect());
    }
    void TearDown() override { dm.Disconnect(); }

    // Committed at once, as a station's saved rows are.
    void exec(const QString &sql, const QVariantMap &params = {})
    {
        dm.ExecSQL(sql, params);
        // CommitRetaining makes the change visible to the separate attachment that stored() reads
        // through, while dm keeps its transaction open for the next statement.
        dm.IBTransaction.CommitRetaining();
    }
    // Read through another attachment: only what was committed.
    QVariant stored(const QString &sql) { return tdb.value(sql); }
    int storedInt(const QString &sql) { return stored(sql).toInt(); }

    // The plates given here are what the trigger writes into a linked deal's DEAL_INFO, as the
    // first test expects.
    void addRequest(int id, int rfqNo, int status = 0)
    {
        exec(QStringLiteral("insert into RFQ (ID, RFQ_NO, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, "
                            "TRUCK_REGISTRATION, TRAILER_REGISTRATION) values (%1, %2, %3, 1, 1, 1, 'CA1234AB', "
                            "'CA5678EE')")
                 .arg(id)
                 .arg(rfqNo)
                 .arg(status));
    }
    // A confirmation (isContract 0, or NULL when -1) or a contract (1).
    void addDocument(int id, int isContract, int status = 0, double price = 100, int withVat = 1)
    {
        // A negative isContract writes SQL null instead of a number. The vehicle columns given
        // here are the source FillRequestVehicle copies from; the price goes through QString::arg,
        // so 1500 is written as 1500.
        exec(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, IS_CONTRACT, STATUS, PRICE, WITH_VAT, "
                            "TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, TRANSPORT_TYPE, "
                            "TRUCK_EQUIPMENT) values (%1, 1, %1, %2, %3, %4, %5, 1, 'CB1111', 'CB2222', "
                            "'Международен', 'GPS')")
                 .arg(id)
                 .arg(isContract < 0 ? QStringLiteral("null") : QString::number(isContract))
                 .arg(status)
                 .arg(price)
                 .arg(withVat));
    }
    // A document's own cargo row: no request, no deal number.
    void addCargoRow(int id, int docId)
    {
        // PRIME 1, RFQ_ID 0 and RFQ_ADDRESS_ID set to the document make this the document's cargo
        // row; FillLoadCargo takes its columns from it.
        exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, LOAD_NUMBER, STATUS, "
                            "LOAD_COUNTRY, LOAD_CITY, LOAD_ADDRESS, LOAD_INFO, UNLOAD_COUNTRY, UNLOAD_CITY, "
                            "UNLOAD_ADDRESS, LOAD_GROSS_WEIGHT, LOAD_PACKAGE, LOAD_DESCRIPTION, CARGO_TYPE, "
                            "LOAD_DATE_FROM, DEADLINE, LOAD_CODE, UNLOAD_CODE) values (%1, 0, %2, 1, 1, 0, 1, 1, "
                            "'бул. Витоша 1', 'рампа 3', 2, 2, 'Leopoldstr. 5', 18000, 33, 'Машини', "
                            "'Безопасен', '2026-12-12', '2026-12-15', 'BG', 'DE')")
                 .arg(id)
                 .arg(docId));
    }
    void addLoad(int id, int requestId, const QString &dealNo, int status = 0, const QVariant &kg = 24000,
                 int docId = 0, int prime = 0)
    {
        // The deal number and weight are bound as parameters so either can be SQL null: a null
        // QString or an invalid QVariant gives NULL. docId goes into RFQ_ADDRESS_ID, 0 meaning no
        // document, and STATUS_DATE starts in 2020 so a fresh stamp by the trigger can be told
        // apart.
        exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DIRECTION, LOAD_NUMBER, "
                            "DEAL_NO, DEAL_DATE, STATUS, LOAD_GROSS_WEIGHT, STATUS_DATE) values (%1, %2, %3, %4, 0, "
                            "1, :DEAL_NO, '2026-12-01', %5, :KG, '2020-01-01 10:00:00')")
                 .arg(id)
                 .arg(requestId)
                 .arg(docId)
                 .arg(prime)
                 .arg(status),
             {{"DEAL_NO", dealNo.isNull() ? QVariant() : QVariant(dealNo)}, {"KG", kg}});
    }
    int entries(int loadId, bool posted = false)
    {
        // Counts entries of IO_TYPE 1 for the load: unposted ones have no PDATE, posted ones have
        // one. With posted false the empty argument leaves "is  null", which reads the same.
        return storedInt(QStringLiteral("select count(*) from RFQ_INVOICES where IO_TYPE = 1 and RFQ_LOADS_ID = %1 "
                                        "and PDATE is %2 null")
                             .arg(loadId)
                             .arg(posted ? "not" : ""));
    }
    // What a link may change, in one line, for comparing before and after.
    QString snapshot()
    {
        // Each load, document and request becomes one text item of its id and the columns a link
        // touches, nulls shown as '-', plus one item with the invoice count; the items are sorted
        // before list() joins them, so equal data gives an equal string.
        return stored(QStringLiteral(
                          "select list(t, '|') from (select 'L' || ID || ':' || RFQ_ADDRESS_ID || ',' || "
                          "coalesce(STATUS,'-') || ',' || coalesce(DEAL_DATE,'-') t from RFQ_LOADS union all "
                          "select 'C' || ID || ':' || coalesce(STATUS,'-') || ',' || coalesce(DEAL_NO,'-') || ',' || "
                          "coalesce(COUNT_DEALS,'-') || ',' || coalesce(COUNT_WEIGHT,'-') from RFQ_CONFIRM union all "
                          "select 'R' || ID || ':' || coalesce(STATUS,'-') from RFQ union all "
                          "select 'I' || count(*) from RFQ_INVOICES order by 1)"))
            .toString();
    }

    // Declared first so it is in place before the database and the service exist and is destroyed
    // only after them.
    FixedClock clock{QDateTime(Today, QTime(9, 0))};
    TestDatabase tdb{TestDatabase::Version::Current, TestDatabase::Content::SampleRows};
    TBaseDM dm;
    // Built on dm before SetUp runs; every test body calls it once dm is connected.
    DealLinkService links{dm};
};

TEST_F(DealLinksTest, ConfirmationLinkMakesTheDealWithItsEntryAndVehicle)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addCargoRow(100, 10);
    addLoad(11, 1, "77-01");

    // The load takes the document id in RFQ_ADDRESS_ID and status 1; the confirmation takes status
    // 1 with the load's deal number and date, and the request goes to status 1.
    ASSERT_EQ(links.LinkConfirmation(10, 11), LinkResult::Linked);

    EXPECT_EQ(storedInt("select RFQ_ADDRESS_ID from RFQ_LOADS where ID = 11"), 10);
    EXPECT_EQ(storedInt("select STATUS from RFQ_LOADS where ID = 11"), 1);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 10"), 1);
    EXPECT_EQ(stored("select DEAL_NO from RFQ_CONFIRM where ID = 10").toString(), "77-01");
    EXPECT_EQ(stored("select DEAL_DATE from RFQ_CONFIRM where ID = 10").toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 1);
    ASSERT_EQ(entries(11), 1);
    // Price 100 with WITH_VAT 1 gives a total of 120, i.e. 20 added on 100; the contract test
    // without VAT keeps its 1500.
    EXPECT_DOUBLE_EQ(stored("select AMT_TOTAL from RFQ_INVOICES where RFQ_LOADS_ID = 11").toDouble(), 120.0);
    // The trigger: the status change is stamped, the plates are the request's.
    EXPECT_GT(stored("select STATUS_DATE from RFQ_LOADS where ID = 11").toDateTime().date().year(), 2020);
    EXPECT_EQ(stored("select DEAL_INFO from RFQ_LOADS where ID = 11").toString(), "CA1234AB / CA5678EE");

    // A save that changes no status keeps the stamp and takes the new plates.
    exec("update RFQ_LOADS set STATUS_DATE = '2025-05-05 08:00:00' where ID = 11");
    // The request's plates change, with the trailer now null, before the loads are saved again.
    exec("update RFQ set TRUCK_REGISTRATION = 'PB7777', TRAILER_REGISTRATION = null where ID = 1");
    // Rewrites DEAL_NO onto itself only to fire the trigger without a status change; with no
    // trailer DEAL_INFO holds just the truck, without the separator.
    exec("update RFQ_LOADS set DEAL_NO = DEAL_NO where RFQ_ID = 1");
    dm.IBTransaction.CommitRetaining();
    // The stamp was set back to 2025-05-05 08:00 just before, so an equal value shows this save
    // left it alone.
    EXPECT_EQ(stored("select STATUS_DATE from RFQ_LOADS where ID = 11").toDateTime(),
              QDateTime(QDate(2025, 5, 5), QTime(8, 0)));
    EXPECT_EQ(stored("select DEAL_INFO from RFQ_LOADS where ID = 11").toString(), "PB7777");

    // The vehicle of the confirmation fills what the request lacks.
    exec("update RFQ set TRUCK_TYPE_ID = null, TRANSPORT_TYPE = null, TRUCK_REGISTRATION = 'PB0001', "
         "TRAILER_REGISTRATION = null, TRUCK_EQUIPMENT = null where ID = 1");
    // Opened on dm's transaction, which has committed every change made above.
    TDataSet request;
    request.SetTransaction(&dm.IBTransaction);
    request.SetSelectSQL("select * from RFQ where ID = 1");
    request.Open();
    // Returns true and leaves the dataset in edit mode with only empty fields filled: PB0001
    // stays, the trailer and the other vehicle fields come from confirmation 10.
    EXPECT_TRUE(links.FillRequestVehicle(request, 10));
    EXPECT_TRUE(request.IsEditing());
    EXPECT_EQ(request.FieldByName("TRUCK_TYPE_ID").AsInteger(), 1);
    EXPECT_EQ(request.FieldByName("TRUCK_REGISTRATION").AsString(), "PB0001");  // kept
    EXPECT_EQ(request.FieldByName("TRAILER_REGISTRATION").AsString(), "CB2222");
    EXPECT_EQ(request.FieldByName("TRANSPORT_TYPE").AsString(), "Международен");
    EXPECT_EQ(request.FieldByName("TRUCK_EQUIPMENT").AsString(), "GPS");
    // A request with truck type and transport type takes nothing.
    request.Cancel();
    exec("update RFQ set TRUCK_TYPE_ID = 1, TRANSPORT_TYPE = 'Вътрешен' where ID = 1");
    // Closed and reopened after the cancel so the dataset reads the committed truck type and
    // transport type.
    request.Close();
    request.Open();
    // With truck type and transport type both set nothing is copied, not even into the null
    // trailer field, and the dataset stays out of edit mode.
    EXPECT_FALSE(links.FillRequestVehicle(request, 10));
    EXPECT_FALSE(request.IsEditing());
    EXPECT_TRUE(request.FieldByName("TRAILER_REGISTRATION").IsNull());
}

TEST_F(DealLinksTest, ContractCountsRunsAndTonnesOfEachLinkedLoad)
{
    addRequest(1, 77);
    addDocument(20, 1, 0, 1500, 0);
    addLoad(11, 1, "77-01", 0, 24000);
    addLoad(12, 1, "77-02", 0, 12500);
    addLoad(13, 1, "77-03", 0, QVariant());

    // Each step links one more load and gives the totals after it: 24000 kg adds 24.0 tonnes,
    // 12500 kg brings it to 36.5, and the load of null weight counts a run but adds no tonnes.
    const struct
    {
        int load;
        int deals;
        double tonnes;
    } steps[] = {{11, 1, 24.0}, {12, 2, 36.5}, {13, 3, 36.5}};
    for (const auto &s : steps) {
        ASSERT_EQ(links.LinkContract(20, s.load), LinkResult::Linked) << s.load;
        EXPECT_EQ(storedInt("select COUNT_DEALS from RFQ_CONFIRM where ID = 20"), s.deals);
        EXPECT_DOUBLE_EQ(stored("select COUNT_WEIGHT from RFQ_CONFIRM where ID = 20").toDouble(), s.tonnes);
        EXPECT_EQ(storedInt(QStringLiteral("select STATUS from RFQ_LOADS where ID = %1").arg(s.load)), 1);
        EXPECT_EQ(entries(s.load), 1);
    }
    // Contract 20 has WITH_VAT 0, so the entry's total is the price of 1500 with nothing added.
    EXPECT_DOUBLE_EQ(stored("select AMT_TOTAL from RFQ_INVOICES where RFQ_LOADS_ID = 12").toDouble(), 1500.0);
    // The contract's own status and deal number are not the links' business.
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 20"), 0);
    EXPECT_TRUE(stored("select DEAL_NO from RFQ_CONFIRM where ID = 20").isNull());
    // The request still moves to status 1 once a load of it is linked to the contract.
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 1);
}

// Every refusal leaves the database exactly as it was: no status, count,
// deal number or entry.
TEST_F(DealLinksTest, GuardsRefuseAndChangeNothing)
{
    addRequest(1, 77);
    addDocument(10, 0);     // free confirmation
    addDocument(11, 0, 1);  // linked confirmation
    addDocument(12, 0, 4);  // cancelled confirmation
    addDocument(20, 1);     // contract
    // Load 30 already points at confirmation 11 with status 1, so no document may take it.
    addLoad(30, 1, "77-01", 1, 24000, 11);  // linked to 11
    addLoad(31, 1, "77-02");
    addLoad(32, 1, "77-012345678901234567");   // 21 characters
    addLoad(33, 1, "77-01234567890123456");    // 20 characters

    // A missing load counts as taken, and a document that is missing, of the other kind, or of
    // status 1 or 4 counts as taken; only a free confirmation with a free load reaches the length
    // check.
    const struct
    {
        const char *what;
        bool contract;
        int doc, load;
        LinkResult expected;
    } cases[] = {
        {"load linked already", false, 10, 30, LinkResult::LoadTaken},
        {"load linked already (contract)", true, 20, 30, LinkResult::LoadTaken},
        {"load that does not exist", false, 10, 99, LinkResult::LoadTaken},
        {"confirmation taken", false, 11, 31, LinkResult::DocumentTaken},
        {"confirmation cancelled", false, 12, 31, LinkResult::DocumentTaken},
        {"contract as a confirmation", false, 20, 31, LinkResult::DocumentTaken},
        {"confirmation as a contract", true, 10, 31, LinkResult::DocumentTaken},
        {"document that does not exist", true, 99, 31, LinkResult::DocumentTaken},
        {"deal number too long", false, 10, 32, LinkResult::DealNoTooLong},
    };
    // Taken once, before any attempt, so each refusal is compared with the untouched state and
    // none can pass because of an earlier one.
    const QString before = snapshot();
    for (const auto &c : cases) {
        const LinkResult r = c.contract ? links.LinkContract(c.doc, c.load) : links.LinkConfirmation(c.doc, c.load);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
    // Both taken results show the same message; the length message names the 20-character limit,
    // and only that result counts as an error.
    EXPECT_EQ(LinkResultText(LinkResult::LoadTaken), "Вече има свързана сделка!");
    EXPECT_EQ(LinkResultText(LinkResult::DocumentTaken), "Вече има свързана сделка!");
    EXPECT_TRUE(LinkResultText(LinkResult::DealNoTooLong).contains("20"));
    EXPECT_TRUE(LinkResultIsError(LinkResult::DealNoTooLong));
    EXPECT_FALSE(LinkResultIsError(LinkResult::LoadTaken));

    // Twenty characters fit; a confirmation with no kind stored is a confirmation.
    exec("update RFQ_CONFIRM set IS_CONTRACT = null where ID = 10");
    EXPECT_EQ(links.LinkConfirmation(10, 33), LinkResult::Linked);
    EXPECT_EQ(stored("select DEAL_NO from RFQ_CONFIRM where ID = 10").toString(), "77-01234567890123456");
}

// Two stations on one database file: the first links a load and has not yet
// committed; the second station's link of the same load to another document
// waits for it, then meets the guard, or gives up while the change stays open.
TEST_F(DealLinksTest, SecondStationMeetsTheFirstStationsOpenLink)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addDocument(11, 0);
    addLoad(31, 1, "77-01");
    addLoad(32, 1, "77-02");

    // The first station runs in a thread of its own, with its own data module.
    const auto firstStation = [this](int load, int holdMs, bool commit, std::atomic<int> &state) {
        // Returns a thread that connects its own data module, links confirmation 10 to the given
        // load inside a unit of work, then holds the change open for holdMs before committing or
        // rolling back. state goes to 1 once the link is made (-1 on any failure) and to 2 after
        // disconnecting, which tells the main thread when to act.
        return QThread::create([this, load, holdMs, commit, &state] {
            TBaseDM first;
            first.IBDatabase.Params = tdb.params();
            first.ConnectPauseMs = 0;
            if (!first.Connect()) {
                state = -1;
                return;
            }
            {
                TUnitOfWork unit(first.IBTransaction);
                DealLinkService service(first);
                state = service.LinkConfirmation(10, load) == LinkResult::Linked ? 1 : -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                if (commit)
                    unit.Commit();
                else
                    unit.Rollback();
            }
            first.Disconnect();
            state = 2;
        });
    };
    // Polls every 10 ms for at most 500 rounds, about five seconds, until the thread has set
    // state.
    const auto waitFor = [](std::atomic<int> &state) {
        for (int i = 0; i < 500 && state == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    // Committed while the second station tries again: the guard refuses.
    {
        std::atomic<int> state{0};
        // Holds the open link for 150 ms and then commits.
        std::unique_ptr<QThread> t(firstStation(31, 150, true, state));
        t->start();
        waitFor(state);
        ASSERT_EQ(state, 1);
        // This call meets the open change of load 31 and, once it is committed, finds the load
        // taken.
        EXPECT_EQ(links.LinkConfirmation(11, 31), LinkResult::LoadTaken);
        // Joined before the unique_ptr deletes the QThread, so the thread has finished first;
        // state 2 shows it committed and disconnected.
        t->wait();
        EXPECT_EQ(state, 2);
    }
    // The first station's link stands, and confirmation 11 was left with neither status nor deal
    // number.
    EXPECT_EQ(storedInt("select RFQ_ADDRESS_ID from RFQ_LOADS where ID = 31"), 10);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 11"), 0);
    EXPECT_TRUE(stored("select DEAL_NO from RFQ_CONFIRM where ID = 11").isNull());
    EXPECT_EQ(entries(31), 1);

    // Held open through every attempt, then rolled back: the second station
    // gives up without writing anything, and the load is free again.
    exec("update RFQ_CONFIRM set STATUS = 0, DEAL_NO = null where ID = 10");
    {
        // Confirmation 10 was freed just above so the second thread can link it to load 32; load
        // 31 stays tied to it.
        std::atomic<int> state{0};
        // Holds for 2000 ms and then rolls back, longer than the second station keeps trying.
        std::unique_ptr<QThread> t(firstStation(32, 2000, false, state));
        t->start();
        waitFor(state);
        ASSERT_EQ(state, 1);
        // Busy means this station gave up while the other change was still open, before its
        // rollback.
        EXPECT_EQ(links.LinkConfirmation(11, 32), LinkResult::Busy);
        t->wait();
    }
    // After the rollback load 32 is unlinked with no entry, so the same link now succeeds.
    EXPECT_EQ(storedInt("select RFQ_ADDRESS_ID from RFQ_LOADS where ID = 32"), 0);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 11"), 0);
    EXPECT_EQ(entries(32), 0);
    EXPECT_EQ(links.LinkConfirmation(11, 32), LinkResult::Linked);
}

TEST_F(DealLinksTest, DealsAreFoundByTheirTypedNumberOnlyWhenFreeAndPending)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addLoad(31, 1, "77-01");                        // free, pending
    addLoad(32, 1, "77-02", 1, 24000, 10);          // linked
    addLoad(33, 1, "77-03", 4);                     // cancelled
    addLoad(34, 1, "77-04", 0, 24000, 0, 1);        // a document's cargo row
    addLoad(35, 0, "77-05");                        // no request
    // A null status still counts as pending, so 31 must be found.
    exec("update RFQ_LOADS set STATUS = null where ID = 31");

    // Blanks around the number are trimmed; a linked, cancelled, prime or request-less load is not
    // found, and blank, quoted, over-long or non-Windows-1251 text finds nothing, 0 meaning no
    // deal.
    const struct
    {
        const char *text;
        int expected;
    } cases[] = {
        {"77-01", 31},
        {"  77-01 \t", 31},
        {"77-02", 0},
        {"77-03", 0},
        {"77-04", 0},
        {"77-05", 0},
        {"", 0},
        {"   ", 0},
        {"x' or '1'='1", 0},
        {"77-01' or ''='", 0},
        {"77-01-77-01-77-01-77-01-77-01", 0},  // longer than any deal number
        {"77-01\xF0\x9F\x9A\x9A", 0},          // not Windows-1251
    };
    for (const auto &c : cases)
        EXPECT_EQ(links.FindUnlinkedDeal(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST_F(DealLinksTest, DocumentLinkByNumber)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addDocument(11, 0);
    addDocument(20, 1);
    addLoad(31, 1, "77-01");
    addLoad(32, 1, "77-02");
    addLoad(33, 1, "77-03", 4);
    // Load 31 loses its deal date so the link has to fill it in.
    exec("update RFQ_LOADS set DEAL_DATE = null where ID = 31");

    // Every refused number must leave this state as it is.
    const QString untouched = snapshot();
    // Empty, unknown, cancelled and quoted text all give InvalidDealNo.
    EXPECT_EQ(links.LinkToDocument(10, ""), LinkResult::InvalidDealNo);
    EXPECT_EQ(links.LinkToDocument(10, "77-99"), LinkResult::InvalidDealNo);
    EXPECT_EQ(links.LinkToDocument(10, "77-03"), LinkResult::InvalidDealNo);
    EXPECT_EQ(links.LinkToDocument(10, "x' or '1'='1"), LinkResult::InvalidDealNo);
    EXPECT_EQ(snapshot(), untouched);

    // Found with blanks; a deal without a date gets today, and so does the
    // confirmation; the entry is made.
    ASSERT_EQ(links.LinkToDocument(10, " 77-01 "), LinkResult::Linked);
    EXPECT_EQ(stored("select DEAL_DATE from RFQ_LOADS where ID = 31").toDate(), Today);
    EXPECT_EQ(stored("select DEAL_DATE from RFQ_CONFIRM where ID = 10").toDate(), Today);
    EXPECT_EQ(stored("select DEAL_NO from RFQ_CONFIRM where ID = 10").toString(), "77-01");
    EXPECT_EQ(entries(31), 1);

    // The linked confirmation takes no second deal; the linked deal is no
    // longer found.
    EXPECT_EQ(links.LinkToDocument(10, "77-02"), LinkResult::AlreadyLinked);
    EXPECT_EQ(links.LinkToDocument(11, "77-01"), LinkResult::InvalidDealNo);

    // A contract counts; its own date stays as it was.
    ASSERT_EQ(links.LinkToDocument(20, "77-02"), LinkResult::Linked);
    EXPECT_EQ(storedInt("select COUNT_DEALS from RFQ_CONFIRM where ID = 20"), 1);
    EXPECT_EQ(stored("select DEAL_DATE from RFQ_LOADS where ID = 32").toDate(), QDate(2026, 12, 1));
    EXPECT_EQ(entries(32), 1);
}

TEST_F(DealLinksTest, CargoFillCompletesOnlyEmptyColumns)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addCargoRow(100, 10);
    addLoad(31, 1, "77-01");
    // Load 31 has a country, an address, a deadline and a weight to keep, and a null city, an
    // empty description and a zero package to fill: empty text and 0 count as missing.
    exec("update RFQ_LOADS set LOAD_COUNTRY = 2, LOAD_CITY = null, LOAD_ADDRESS = 'Моят адрес', "
         "LOAD_DESCRIPTION = '', LOAD_PACKAGE = 0, DEADLINE = '2026-12-20' where ID = 31");
    addLoad(32, 1, "77-02");
    // Load 32 knows both countries and both cities but not its address.
    exec("update RFQ_LOADS set LOAD_COUNTRY = 1, LOAD_CITY = 1, UNLOAD_COUNTRY = 2, UNLOAD_CITY = 2, "
         "LOAD_ADDRESS = null where ID = 32");
    addDocument(11, 0);  // without a cargo row of its own

    ASSERT_TRUE(links.FillLoadCargo(31, 10));
    const auto col = [this](const char *c) {
        return stored(QStringLiteral("select %1 from RFQ_LOADS where ID = 31").arg(c));
    };
    EXPECT_EQ(col("LOAD_COUNTRY").toInt(), 2);                // kept
    EXPECT_EQ(col("LOAD_CITY").toInt(), 1);                   // filled
    EXPECT_EQ(col("LOAD_ADDRESS").toString(), "Моят адрес");  // kept
    EXPECT_EQ(col("LOAD_INFO").toString(), "рампа 3");
    EXPECT_EQ(col("UNLOAD_COUNTRY").toInt(), 2);
    EXPECT_EQ(col("UNLOAD_CITY").toInt(), 2);
    EXPECT_EQ(col("UNLOAD_ADDRESS").toString(), "Leopoldstr. 5");
    EXPECT_EQ(col("LOAD_DESCRIPTION").toString(), "Машини");
    EXPECT_EQ(col("LOAD_PACKAGE").toInt(), 33);
    EXPECT_DOUBLE_EQ(col("LOAD_GROSS_WEIGHT").toDouble(), 24000);  // kept
    EXPECT_EQ(col("LOAD_DATE_FROM").toDate(), QDate(2026, 12, 12));
    EXPECT_EQ(col("DEADLINE").toDate(), QDate(2026, 12, 20));  // kept
    EXPECT_EQ(col("CARGO_TYPE").toString(), "Безопасен");
    // The fill copies cargo only: the deal number and the document link stay as they were.
    EXPECT_EQ(col("DEAL_NO").toString(), "77-01");
    EXPECT_EQ(col("RFQ_ADDRESS_ID").toInt(), 0);

    // All four places known: nothing is taken.
    EXPECT_FALSE(links.FillLoadCargo(32, 10));
    // Its null address was left too, so the four places alone decide whether anything is taken.
    EXPECT_TRUE(stored("select LOAD_ADDRESS from RFQ_LOADS where ID = 32").isNull());
    // No cargo row to take from.
    EXPECT_FALSE(links.FillLoadCargo(31, 11));
}

TEST_F(DealLinksTest, UnlinkReturnsTheDealAndLeavesTheDocumentItsCargoRow)
{
    addRequest(1, 77);
    addDocument(10, 0);
    addDocument(11, 0);
    // 31 was made into the confirmation's cargo row when the confirmation was
    // created from it, then linked.
    addLoad(31, 1, "77-01", 0, 24000, 0, 1);
    // INVOICED 1 and the address are set so the copy below shows which columns follow and which
    // are reset.
    exec("update RFQ_LOADS set LOAD_ADDRESS = 'бул. Витоша 1', INVOICED = 1 where ID = 31");
    addLoad(32, 1, "77-02");
    ASSERT_EQ(links.LinkConfirmation(10, 31), LinkResult::Linked);
    ASSERT_EQ(links.LinkConfirmation(11, 32), LinkResult::Linked);
    // A posted entry, PDATE set, for load 32; unlinking must keep it.
    exec("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE, AMT, AMT_BG, VAT, AMT_TOTAL, CURRENCY) "
         "values (900, 1, 0, 32, '2026-12-05', 50, 50, 10, 60, 1)");

    // One of two linked deals: the request stays in documentation.
    ASSERT_TRUE(links.Unlink(31));
    EXPECT_EQ(storedInt("select RFQ_ADDRESS_ID from RFQ_LOADS where ID = 31"), 0);
    EXPECT_EQ(storedInt("select STATUS from RFQ_LOADS where ID = 31"), 0);
    // Load 31 loses its PRIME flag; the cargo row role passes to the copy.
    EXPECT_EQ(storedInt("select PRIME from RFQ_LOADS where ID = 31"), 0);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 10"), 0);
    EXPECT_TRUE(stored("select DEAL_NO from RFQ_CONFIRM where ID = 10").isNull());
    EXPECT_TRUE(stored("select DEAL_DATE from RFQ_CONFIRM where ID = 10").isNull());
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 1);
    EXPECT_EQ(entries(31), 0);
    // The confirmation's new cargo row: a copy, of no request and no deal.
    ASSERT_EQ(storedInt("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = 10"), 1);
    const auto copy = [this](const char *c) {
        return stored(QStringLiteral("select %1 from RFQ_LOADS where RFQ_ADDRESS_ID = 10").arg(c));
    };
    // A new row, not load 31 moved back: the address and weight are copied, while request, deal
    // number, deal date and INVOICED are cleared.
    EXPECT_NE(copy("ID").toInt(), 31);
    EXPECT_EQ(copy("RFQ_ID").toInt(), 0);
    EXPECT_EQ(copy("PRIME").toInt(), 1);
    EXPECT_EQ(copy("STATUS").toInt(), 0);
    EXPECT_TRUE(copy("DEAL_NO").isNull());
    EXPECT_TRUE(copy("DEAL_DATE").isNull());
    EXPECT_EQ(copy("INVOICED").toInt(), 0);
    EXPECT_EQ(copy("LOAD_ADDRESS").toString(), "бул. Витоша 1");
    EXPECT_DOUBLE_EQ(copy("LOAD_GROSS_WEIGHT").toDouble(), 24000);
    // The deal can be linked by number again.
    EXPECT_EQ(links.FindUnlinkedDeal("77-01"), 31);

    // The last linked deal: the request goes back to pending; a posted entry stays.
    ASSERT_TRUE(links.Unlink(32));
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 0);
    EXPECT_EQ(entries(32), 0);
    EXPECT_EQ(entries(32, true), 1);
    // Load 32 was never prime, so no cargo row is made for confirmation 11.
    EXPECT_EQ(storedInt("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = 11"), 0);

    // Not a linked deal in documentation: nothing happens.
    const QString before = snapshot();
    EXPECT_FALSE(links.Unlink(31));
    // Load 32 is linked again but at status 2, which Unlink also refuses.
    exec("update RFQ_LOADS set RFQ_ADDRESS_ID = 11, STATUS = 2 where ID = 32");
    dm.IBTransaction.CommitRetaining();
    const QString closed = snapshot();
    EXPECT_FALSE(links.Unlink(32));
    EXPECT_EQ(snapshot(), closed);
    // The update itself changed the snapshot, so the equality above compared against the closed
    // state and not an older one.
    EXPECT_NE(before, closed);
}

TEST_F(DealLinksTest, UnlinkOfAContractDealKeepsItsCounts)
{
    addRequest(1, 77);
    addDocument(20, 1);
    addLoad(31, 1, "77-01");
    ASSERT_EQ(links.LinkContract(20, 31), LinkResult::Linked);
    // Unlinking frees the load and sends the request back to 0, but COUNT_DEALS stays at 1.
    ASSERT_TRUE(links.Unlink(31));
    EXPECT_EQ(storedInt("select COUNT_DEALS from RFQ_CONFIRM where ID = 20"), 1);
    EXPECT_EQ(storedInt("select STATUS from RFQ_LOADS where ID = 31"), 0);
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 0);
    EXPECT_EQ(entries(31), 0);
}

TEST_F(DealLinksTest, BackToDocumentation)
{
    // Request, confirmation and contract start at status 2; load 31 is at 2, load 32 at 4, load 33
    // already at 1.
    addRequest(1, 77, 2);
    addDocument(10, 0, 2);
    addDocument(20, 1, 2);
    addLoad(31, 1, "77-01", 2, 24000, 10);
    addLoad(32, 1, "77-02", 4, 24000, 20);
    addLoad(33, 1, "77-03", 1, 24000, 10);

    // Load 31 goes back to 1 and takes its confirmation and request with it.
    ASSERT_TRUE(links.BackToDocumentation(31));
    EXPECT_EQ(storedInt("select STATUS from RFQ_LOADS where ID = 31"), 1);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 10"), 1);
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 1);

    // The request is set to 4 to show it returns to 1 from there too.
    exec("update RFQ set STATUS = 4 where ID = 1");
    ASSERT_TRUE(links.BackToDocumentation(32));
    EXPECT_EQ(storedInt("select STATUS from RFQ_LOADS where ID = 32"), 1);
    EXPECT_EQ(storedInt("select STATUS from RFQ_CONFIRM where ID = 20"), 2);  // a contract closes on its own
    EXPECT_EQ(storedInt("select STATUS from RFQ where ID = 1"), 1);

    const QString before = snapshot();
    // A load already at status 1 is refused and nothing changes.
    EXPECT_FALSE(links.BackToDocumentation(33));
    EXPECT_EQ(snapshot(), before);
}

}  // namespace
