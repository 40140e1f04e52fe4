// The archive commands in the real program, end to end: the administrator
// backs the database up from the system menu into the backup folder with a
// note, finds the backup with its note in the restore picker, and restores
// it; what changed after the backup is gone. Once on the embedded engine
// (firebird.conf in the program folder) and once in local mode against the
// test server on loopback: no firebird.conf, FIREBIRD naming the server's
// root, whose configuration gives its port, the database reached as
// "localhost". Screenshots are kept under the build folder for a look.

#include "e2e/harness.h"

#include "db/attachment.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "support/db/test_database.h"
#include "support/server/test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

// Places on the screen (the main window at the top left, dialogs centred).
constexpr int SYSTEM_X = 761, SYSTEM_Y = 30;        // "Системни" on the toolbar
constexpr int ARCHIVES_X = 773, ARCHIVES_Y = 178;   // "Архиви" in its menu
constexpr int ITEM_X = 960, ITEM_Y = 178, ITEM_H = 22;
constexpr int NOTES_OK_X = 723, NOTES_OK_Y = 634;
constexpr int PICKER_OK_X = 752, PICKER_OK_Y = 344;

// Opens "Системни" and its "Архиви" submenu, then clicks the item at its
// row (0 "Архивиране", 1 "Архивиране в ...", 2 "Възстановяване").
void ArchiveCommand(const XServer &x, int item, const QString &shot)
{
    ASSERT_TRUE(x.clickAt(SYSTEM_X, SYSTEM_Y));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/archives_system_menu.png")));
    ASSERT_TRUE(x.clickAt(ARCHIVES_X, ARCHIVES_Y));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + shot));
    ASSERT_TRUE(x.clickAt(ITEM_X, ITEM_Y + item * ITEM_H));
}

// How many attachments of the program the test server holds on the file.
std::optional<QString> ProgramAttachments(const testserver::TestServer &server, const QString &file)
{
    db::ConnectionParams p;
    p.database = server.address() + u':' + file;
    p.password = server.password;
    db::Attachment att;
    att.attach(p);
    db::Transaction tr(att);
    std::optional<QString> result;
    {
        db::Statement st(att, tr, QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                                 "CURRENT_CONNECTION and MON$REMOTE_PROCESS containing 'karvonel'"));
        db::Cursor c = st.open();
        if (c.fetch())
            result = c.value(0).toString();
    }
    tr.commit();
    return result;
}

// The whole run; server: the test server the program works against, none
// for the embedded engine.
void BackupWithANoteThenRestore(const testserver::TestServer *server)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("delete from HOLIDAYS"));
    Exec(folder.database(), QStringLiteral("insert into HOLIDAYS (THE_DAY) values ('2026-03-03')"));
    if (server)
        ASSERT_TRUE(folder.remove(QStringLiteral("firebird.conf")));
    const auto prepare = [server](Program &p) {
        if (server)
            p.setEnvironment(QStringLiteral("FIREBIRD"),
                             QFileInfo(server->dataDir).absolutePath() + QStringLiteral("/root"));
    };
    const auto onServer = [&] {
        if (server)
            EXPECT_EQ(ProgramAttachments(*server, folder.database()), std::optional<QString>(QStringLiteral("1")));
    };

    const auto leave = [&x](Program &p, unsigned long w) {
        ASSERT_TRUE(x.closeWindow(w));
        const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
        ASSERT_NE(q, 0u);
        ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
        EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    };
    {
        Program p(folder, x);
        prepare(p);
        ASSERT_TRUE(p.start());
        const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
        ASSERT_NE(w, 0u) << p.standardError().toStdString();
        QThread::msleep(500);
        onServer();
        EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/archives_main.png")));

        // The backup, then its note.
        ArchiveCommand(x, 0, QStringLiteral("/archives_menu.png"));
        const unsigned long notes = x.waitForWindow(QStringLiteral("Бележки към архив"), 60000);
        ASSERT_NE(notes, 0u) << p.standardError().toStdString();
        ASSERT_TRUE(x.sendKeys(notes, QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Return")}
                                          << Letters(QStringLiteral("TestNote"))));
        QThread::msleep(300);
        EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/archives_notes.png")));
        ASSERT_TRUE(x.clickAt(NOTES_OK_X, NOTES_OK_Y));
        ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Бележки към архив")));
        leave(p, w);
    }
    QStringList made = QDir(folder.file(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(made.size(), 2) << made.join(u' ').toStdString();
    EXPECT_TRUE(made[0].endsWith(QStringLiteral(".DBbackup")));
    EXPECT_EQ(made[1], QFileInfo(made[0]).completeBaseName() + QStringLiteral(".txt"));
    QFile note(folder.file(QStringLiteral("Backup/") + made[1]));
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_TRUE(note.readAll().endsWith("TestNote"));

    // A change after the backup, which the restore takes back.
    Exec(folder.database(), QStringLiteral("delete from HOLIDAYS"));

    Program p(folder, x);
    prepare(p);
    ASSERT_TRUE(p.start());
    // The log-in remembers the user: the password field has the focus.
    const unsigned long login = x.waitForWindow(QStringLiteral("Идентификация"));
    ASSERT_NE(login, 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.sendKeys(login, Letters(QStringLiteral("epass")) << QStringLiteral("Return")));
    if (!x.waitForWindowGone(QStringLiteral("Идентификация"), 1500))
        ASSERT_TRUE(x.sendKeys(login, {QStringLiteral("Return")}));
    const unsigned long w = x.waitForWindow(QStringLiteral("ИС Карвонел 4"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ArchiveCommand(x, 2, QStringLiteral("/archives_menu_restore.png"));
    const unsigned long picker = x.waitForWindow(QStringLiteral("Възстановяване на данни от архив"));
    ASSERT_NE(picker, 0u) << p.standardError().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/archives_picker.png")));
    ASSERT_TRUE(x.clickAt(PICKER_OK_X, PICKER_OK_Y));
    // The restore shows its progress while it runs.
    EXPECT_NE(x.waitForWindow(QStringLiteral("Моля, изчакайте..."), 10000), 0u);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + (server ? QStringLiteral("/archives_progress_server.png")
                                                     : QStringLiteral("/archives_progress.png"))));
    const unsigned long done = x.waitForWindow(QStringLiteral("Съобщение"), 60000);
    ASSERT_NE(done, 0u) << p.standardError().toStdString();
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/archives_restored.png")));
    ASSERT_TRUE(x.sendKeys(done, {QStringLiteral("Return")}));
    onServer();
    leave(p, w);
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select count(*) from HOLIDAYS where THE_DAY = '2026-03-03'")),
              std::optional<QString>(QStringLiteral("1")));
    EXPECT_TRUE(folder.exists(QStringLiteral("karvonel.oldFDB")));
}

TEST(ArchivesE2E, BackupWithANoteThenRestoreFromThePicker)
{
    BackupWithANoteThenRestore(nullptr);
}

TEST(ArchivesE2E, TheSameInLocalModeAgainstTheServerOnLoopback)
{
    KARVONEL_REQUIRE_TEST_SERVER(server);
    BackupWithANoteThenRestore(&server);
}

} // namespace
