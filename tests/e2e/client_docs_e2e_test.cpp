// The confirmations in the real program, end to end: the user opens
// "Потвърждения" from the toolbar over a database with a pending and a
// linked confirmation and a contract, and sees the list; screenshots are
// kept under the build folder for a look.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;
using testsupport::Value;

namespace {

// A click at a point of a window.
void ClickIn(const XServer &x, unsigned long window, int px, int py)
{
    // xdotool's --window makes px and py relative to that window rather than to the screen; the
    // client environment directs xdotool to the test's X server, and button 1 is the left button.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    // The fixed pause gives the program time to react to the click before the caller looks for
    // windows or sends keys.
    QThread::msleep(400);
}

void Shot(const XServer &x, const char *name)
{
    // The result of screenshot is dropped, so a failed picture never stops a test; the file is
    // named client_docs_<name>.png in the artefact folder.
    x.screenshot(ArtefactDir() + QStringLiteral("/client_docs_") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The keys of a text (a minus is "minus").
QStringList Typed(const QString &text)
{
    QStringList keys = Letters(text);
    // Each key name is changed in place through the reference; only entries equal to "-" change,
    // and all others stay as Letters gave them.
    for (QString &k : keys)
        if (k == QLatin1String("-"))
            k = QStringLiteral("minus");
    return keys;
}

// A program over a database with client 901, request 700 with the free deal
// 700-01, and contract 903 with the deals 700-02 and 700-03 linked.
void Seed(const ProgramFolder &folder)
{
    const QString db = folder.database();
    // AUTH_MODE 1 together with the login euser/epass on the first user of type 1 lets LogIn in
    // the tests sign in with exactly those words.
    Exec(db, QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                            "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(db, QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                            "(select min(ID) from USERS where USER_TYPE = 1)"));
    // The client and the carrier both use ID 901 in different tables; request 700 refers to the
    // carrier through KARVONEL_ID.
    Exec(db, QStringLiteral("insert into CLIENTS (ID, NAME, CLIENT_BGINT_TYPE) values (901, 'Klient OOD', 1)"));
    Exec(db, QStringLiteral("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE) values (901, 'Превозвач ЕООД', 1)"));
    Exec(db, QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, KARVONEL_ID, "
                            "OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE) values (700, 700, '700', '2026-03-01', 1, 1, 901, "
                            "-5, -5, 1100)"));
    // Three deals, IDs 7001 to 7003. For k = 1 both RFQ_ADDRESS_ID and STATUS are 0, which makes
    // it the free deal. For k = 2 and 3 they are 903 and 1, which ties those deals to contract
    // 903. Because arg(k) fills both %4 markers, k = 2 gives LOAD_NUMBER 2 and DEAL_NO '700-02'.
    for (int k = 1; k <= 3; ++k)
        Exec(db, QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, STATUS, LOAD_NUMBER, "
                                "DEAL_NO, DEAL_DATE, LOAD_GROSS_WEIGHT, LOAD_DESCRIPTION, INVOICED, INVOICED_BY) values "
                                "(%1, 700, %2, 0, %3, %4, '700-0%4', '2026-03-02', 24000, 'Хартия', 0, 0)")
                     .arg(7000 + k)
                     .arg(k == 1 ? 0 : 903)
                     .arg(k == 1 ? 0 : 1)
                     .arg(k));
    // COUNT_DEALS 2 and COUNT_WEIGHT 48 describe the two linked deals. Linking 700-01 in the third
    // test should give 3 and 72, that is 48 plus that deal's 24000 gross weight counted as 24.
    Exec(db, QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, PRICE, "
                            "WITH_VAT, START_DATE, END_DATE, TOTAL_DEALS, COUNT_DEALS, TOTAL_WEIGHT, COUNT_WEIGHT, "
                            "LOAD_DESCRIPTION) values (903, 901, 1, '2026-03-01', 1, 0, 1500, 0, '2026-01-15', "
                            "'2026-03-14', 10, 2, 240, 48, 'Хартия')"));
}

// This test does not call Seed. It stores its own client and three confirmations, checks only that
// the list window opens, and then checks that the program exits with 0.
TEST(ClientDocsE2E, UserOpensTheConfirmationsFromTheToolbar)
{
    XServer x;
    // An ASSERT stops the test at once, and the streamed text appears only on failure; later steps
    // depend on the X server running.
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    Exec(folder.database(), QStringLiteral("update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = "
                                           "(select KEY_ID from APP_CONFIG_KEYS where NAME = 'AUTH_MODE')"));
    Exec(folder.database(), QStringLiteral("update USERS set LOGIN = 'euser', PASS = 'epass' where ID = "
                                           "(select min(ID) from USERS where USER_TYPE = 1)"));
    Exec(folder.database(), QStringLiteral("insert into CLIENTS (ID, NAME) values (901, 'Клиент ООД')"));
    // Each tuple is appended after the column list below, in its order. Row 901 has STATUS 1 and a
    // DEAL_NO, row 902 has STATUS 0 and no deal, and row 903 has IS_CONTRACT 1.
    const char *const docs[] = {
        "(901, 901, 501, '2024-03-02', 0, 1, '125-01', 1500, 'SOF', 'MUC', 'Палети')",
        "(902, 901, 502, '2024-03-04', 0, 0, NULL, 1250.5, 'VAR', 'HAM', 'Машини')",
        "(903, 901, 1, '2024-03-05', 1, 0, NULL, 1800, 'SOF', 'BER', 'Зърно')",
    };
    // The literals hold Cyrillic text, so each one is read as UTF-8.
    for (const char *d : docs)
        Exec(folder.database(), QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, "
                                               "IS_CONTRACT, STATUS, DEAL_NO, PRICE, LOAD_CODE, UNLOAD_CODE, "
                                               "LOAD_DESCRIPTION) values ") +
                                    QString::fromUtf8(d));

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    // LogIn returns the main window's id, or 0 if signing in failed, which the next line checks.
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    // The pause lets the main window finish drawing before a click at fixed screen coordinates.
    QThread::msleep(500);
    // "Потвърждения", the second button of the toolbar.
    ASSERT_TRUE(x.clickAt(178, 30));
    // waitForWindow returns 0 when no window with exactly this title appears in time.
    const unsigned long list = x.waitForWindow(QStringLiteral("Потвърждения [Всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    // EXPECT rather than ASSERT: a failed picture is reported, but the test goes on.
    EXPECT_TRUE(x.screenshot(ArtefactDir() + QStringLiteral("/confirmations_window.png")));
    // The list is closed and seen gone before the main window, so the exit question below is the
    // only window titled "Потвърждение".
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждения [Всички]")));

    // Closing the main window raises a question; Return accepts it, and the program must then end
    // with exit code 0.
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();
}

TEST(ClientDocsE2E, UserEntersLinksPrintsAndCancelsAConfirmation)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    // Seed runs before Program starts, so the program sees the seeded rows from its first query.
    Seed(folder);
    const QString db = folder.database();

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    ASSERT_TRUE(x.clickAt(178, 30));
    const unsigned long list = x.waitForWindow(QStringLiteral("Потвърждения [Всички]"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // ctrl+n in the list opens the editor for a new record. The wait must match the editor's title
    // character for character.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long ed = x.waitForWindow(QStringLiteral("Потвърждениe [добавяне]"));
    ASSERT_NE(ed, 0u) << p.standardError().toStdString();
    QThread::msleep(800);

    // The client, typed into its box.
    ClickIn(x, ed, 455, 124);
    // The final check expects CLIENT_ID 901, the seeded 'Klient OOD' client chosen through what is
    // typed here.
    ASSERT_TRUE(x.sendKeys(ed, QStringList{Letters(QStringLiteral("Klient"))} << QStringLiteral("Tab")));
    QThread::msleep(500);
    Shot(x, "new_confirmation");

    // "Сделка": saved first, then the deal by its number.
    ClickIn(x, ed, 244, 57);
    const unsigned long pick = x.waitForWindow(QStringLiteral("Избор на Сделка"));
    // The screenshot is taken before the ASSERT stops the test, so the screen at the moment of
    // failure is kept.
    if (!pick)
        Shot(x, "no_deal_dialog");
    ASSERT_NE(pick, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ClickIn(x, pick, 160, 30);  // "Сделка №"
    // Typed sends the minus of 700-01 under its key name.
    ASSERT_TRUE(x.sendKeys(pick, Typed(QStringLiteral("700-01"))));
    QThread::msleep(400);
    Shot(x, "deal_number");
    ClickIn(x, pick, 203, 67);  // "OK"
    // If the dialog is still there after the wait, a picture is kept, and the ASSERT on the next
    // line then fails.
    if (!x.waitForWindowGone(QStringLiteral("Избор на Сделка")))
        Shot(x, "deal_dialog_stays");
    ASSERT_FALSE(x.hasWindow(QStringLiteral("Избор на Сделка")));
    QThread::msleep(700);
    Shot(x, "linked");

    // "Преглед": the preview, then the e-mail question, declined.
    ClickIn(x, ed, 54, 57);
    const unsigned long preview = x.waitForWindow(QStringLiteral("Преглед преди печат"));
    if (!preview)
        Shot(x, "no_preview");
    ASSERT_NE(preview, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    Shot(x, "preview");
    // Escape first closes the preview. The e-mail question that follows is then declined with
    // Escape as well.
    ASSERT_TRUE(x.sendKeys(preview, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Преглед преди печат")));
    const unsigned long ask = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(ask, 0u) << p.standardError().toStdString();
    ASSERT_TRUE(x.sendKeys(ask, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждение")));

    // "Сторнирай", answered Yes.
    QThread::msleep(400);
    // The next window titled "Внимание" is expected to be the cancel question; Return below
    // answers it Yes.
    ClickIn(x, ed, 325, 57);
    const unsigned long storno = x.waitForWindow(QStringLiteral("Внимание"));
    if (!storno)
        Shot(x, "no_storno_question");
    ASSERT_NE(storno, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    Shot(x, "storno_question");
    ASSERT_TRUE(x.sendKeys(storno, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Внимание")));
    QThread::msleep(700);
    Shot(x, "cancelled");
    // After the cancel, the editor is expected to still be open under its adding title, and Escape
    // closes it.
    const unsigned long edited = x.waitForWindow(QStringLiteral("Потвърждениe [добавяне]"));
    ASSERT_NE(edited, 0u);
    ASSERT_TRUE(x.sendKeys(edited, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждениe [добавяне]"))) << p.standardError().toStdString();
    QThread::msleep(500);
    Shot(x, "list_after");
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Потвърждения [Всички]")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    // The database is read only after the program has exited. In the first query, IS_CONTRACT = 0
    // leaves out contract 903, which also has CONF_NO 1. "1/1/901/4/700-01" therefore means one
    // row, number 1, client 901, STATUS 4, deal 700-01. value_or turns a missing row into a
    // readable mismatch.
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    // One confirmation, linked to 700-01, then cancelled with its deal and request.
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) || '/' || max(CONF_NO) || '/' || max(CLIENT_ID) || '/' || "
                                       "max(STATUS) || '/' || max(DEAL_NO) from RFQ_CONFIRM where IS_CONTRACT = 0"))
                  .value_or(QStringLiteral("<none>"))
                  .toStdString(),
              "1/1/901/4/700-01");
    // Deal 7001 and its request 700 are both expected at STATUS 4, so the cancel also reaches the
    // deal and the request.
    EXPECT_EQ(Value(db, QStringLiteral("select STATUS || '/' || (select STATUS from RFQ where ID = 700) from "
                                       "RFQ_LOADS where ID = 7001"))
                  .value_or(QStringLiteral("<none>"))
                  .toStdString(),
              "4/4");
}

TEST(ClientDocsE2E, UserLinksADealToAContractAndClosesIt)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    // This test uses the same seeded state, so contract 903 starts with two deals and deal 700-01
    // is free.
    Seed(folder);
    const QString db = folder.database();

    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("euser"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // "Договори за транспорт" from the menu of the "Потвърждения" button.
    ASSERT_TRUE(x.clickAt(240, 26));
    QThread::msleep(700);
    // xdotool key sends to whichever window has the keyboard, here the opened menu. The 150 ms
    // delay spaces Down, Down and Return so the menu can follow each key.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"),
             QStringLiteral("Down"), QStringLiteral("Return")},
            x.clientEnvironment());
    // If the contracts list does not open, a picture is kept before the ASSERT fails.
    const unsigned long list = x.waitForWindow(QStringLiteral("Договори [Всички]"));
    if (!list)
        Shot(x, "no_contracts");
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // ctrl+Home goes to the first row and ctrl+Return opens it for editing. The only contract
    // seeded is 903.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+Return")}));
    const unsigned long ed = x.waitForWindow(QStringLiteral("Договор [редакция]"));
    ASSERT_NE(ed, 0u) << p.standardError().toStdString();
    QThread::msleep(800);
    Shot(x, "contract");

    // "Вържи сделка" with the free deal 700-01.
    ClickIn(x, ed, 267, 57);
    const unsigned long pick = x.waitForWindow(QStringLiteral("Избор на Сделка"));
    if (!pick)
        Shot(x, "no_contract_deal_dialog");
    ASSERT_NE(pick, 0u) << p.standardError().toStdString();
    QThread::msleep(400);
    ClickIn(x, pick, 160, 30);  // "Сделка №"
    ASSERT_TRUE(x.sendKeys(pick, Typed(QStringLiteral("700-01"))));
    ClickIn(x, pick, 203, 67);  // "OK"
    // The dialog must close after OK, which shows the typed deal number was accepted.
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Избор на Сделка")));
    QThread::msleep(700);
    Shot(x, "contract_linked");

    // "Приключване", answered Yes.
    ClickIn(x, ed, 380, 57);
    const unsigned long ask = x.waitForWindow(QStringLiteral("Внимание"));
    if (!ask)
        Shot(x, "no_close_question");
    ASSERT_NE(ask, 0u) << p.standardError().toStdString();
    // Return answers the question Yes.
    ASSERT_TRUE(x.sendKeys(ask, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Внимание")));
    QThread::msleep(500);
    Shot(x, "contract_closed");
    // Escape closes the contract editor, which is expected to go away without a further question.
    ASSERT_TRUE(x.sendKeys(ed, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Договор [редакция]"))) << p.standardError().toStdString();
    QThread::msleep(500);
    Shot(x, "contracts_after");
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Договори [Всички]")));

    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    // "2/3/72" means contract 903 closed with STATUS 2, three deals, and a weight of 48 + 24. The
    // cast drops the fractional part of COUNT_WEIGHT.
    EXPECT_EQ(Value(db, QStringLiteral("select STATUS || '/' || COUNT_DEALS || '/' || cast(COUNT_WEIGHT as integer) "
                                       "from RFQ_CONFIRM where ID = 903"))
                  .value_or(QStringLiteral("<none>"))
                  .toStdString(),
              "2/3/72");
    // Deal 7001 now has STATUS 1 and RFQ_ADDRESS_ID 903, the same values as the deals seeded as
    // linked to the contract.
    EXPECT_EQ(Value(db, QStringLiteral("select STATUS || '/' || RFQ_ADDRESS_ID from RFQ_LOADS where ID = 7001"))
                  .value_or(QStringLiteral("<none>"))
                  .toStdString(),
              "1/903");
}

}  // namespace

