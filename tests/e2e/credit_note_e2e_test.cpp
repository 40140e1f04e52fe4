// A credit note in leva in the real program, end to end: the accountant
// makes a note to an issued invoice for a request made in this program,
// looks at it in the preview and saves it there as a PDF file. Screenshots
// are kept under the build folder.

#include "e2e/harness.h"

#include "support/db/test_database.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

using namespace e2e;
using testsupport::Exec;
using testsupport::Value;

namespace {

// A click at a point of a window.
void ClickIn(const XServer &x, unsigned long window, int px, int py)
{
    // Unlike XServer::clickAt, the "--window" option makes px and py relative to the window's
    // top-left corner, so the field points below stay valid wherever the window is placed. The
    // final "click 1" presses the left button.
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window), QString::number(px),
             QString::number(py), QStringLiteral("click"), QStringLiteral("1")},
            x.clientEnvironment());
    // Gives the clicked field time to take the focus before the next keys. sendKeys only focuses
    // the window, not a field within it.
    QThread::msleep(400);
}

// Writes ArtefactDir()/credit_note_<name>.png. The result of screenshot is dropped, so a failed
// screenshot never fails the test.
void Shot(const XServer &x, const char *name)
{
    x.screenshot(ArtefactDir() + QStringLiteral("/credit_note_") + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// The keys of a text (a point is "period", a slash "slash").
QStringList Typed(const QString &text)
{
    // Starts from one key per character and swaps the four characters that xdotool key takes only
    // by keysym name. For example, "5.3" becomes "5", "period", "3". Every other character passes
    // through unchanged.
    QStringList keys = Letters(text);
    for (QString &k : keys) {
        if (k == QLatin1String("."))
            k = QStringLiteral("period");
        else if (k == QLatin1String("/"))
            k = QStringLiteral("slash");
        else if (k == QLatin1String("_"))
            k = QStringLiteral("underscore");
        else if (k == QLatin1String("-"))
            k = QStringLiteral("minus");
    }
    return keys;
}

TEST(CreditNoteE2E, AccountantMakesACreditNoteAndSavesItAsPdf)
{
    XServer x;
    ASSERT_TRUE(x.isRunning()) << x.startError().toStdString();
    ProgramFolder folder;
    ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
    const QString db = folder.database();
    // Turns on AUTH_MODE and gives the first user of type 1 the login that LogIn types below. It
    // then adds three configuration keys with their values, and one country, city, client,
    // carrier, request, confirmation and load. The load points at request 9002 and at address
    // 9003, the confirmation's id. Each statement runs before the program starts, so the program
    // reads them at its start.
    for (const char *sql : {
             "update APP_CONFIG set KEY_VALUE = '1' where KEY_ID = (select KEY_ID from APP_CONFIG_KEYS where NAME = "
             "'AUTH_MODE')",
             "update USERS set LOGIN = 'eadmin', PASS = 'epass' where ID = (select min(ID) from USERS where "
             "USER_TYPE = 1)",
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5001, 'BG_VAT')",
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5002, 'DOCSIZE')",
             "insert into APP_CONFIG_KEYS (KEY_ID, NAME) values (5003, 'INVOICECOPIES')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5001, '20')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5002, '1')",
             "insert into APP_CONFIG (KEY_ID, KEY_VALUE) values (5003, '1')",
             "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (9001, 'BG', 'България', 'Bulgaria')",
             "insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) values (9001, 9001, 'Sofia', 'Sofia', "
             "'1000')",
             "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, IDENT_NUM, IDENT_NUM_LAW, CLIENT_BGINT_TYPE, "
             "CLIENT_TYPE) values (9001, 'Client Ltd', 9001, 9001, 'Street 1', '121212121', 'BG121212121', 1, 0)",
             "insert into KARVONELS (ID, NAME, COUNTRY, KARVONEL_BGINT_TYPE, KARVONEL_TYPE) "
             "values (9001, 'Превозвач ЕООД', 9001, 1, 1)",
             "insert into RFQ (ID, RFQ_NO, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID) values (9002, 502, 9001, "
             "9001, 9001)",
             "insert into RFQ_CONFIRM (ID, CLIENT_ID, PRICE, PRICE_DAYS, PRICE_PCS, LOAD_COUNTRY, UNLOAD_COUNTRY) "
             "values (9003, 9001, 1500, 15, 1, 9001, 9001)",
             "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
             "values (9004, 9002, 9003, 9001, 9001, 20000)",
         })
        Exec(db, QString::fromUtf8(sql));

    // Program keeps references to folder and x. Declared after them, it is destroyed first, so the
    // program is killed before its folder and display go away.
    Program p(folder, x);
    ASSERT_TRUE(p.start());
    const unsigned long w = LogIn(x, QStringLiteral("eadmin"), QStringLiteral("epass"));
    ASSERT_NE(w, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    // "Фактури" > the issued invoices, a new one.
    ASSERT_TRUE(x.clickAt(684, 30));
    QThread::msleep(700);
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Down"),
             QStringLiteral("Down"), QStringLiteral("Return")},
            x.clientEnvironment());
    const unsigned long list = x.waitForWindow(QStringLiteral("Фактури"));
    ASSERT_NE(list, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // Ctrl+N in the list opens the editor, which is looked up by its exact title.
    ASSERT_TRUE(x.sendKeys(list, {QStringLiteral("ctrl+n")}));
    const unsigned long ed = x.waitForWindow(QStringLiteral("Фактура [добавяне]"));
    ASSERT_NE(ed, 0u) << p.standardError().toStdString();
    QThread::msleep(500);

    ClickIn(x, ed, 575, 62);  // "гр./с."
    ASSERT_TRUE(x.sendKeys(ed, Letters(QStringLiteral("Sofia"))));
    ClickIn(x, ed, 230, 121);  // "Заявка"
    // F4 opens the field's drop-down, Down moves to its first entry and Return takes it. This
    // relies on the seeded request and client being offered there.
    ASSERT_TRUE(x.sendKeys(ed, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ClickIn(x, ed, 760, 121);  // "Товародател"
    ASSERT_TRUE(x.sendKeys(ed, {QStringLiteral("F4"), QStringLiteral("Down"), QStringLiteral("Return")}));
    // A credit note to invoice 1 of 5 March.
    ClickIn(x, ed, 35, 92);  // "Известие"
    // After the "Известие" click, Tab and Down change the next field. The invoice number "1" is
    // typed next, then the date through Typed so its points go out as "period". The final check
    // expects the "1" back as "0000000001" and the day.month.year text as year-month-day.
    ASSERT_TRUE(x.sendKeys(ed, QStringList{QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("Tab")}
                                   << Letters(QStringLiteral("1")) << QStringLiteral("Tab")
                                   << Typed(QStringLiteral("5.3.2026")) << QStringLiteral("Tab")));
    QThread::msleep(700);
    Shot(x, "editor");
    ClickIn(x, ed, 161, 30);  // "Получател и ДДС"
    ClickIn(x, ed, 200, 62);  // "Получил"
    ASSERT_TRUE(x.sendKeys(ed, Letters(QStringLiteral("Petar"))));

    // When the preview never opens, a screenshot of the screen is still taken before the assertion
    // below stops the test.
    ClickIn(x, ed, 57, 630);  // "Преглед"
    const unsigned long preview = x.waitForWindow(QStringLiteral("Преглед преди печат"));
    if (!preview)
        Shot(x, "no_preview");
    ASSERT_NE(preview, 0u) << p.standardError().toStdString();
    QThread::msleep(700);
    Shot(x, "preview");

    // "PDF" on the preview's toolbar, a file name typed in its dialog.
    const QString pdf = folder.file(QStringLiteral("credit_note.pdf"));
    // Screen coordinates of the "PDF" button, clicked without focusing the preview first.
    ASSERT_TRUE(x.clickAt(678, 26));
    const unsigned long save = x.waitForWindow(QStringLiteral("Запис като PDF"));
    ASSERT_NE(save, 0u) << p.standardError().toStdString();
    QThread::msleep(500);
    // Ctrl+A selects the name the dialog offers, so the typed path replaces it. The path lies in
    // the temporary folder and goes through Typed for its slashes, points and underscore.
    ASSERT_TRUE(x.sendKeys(save, QStringList{QStringLiteral("ctrl+a")} << Typed(pdf)));
    Shot(x, "pdf_dialog");
    ASSERT_TRUE(x.sendKeys(save, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Запис като PDF"))) << p.standardError().toStdString();
    // Waits one more second after the dialog closes so the file is fully written before it is
    // read.
    QThread::msleep(1000);
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
        // The "%PDF-" header and more than 1000 bytes rule out an empty or truncated file.
        EXPECT_TRUE(f.read(5) == "%PDF-");
        EXPECT_GT(f.size(), 1000);
    }
    ASSERT_TRUE(x.sendKeys(preview, {QStringLiteral("Escape")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Преглед преди печат")));
    // Stored by the preview, the note closes with Ctrl+Enter.
    const unsigned long saved = x.waitForWindow(QStringLiteral("Фактура [редакция]"));
    ASSERT_NE(saved, 0u) << p.standardError().toStdString();
    // Ctrl+Enter closes the editor. Its title change proves the note was stored when the preview
    // opened.
    ASSERT_TRUE(x.sendKeys(saved, {QStringLiteral("ctrl+Return")}));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Фактура [редакция]"))) << p.standardError().toStdString();
    QThread::msleep(500);
    Shot(x, "list");
    ASSERT_TRUE(x.closeWindow(list));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("Фактури")));

    // Closing the main window asks for confirmation. Return accepts it, and the program must then
    // end with status 0.
    ASSERT_TRUE(x.closeWindow(w));
    const unsigned long q = x.waitForWindow(QStringLiteral("Потвърждение"));
    ASSERT_NE(q, 0u);
    ASSERT_TRUE(x.sendKeys(q, {QStringLiteral("Return")}));
    // EXPECT rather than ASSERT, so the database checks below still run when the exit status is
    // wrong.
    EXPECT_EQ(p.waitForExit(), std::optional<int>(0)) << p.standardError().toStdString();

    // One document, a credit note to invoice 1 of 5 March with the load's lines.
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) || '/' || max(NUMBER) || '/' || max(NOTIFICATION) || '/' || "
                                       "max(NOTIF_TYPE) || '/' || max(trim(INVOICE_NUMBER)) || '/' || max(INVNOTIF_DATE) "
                                       "|| '/' || max(RECIEVER) from INVOICES"))
                  .value_or(QStringLiteral("<none>"))
                  .toStdString(),
              "1/1/1/0/0000000001/2026-03-05/Petar");
    // Counts every row of the table, not only the note's.
    EXPECT_EQ(Value(db, QStringLiteral("select count(*) from INVOICE_DETAILS")), std::optional<QString>(QStringLiteral("2")));
}

}  // namespace
