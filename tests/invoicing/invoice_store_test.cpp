// The invoice services against a real database: loaders of both request
// models, lines rebuilt from a loader, uniqueness, cascades, paid sums and
// the number draw, also between two stations on the test server.
#include "invoicing/invoice_store.h"

#include "invoicing/invoice_rules.h"
#include "invoice_fixture.h"
#include "support/server/test_server.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>

using namespace invoicing;

namespace {

struct Loader {
    int id;
    QString owner;
    double bgn;
    int term;
};

std::vector<Loader> Loaders(TBaseDM &dm, int nationality, int rfq)
{
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(InvoiceLoadersSql(nationality));
    q.ParamByName("RFQ").SetAsInteger(rfq);
    q.Open();
    std::vector<Loader> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.FieldByName("ID").AsInteger(), q.FieldByName("OWNER_D").AsString(),
                       q.FieldByName("BGN_PRICE").AsFloat(), q.FieldByName("TERM_DAYS").AsInteger()});
    return out;
}

QStringList Lines(TBaseDM &dm, int invoiceId)
{
    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL("select * from INVOICE_DETAILS where INVOICE_ID = :I order by ROWNUM");
    q.ParamByName("I").SetAsInteger(invoiceId);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << QString("%1|%2|%3|%4|%5")
                   .arg(q.FieldByName("ROWNUM").AsInteger())
                   .arg(q.FieldByName("DETAIL_TEXT").AsString(), q.FieldByName("DETAIL_MEAS").AsString())
                   .arg(q.FieldByName("DETAIL_QTY").AsFloat())
                   .arg(q.FieldByName("DETAIL_PRICE").AsFloat());
    return out;
}

}  // namespace

using InvoiceStore = InvoiceFixture;

TEST_F(InvoiceStore, LoadersOfBothRequestModels)
{
    struct Case {
        int nationality, rfq;
        std::vector<int> ids;
    } cases[] = {
        {1, 10, {201}},       // the older model: its own rows, by the owner's nationality
        {2, 10, {202}},
        {1, 20, {200, 201}},  // a request of this program: the client documents of its loads
        {2, 20, {}},
        {1, 21, {201}},       // the contract's other request
        {1, 0, {}},           // the contract's own cargo row makes no request of key 0
        {1, 99, {}},
    };
    for (const auto &c : cases) {
        std::vector<int> ids;
        for (const auto &l : Loaders(dm, c.nationality, c.rfq))
            ids.push_back(l.id);
        EXPECT_EQ(ids, c.ids) << "nationality " << c.nationality << ", request " << c.rfq;
    }
    const auto l = Loaders(dm, 1, 20);
    EXPECT_EQ(l[0].owner, "Клиент ООД");
    EXPECT_EQ(l[0].bgn, 1500);
    EXPECT_EQ(l[0].term, 15);
    EXPECT_EQ(l[1].owner, "Друг ЕООД");
    EXPECT_EQ(l[1].bgn, 800);

    // Where both models hold rows for a request, the older rows are used.
    dm.ExecSQL("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID) values (1003, 10, 200)");
    EXPECT_EQ(Loaders(dm, 1, 10).size(), 1u);
}

TEST_F(InvoiceStore, LinesRebuiltFromTheLoadsOfTheLoaderOnThisRequest)
{
    AddInvoice(5, 1, QDate(2026, 3, 5));
    dm.ExecSQL("insert into INVOICE_DETAILS (DETAIL_ID, INVOICE_ID, ROWNUM, DETAIL_TEXT, DETAIL_MEAS, DETAIL_QTY, "
               "DETAIL_PRICE) values (900, 5, 1, 'Ръчен ред', 'бр', 2, 10)");

    EXPECT_EQ(RebuildInvoiceLines(dm, 5, 10, 201, 2000), 4);
    EXPECT_EQ(Lines(dm, 5), (QStringList{"1|Превоз  от Германия до България на товар с бр. тегло 12000 кг.|брой|1|0",
                                         "2|Превоз  от Германия до България на товар с бр. тегло 8000.5 кг.|брой|1|0",
                                         "3|Навло|брой|1|2000"}));

    // Contract 201 on request 20: its load of request 20 only.
    EXPECT_EQ(RebuildInvoiceLines(dm, 5, 20, 201, 800), 3);
    EXPECT_EQ(Lines(dm, 5), (QStringList{"1|Превоз  от България до България на товар с бр. тегло 3000 кг.|брой|1|0",
                                         "2|Навло|брой|1|800"}));
    EXPECT_EQ(NextRowNum(dm, 5), 3);

    // A loader without loads gives no line at all; no loader clears them.
    EXPECT_EQ(RebuildInvoiceLines(dm, 5, 99, 201, 800), 1);
    EXPECT_TRUE(Lines(dm, 5).isEmpty());
    RebuildInvoiceLines(dm, 5, 10, 201, 2000);
    RebuildInvoiceLines(dm, 5, 10, 0, 0);
    EXPECT_TRUE(Lines(dm, 5).isEmpty());
    EXPECT_EQ(NextRowNum(dm, 5), 1);
}

TEST_F(InvoiceStore, LoaderUniquenessWithinTheRequest)
{
    AddInvoice(5, 1, QDate(2026, 3, 5), 10, 201);
    EXPECT_EQ(LoaderInvoiceCount(dm, 201, 10, 6), 1);  // another invoice of the same loader
    EXPECT_EQ(LoaderInvoiceCount(dm, 201, 10, 5), 0);  // its own
    EXPECT_EQ(LoaderInvoiceCount(dm, 201, 20, 6), 0);  // contract 201 of request 20 is another loader

    dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER, RFQ_ID, RFQ_ADDRESS_ID) values (7, 1, 10, 202)");
    EXPECT_EQ(LoaderIntInvoiceCount(dm, 202, 10, 8), 1);
    EXPECT_EQ(LoaderIntInvoiceCount(dm, 202, 10, 7), 0);
    EXPECT_EQ(LoaderIntInvoiceCount(dm, 202, 11, 8), 0);
}

TEST_F(InvoiceStore, CascadesStandOrFallTogether)
{
    AddInvoice(5, 1, QDate(2026, 3, 5), 10, 201);
    RebuildInvoiceLines(dm, 5, 10, 201, 2000);
    dm.ExecSQL("insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values (1, 5, '2026-03-06', 10)");
    dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER) values (7, 1)");
    dm.ExecSQL("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PRICE) values (1, 7, 5)");
    dm.IBTransaction.CommitRetaining();

    // A failure later in the caller's unit takes the deletes back.
    EXPECT_THROW(dm.RunInUnit([&] {
        DeleteInvoiceChildren(dm, 5);
        DeleteIntInvoiceChildren(dm, 7);
        dm.ExecSQL("delete from NO_SUCH_TABLE");
    }),
                 db::DbError);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INVOICE_DETAILS where INVOICE_ID = 5"), 3);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INVOICE_PAYMENTS where INVOICE_ID = 5"), 1);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INT_INVOICE_PMTS where INT_INVOICE_ID = 7"), 1);

    DeleteInvoiceChildren(dm, 5);
    DeleteIntInvoiceChildren(dm, 7);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INVOICE_DETAILS where INVOICE_ID = 5"), 0);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INVOICE_PAYMENTS where INVOICE_ID = 5"), 0);
    EXPECT_EQ(dm.QueryInteger("select count(*) from INT_INVOICE_PMTS"), 0);
}

TEST_F(InvoiceStore, PaidSumsFollowThePayments)
{
    AddInvoice(5, 1, QDate(2026, 3, 5));
    dm.ExecSQL("update INVOICES set PAYSUM = 999 where ID = 5");  // a stale value
    dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER, ACTUAL_PRICE) values (7, 1, 999)");
    auto paysum = [&] { return dm.QueryFloat("select PAYSUM from INVOICES where ID = 5"); };
    auto actual = [&] { return dm.QueryFloat("select ACTUAL_PRICE from INT_INVOICE where ID = 7"); };

    RecalcInvoicePaySum(dm, 5);
    RecalcIntInvoicePaid(dm, 7);
    EXPECT_EQ(paysum(), 0);
    EXPECT_EQ(actual(), 0);
    EXPECT_FALSE(InvoiceHasPayments(dm, 5));

    dm.ExecSQL("insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values (1, 5, '2026-03-06', 400)");
    dm.ExecSQL("insert into INVOICE_PAYMENTS (ID, INVOICE_ID, PAY_DATE, PRICE) values (2, 5, '2026-03-07', 0.1)");
    dm.ExecSQL("insert into INT_INVOICE_PMTS (ID, INT_INVOICE_ID, PRICE) values (1, 7, 600)");
    RecalcInvoicePaySum(dm, 5);
    RecalcIntInvoicePaid(dm, 7);
    EXPECT_DOUBLE_EQ(paysum(), 400.1);
    EXPECT_EQ(actual(), 600);
    EXPECT_TRUE(InvoiceHasPayments(dm, 5));
    EXPECT_DOUBLE_EQ(InvoicePaymentsSum(dm, 5, 1), 0.1);
    EXPECT_DOUBLE_EQ(IntInvoicePaymentsSum(dm, 7), 600);

    dm.ExecSQL("update INVOICE_PAYMENTS set PRICE = 250 where ID = 1");
    RecalcInvoicePaySum(dm, 5);
    EXPECT_DOUBLE_EQ(paysum(), 250.1);

    dm.ExecSQL("delete from INVOICE_PAYMENTS");
    dm.ExecSQL("delete from INT_INVOICE_PMTS");
    RecalcInvoicePaySum(dm, 5);
    RecalcIntInvoicePaid(dm, 7);
    EXPECT_EQ(paysum(), 0);
    EXPECT_EQ(actual(), 0);
}

TEST_F(InvoiceStore, NumberProposalDrawAndDuplicates)
{
    EXPECT_EQ(ProposeInvoiceNumber(dm, QDate(2026, 3, 10)), 1);
    AddInvoice(1, 9, QDate(2026, 3, 10));
    AddInvoice(2, 10, QDate(2026, 3, 9));  // back-dated
    AddInvoice(3, 57, QDate(2025, 12, 30));
    EXPECT_EQ(ProposeInvoiceNumber(dm, QDate(2026, 3, 10)), 11);
    EXPECT_EQ(ProposeInvoiceNumber(dm, QDate(2027, 1, 2)), 1);

    auto draw = [&](int id, const QDate &d, qint64 shown, qint64 proposed, bool first) {
        qint64 n = 0;
        dm.RunInUnit([&] { n = DrawInvoiceNumber(dm, id, d, shown, proposed, first); });
        return n;
    };
    // The proposal is drawn again at the first save: taken meanwhile, or another year.
    EXPECT_EQ(draw(20, QDate(2026, 3, 10), 11, 11, true), 11);
    AddInvoice(4, 11, QDate(2026, 3, 10));
    EXPECT_EQ(draw(20, QDate(2026, 3, 10), 11, 11, true), 12);
    EXPECT_EQ(draw(20, QDate(2025, 12, 31), 11, 11, true), 58);
    // A typed number is kept when free in its year, refused when taken.
    EXPECT_EQ(draw(20, QDate(2026, 3, 10), 57, 11, true), 57);
    EXPECT_EQ(draw(1, QDate(2026, 3, 10), 9, 0, false), 9);  // its own number
    try {
        draw(20, QDate(2026, 5, 1), 9, 11, true);
        FAIL() << "a number of another invoice was accepted";
    } catch (const EInvoiceRefused &e) {
        EXPECT_EQ(e.text(), "Вече има фактура с № 0000000009 през 2026 г.!");
    }
    EXPECT_THROW(draw(3, QDate(2026, 1, 1), 10, 0, false), EInvoiceRefused);

    // Foreign invoices: one running sequence over the years.
    EXPECT_EQ(ProposeForeignInvoiceNumber(dm), 1);
    dm.ExecSQL("insert into INT_INVOICE (ID, INUMBER, IDATE) values (7, 41, '2025-12-30')");
    EXPECT_EQ(ProposeForeignInvoiceNumber(dm), 42);
    qint64 n = 0;
    dm.RunInUnit([&] { n = DrawForeignInvoiceNumber(dm, 8, 42, 42, true); });
    EXPECT_EQ(n, 42);
    try {
        dm.RunInUnit([&] { DrawForeignInvoiceNumber(dm, 8, 41, 42, true); });
        FAIL() << "a foreign number of another invoice was accepted";
    } catch (const EInvoiceRefused &e) {
        EXPECT_EQ(e.text(), "Вече има инвойс с № 0000000041!");
    }
}

namespace {

// A copy of a fresh database in the server's data folder, removed afterwards.
class ServerDatabase
{
public:
    ServerDatabase(const testserver::TestServer &server)
        : m_path(server.databasePath(QStringLiteral("invoices-%1.fdb").arg(QCoreApplication::applicationPid())))
    {
        QFile::remove(m_path);
        const QString source = testsupport::TemplateDatabase(testsupport::TestDatabase::Version::Current,
                                                             testsupport::TestDatabase::Content::SampleRows);
        if (!QFile::copy(source, m_path))
            throw std::runtime_error("cannot copy the database for the server");
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    }
    ~ServerDatabase() { QFile::remove(m_path); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

std::unique_ptr<TBaseDM> Station(const testserver::TestServer &server, const QString &file)
{
    auto dm = std::make_unique<TBaseDM>();
    dm->ConnectPauseMs = 0;
    dm->EmbeddedServer = false;
    dm->ServerHost = server.address();
    dm->DatabaseFile = file;
    dm->DatabasePassword = server.password;
    dm->ApplyConnectionParams();
    return dm;
}

void SaveNew(TBaseDM &dm, int id, qint64 number)
{
    dm.ExecSQL(QStringLiteral("insert into INVOICES (ID, NUMBER, IDATE, PLACE, COMPANY, ADDRESS, CITY, "
                              "INVOICE_CREATOR) values (:ID, :N, '2026-03-10', 'София', 'К', 'А', 'С', 'admin')"),
               {{"ID", id}, {"N", number}});
}

}  // namespace

TEST(InvoiceStations, TwoStationsSavingAtOnceGetDifferentNumbers)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    ServerDatabase database(server);
    auto a = Station(server, database.path());
    auto b = Station(server, database.path());
    ASSERT_TRUE(a->Connect());
    ASSERT_TRUE(b->Connect());
    const QDate today(2026, 3, 10);
    // Both open a new invoice at the same moment: the same proposal.
    const qint64 pa = ProposeInvoiceNumber(*a, today);
    const qint64 pb = ProposeInvoiceNumber(*b, today);
    ASSERT_EQ(pa, 1);
    ASSERT_EQ(pb, 1);

    qint64 na = 0, nb = 0;
    {
        // Station A is in the middle of its save...
        TUnitOfWork unitA(a->IBTransaction);
        na = DrawInvoiceNumber(*a, 101, today, pa, pa, true);
        SaveNew(*a, 101, na);
        // ...so station B's save meets the lock and does not store a number.
        EXPECT_THROW(b->RunInUnit([&] { DrawInvoiceNumber(*b, 102, today, pb, pb, true); }), db::DbError);
        unitA.Commit();
    }
    // B's save runs again (as RunInUnit does on a conflict) and draws anew.
    b->RunInUnit(
        [&] {
            nb = DrawInvoiceNumber(*b, 102, today, pb, pb, true);
            SaveNew(*b, 102, nb);
        },
        {}, TBaseDM::ContentionAttempts);
    EXPECT_EQ(na, 1);
    EXPECT_EQ(nb, 2);
    EXPECT_NE(nb, pb);  // the editor says "Фактурата е записана с № 0000000002."
    EXPECT_EQ(a->QueryInteger("select count(distinct NUMBER) from INVOICES"), 2);
    a->Disconnect();
    b->Disconnect();
}
