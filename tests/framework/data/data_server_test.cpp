// What crosses workstations, on the Firebird test server: several processes
// drawing one counter, and the server's users.

#include "framework/data/basedm.h"
#include "framework/data/dataset.h"
#include "framework/forms/application.h"
#include "framework/forms/messagerecorder.h"

#include "db/services.h"
#include "support/db/test_database.h"
#include "support/server/test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// A copy of a fresh database in the server's data folder, removed afterwards.
class ServerDatabase
{
public:
    // The process id in the name keeps test runs working at the same time off each other's files;
    // a leftover file is removed before the template with sample rows is copied in, and a failed
    // copy throws.
    ServerDatabase(const testserver::TestServer &server, const QString &name)
        : m_path(server.databasePath(name + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".fdb")))
    {
        QFile::remove(m_path);
        const QString source = testsupport::TemplateDatabase(testsupport::TestDatabase::Version::Current,
                                                             testsupport::TestDatabase::Content::SampleRows);
        if (!QFile::copy(source, m_path))
            throw std::runtime_error("cannot copy the database for the server");
        // Read and write for everyone, so the server process can open the file whatever user it
        // runs as.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther);
    }
    // The result of the removal is not checked, so a file the server still holds is left behind
    // without an error.
    ~ServerDatabase() { QFile::remove(m_path); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// ApplyConnectionParams comes after every field is set so the module takes them up; callers
// connect the returned module themselves.
std::unique_ptr<TBaseDM> serverModule(const testserver::TestServer &server, const QString &file)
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

TEST(ServerCounters, FourProcessesDrawOneCounterWithoutDuplicatesOrFailures)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    ServerDatabase database(server, QStringLiteral("counter-race-"));
    constexpr int workers = 4;
    constexpr int each = 1000;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < workers; ++i) {
        auto p = std::make_unique<QProcess>();
        // Each worker is this same test executable run with --draw-counter, the server address,
        // database path, password, number of draws and counter id; it prints one drawn number per
        // line plus a "failures N" line.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--draw-counter"), server.address(), database.path(), server.password,
                  QString::number(each), QStringLiteral("43")});
        processes.push_back(std::move(p));
    }
    QList<int> drawn;
    int failures = 0;
    for (auto &p : processes) {
        // 600000 ms gives each worker up to ten minutes.
        ASSERT_TRUE(p->waitForFinished(600000)) << "a worker did not end";
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
        for (const QByteArray &line : lines) {
            // mid(9) skips the nine characters of "failures ", so "failures 3" adds 3; every other
            // non-empty line is a drawn number.
            if (line.startsWith("failures "))
                failures += line.mid(9).toInt();
            else if (!line.isEmpty())
                drawn << line.toInt();
        }
    }
    const QSet<int> distinct(drawn.begin(), drawn.end());
    // Duplicates are the numbers drawn minus the distinct ones: 4000 drawn with 3998 distinct
    // gives 2.
    const int duplicates = int(drawn.size() - distinct.size());
    std::cout << "counter race: " << workers << " processes drew " << drawn.size() << " numbers, " << duplicates
              << " duplicates, " << failures << " failures" << std::endl;
    // These values go into the gtest report alongside the printed summary.
    RecordProperty("drawn", int(drawn.size()));
    RecordProperty("duplicates", duplicates);
    RecordProperty("failures", failures);
    // 4 workers × 1000 draws each = 4000 numbers.
    EXPECT_EQ(drawn.size(), workers * each);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(failures, 0);

    // The counter stands just above every number handed out.
    auto dm = serverModule(server, database.path());
    ASSERT_TRUE(dm->Connect());
    EXPECT_EQ(dm->QueryInteger(QStringLiteral("select VAL from COUNTERS where ID = 43")),
              *std::max_element(drawn.begin(), drawn.end()) + 1);
}

TEST(ServerUsers, EnsureServerUserAddsTheUserWhoCanThenWork)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    // Skipped unless the server's password matches the program's built-in one, since the test
    // depends on it.
    if (server.password != TBaseDM::DefaultServerPassword)
        GTEST_SKIP() << "the test server's SYSDBA password is not the program's built-in one";
    ServerDatabase database(server, QStringLiteral("users-"));
    // The process id in the user name keeps separate runs from adding or deleting each other's
    // user.
    const QString user = QStringLiteral("KVTEST%1").arg(QCoreApplication::applicationPid());
    db::ServiceParams sp;
    sp.host = server.address();
    sp.password = server.password;
    // The destructor deletes the user even when an assertion ends the test early; exceptions are
    // swallowed because a destructor must not throw.
    struct RemoveUser {
        db::ServiceParams sp;
        QString user;
        ~RemoveUser()
        {
            try {
                db::ServiceManager svc(sp);
                if (svc.hasUser(user))
                    svc.deleteUser(user);
            } catch (...) {
            }
        }
    } cleanup{sp, user};
    // The user must be absent beforehand, so the first call really has to add it.
    ASSERT_FALSE(db::ServiceManager(sp).hasUser(user));

    auto dm = serverModule(server, database.path());
    dm->DatabaseUser = user;
    dm->DatabasePassword = QStringLiteral("pw-1");
    dm->ApplyConnectionParams();
    QStringList boxes;
    // The error box is replaced so every caption is recorded instead of shown; an empty list means
    // no error was reported.
    dm->ErrorBox = [&](const QString &caption, const QString &) { boxes << caption; };
    EXPECT_TRUE(dm->EnsureServerUser());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(db::ServiceManager(sp).hasUser(user));
    // A second call with the user already present still answers true.
    EXPECT_TRUE(dm->EnsureServerUser());  // present now: nothing to add

    // The configured user reads, writes and draws counters.
    ASSERT_TRUE(dm->Connect());
    // The sample rows hold two cities; reading, writing and drawing counter 9 show the new user
    // can work on the database.
    EXPECT_EQ(dm->QueryInteger(QStringLiteral("select count(*) from CITIES")), 2);
    EXPECT_EQ(dm->ExecSQL(QStringLiteral("update CITIES set POST_CODE = '1001' where ID = 1")), 1);
    EXPECT_GT(dm->GetCounterValue(9), 0);

    // EnsureServerUser closes an open connection and opens it again.
    EXPECT_TRUE(dm->EnsureServerUser());
    EXPECT_TRUE(dm->IsConnected());
    EXPECT_EQ(dm->QueryValue(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "1001");
}

// One workstation: a data module on the server and the clients as a list or
// an editor holds them, every column written back by key.
struct Station {
    // Throws when the connection fails; the dataset shares the module's IBTransaction, so
    // ProcessIdle on the module governs this dataset's writes.
    Station(const testserver::TestServer &server, const QString &file) : dm(serverModule(server, file))
    {
        if (!dm->Connect())
            throw std::runtime_error("cannot connect to the test server");
        clients.SetTransaction(&dm->IBTransaction);
        clients.SetSelectSQL(QStringLiteral("select * from CLIENTS order by ID"));
        clients.SetRefreshSQL(QStringLiteral("select * from CLIENTS where ID = :ID"));
        clients.Open();
        QStringList sets;
        // The update is built only after Open, once the columns are known: columns ID and NAME
        // would give "update CLIENTS set ID = :ID, NAME = :NAME where ID = :OLD_ID".
        for (int i = 0; i < clients.FieldCount(); ++i)
            sets << clients.Fields(i).FieldName() + QStringLiteral(" = :") + clients.Fields(i).FieldName();
        clients.SetModifySQL(QStringLiteral("update CLIENTS set ") + sets.join(QStringLiteral(", "))
                             + QStringLiteral(" where ID = :OLD_ID"));
        clients.SetDeleteSQL(QStringLiteral("delete from CLIENTS where ID = :OLD_ID"));
    }
    void edit(const QString &name, const QString &address)
    {
        // Puts the current row into Edit and sets two fields; nothing reaches the database until
        // Post.
        clients.Edit();
        clients.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        clients.FieldByName(QStringLiteral("ADDRESS")).SetAsString(address);
    }
    QString stored(const char *column)
    {
        // ProcessIdle runs first, so this station's own pending writes are ended before it reads.
        dm->ProcessIdle();
        return dm->QueryValue(QStringLiteral("select %1 from CLIENTS where ID = 1").arg(QLatin1String(column)))
            .toString();
    }
    // Reads the dataset's buffer, not the database, so it shows what was typed even when the save
    // was refused.
    QString field(const char *name) const { return clients.FieldByName(QString::fromLatin1(name)).AsString(); }

    std::unique_ptr<TBaseDM> dm;
    TDataSet clients;
};

TEST(ServerTwoStations, TheSecondSaveOfOneClientIsRefusedAndChangesNothingUntilReloaded)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    ServerDatabase database(server, QStringLiteral("two-stations-"));
    Station a(server, database.path());
    Station b(server, database.path());

    a.edit(QStringLiteral("Клиент А"), QStringLiteral("ул. А 1"));
    b.edit(QStringLiteral("Клиент Б"), QStringLiteral("ул. Б 2"));
    // A saves and then commits, while B is still editing the row as it read it before A's change.
    a.clients.Post();
    a.dm->ProcessIdle();  // committed: the other station reads it now
    try {
        b.clients.Post();
        FAIL() << "the second save overwrote the first";
    } catch (const EDataChanged &e) {
        EXPECT_FALSE(e.Deleted());
        EXPECT_EQ(e.Message(), EDataChanged::Text);
    }
    // Nothing written; the typed values stay to be copied.
    EXPECT_EQ(b.clients.State(), TDataSetState::Edit);
    EXPECT_EQ(b.field("NAME"), "Клиент Б");
    EXPECT_EQ(b.field("ADDRESS"), "ул. Б 2");
    EXPECT_EQ(a.stored("NAME"), "Клиент А");
    EXPECT_EQ(a.stored("ADDRESS"), "ул. А 1");

    // Reloaded, the same save goes through.
    b.clients.Cancel();
    b.clients.RefreshRecord();
    EXPECT_EQ(b.field("NAME"), "Клиент А");
    b.edit(QStringLiteral("Клиент Б"), QStringLiteral("ул. А 1"));
    b.clients.Post();
    EXPECT_EQ(b.stored("NAME"), "Клиент Б");
    EXPECT_EQ(a.stored("NAME"), "Клиент Б");

    // Saved twice in a row by one station: its own write never refuses it.
    b.edit(QStringLiteral("Клиент Б2"), QStringLiteral("ул. А 1"));
    // ProcessIdle between the two saves; the second still goes through, so B's own committed write
    // is not taken for another station's change.
    b.clients.Post();
    b.dm->ProcessIdle();
    b.edit(QStringLiteral("Клиент Б3"), QStringLiteral("ул. А 1"));
    b.clients.Post();
    b.dm->ProcessIdle();
    EXPECT_EQ(a.stored("NAME"), "Клиент Б3");
}

TEST(ServerTwoStations, ARowHeldByAnOpenTransactionIsAConflictAtOnceAndADeletedRowIsTold)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    ServerDatabase database(server, QStringLiteral("two-stations-lock-"));
    Station a(server, database.path());
    Station b(server, database.path());

    // A has saved but not yet committed: it holds the row.
    a.edit(QStringLiteral("Клиент А"), QStringLiteral("ул. А 1"));
    // Without ProcessIdle, A's transaction stays open and keeps the lock on the row.
    a.clients.Post();
    b.edit(QStringLiteral("Клиент Б"), QStringLiteral("ул. Б 2"));
    QElapsedTimer clock;
    clock.start();
    // The conflict must come within 5000 ms, so the save does not wait on the lock; B stays in
    // Edit, and its ProcessIdle ends the failed attempt.
    EXPECT_THROW(b.clients.Post(), EDataConflict);
    EXPECT_LT(clock.elapsed(), 5000) << "waited for the other station's lock";
    EXPECT_EQ(b.clients.State(), TDataSetState::Edit);
    b.dm->ProcessIdle();

    // Committed, the row is another one than B read: refused as changed.
    a.dm->ProcessIdle();
    EXPECT_THROW(b.clients.Post(), EDataChanged);
    b.clients.Cancel();
    b.dm->ProcessIdle();

    // A deletes the row B has open.
    b.clients.RefreshRecord();
    a.clients.Delete();
    a.dm->ProcessIdle();
    b.edit(QStringLiteral("Клиент Б"), QStringLiteral("ул. Б 2"));
    try {
        b.clients.Post();
        FAIL() << "posted a row that was deleted";
    } catch (const EDataChanged &e) {
        EXPECT_TRUE(e.Deleted());
        EXPECT_EQ(e.Message(), EDataChanged::DeletedText);
    }
    b.dm->ProcessIdle();
    // A count of 0 shows the refused save did not put the row back.
    EXPECT_EQ(b.dm->QueryInteger(QStringLiteral("select count(*) from CLIENTS where ID = 1")), 0);
}

// After the connection is lost: every operation fails, the user is told
// once, the typed values stay, and the data module lets go of the connection.
void expectLostConnectionToldOnce(Station &station)
{
    // The once-only flag is cleared so an earlier test cannot hide the message; the recorder
    // captures messages instead of showing them.
    ResetConnectionLostTold();
    TMessageRecorder messages;
    station.edit(QStringLiteral("Клиент Нов"), QStringLiteral("ул. Нова 3"));
    const auto operations = std::vector<std::function<void()>>{
        [&] { station.clients.Post(); },
        [&] { station.dm->QueryValue(QStringLiteral("select NAME from CLIENTS where ID = 1")); },
        [&] { station.dm->ProcessIdle(); station.dm->ExecSQL(QStringLiteral("update CLIENTS set NAME = NAME")); },
    };
    for (const auto &operation : operations) {
        try {
            // Each failure goes through HandleException as the application handles it, yet three
            // failures may produce only one message.
            operation();
            ADD_FAILURE() << "an operation went through without a connection";
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
    ASSERT_EQ(messages.Count(), 1) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(messages.Last().Text, ConnectionLostText);
    EXPECT_EQ(messages.Last().Type, mtError);
    EXPECT_EQ(station.clients.State(), TDataSetState::Edit);
    EXPECT_EQ(station.field("NAME"), "Клиент Нов");

    // Closing: the data module lets go of the dead connection.
    station.clients.Cancel();
    // Disconnect may throw a lost-connection error or return; either way the module must end
    // unconnected.
    try {
        station.dm->Disconnect();
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isLostConnection()) << e.what();
    }
    EXPECT_FALSE(station.dm->IsConnected());
    // Cleared again so later tests start with the flag unset.
    ResetConnectionLostTold();
}

TEST(ServerLostConnection, EndedByTheServerIsToldOnceAndTheNextStartConnectsAgain)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    ServerDatabase database(server, QStringLiteral("lost-"));
    Station station(server, database.path());
    // current_connection is the id of the station's own attachment; deleting that row from
    // MON$ATTACHMENTS on an admin connection ends it on the server.
    const int id = station.dm->QueryInteger(QStringLiteral("select current_connection from rdb$database"));
    station.dm->ProcessIdle();
    {
        // The server ends the station's connection (as an administrator or
        // a server shutting its databases down does).
        auto admin = serverModule(server, database.path());
        ASSERT_TRUE(admin->Connect());
        admin->ExecSQL(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1").arg(id));
        admin->ProcessIdle();
    }
    expectLostConnectionToldOnce(station);

    // The next start connects as usual; nothing of the lost work was stored.
    auto again = serverModule(server, database.path());
    ASSERT_TRUE(again->Connect());
    // "Клиент ООД" is the sample row's name, unchanged because the station's edit was never
    // stored.
    EXPECT_EQ(again->QueryValue(QStringLiteral("select NAME from CLIENTS where ID = 1")).toString(), "Клиент ООД");
}

TEST(ServerLostConnection, AServerThatStopsDuringTheSessionIsToldOnce)
{
    KARVONEL_REQUIRE_TEST_SERVER(shared);  // a server test; this one stops a server of its own
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(KARVONEL_FBSERVER_SCRIPT);
    // Port shared.port + 300 keeps this server apart from the shared one; the script starts a
    // server that keeps its files in the temporary folder.
    ASSERT_EQ(QProcess::execute(script, {QStringLiteral("start"), dir.path(), QString::number(shared.port + 300)}), 0);
    struct Stop {
        QString script, dir;
        // The destructor stops the server even when an assertion returns early.
        ~Stop() { QProcess::execute(script, {QStringLiteral("stop"), dir}); }
    } stop{script, dir.path()};
    // The connection details are read from the env file the script writes into the folder.
    const auto own = testserver::testServerFrom(dir.filePath(QStringLiteral("env")));
    ASSERT_TRUE(own.has_value());
    ServerDatabase database(*own, QStringLiteral("stopped-"));
    Station station(*own, database.path());
    station.dm->ProcessIdle();

    // The server is stopped while the station is connected with nothing pending.
    ASSERT_EQ(QProcess::execute(script, {QStringLiteral("stop"), dir.path()}), 0);
    expectLostConnectionToldOnce(station);
}

TEST(ServerUsers, UnreachableServerAnswersFalse)
{
    TBaseDM dm;
    dm.ServerHost = QStringLiteral("localhost/1");  // nothing listens there
    dm.DatabaseUser = QStringLiteral("NOBODY");
    // With no server reachable, the call answers false rather than throwing.
    EXPECT_FALSE(dm.EnsureServerUser());
}

}  // namespace
