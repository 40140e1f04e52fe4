// The archive rules of the data module against the Firebird test server:
// a backup and the restore that replaces the database only when everything
// succeeded.

#include "app/schema/schema_updates.h"
#include "app/tdm.h"
#include "db/attachment.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "framework/settings/settings.h"
#include "support/db/test_database.h"
#include "support/server/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using Snapshot = std::map<QString, qint64>;

// The program's database in the server's data folder, with a data module
// pointed at it in local mode; files are removed at the end.
class ServerArchive : public ::testing::Test
{
protected:
    // Skips the test when no Firebird test server is reachable; otherwise copies a database with
    // sample rows into the server's data folder and connects a data module to it. The file names
    // carry the process id and the test name, so concurrent runs and tests do not share files.
    void SetUp() override
    {
        const auto s = testserver::testServer();
        if (!s)
            GTEST_SKIP() << "the Firebird test server (CTest fixture fbserver) is not running";
        server = *s;
        ASSERT_TRUE(dir.isValid());
        const QString stem = QStringLiteral("archive-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path = server.databasePath(stem + QStringLiteral(".fdb"));
        previous = server.databasePath(stem + QStringLiteral(".oldFDB"));
        // Leftovers of an earlier run under the same names are removed before the copy.
        RemoveFiles();
        PlaceDatabase(path, testsupport::TestDatabase::Content::SampleRows);
        // Settings go to a file in the temporary folder, which is removed with it.
        settings.SetFileName(dir.filePath(QStringLiteral("karvonel.xdb")));
        dm = std::make_unique<Tdm>();
        dm->SetProgramPath(dir.filePath(QStringLiteral("karvonel")));
        dm->SetSettings(&settings);
        dm->ConnectPauseMs = 0;
        // Zero pauses keep connecting and the archive steps from waiting.
        dm->ArchivePauseMs = 0;
        dm->TargetDatabaseVersion = Tdm::DatabaseVersion;
        // Local mode against the external server, not the embedded one; all connection fields are
        // set before ApplyConnectionParams and Connect use them.
        dm->EmbeddedServer = false;
        dm->LocalMode = true;
        dm->ServerHost = server.address();
        dm->DatabaseFile = path;
        dm->DatabasePassword = server.password;
        dm->ApplyConnectionParams();
        ASSERT_TRUE(dm->Connect());
    }
    void TearDown() override
    {
        // The data module is destroyed first, so its connection ends before the database files are
        // deleted.
        dm.reset();
        RemoveFiles();
    }
    void RemoveFiles()
    {
        // Covers the database, the previous copy a restore leaves and the temporary restore file;
        // the paths are empty when SetUp skipped before setting them.
        for (const QString &f : {path, previous, path + QStringLiteral(".restoring")})
            if (!f.isEmpty())
                QFile::remove(f);
    }
    void PlaceDatabase(const QString &target, testsupport::TestDatabase::Content content)
    {
        QFile::remove(target);
        // The template of the current version is copied, and owner, group and others get read and
        // write so the server's process can open the copy.
        ASSERT_TRUE(QFile::copy(testsupport::TemplateDatabase(testsupport::TestDatabase::Version::Current, content),
                                target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther);
    }
    db::ConnectionParams Params(const QString &file) const
    {
        db::ConnectionParams p;
        // Firebird's host:path form, so the file is opened through the test server.
        p.database = server.address() + u':' + file;
        p.password = server.password;
        return p;
    }
    db::ServiceParams Services() const
    {
        // Service manager parameters for the same server, used to back up databases the data
        // module is not connected to.
        db::ServiceParams p;
        p.host = server.address();
        p.password = server.password;
        return p;
    }
    // Per user table its row count, per DOUBLE PRECISION column its sum in cents.
    Snapshot Take(const QString &file) const
    {
        Snapshot s;
        db::Attachment att;
        att.attach(Params(file));
        db::Transaction tr(att);
        db::Statement tables(att, tr,
                             QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where "
                                            "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"));
        db::Cursor t = tables.open();
        for (const db::Row &row : t.fetchAll()) {
            const QString table = row.value(0).toString();
            db::Statement count(att, tr, QStringLiteral("select count(*) from \"%1\"").arg(table));
            db::Cursor c = count.open();
            c.fetch();
            s[table] = c.row().value(0).toLongLong();
        }
        db::Statement cols(att, tr,
                           QStringLiteral("select trim(rf.RDB$RELATION_NAME), trim(rf.RDB$FIELD_NAME) "
                                          "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = "
                                          "rf.RDB$FIELD_SOURCE join RDB$RELATIONS r on r.RDB$RELATION_NAME = "
                                          "rf.RDB$RELATION_NAME where f.RDB$FIELD_TYPE = 27 and "
                                          "coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$VIEW_BLR is null"));
        db::Cursor cc = cols.open();
        for (const db::Row &row : cc.fetchAll()) {
            db::Statement sum(att, tr, QStringLiteral("select sum(\"%2\") from \"%1\"")
                                           .arg(row.value(0).toString(), row.value(1).toString()));
            db::Cursor c = sum.open();
            c.fetch();
            s[row.value(0).toString() + u'.' + row.value(1).toString()] =
                std::llround(c.row().value(0).toDouble() * 100);
        }
        // All counts and sums are read in one transaction, committed at the end.
        tr.commit();
        return s;
    }
    QVariant Value(const QString &file, const QString &sql) const
    {
        db::Attachment att;
        att.attach(Params(file));
        db::Transaction tr(att);
        db::Statement q(att, tr, sql);
        db::Cursor c = q.open();
        // Returns the first column of the first row, or an invalid QVariant when the query yields
        // no row; the cursor is closed before the commit.
        const QVariant v = c.fetch() ? c.row().value(0) : QVariant();
        c.close();
        tr.commit();
        return v;
    }
    // Counts keys of a that are missing or different in b, reporting each as a non-fatal failure,
    // plus one if b has more keys than a; b's extra keys are not named. a {X:1, Y:2} and b {X:1,
    // Y:3, Z:0} give 2.
    static int Mismatches(const Snapshot &a, const Snapshot &b)
    {
        int n = 0;
        for (const auto &[key, value] : a) {
            const auto it = b.find(key);
            if (it == b.end() || it->second != value) {
                ADD_FAILURE() << key.toStdString() << ": " << value << " vs "
                              << (it == b.end() ? std::string("missing") : std::to_string(it->second));
                ++n;
            }
        }
        return n + int(b.size() > a.size());
    }
    QString Backup(const QString &name)
    {
        const QString file = dir.filePath(name);
        QString error;
        // A failed backup is only an expectation, so the caller still gets the path and the test
        // goes on.
        EXPECT_TRUE(dm->BackupDatabase(file, &error)) << error.toStdString();
        return file;
    }

    testserver::TestServer server;
    QTemporaryDir dir;
    QString path;
    QString previous;
    TXMLSettings settings;
    std::unique_ptr<Tdm> dm;
};

TEST_F(ServerArchive, RoundTripBringsBackEveryRowAndKeepsThePreviousDatabaseOnline)
{
    // Cyrillic text and a decimal price, so the round trip checks both character data and numeric
    // values.
    dm->ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CLIENT_CONTACT, PRICE, TOTAL_WEIGHT) "
                               "values (1001, 1, 'Иван Петров', 1234.56, NULL)"));
    dm->ExecSQL(QStringLiteral("insert into RFQ_PAYMENTS (ID, PAY_DATE, AMT, NOTES) "
                               "values (1, '2009-03-05', 99.99, 'Плащане по фактура')"));
    // Committed while keeping the transaction open, so the separate attachment used by Take sees
    // the rows.
    dm->IBTransaction.CommitRetaining();
    const Snapshot atBackup = Take(path);
    const QString archive = Backup(QStringLiteral("round.DBbackup"));
    EXPECT_TRUE(dm->IsConnected()) << "the backup keeps the connection";

    // Changed after the backup: added, changed, deleted.
    dm->ExecSQL(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (500, 1, 'Варна', NULL)"));
    dm->ExecSQL(QStringLiteral("update RFQ_CONFIRM set PRICE = 1.01 where ID = 1001"));
    dm->ExecSQL(QStringLiteral("delete from RFQ_PAYMENTS where ID = 1"));
    dm->IBTransaction.CommitRetaining();
    // The changes must show in the snapshot, or the later comparison would prove nothing.
    ASSERT_NE(Take(path), atBackup);

    QString error;
    // The restore reconnects and reopens the lookups, and the data equals the state at backup,
    // Cyrillic text included.
    ASSERT_TRUE(dm->RestoreDatabase(archive, &error)) << error.toStdString();
    EXPECT_TRUE(dm->IsConnected());
    EXPECT_TRUE(dm->qCountries.Active()) << "the lookups are open again";
    EXPECT_EQ(Mismatches(atBackup, Take(path)), 0);
    EXPECT_EQ(dm->QueryValue(QStringLiteral("select CLIENT_CONTACT from RFQ_CONFIRM where ID = 1001")).toString(),
              QStringLiteral("Иван Петров"));
    // No user index is left inactive, and a duplicate key insert must throw, showing the primary
    // key is enforced again.
    EXPECT_EQ(Value(path, QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_INACTIVE = 1 "
                                         "and coalesce(RDB$SYSTEM_FLAG, 0) = 0")).toInt(), 0);
    EXPECT_THROW(dm->ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID) values (1001, 1)")), db::DbError)
        << "the primary key of RFQ_CONFIRM is active";
    // No temporary restore file is left, and the replaced database is kept under the previous name
    // and still opens, holding the city added after the backup.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".restoring")));

    // The previous database is online and holds the changed state.
    EXPECT_EQ(Value(previous, QStringLiteral("select NAME from CITIES where ID = 500")).toString(),
              QStringLiteral("Варна"));
}

TEST_F(ServerArchive, BadArchivesLeaveTheDatabaseAsItWas)
{
    // A good archive whose bytes also feed the damaged cases below.
    const QString good = Backup(QStringLiteral("good.DBbackup"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();
    goodFile.close();

    // A good archive of a database that is not the program's.
    const QString otherDb = server.databasePath(QStringLiteral("archive-other-%1.fdb").arg(QCoreApplication::applicationPid()));
    // A database of another program with a single table is created, backed up through the service
    // manager and deleted, giving a valid archive that is not the program's.
    QFile::remove(otherDb);
    {
        db::Attachment att;
        att.create(Params(otherDb));
        db::Transaction tr(att);
        att.executeImmediate(tr, QStringLiteral("create table R (ID integer not null primary key)"));
        tr.commit();
        att.detach();
    }
    const QString foreign = dir.filePath(QStringLiteral("foreign.DBbackup"));
    {
        QFile out(foreign);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        db::ServiceManager(Services()).backup(otherDb, out);
    }
    QFile::remove(otherDb);

    // Writes the bytes to a file in the temporary folder and returns its path.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return f.fileName();
    };
    // An older previous database that must stay untouched by failures.
    {
        // A previous file holding the bytes older, which every failed restore below must leave as
        // it is.
        QFile old(previous);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    const Snapshot before = Take(path);
    const struct {
        const char *what;
        QString file;
        QString text;  // part of the error; empty: any
    } cases[] = {
        {"half an archive", write(QStringLiteral("half.DBbackup"), bytes.left(bytes.size() / 2)), {}},
        {"an empty file", write(QStringLiteral("empty.DBbackup"), {}), {}},
        {"a text file", write(QStringLiteral("text.DBbackup"), "not an archive\r\n"), {}},
        {"another program's database", foreign, TBaseDM::ForeignArchiveText},
    };
    // For each bad archive the restore fails with some error, the exact foreign-archive text where
    // one is given, while the connection stays, no temporary file remains and the previous file
    // keeps its bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(dm->RestoreDatabase(c.file, &error));
        EXPECT_FALSE(error.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(error, c.text);
        }
        EXPECT_TRUE(dm->IsConnected());
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".restoring")));
        QFile old(previous);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("older"));
    }
    // The data is unchanged after all the failures, and the good archive then restores, so the
    // failures left nothing blocking.
    EXPECT_EQ(Mismatches(before, Take(path)), 0);

    QString error;
    EXPECT_TRUE(dm->RestoreDatabase(good, &error)) << error.toStdString();
    EXPECT_TRUE(dm->IsConnected());
}

TEST_F(ServerArchive, AnotherAttachmentRefusesTheRestoreUntilItIsGone)
{
    const QString archive = Backup(QStringLiteral("inuse.DBbackup"));
    // A second attachment to the same database, as another station would hold it.
    auto other = std::make_unique<db::Attachment>();
    other->attach(Params(path));

    QString error;
    EXPECT_FALSE(dm->RestoreDatabase(archive, &error));
    // The restore is refused with the in-use text before anything is moved: no previous file
    // appears, and both attachments keep working.
    EXPECT_EQ(error, TBaseDM::DatabaseInUseText);
    EXPECT_FALSE(QFileInfo::exists(previous));
    EXPECT_TRUE(dm->IsConnected());
    EXPECT_NO_THROW({
        db::Transaction tr(*other);
        db::Statement q(*other, tr, QStringLiteral("select count(*) from CITIES"));
        q.open();
    }) << "the other station still works";

    // Once the other attachment is gone the same archive restores, and a previous file appears.
    other.reset();
    EXPECT_TRUE(dm->RestoreDatabase(archive, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(previous));
}

TEST_F(ServerArchive, AnOlderDatabaseIsBroughtToTheCurrentVersionRightAfterTheSwap)
{
    // A template of an older schema version is copied to the server, backed up through the service
    // manager and deleted, so only its archive remains.
    const QString older = server.databasePath(QStringLiteral("archive-older-%1.fdb").arg(QCoreApplication::applicationPid()));
    QFile::remove(older);
    ASSERT_TRUE(QFile::copy(testsupport::TemplateDatabase(testsupport::TestDatabase::Version::V30072,
                                                          testsupport::TestDatabase::Content::InitialData),
                            older));
    QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                     | QFileDevice::WriteOther);
    const QString archive = dir.filePath(QStringLiteral("older.DBbackup"));
    {
        QFile out(archive);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        db::ServiceManager(Services()).backup(older, out);
    }
    QFile::remove(older);
    // The routine runs the schema updates on the data module's own connection and transaction,
    // from the stored version to the target.
    dm->SchemaUpdateRoutine = [this](int stored, int target, QString *error) {
        return schema::RunSchemaUpdates(dm->IBDatabase.Attachment(), dm->IBTransaction.Handle(), stored, target,
                                        error);
    };
    QString error;
    ASSERT_TRUE(dm->RestoreDatabase(archive, &error)) << error.toStdString();
    EXPECT_TRUE(dm->IsConnected());
    // The configuration value with id 101 is expected to equal the current DatabaseVersion once
    // the restore has finished.
    EXPECT_EQ(dm->GetConfigValueById(101), QString::number(Tdm::DatabaseVersion));
}

TEST_F(ServerArchive, FailedBackupLeavesNoFileAndKeepsAnOlderOneOfTheName)
{
    // A folder that cannot be made (a file stands in its place).
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        // A plain file named blocker, so a backup path beneath it cannot get its folder.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString error;
    EXPECT_FALSE(dm->BackupDatabase(blocker + QStringLiteral("/x.DBbackup"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Hidden files are listed too, so a leftover temporary file would fail this; only blocker may
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("blocker")});
    EXPECT_TRUE(dm->IsConnected());

    // The service fails (the database is gone): an older file of the name stays.
    const QString same = dir.filePath(QStringLiteral("20090305_1432.DBbackup"));
    {
        QFile f(same);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older backup");
    }
    // Pointing the data module at a missing database makes the backup service fail; the path is
    // set back right after so later steps and TearDown use the real database.
    dm->DatabaseFile = server.databasePath(QStringLiteral("no-such-database.fdb"));
    EXPECT_FALSE(dm->BackupDatabase(same, &error));
    dm->DatabaseFile = path;
    QFile f(same);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The older file keeps its content, and no second file with that name part appears.
    EXPECT_EQ(f.readAll(), QByteArray("older backup"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("20090305")).size(), 1);
}

}  // namespace
