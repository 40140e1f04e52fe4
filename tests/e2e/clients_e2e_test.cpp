// The client register in the real program, end to end: the administrator
// opens the list from the toolbar, creates a client with the keyboard,
// finds it in the list and deletes it; screenshots are kept under the build
// folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

TEST(ClientsE2E, AdministratorCreatesFindsAndDeletesAClient)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    // The delivered database holds no countries: a country and a city.
    Exec(folder.database(), QStringLiteral("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) "
                                           "values (9001, 'BG', 'България', 'Bulgaria')"));
    Exec(folder.database(), QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) "
                                           "values (9001, 9001, 'София', 'Sofia', '1000')"));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // "Товародатели", the first button of the toolbar.
    const QString id = QString::number(w);
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("30"), QStringLiteral("30"),
             QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    const unsigned long list = x.waitForWindow(QStringLiteral("Картотека Клиенти [всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/clients_list.png")));

    // New: name, nationality, country by its code, city by its postal code, save.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long editor = x.waitForWindow(QStringLiteral("Данни за клиент [добавяне]"));
    ASSERT_NE(editor, 0u) << p.standardError().toStdString();
    QStringList keys = Letters(QStringLiteral("Test"));
    keys << QStringLiteral("space") << Letters(QStringLiteral("Cargo"));
    keys << QStringLiteral("Tab") << QStringLiteral("Tab") << QStringLiteral("Down") << QStringLiteral("Tab");
    keys << Letters(QStringLiteral("BG")) << QStringLiteral("Tab") << QStringLiteral("Tab");
    keys << Letters(QStringLiteral("1000")) << QStringLiteral("Tab");
    ASSERT_TRUE(x.sendKeys(editor, keys));
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/client_editor_new.png")));
    ASSERT_TRUE(x.sendKeys(editor, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Данни за клиент [добавяне]"))) << p.standardError().toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/clients_list_after_save.png")));

    // Deleted with the list's question answered Yes (there is no question
    // in an empty list).
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Delete")}));
    const unsigned long question = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(question, 0u);
    ASSERT_TRUE(x.sendKeys(question, {QStringLiteral("Return")}));
    QThread::msleep(500);

    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Картотека Клиенти [всички]")));
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    // The list was empty before: the question above means the client was
    // stored; now it is gone again.
    EXPECT_EQ(testsupport::Value(folder.database(), QStringLiteral("select count(*) from CLIENTS")),
              std::optional<QString>(QStringLiteral("0")));
}

} // namespace
