// The system ends the real program by a signal (a log-out, a shutdown,
// `kill PID`): it ends as a close of the main window does, without its
// question: exit status 0, the settings saved with the clean-exit marker, and
// the next start asks nothing about an unclean exit.

#include "e2e/harness.h"
#include "support/db/test_database.h"
#include "support/settings_file.h"

#include "framework/settings/settings.h"

#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace e2e;
using testsupport::Exec;
using testsupport::SettingOnDisk;

namespace {

const QString kMainTitle = QStringLiteral("ИС Карвонел 4");
const QString kConfirmTitle = QStringLiteral("Потвърждение");

class SignalE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
        ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
        // Zone mode: the run starts without the log-in dialog.
        Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '0' where KEY_ID = "
                                               "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
        // The clean-exit guard on, after a clean run.
        TXMLSettings s;
        s.SetFileName(folder.settingsFile());
        s.Open();
        s.WriteString(QStringLiteral("AutoBackup"), QStringLiteral("1"));
        s.WriteString(QStringLiteral("StartupSeed"), QStringLiteral("5"));
        s.WriteString(QStringLiteral("ShutdownSeed"), QStringLiteral("5"));
        s.Flush();
    }

    std::optional<QString> setting(const char *key) const
    {
        return SettingOnDisk(folder.settingsFile(), QString::fromLatin1(key));
    }

    // The next start goes to the main window without the unclean-exit
    // question; closed normally after.
    void nextStartAsksNothing()
    {
        Program p(folder, x);
        ASSERT_TRUE(p.start());
        const unsigned long w = x.waitForWindow(kMainTitle);
        ASSERT_NE(w, 0u) << p.standardError().toStdString();
        EXPECT_FALSE(x.hasWindow(kConfirmTitle)) << "the start asked about an unclean exit";
        p.kill();
    }

    XServer x;
    ProgramFolder folder;
};

TEST_F(SignalE2E, EachSignalInTheMainWindowEndsTheProgramAsACloseDoes)
{
    struct Case {
        const char *name;
        int signal;
    };
    for (const Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}, Case{"SIGHUP", SIGHUP}}) {
        SCOPED_TRACE(c.name);
        Program p(folder, x);
        ASSERT_TRUE(p.start());
        ASSERT_NE(x.waitForWindow(kMainTitle), 0u) << p.standardError().toStdString();
        const auto seed = setting("StartupSeed");
        ASSERT_TRUE(seed.has_value());
        ASSERT_NE(seed, setting("ShutdownSeed"));  // running: not yet a clean exit

        ASSERT_TRUE(p.signal(c.signal));
        EXPECT_EQ(p.waitForExit(15000), std::optional<int>(0)) << p.standardError().toStdString();
        EXPECT_FALSE(p.crashed());
        EXPECT_FALSE(x.hasWindow(kConfirmTitle));
        // The clean-exit marker and the main window's own settings are saved.
        EXPECT_EQ(setting("ShutdownSeed"), seed);
        EXPECT_TRUE(setting("ShowWares").has_value());
    }
    nextStartAsksNothing();
}

TEST_F(SignalE2E, SigtermWithAnEditorOpenCancelsItsChangesAndEndsCleanly)
{
    Exec(folder.database(), QStringLiteral("insert into REPORT_CLAUSES (ID, REP_TYPE, LANG_ID, MAJOR_NUM, MINOR_NUM, "
                                           "ITEM_TITLE, ITEM_TEXT) values (1, 1, 1, 4, 0, 'Плащане', 'В срок')"));
    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = x.waitForWindow(kMainTitle);
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Системни" on the toolbar (the window fills the screen from its top-left
    // corner), then "Документи-Клаузи": a modal list, and in it the modal
    // editor of the clause (Ctrl+Enter).
    ASSERT_TRUE(x.clickAt(762, 25));
    QThread::msleep(500);
    ASSERT_TRUE(x.sendKeys(w, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                               QStringLiteral("Down"), QStringLiteral("Return")}));
    const unsigned long list = x.waitForWindow(QStringLiteral("Клаузи за документи"));
    ASSERT_NE(list, 0u) << "the clause list did not open";
    const auto openEditor = [&] {
        EXPECT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Return")}));
        const unsigned long editor = x.waitForWindow(QStringLiteral("Клауза [редакция]"));
        // The editor is centred over the list: a click into "Точка:".
        QThread::msleep(300);
        EXPECT_TRUE(x.clickAt(556, 95));
        QThread::msleep(200);
        return editor;
    };
    // A change saved (Ctrl+Enter in the editor), then one left unsaved.
    unsigned long editor = openEditor();
    ASSERT_NE(editor, 0u) << "the clause editor did not open";
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("End"), QStringLiteral("2"), QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Клауза [редакция]")));
    editor = openEditor();
    ASSERT_NE(editor, 0u) << "the clause editor did not open again";
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("End"), QStringLiteral("3")}));
    QThread::msleep(300);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/signal_editor_before_sigterm.png")));
    const auto seed = setting("StartupSeed");

    ASSERT_TRUE(p.signal(SIGTERM));
    EXPECT_EQ(p.waitForExit(15000), std::optional<int>(0)) << p.standardError().toStdString();
    EXPECT_FALSE(p.crashed());
    EXPECT_EQ(setting("ShutdownSeed"), seed);
    // The clause stays as it was stored: the saved change, not the open one.
    EXPECT_EQ(testsupport::Value(folder.database(),
                                 QStringLiteral("select MAJOR_NUM || '|' || ITEM_TITLE from REPORT_CLAUSES where ID = 1")),
              std::optional<QString>(QStringLiteral("42|Плащане")));
    nextStartAsksNothing();
}

}  // namespace
