// The day's rates from the central bank's file in the real program, end to
// end: the user opens "Курсове от ЕЦБ" from the "Картотеки" menu, types the
// file and the date, loads, saves and confirms; the rate keys are in the
// database after the program ended. Screenshots are kept under the build
// folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;

namespace {

std::optional<QString> ConfigValue(const QString &database, const QString &name)
{
    return testsupport::Value(database, QStringLiteral("select c.KEY_VALUE from APP_CONFIG c join APP_CONFIG_KEYS k "
                                                       "on k.KEY_ID = c.KEY_ID where k.NAME = '%1'")
                                            .arg(name));
}

TEST(RatesImportE2E, UserLoadsTheRatesOfA2026DateAndConfirms)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));

    // The bank's historical file, where a short path can be typed.
    const QString rates = folder.file(QStringLiteral("ecb.csv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KARVONEL_SOURCE_DIR "/tests/masterdata/data/ecb_history.csv"), rates));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Картотеки", the sixth button of the toolbar, opens its menu;
    // "Курсове от ЕЦБ" stands under "Календар", past a separator.
    ASSERT_TRUE(x.clickAt(531, 30));
    QThread::msleep(700);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/rates_menu.png")));
    ASSERT_TRUE(x.clickAt(548, 251));
    const unsigned long d = x.waitForWindow(QStringLiteral("Курсове от ЕЦБ"));
    ASSERT_NE(d, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // The file typed into its box (focused first), Tab past "...", the date,
    // Tab to "Зареди" and Space.
    const auto keysOf = [](const QString &text) {
        QStringList keys;
        for (const QChar c : text)
            keys << (c == u'/' ? QStringLiteral("slash")
                     : c == u'.' ? QStringLiteral("period")
                     : c == u'-' ? QStringLiteral("minus")
                     : c == u'_' ? QStringLiteral("underscore")
                                 : QString(c));
        return keys;
    };
    ASSERT_TRUE(x.sendKeys(d, keysOf(rates)));
    ASSERT_TRUE(x.sendKeys(d, QStringList{QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("ctrl+a")}
                                  << keysOf(QStringLiteral("02.01.2026"))));
    ASSERT_TRUE(x.sendKeys(d, {QStringLiteral("Tab"), QStringLiteral("space")}));
    QThread::msleep(1000);
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/rates_loaded.png")));
    // "Запиши" (alt+... has no accelerator): Return presses the default button.
    ASSERT_TRUE(x.sendKeys(d, {QStringLiteral("Return")}));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u) << p.standardError().toStdString();
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/rates_confirm.png")));
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Курсове от ЕЦБ")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long bye = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(bye, 0u);
    ASSERT_TRUE(x.sendKeys(bye, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
    EXPECT_EQ(ConfigValue(folder.database(), QStringLiteral("currency_rate3_EUR")),
              std::optional<QString>(QStringLiteral("0.92336")));
    EXPECT_EQ(ConfigValue(folder.database(), QStringLiteral("currency_rate1_EUR")),
              std::optional<QString>(QStringLiteral("0.51129")));
    EXPECT_EQ(ConfigValue(folder.database(), QStringLiteral("currency_rate3")), std::nullopt);
}

} // namespace
