// The start of the program in network mode on the Firebird test server: a
// configured server user other than SYSDBA reaches the log-in and works.

#include "app/schema/schema_scripts.h"
#include "app/startup_dialogs.h"
#include "app/tdm.h"
#include "db/attachment.h"
#include "db/script.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "framework/forms/messagerecorder.h"
#include "framework/settings/settings.h"
#include "support/db/test_database.h"
#include "support/server/test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder without firebird.conf whose settings name the database on
// the test server and a server user; the database is a copy of a fresh one in
// the server's data folder. Both go with the object, the server user too.
class ServerProgramFolder
{
public:
    // Builds the folder in a fixed order: copy the fresh sample database into the server's data
    // folder, open its file mode, then write the settings. If the copy fails, the constructor
    // throws before any settings exist, and the destructor does not run.
    ServerProgramFolder(const testserver::TestServer &server, const QString &user, const QString &password)
        : m_server(server), m_user(user)
    {
        // The process id in the file name keeps runs apart. The leftover file is removed first
        // because QFile::copy does not overwrite an existing file.
        m_database = server.databasePath(QStringLiteral("startup-%1.fdb").arg(QCoreApplication::applicationPid()));
        QFile::remove(m_database);
        if (!QFile::copy(testsupport::TemplateDatabase(testsupport::TestDatabase::Version::Current,
                                                       testsupport::TestDatabase::Content::SampleRows),
                         m_database))
            throw std::runtime_error("cannot copy the database for the server");
        // Read and write for owner, group and others, since the server opens the file itself, not
        // this process.
        QFile::setPermissions(m_database, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                              | QFileDevice::WriteOther);
        // Only the settings file is written into the temporary folder, so the folder holds no
        // firebird.conf and the start takes the network keys below.
        m_settings.SetFileName(m_dir.filePath(QStringLiteral("karvonel.xdb")));
        m_settings.Open();
        m_settings.WriteString(QStringLiteral("db_server\\network"), QStringLiteral("1"));
        m_settings.WriteString(QStringLiteral("db_server\\host"), server.address());
        m_settings.WriteString(QStringLiteral("db_server\\database"), m_database);
        // The server user can be switched later with Use, which writes the same two keys again.
        Use(user, password);
    }
    // Removes the database file, then deletes the server user if it exists by then. Service errors
    // are swallowed so that the destructor never throws.
    ~ServerProgramFolder()
    {
        QFile::remove(m_database);
        try {
            db::ServiceManager svc(Services());
            if (svc.hasUser(m_user))
                svc.deleteUser(m_user);
        } catch (...) {
        }
    }

    void Use(const QString &user, const QString &password)
    {
        m_settings.WriteString(QStringLiteral("db_server\\user"), user);
        m_settings.WriteString(QStringLiteral("db_server\\pass"), password);
    }

    // The module keeps a pointer to m_settings, so this folder must outlive every module it
    // prepares. Both pauses are zero so the start does not wait.
    void Prepare(Tdm &dm)
    {
        dm.SetProgramPath(m_dir.filePath(QStringLiteral("karvonel")));
        dm.SetSettings(&m_settings);
        dm.StartupPauseMs = 0;
        dm.ConnectPauseMs = 0;
    }

    // Service parameters carry the host and the server's password and leave the user at its
    // default.
    db::ServiceParams Services() const
    {
        db::ServiceParams sp;
        sp.host = m_server.address();
        sp.password = m_server.password;
        return sp;
    }

    // What SYSDBA reads on the database.
    QString Value(const QString &sql) const
    {
        // The database is named by its file name as the server resolves it, not by the local path.
        db::ConnectionParams p;
        p.database = m_server.databaseName(QFileInfo(m_database).fileName());
        p.password = m_server.password;
        db::Attachment att;
        att.attach(p);
        db::Transaction tr(att);
        db::Statement st(att, tr, sql);
        db::Cursor c = st.open();
        // Only the first column of the first row is read; no row gives an empty string.
        const QString v = c.fetch() ? c.value(0).toString() : QString();
        c.close();
        tr.commit();
        att.detach();
        return v;
    }
    // Runs a single statement with executeImmediate and commits it, so later attachments see the
    // change.
    void Exec(const QString &sql) const
    {
        db::ConnectionParams p;
        p.database = m_server.databaseName(QFileInfo(m_database).fileName());
        p.password = m_server.password;
        db::Attachment att;
        att.attach(p);
        db::Transaction tr(att);
        att.executeImmediate(tr, sql);
        tr.commit();
        att.detach();
    }

private:
    // Members are destroyed in reverse order, so m_settings is closed before m_dir deletes the
    // folder that holds its file.
    testserver::TestServer m_server;
    QString m_user;
    QTemporaryDir m_dir;
    QString m_database;
    TXMLSettings m_settings;
};

TEST(ServerStartup, AnotherServerUserReachesTheLogInAndWorks)
{
    // Declares server from the test server or skips the test when none is configured.
    KARVONEL_REQUIRE_TEST_SERVER(server);
    if (server.password != TBaseDM::DefaultServerPassword)
        GTEST_SKIP() << "the test server's SYSDBA password is not the program's built-in one";
    // A per-process name, so the assertion below can require that the user does not exist yet.
    const QString user = QStringLiteral("KVSTART%1").arg(QCoreApplication::applicationPid());
    ServerProgramFolder folder(server, user, QStringLiteral("pw-start"));
    ASSERT_FALSE(db::ServiceManager(folder.Services()).hasUser(user));
    TErrorBoxRecorder boxes;
    TMessageRecorder messages;
    // The database holds a procedure body of an older program, which that
    // user may not replace.
    for (const db::ScriptStatement &st : db::splitScript(schema::ScriptText(QStringLiteral("base/03_procedures.sql"))))
        if (st.text.contains(QStringLiteral("PROCEDURE UPDATE_MRU_ITEMS")))
            folder.Exec(st.text);
    // Counts UPDATE_MRU_ITEMS bodies that run in an autonomous transaction. 0 means the older body
    // is in place, 1 means the start replaced it.
    const QString recentTextsOwnUnit = QStringLiteral(
        "select count(*) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'UPDATE_MRU_ITEMS'"
        " and RDB$PROCEDURE_SOURCE containing 'IN AUTONOMOUS TRANSACTION'");
    ASSERT_EQ(folder.Value(recentTextsOwnUnit), QStringLiteral("0"));

    {
        Tdm dm;
        folder.Prepare(dm);
        int asked = 0;
        // Stands in for the log-in dialog with the sample admin's credentials, and counts how
        // often it is asked.
        dm.UserPrompts.Login = [&](QString &login, QString &password) {
            ++asked;
            login = QStringLiteral("admin");
            password = QStringLiteral("hwolbin");
            return true;
        };
        // On failure, prints the caption of the last error box, if there is one.
        ASSERT_TRUE(dm.Startup()) << (boxes.Count() ? boxes.Last().Caption.toStdString() : std::string());
        EXPECT_EQ(boxes.Count(), 0);
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(dm.LocalMode);
        // The connection keeps the configured server user; the start does not switch it to SYSDBA.
        EXPECT_EQ(dm.IBDatabase.Params.user, user);
        EXPECT_EQ(dm.CurrentUserId, testsupport::sample::AdminUser);

        // The user reads and writes.
        EXPECT_EQ(dm.QueryInteger(QStringLiteral("select count(*) from CITIES")), 2);
        // ExecSQL returns the number of rows changed, here the one city with ID 1.
        EXPECT_EQ(dm.ExecSQL(QStringLiteral("update CITIES set POST_CODE = '1001' where ID = 1")), 1);
        // The sample holds two cities (IDs 1 and 2), so a new key from the counter must be above
        // 2.
        const int city = dm.AddCity(testsupport::sample::CountryBG, QStringLiteral("Варна"), QStringLiteral("9000"),
                                    QStringLiteral("Varna"));
        EXPECT_GT(city, 2);
        dm.ProcessIdle();
    }
    // Read back through a separate attachment after the module is gone, which shows that both
    // writes were committed.
    EXPECT_EQ(folder.Value(QStringLiteral("select POST_CODE from CITIES where ID = 1")), QStringLiteral("1001"));
    EXPECT_EQ(folder.Value(QStringLiteral("select NAME from CITIES where NAME_ENG = 'Varna'")), QStringLiteral("Варна"));
    // Still 0: the start under the other user left the older procedure body as it was.
    EXPECT_EQ(folder.Value(recentTextsOwnUnit), QStringLiteral("0"));

    // SYSDBA, in any case of letters, still grants the rights and replaces
    // the procedure body at the start.
    folder.Exec(QStringLiteral("revoke all on COUNTRIES from SYSDBA"));
    // Lower-case "sysdba" with the server's password checks that the SYSDBA test ignores letter
    // case.
    folder.Use(QStringLiteral("sysdba"), server.password);
    {
        Tdm dm;
        folder.Prepare(dm);
        dm.UserPrompts.Login = [](QString &login, QString &password) {
            login = QStringLiteral("admin");
            password = QStringLiteral("hwolbin");
            return true;
        };
        ASSERT_TRUE(dm.Startup());
    }
    // The count covers both starts, since boxes records across them.
    EXPECT_EQ(boxes.Count(), 0);
    // Now 1: the start under SYSDBA replaced the procedure body.
    EXPECT_EQ(folder.Value(recentTextsOwnUnit), QStringLiteral("1"));
    // Five distinct privileges are back on COUNTRIES after the revoke above.
    EXPECT_EQ(folder.Value(QStringLiteral("select count(distinct RDB$PRIVILEGE) from RDB$USER_PRIVILEGES "
                                          "where RDB$RELATION_NAME = 'COUNTRIES' and RDB$USER = 'SYSDBA'")),
              QStringLiteral("5"));
}

}  // namespace
