// The client documents' rules: numbers of both kinds, the list filters, the
// contract summary and months, deletes, storno and copies, on real databases.

#include "db/statement.h"
#include "framework/data/basedm.h"
#include "framework/text/clock.h"
#include "orders/client_doc_rules.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

// Fixture for the database tests: each test gets its own sample database and a connected TBaseDM,
// and the helpers insert rows into RFQ_CONFIRM, RFQ and RFQ_LOADS with fixed values for the
// columns the tests do not vary.
class ClientDocs : public ::testing::Test
{
protected:
    // The test database must exist before its params are handed to dm, and dm must be connected
    // before the counters are moved and before any rule is called.
    void SetUp() override
    {
        tdb = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Version::Current,
                                                          testsupport::TestDatabase::Content::SampleRows);
        tdb->detach();
        dm.IBDatabase.Params = tdb->params();
        dm.ConnectPauseMs = 0;
        // A fatal failure in SetUp skips the test body, so no test runs its rules against a closed
        // connection.
        ASSERT_TRUE(dm.Connect());
        // The sample admin user is set before any rule runs.
        dm.CurrentUserId = testsupport::sample::AdminUser;
        // New documents and cargo rows draw keys above the rows the tests insert.
        dm.ExecSQL("update COUNTERS set VAL = 1000 where ID in (15, 31)");
    }
    void TearDown() override { dm.Disconnect(); }

    // A confirmation (contract 0) or a contract (1); isContract NULL with -1.
    void Doc(int id, int no, int isContract, int status = 0, double price = 100)
    {
        // Each document belongs to client 1, is dated 2024-03-01, and has 10 runs and 240 t
        // agreed, 3 runs and 72 t used, and CL_SEND_CONFIRM set; the copy test checks that this
        // flag is reset. A negative isContract binds a null QVariant, which writes NULL.
        dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, "
                                  "WITH_VAT, TOTAL_DEALS, TOTAL_WEIGHT, COUNT_DEALS, COUNT_WEIGHT, CL_SEND_CONFIRM) "
                                  "values (:ID, 1, :NO, '2024-03-01', :K, :S, :P, 0, 10, 240, 3, 72, 1)"),
                   {{"ID", id}, {"NO", no}, {"K", isContract < 0 ? QVariant() : QVariant(isContract)}, {"S", status},
                    {"P", price}});
    }
    void Request(int id, int no, int docType, int status = 1)
    {
        // The request PRICE of 500 is the carrier freight that ContractCarrierFreight adds up for
        // each deal of the request.
        dm.ExecSQL(QStringLiteral("insert into RFQ (ID, RFQ_NO, DOC_TYPE, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, "
                                  "RECV_CLIENT_ID, PRICE) values (:ID, :NO, :T, :S, 1, 1, 1, 500)"),
                   {{"ID", id}, {"NO", no}, {"T", docType}, {"S", status}});
    }
    void Load(int id, int rfqId, int docId, int prime, int status, const QString &dealNo = QString())
    {
        // docId goes into RFQ_ADDRESS_ID, the document that owns the load; RFQ_ID 0 with PRIME 1
        // is how the tests mark a document's own cargo row. A null dealNo binds NULL, so the row
        // has no deal.
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, DEAL_NO, "
                                  "LOAD_NUMBER, LOAD_DESCRIPTION, LOAD_GROSS_WEIGHT, INVOICED) "
                                  "values (:ID, :R, :D, :P, :S, :N, 1, 'палети', 24000, 1)"),
                   {{"ID", id}, {"R", rfqId}, {"D", docId}, {"P", prime}, {"S", status},
                    {"N", dealNo.isNull() ? QVariant() : QVariant(dealNo)}});
    }
    // Returns the first column of the first row as an integer, for the count and status checks
    // below.
    int Int(const QString &sql) { return dm.QueryInteger(sql); }

    // Members are destroyed in reverse order, so dm goes before the database it was connected to.
    std::unique_ptr<testsupport::TestDatabase> tdb;
    TBaseDM dm;
};

// Confirmations and contracts each take the highest number of their own kind plus one. Here
// confirmations 5 and 9 give 10, and contract 5 gives 6. The last argument of IsConfNoFree is the
// row that may keep the number.
TEST_F(ClientDocs, KindsAreNumberedApartAndNullIsAConfirmation)
{
    EXPECT_EQ(NextConfNo(dm, false), 1);
    EXPECT_EQ(NextConfNo(dm, true), 1);
    Doc(1, 5, 0);
    Doc(2, 9, -1);   // an older row without IS_CONTRACT
    Doc(3, 5, 1);    // a contract may share a confirmation's number
    EXPECT_EQ(NextConfNo(dm, false), 10);
    EXPECT_EQ(NextConfNo(dm, true), 6);
    EXPECT_FALSE(IsConfNoFree(dm, false, 9, 1));   // the NULL row holds 9
    EXPECT_TRUE(IsConfNoFree(dm, false, 9, 2));    // itself
    EXPECT_FALSE(IsConfNoFree(dm, true, 5, 0));
    EXPECT_TRUE(IsConfNoFree(dm, true, 9, 0));
    // With every number at -4, the next number is 1 rather than -3.
    dm.ExecSQL("update RFQ_CONFIRM set CONF_NO = -4");
    EXPECT_EQ(NextConfNo(dm, false), 1);
}

// ConfNoFromDeal takes the deal number, the request's doc type, the request number and a fallback,
// which is the next free number.
TEST(ClientDocNumbers, NumberFromADealNumber)
{
    struct Case { const char *deal; int docType, rfqNo, want; };
    // The digits of the deal number read together give the number, so 125A-01 gives 12501. No
    // digits, an empty text or more digits than an int holds all give the fallback of 42.
    const Case cases[] = {
        {"125A-01", 1, 125, 12501},
        {"125", 0, 125, 125},            // a one-way request gives its own number
        {"A-B", 1, 7, 42},               // no digits: the next free number
        {"123456789012-01", 2, 7, 42},   // beyond a whole number
        {"", 1, 7, 42},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deal);
        EXPECT_EQ(ConfNoFromDeal(QString::fromUtf8(c.deal), c.docType, c.rfqNo, 42), c.want);
    }
}

TEST(ClientDocTexts, StatusesMonthsAndSummary)
{
    // Status 1 shows the bare deal number, 2 and 4 wrap it with a prefix, and 0 ignores the deal
    // number completely.
    EXPECT_EQ(ConfirmationStatusText(1, "77-01"), "77-01");
    EXPECT_EQ(ConfirmationStatusText(2, "77-01"), "Прикл.(77-01)");
    EXPECT_EQ(ConfirmationStatusText(4, "77-01"), "Сторн.(77-01)");
    EXPECT_EQ(ConfirmationStatusText(0, "x"), "Висяща");
    EXPECT_EQ(ContractStatusText(1), "Докум.");
    EXPECT_EQ(ContractStatusText(2), "Приключен");
    EXPECT_EQ(ContractStatusText(0), "Висящ");
    EXPECT_EQ(ContractDealStatusText(4), "СТОРНО");
    // The empty second argument leaves out its part of the text. The date is printed with a
    // two-digit day and a one-digit month.
    EXPECT_EQ(ContractDealInfo("CA 1", "", QDate(2024, 3, 5), "палети"),
              " влекач: CA 1   дата на товарене: 05.3.2024   товар: палети");

    // Only whole months count. The end day must reach the start day unless the end is the last day
    // of its month. So Jan 15 to Mar 14 gives 1, and Jan 15 to Mar 15 gives 2.
    struct M { QDate a, b; int want; };
    const M months[] = {
        {QDate(2024, 1, 15), QDate(2024, 3, 14), 1},
        {QDate(2024, 1, 15), QDate(2024, 3, 15), 2},
        {QDate(2023, 1, 31), QDate(2023, 2, 28), 1},   // the end is its month's last day
        {QDate(2024, 1, 31), QDate(2024, 2, 28), 0},   // 2024 has a 29th
        {QDate(2023, 12, 1), QDate(2024, 11, 30), 11},
        {QDate(2024, 3, 1), QDate(2024, 2, 1), 0},     // backwards
        {QDate(), QDate(2024, 2, 1), 0},
    };
    for (const M &m : months) {
        SCOPED_TRACE(m.a.toString().toStdString() + " " + m.b.toString().toStdString());
        EXPECT_EQ(MonthsBetween(m.a, m.b), m.want);
    }
    // A start date after the end date is refused. An invalid end date gives an empty text, which
    // means no refusal.
    EXPECT_EQ(ContractPeriodRefusal(QDate(2024, 3, 1), QDate(2024, 2, 1)), "Началната дата на периода е след крайната!");
    EXPECT_TRUE(ContractPeriodRefusal(QDate(2024, 3, 1), QDate()).isEmpty());

    // 10 runs and 240 t at 1 500.00 a run, 3 deals of 24 000 kg used, the
    // carriers paid 3 x 1 200.
    const TContractSummary s = ContractSummary(10, 3, 240, 72, 1500, 3600);
    // Freight agreed is 10 x 1500 = 15000 and freight used is 3 x 1500 = 4500, leaving 10500.
    // Profit is the used freight minus the carriers' 3600, so 900. Whole tonnes print without
    // decimals.
    EXPECT_EQ(QStringList({s.runsAgreed, s.runsUsed, s.runsLeft}), QStringList({"10", "3", "7"}));
    EXPECT_EQ(QStringList({s.tonnesAgreed, s.tonnesUsed, s.tonnesLeft}), QStringList({"240", "72", "168"}));
    EXPECT_EQ(QStringList({s.freightAgreed, s.freightUsed, s.freightLeft}),
              QStringList({"15000.00", "4500.00", "10500.00"}));
    EXPECT_EQ(s.carrierFreight, "3600.00");
    EXPECT_EQ(s.profit, "900.00");
    // 3 x 0.333 = 0.999, which prints rounded to two decimals as 1.00.
    EXPECT_EQ(ContractSummary(3, 1, 36.5, 12.5, 0.333, 0).freightAgreed, "1.00");
}

TEST(ClientDocFilters, ConditionsCaptionsAndBoundValues)
{
    TDocFilterInput in;
    TDocFilter f = ConfirmationFilter(in);
    // With nothing chosen the condition is the neutral (1=1) with its trailing space. The tests
    // compare exact text, so every space matters.
    EXPECT_EQ(f.text, "(1=1) ");
    EXPECT_EQ(f.caption, "Всички");
    EXPECT_TRUE(f.params.isEmpty());

    // Tab 1 adds (status=0) and names the list Висящи. The country, client and weight conditions
    // come first, in that order, and the date bounds come last.
    in.tab = 1;
    in.countryFrom = 1;
    in.clientId = 7;
    in.weightFrom = "12.5";
    in.weightTo = "x' or '1'='1";   // no number: no condition, nothing pasted
    in.dateFrom = QDate(2024, 3, 1);
    in.dateTo = QDate(2024, 3, 31);
    f = ConfirmationFilter(in);
    EXPECT_EQ(f.text, "(LOAD_COUNTRY = 1) and (CLIENT_ID = 7) and (LOAD_WEIGHT >= :WEIGHT_FROM) and ((status=0)) "
                      " and CONF_DATE >= :RFQ_DATE_FROM and CONF_DATE <= :RFQ_DATE_TO ");
    EXPECT_EQ(f.caption, "Висящи, създадени в периода от 01.3.2024 до 31.3.2024");
    // The weight is bound as a number and is never pasted into the text.
    EXPECT_EQ(f.params.value("WEIGHT_FROM").toDouble(), 12.5);
    EXPECT_EQ(f.params.value("RFQ_DATE_FROM").toDate(), QDate(2024, 3, 1));
    EXPECT_FALSE(f.params.contains("WEIGHT_TO"));

    // onlyUnlinked keeps the rows without a deal plus the one deal given, and also adds STATUS=0.
    // Tab 2 adds (status=1).
    TDocFilterInput pick;
    pick.tab = 2;
    pick.onlyUnlinked = "77-01";
    pick.dateTo = QDate(2024, 3, 31);
    f = ConfirmationFilter(pick);
    EXPECT_EQ(f.text, "(DEAL_NO is null or DEAL_NO = :ONLY_UNLINKED) and STATUS=0 and (status=1) "
                      " and CONF_DATE <= :RFQ_DATE_TO ");
    EXPECT_EQ(f.params.value("ONLY_UNLINKED").toString(), "77-01");
    // With only an end date the caption keeps an empty "от" part, which is why there are two
    // spaces before "до".
    EXPECT_EQ(f.caption, "Документация, създадени в периода  до 31.3.2024");

    // ContractFilter prefixes its columns with r. and keeps (1=1) only while nothing else follows
    // the country condition.
    TDocFilterInput c;
    c.countryTo = 2;
    EXPECT_EQ(ContractFilter(c).text, "(r.UNLOAD_COUNTRY = 2) and (1=1)");
    c.dateTo = QDate(2024, 3, 31);
    EXPECT_EQ(ContractFilter(c).text, "(r.UNLOAD_COUNTRY = 2) and CONF_DATE <= :RFQ_DATE_TO");
    c.dateFrom = QDate(2024, 3, 1);
    // When a start date is given, the date part begins with an extra space, so two spaces follow
    // "and".
    EXPECT_EQ(ContractFilter(c).text,
              "(r.UNLOAD_COUNTRY = 2) and  CONF_DATE >= :RFQ_DATE_FROM and CONF_DATE <= :RFQ_DATE_TO");
    EXPECT_EQ(ContractFilter(c).caption, "Всички, създадени в периода от 01.3.2024 до 31.3.2024");
    c.tab = 1;
    // Tab 1 adds (r.status=0), and with dates the caption speaks of the period of signing instead
    // of the creation period.
    EXPECT_EQ(ContractFilter(c).text,
              "(r.UNLOAD_COUNTRY = 2) and (r.status=0)  and CONF_DATE >= :RFQ_DATE_FROM and CONF_DATE <= :RFQ_DATE_TO");
    EXPECT_EQ(ContractFilter(c).caption, "Висящи с период на сключване от 01.3.2024 до 31.3.2024");
    // Clearing both dates drops the date part completely, and the trailing (1=1) does not come
    // back.
    c.dateFrom = c.dateTo = QDate();
    EXPECT_EQ(ContractFilter(c).text, "(r.UNLOAD_COUNTRY = 2) and (r.status=0)");
}

// The filters as the lists run them: the rows they find.
TEST_F(ClientDocs, FiltersFindTheirRows)
{
    // Row 1 is an open confirmation weighing 20, row 2 is a finished confirmation under deal
    // 77-01, and row 3 is an open contract. All are dated 2024-03-01.
    Doc(1, 1, 0, 0);
    Doc(2, 2, 0, 1);
    Doc(3, 3, 1, 0);
    dm.ExecSQL("update RFQ_CONFIRM set LOAD_WEIGHT = 20 where ID = 1");
    dm.ExecSQL("update RFQ_CONFIRM set DEAL_NO = '77-01' where ID = 2");
    // Puts the filter in brackets in place of the select's (1=1), and runs it with the filter's
    // bound values.
    auto count = [&](const QString &select, const TDocFilter &f) {
        QString sql = select;
        sql.replace("(1=1)", "(" + f.text + ")");
        return dm.QueryInteger(sql, QString(), f.params);
    };
    const QString conf = "select count(*) from RFQ_CONFIRM r where (1=1) and coalesce(IS_CONTRACT,0)<>1";
    TDocFilterInput in;
    in.weightFrom = "15";
    in.dateFrom = QDate(2024, 3, 1);
    // Weight 15 or more and a date from 2024-03-01 leave only row 1, because row 2 has no
    // LOAD_WEIGHT.
    EXPECT_EQ(count(conf, ConfirmationFilter(in)), 1);
    in = {};
    in.tab = 2;
    // Tab 2 keeps status 1, which leaves row 2.
    EXPECT_EQ(count(conf, ConfirmationFilter(in)), 1);
    in = {};
    in.onlyUnlinked = "77-01";   // status 1 is no longer offered
    // Row 1 has no deal. Row 2 carries the deal, but the added STATUS=0 leaves it out.
    EXPECT_EQ(count(conf, ConfirmationFilter(in)), 1);
    TDocFilterInput c;
    c.tab = 1;
    c.dateTo = QDate(2024, 3, 1);
    // The contract select joins the contract's own cargo row. Tab 1 and an end date of 2024-03-01
    // leave contract 3.
    EXPECT_EQ(count("select count(*) from RFQ_CONFIRM r left join RFQ_LOADS rl on(rl.RFQ_ADDRESS_ID=r.ID and "
                    "rl.RFQ_ID=0 and rl.PRIME=1) where (1=1) and coalesce(IS_CONTRACT,0)=1",
                    ContractFilter(c)),
              1);
}

TEST_F(ClientDocs, DeletesNeverReachADeal)
{
    Doc(1, 1, 0, 0);
    Doc(2, 2, 0, 1);
    Doc(3, 3, 1, 0);
    Request(10, 77, 1);
    Load(100, 0, 1, 1, 0);         // confirmation 1's own cargo row
    Load(101, 10, 3, 0, 1, "77-01");   // a deal under contract 3
    Load(102, 0, 3, 1, 0);         // the contract's cargo row
    // Confirmation 1 has only its own cargo row, so it may be deleted.
    EXPECT_TRUE(DocumentDeleteRefusal(dm, 1, 0).isEmpty());
    EXPECT_EQ(DocumentDeleteRefusal(dm, 2, 1), "Записът не може да бъде изтрит, тъй като е свързан по сделка!");
    // Only load 101, a deal of request 10, counts as a linked record; the contract's own row 102
    // is not counted.
    EXPECT_EQ(DocumentDeleteRefusal(dm, 3, 0), "Записът не може да бъде изтрит, тъй като се използва от 1 свързани записа!");
    // Deleting the cargo removes the own row 102 and leaves deal 101.
    DeleteDocumentCargo(dm, 3);
    EXPECT_EQ(Int("select count(*) from RFQ_LOADS where ID in (101, 102)"), 1);   // the deal stays

    // A confirmation made from load 103 and never saved: its own rows go,
    // the load is no longer its cargo row.
    Load(103, 10, 0, 1, 0, "77-02");
    Load(104, 0, 5, 1, 0);
    // Document 5's own row 104 is removed, and load 103 is no longer marked PRIME.
    PurgeUnsavedDocument(dm, 5, 103);
    EXPECT_EQ(Int("select count(*) from RFQ_LOADS where ID = 104"), 0);
    EXPECT_EQ(Int("select PRIME from RFQ_LOADS where ID = 103"), 0);
}

TEST_F(ClientDocs, RegeneratedEntriesTakeTheNewPrice)
{
    Doc(3, 3, 1, 0, 1500);
    Request(10, 77, 1);
    Load(101, 10, 3, 0, 1, "77-01");
    Load(102, 10, 3, 0, 1, "77-02");
    Load(103, 0, 3, 1, 0);   // the contract's own cargo row has no entry
    // Each deal load of the contract gets an IO_TYPE 1 entry at the contract PRICE.
    RegenerateDocumentEntries(dm, 3);
    EXPECT_EQ(Int("select count(*) from RFQ_INVOICES where IO_TYPE=1 and RFQ_LOADS_ID in (101,102) and AMT=1500"), 2);
    // A PDATE marks entry 101 as posted, so the next regeneration must leave it at its old amount.
    dm.ExecSQL("update RFQ_INVOICES set PDATE = '2024-03-10' where RFQ_LOADS_ID = 101");
    dm.ExecSQL("update RFQ_CONFIRM set PRICE = 1800 where ID = 3");
    // After the price change only the unposted entry of 102 is rebuilt, now at 1800.
    RegenerateDocumentEntries(dm, 3);
    EXPECT_EQ(Int("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 101 and AMT = 1500"), 1);   // posted: kept
    EXPECT_EQ(Int("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 102 and AMT = 1800"), 1);
    EXPECT_EQ(Int("select count(*) from RFQ_INVOICES where RFQ_LOADS_ID = 103"), 0);
    // Each deal adds its request's PRICE, so 2 x 500 = 1000.
    EXPECT_DOUBLE_EQ(ContractCarrierFreight(dm, 3), 1000);   // two deals of request 10 at 500

    // A 2026 contract with a deal of a 2025 request: the leva in euro, at the fixed rate.
    dm.ExecSQL("update RFQ_CONFIRM set CONF_DATE = '2026-01-10' where ID = 3");
    dm.ExecSQL("update RFQ set RFQ_DATE = '2026-01-12' where ID = 10");
    // Request 11 is dated 2025 at 195.58 in leva. Under the 2026 contract it counts as 100, and
    // with the 1000 of request 10 that makes 1100.
    Request(11, 78, 1);
    dm.ExecSQL("update RFQ set RFQ_DATE = '2025-12-20', PRICE = 195.58 where ID = 11");
    Load(104, 11, 3, 0, 1, "78-01");
    EXPECT_DOUBLE_EQ(ContractCarrierFreight(dm, 3), 1100);
}

// Saving a contract of many deals costs as many statements as one of two.
TEST_F(ClientDocs, RegenerationRunsAsManyStatementsForManyDealsAsForFew)
{
    Doc(3, 3, 1, 0, 1500);
    Doc(4, 4, 1, 0, 1600);
    Request(10, 77, 1);
    Load(101, 10, 3, 0, 1, "77-01");
    Load(102, 10, 3, 0, 1, "77-02");
    // The deal numbers run from 77-3 to 77-62, without zero padding.
    for (int i = 0; i < 60; ++i)
        Load(200 + i, 10, 4, 0, 1, QStringLiteral("77-%1").arg(i + 3));
    auto statements = [this](int doc) {
        int n = 0;
        // Every statement prepared during the regeneration is counted. The previous observer is
        // put back afterwards, so nothing else keeps counting.
        db::PrepareObserver previous = db::setPrepareObserver([&n](const QString &) { ++n; });
        RegenerateDocumentEntries(dm, doc);
        db::setPrepareObserver(std::move(previous));
        return n;
    };
    const int few = statements(3);
    const int many = statements(4);
    EXPECT_EQ(many, few);
    // Ensures the two counts are not equal just because both are zero.
    EXPECT_GT(few, 0);
    // All 60 deals of contract 4 get their entry at its price of 1600.
    EXPECT_EQ(Int("select count(*) from RFQ_INVOICES where IO_TYPE=1 and AMT=1600 and RFQ_LOADS_ID between 200 and 259"),
              60);
}

TEST_F(ClientDocs, StornoAsksAndCancelsWhatItSays)
{
    struct Case { const char *full; int docType; bool cancels; const char *line; };
    // The setting read with the question decides whether the request is cancelled too. "0" keeps a
    // two-way request (doc type 1) and names a one-way request as a single request.
    const Case cases[] = {
        {"1", 1, true, "\r\nзаявка № 77 също ще бъде сторниранa."},
        {"", 0, true, "\r\nзаявка № 77 също ще бъде сторниранa."},    // a missing key reads "1"
        {"0", 0, true, "\r\nЕдинична заявка № 77 също ще бъде сторниранa."},
        {"0", 1, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.full) + " " + std::to_string(c.docType));
        // The empty case passes "1", the value a missing setting reads as.
        const TConfStornoQuestion q = ConfirmationStornoQuestion({12, "77-01", 10, "77", c.docType},
                                                                 c.full[0] ? QString(c.full) : QString("1"));
        EXPECT_EQ(q.cancelsRequest, c.cancels);
        EXPECT_EQ(q.text, "Сторниране на потвърждение № 12.\r\nСвързана сделка № 77-01 също ще бъде сторнирана." +
                              QString::fromUtf8(c.line) + "\r\n\r\nЖелаете ли да продължите?");
    }
    // Without a deal number the question has only its heading and the final question.
    EXPECT_EQ(ConfirmationStornoQuestion({12, "", 0, "", 0}, "1").text,
              "Сторниране на потвърждение № 12.\r\n\r\nЖелаете ли да продължите?");

    Doc(1, 12, 0, 1);
    Request(10, 77, 1);
    Load(100, 10, 1, 1, 1, "77-01");
    Load(101, 10, 0, 0, 1, "77-02");
    // Load 100 and confirmation 1 go to status 4. Load 101, another deal of the same request,
    // keeps its status.
    StornoConfirmation(dm, 1, 100, 10, false);
    EXPECT_EQ(Int("select STATUS from RFQ_LOADS where ID = 100"), 4);
    EXPECT_EQ(Int("select STATUS from RFQ_CONFIRM where ID = 1"), 4);
    EXPECT_EQ(Int("select STATUS from RFQ where ID = 10"), 1);        // the question did not name it
    EXPECT_EQ(Int("select STATUS from RFQ_LOADS where ID = 101"), 1);
    // Passing true as the last argument also cancels request 10.
    StornoConfirmation(dm, 1, 100, 10, true);
    EXPECT_EQ(Int("select STATUS from RFQ where ID = 10"), 4);
}

TEST_F(ClientDocs, ACopyIsANewDocument)
{
    // The copy is dated by the fixed clock's day, 2024-04-02.
    const FixedClock clock(QDateTime(QDate(2024, 4, 2), QTime(9, 0)));
    Doc(1, 40, 0, 1);
    Doc(2, 57, 0, 0);
    Doc(3, 8, 1, 1);
    dm.ExecSQL("update RFQ_CONFIRM set DEAL_NO = '77-01', DEAL_DATE = '2024-03-05', NOTES = 'бележка' where ID in (1, 3)");
    Request(10, 77, 1);
    Load(100, 10, 1, 1, 1, "77-01");   // made from a request's load
    Load(101, 0, 3, 1, 0);

    // Copying confirmation 1 with number 40 gives 58, one above the highest confirmation number
    // 57. Contract 8 is numbered apart and does not count.
    const int copy = CopyClientDocument(dm, 1);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(Int(QString("select CONF_NO from RFQ_CONFIRM where ID = %1").arg(copy)), 58);
    EXPECT_EQ(dm.QueryValue(QString("select CONF_DATE from RFQ_CONFIRM where ID = %1").arg(copy)).toDate(),
              QDate(2024, 4, 2));
    // The copy loses the deal, its date, the status and the send flag, but keeps the notes and the
    // client.
    EXPECT_EQ(Int(QString("select count(*) from RFQ_CONFIRM where ID = %1 and DEAL_NO is null and DEAL_DATE is null "
                          "and STATUS = 0 and CL_SEND_CONFIRM = 0 and NOTES = 'бележка' and CLIENT_ID = 1")
                      .arg(copy)),
              1);
    // The copy gets a fresh own cargo row with no deal and not invoiced, carrying over the
    // description of load 100.
    EXPECT_EQ(Int(QString("select count(*) from RFQ_LOADS where RFQ_ADDRESS_ID = %1 and RFQ_ID = 0 and PRIME = 1 and "
                          "STATUS = 0 and DEAL_NO is null and INVOICED = 0 and LOAD_DESCRIPTION = 'палети'")
                      .arg(copy)),
              1);
    // The load that the source document was made from stays unchanged.
    EXPECT_EQ(Int("select count(*) from RFQ_LOADS where ID = 100 and RFQ_ADDRESS_ID = 1 and STATUS = 1"), 1);

    // A copy made after the euro changeover of a document in leva: the freight in euro.
    {
        const FixedClock later(QDateTime(QDate(2026, 1, 7), QTime(9, 0)));
        dm.ExecSQL("update RFQ_CONFIRM set PRICE = 1955.83 where ID = 2");
        // Copied in 2026, a price of 1955.83 in leva becomes 1000. The source row keeps its price.
        const int euro = CopyClientDocument(dm, 2);
        EXPECT_DOUBLE_EQ(dm.QueryValue(QString("select PRICE from RFQ_CONFIRM where ID = %1").arg(euro)).toDouble(), 1000);
        EXPECT_DOUBLE_EQ(dm.QueryValue("select PRICE from RFQ_CONFIRM where ID = 2").toDouble(), 1955.83);
    }

    // Contract 8 copies as 9. Used runs and tonnes start from zero, and the agreed runs are kept.
    const int contract = CopyClientDocument(dm, 3);
    EXPECT_EQ(Int(QString("select CONF_NO from RFQ_CONFIRM where ID = %1").arg(contract)), 9);
    EXPECT_EQ(Int(QString("select count(*) from RFQ_CONFIRM where ID = %1 and IS_CONTRACT = 1 and COUNT_DEALS = 0 "
                          "and COUNT_WEIGHT = 0 and TOTAL_DEALS = 10")
                      .arg(contract)),
              1);
}

}  // namespace

namespace {

TEST(ClientDocPrint, EveryKeyInBothLanguages)
{
    TClientDocPrint d;
    d.number = "12";
    d.date = "05.3.2024";
    d.documentDate = QDate(2024, 3, 5);
    d.loadNumber = 1;
    d.clientName = "Клиент ООД";
    d.truckType = "Композиция";
    d.truckRegistration = "CA 1234 AB";
    d.trailerRegistration = "CA 5678 BC";
    d.equipment = "тент";
    d.transportType = "международен";
    d.deadline = "08.3.2024";
    d.deadlineHour = "до 12:00";
    d.loadDate = "05.3.2024";
    d.price = 1234.5;
    d.cargoType = "Палети";
    d.loadingMetres = 13.6;
    d.packages = 33;
    d.grossKg = 24000;
    d.cargoDescription = "стъкло";
    d.start = {"България", "BG", "София", "бул. Витоша 1", "рампа 3"};
    d.days = "30";
    d.daysKind = "календарни дни";
    d.withVat = true;
    d.author = "Администратор";

    // Builds the print values for every key of the document template from the fields of d.
    QMap<QString, QString> v = ClientDocumentPrintValues(d);
    // A domestic client gets the Bulgarian wording, with the truck type, both registrations, the
    // equipment and the transport type.
    EXPECT_EQ(v.value("CC:TRUCKNUM"), "Композиция Рег.№CA 1234 AB/CA 5678 BC, тент. За международен");
    EXPECT_EQ(v.value("CC:DEADLINE"), "08.3.2024     до 12:00");
    // Loading metres print with two decimals. Domestic cargo fills CC:CARGO and leaves CC:CARGO_EN
    // empty.
    EXPECT_EQ(v.value("CC:CARGO"), "Палети, 13.60 лин. м., 33 бр. Бруто: 24000 кг. \r\nстъкло");
    EXPECT_EQ(v.value("CC:CARGO_EN"), "");
    EXPECT_EQ(v.value("CC:START_POINT"), "България, BG, София, бул. Витоша 1; рампа 3");
    // When no end point is set, CC:END_POINT prints -CMR-.
    EXPECT_EQ(v.value("CC:END_POINT"), "-CMR-");
    EXPECT_EQ(v.value("CC:DUE"), "1234.50 лв");
    EXPECT_EQ(v.value("CC:PRICE_LITERAL"), "хиляда двеста тридесет и четири лева и 50 ст.");
    EXPECT_EQ(v.value("CC:DUE_DAYS"), "Навлото е платимо до 30 календарни дни");
    EXPECT_EQ(v.value("CC:VAT_TEXT"), "плюс 20% ДДС");
    EXPECT_EQ(v.value("CC:LOAD_NO"), "1");
    // Every key of the document is put, so no value of an earlier print stays.
    const QStringList keys = {"CC:NUMBER", "CC:DATE", "CC:LOAD_NUMBER", "CC:LOAD_NO", "CC:RFQ_DOC_TYPE",
                              "CC:CLIENT_NAME", "CC:CONTACT_PERSON", "CC:CLIENT_ADDRESS", "CC:CLIENT_BILLING_ADDRESS",
                              "CC:CLIENT_PHONE", "CC:CLIENT_FAX", "CC:CLIENT_EMAIL", "CC:CLIENT_VAT",
                              "CC:CLIENT_MOBILE", "CC:TRUCKNUM", "CC:DEADLINE", "CC:LOAD_DATE", "CC:DUE",
                              "CC:ARRANGEMENTS", "CC:CARGO", "CC:CARGO_EN", "CC:START_POINT", "CC:END_POINT",
                              "CC:START_DOUANE", "CC:END_DOUANE", "CC:PRICE_LITERAL", "CC:DUE_DAYS", "CC:VAT_TEXT",
                              "CC:USER"};
    // QMap returns its keys sorted, so comparing them with the sorted list proves that exactly
    // these keys are set.
    EXPECT_EQ(QStringList(v.keys()), [&] { QStringList k = keys; k.sort(); return k; }());

    d.foreign = true;
    d.currencyCode = "EUR";
    d.currencyName = "euro";
    d.currencyAmount = 631.2;
    d.dueAsShown = "631.20 EUR";
    d.daysKind = "calendar days";
    d.withVat = false;
    // A foreign client gets English texts: CC:DUE is dueAsShown, the words come from
    // currencyAmount, and without VAT the no-VAT sentence is printed.
    v = ClientDocumentPrintValues(d);
    EXPECT_EQ(v.value("CC:TRUCKNUM"), "Композиция Reg.NoCA 1234 AB/CA 5678 BC, тент, for международен");
    EXPECT_EQ(v.value("CC:CARGO"), "");
    EXPECT_EQ(v.value("CC:CARGO_EN"), "Палети, 13.60 meters, 33 packages Weight: 24000 kg. \r\nстъкло");
    EXPECT_EQ(v.value("CC:DUE"), "631.20 EUR");
    EXPECT_EQ(v.value("CC:PRICE_LITERAL"), "six hundred and thirty-one euro 20");
    EXPECT_EQ(v.value("CC:DUE_DAYS"), "Payable in 30 calendar days");
    EXPECT_EQ(v.value("CC:VAT_TEXT"), "Към навлото не се начислява ДДС.");

    // A contract prints Bulgarian texts, also for a foreign client.
    d.isContract = true;
    // For a contract the VAT text is in upper case. The due-days text keeps daysKind as given,
    // even when it is English.
    d.withVat = true;
    v = ClientDocumentPrintValues(d);
    EXPECT_EQ(v.value("CC:VAT_TEXT"), "ПЛЮС 20% ДДС");
    EXPECT_EQ(v.value("CC:DUE_DAYS"), "платими 30 calendar days");
    EXPECT_EQ(v.value("CC:CARGO_EN"), "Палети, 13.60 лин. м., 33 бр. Бруто: 24000 кг. \r\nстъкло");
}

// The national freight of a confirmation or contract names the currency of its
// date; the currency chosen that is the national one of the date prints as
// national too, and the lev chosen in 2026 is a foreign currency like any other.
TEST(ClientDocPrint, NationalFreightFollowsTheDocumentDate)
{
    // Each case gives a document date, the foreign flag, the chosen currency and both amounts, and
    // checks the due text and the amount in words.
    struct Case {
        QDate date;
        bool foreign;
        const char *code;      // the chosen currency, "" for none
        double price, amount;  // PRICE, KV_CURRENCY_PAY_PRICE
        const char *due, *words;
    };
    // In 2025 the national currency is the lev, even when BGN is chosen for a foreign client, so
    // these print in лв. From 2026 it is the euro. The lev chosen in 2026 prints as a foreign
    // currency, from dueAsShown.
    const Case cases[] = {
        {QDate(2025, 12, 31), false, "", 120.05, 0, "120.05 лв", "сто и двадесет лева и 05 ст."},
        {QDate(2025, 12, 31), true, "BGN", 120.05, 120.05, "120.05 лв", "one hundred and twenty leva and 05 stotinki"},
        {QDate(2026, 1, 1), false, "", 120.05, 0, "120.05 EUR", "сто и двадесет евро и 05 евроцента"},
        {QDate(2026, 1, 2), true, "", 120.05, 0, "120.05 EUR", "one hundred and twenty euro and 05 cents"},
        // The euro chosen for a 2026 document: no rate, its own amount when the national box is empty.
        {QDate(2026, 2, 1), false, "EUR", 0, 61.38, "61.38 EUR", "шестдесет и едно евро и 38 евроцента"},
        {QDate(2026, 2, 1), false, "BGN", 61.38, 120.05, "120.05 BGN", "сто и двадесет лева 05"},
    };
    for (const Case &c : cases) {
        TClientDocPrint d;
        d.documentDate = c.date;
        d.foreign = c.foreign;
        d.price = c.price;
        d.currencyCode = c.code;
        // The currency name follows the code: the lev for BGN, otherwise the euro.
        d.currencyName = QString::fromUtf8(c.code) == "BGN" ? QStringLiteral("Български лев") : QStringLiteral("Евро");
        d.currencyAmount = c.amount;
        // dueAsShown is built from the currency amount. It is only printed when the currency
        // counts as foreign, as the BGN case in 2025 shows with "120.05 лв".
        d.dueAsShown = QStringLiteral("%1 %2").arg(QString::number(c.amount, 'f', 2), QString::fromUtf8(c.code));
        const QMap<QString, QString> v = ClientDocumentPrintValues(d);
        EXPECT_EQ(v.value("CC:DUE"), QString::fromUtf8(c.due)) << c.date.toString().toStdString() << c.code;
        EXPECT_EQ(v.value("CC:PRICE_LITERAL"), QString::fromUtf8(c.words)) << c.date.toString().toStdString() << c.code;
    }
    // A new document without a date yet: today's currency.
    const FixedClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    TClientDocPrint d;
    d.price = 10;
    EXPECT_EQ(ClientDocumentPrintValues(d).value("CC:DUE"), "10.00 EUR");
}

}  // namespace
