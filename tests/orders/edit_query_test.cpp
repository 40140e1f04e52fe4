// The request editor on the request list's dataset, headless: a new request
// entered and saved, the number checks, the close check and a cancelled
// number change, the type change, copy and cancel, the locks, the money
// boxes, the print and the e-mail flags, the carrier's data.

#include "framework/forms/messagerecorder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "framework/text/national_currency.h"
#include "orders/edit_query_form.h"
#include "orders/freight_box.h"
#include "orders/request_dataset.h"
#include "orders/request_list.h"
#include "orders/request_list_rules.h"
#include "reports/documents/report_engine.h"
#include "request_editor_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace requests;
namespace sample = testsupport::sample;

namespace {

// Fixture for the request editor. It keeps a settings file in its own temporary directory, a
// request dataset set up like the list's, and at most one editor at a time in ed. The helpers
// below open that editor on a new or a stored row of qRFQ.
class EditQuery : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The settings file lives in the fixture's temporary directory, so it goes away with the
        // fixture.
        CreateAppSettings(dir.filePath("test.xdb"));
        // AfterPost is assigned after the dataset is set up, so each save in these tests runs the
        // same post hook as the list.
        SetupRequestDataSet(qRFQ, dm);
        // What the list does after every post of its row.
        qRFQ.AfterPost = [this](TDataSet &q) { AfterRequestPosted(dm, q.FieldByName("ID").AsInteger()); };
        // Carrier 1 gets the VAT number and the two addresses that the tests expect to be copied
        // into the request when it is chosen.
        dm.ExecSQL("update KARVONELS set IDENT_NUM_LAW = 'BG111', BILLING_ADDRESS = 'ул. Първа 1', ADDRESS = 'п.к. 5' "
                   "where ID = 1");
        // Phone (type 1) and e-mail (type 7) for carrier 1. They come back as KARVONEL_PHONE and
        // KARVONEL_EMAIL, and they are two of the three contact rows counted in the carrier test.
        dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1001, 1, 1, '0888 1')");
        dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) values (1002, 1, 7, 'a@b.bg')");
        // Carrier 2 has KARVONEL_BGINT_TYPE 2. The print test expects IsForeign to be true for it,
        // and it is the only carrier whose name starts with "Sped".
        dm.ExecSQL("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE, ADDRESS) values (2, 'Spedition GmbH', 2, 'Berlin')");
        dm.RefreshLookup(5);
    }
    void TearDown() override
    {
        // The e-mail hook can capture a test's local variables by reference. It is cleared first,
        // so nothing still points at them once the test has ended.
        RequestEmailSender() = nullptr;
        // The editor was built on dm and qRFQ. It is destroyed here, before the settings and the
        // base fixture are torn down.
        ed.reset();
        DestroyAppSettings();
        EditorFixture::TearDown();
    }
    // The editor on a new row of the list.
    TfrmEditQuery2 &NewEditor()
    {
        // The dataset is opened only once, so several calls in a loop append to the same open
        // dataset. Each Append starts a fresh row.
        if (!qRFQ.Active())
            qRFQ.Open();
        qRFQ.Append();
        return Open();
    }
    // The editor on a stored request.
    TfrmEditQuery2 &EditorOn(int id)
    {
        // Close and reopen so that rows inserted with ExecSQL since the last open can be found. If
        // Locate fails, that is recorded as a failure but the test goes on.
        qRFQ.Close();
        qRFQ.Open();
        EXPECT_TRUE(qRFQ.Locate("ID", id));
        // The row is put into edit state before the editor is shown, as the list does for an
        // existing request.
        qRFQ.Edit();
        return Open();
    }
    TfrmEditQuery2 &Open()
    {
        // Assigning the pointer destroys any previous editor, so the references from earlier
        // NewEditor or EditorOn calls no longer hold.
        ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
        // The dataset has to be set before FormShow. The defaults checked right after NewEditor
        // returns (number 1, the clock's date) are already on the row.
        ed->SetDataSet(&qRFQ);
        ed->FormShow();
        return *ed;
    }
    // Loads inserted by addLoad do not go through the editor, so both of its load datasets are
    // re-read. Without this, Save would not see them.
    void reloadLoads()
    {
        dm.RefreshDataSet(ed->qLoads, "ID");
        dm.RefreshDataSet(ed->qLoadsR, "ID");
    }
    QTemporaryDir dir;
    // New requests take this date, 10 March 2026. It lies on the 2026 side of the currency
    // changeover that the money tests use.
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    // The list's dataset. Successive editors in one test share it.
    TDataSet qRFQ;
    std::unique_ptr<TfrmEditQuery2> ed;
};

TEST_F(EditQuery, NewRequestIsEnteredAndSaved)
{
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    EXPECT_EQ(e.objectName(), "frmEditQuery2");
    EXPECT_EQ(e.windowTitle(), "Заявка - Договор");
    const int id = e.RequestId();
    ASSERT_GT(id, 0);
    // With no stored requests, the first number is 1. The next test shows it as the stored maximum
    // plus one.
    EXPECT_EQ(qRFQ.FieldByName("RFQ_NO").AsInteger(), 1);  // an empty database
    EXPECT_EQ(qRFQ.FieldByName("RFQ_DATE").AsDate(), QDate(2026, 3, 10));
    EXPECT_EQ(qRFQ.FieldByName("DOC_TYPE").AsInteger(), 0);
    EXPECT_EQ(qRFQ.FieldByName("WITH_VAT").AsInteger(), 0);
    // Type 0 hides tabs 1 and 2. Type 1 shows tab 1 below, and type 2 shows tab 2 in the type
    // test.
    EXPECT_FALSE(e.pcQuery->isTabVisible(1));
    EXPECT_FALSE(e.pcQuery->isTabVisible(2));
    EXPECT_EQ(e.lblStatus->text(), "СТАТУС: Висяща");

    // The carrier brings its data; the series is typed.
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_VAT_NO").AsString(), "BG111");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ADDR").AsString(), "ул. Първа 1");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ADDR2").AsString(), "п.к. 5");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_PHONE").AsString(), "0888 1");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_EMAIL").AsString(), "a@b.bg");
    EXPECT_EQ(e.cbTransportType->itemText(0), "комплектен товар");
    // keyClicks sends one key at a time, so the dash is refused on its own. The shown number joins
    // number and series: 1 and "A" give "1A".
    QTest::keyClicks(e.eRFQSeria, "A-");  // the dash is refused
    EXPECT_EQ(e.eRFQSeria->text(), "A");
    EXPECT_EQ(qRFQ.FieldByName("RFQ_NO_D").AsString(), "1A");

    // Loads stored meanwhile under the drawn key; the middle one has no deadline.
    qRFQ.FieldByName("DOC_TYPE").SetValue(1);
    EXPECT_TRUE(e.pcQuery->isTabVisible(1));
    // addLoad takes an id, the request, the annex, the load number, and then extra column names
    // and matching values. Load 100 carries the codes and the description that the saved request
    // is checked against.
    addLoad(100, id, Annex1, 1, ", DEADLINE, LOAD_COUNTRY, LOAD_CODE, UNLOAD_COUNTRY, UNLOAD_CODE, LOAD_DESCRIPTION",
            ", '2026-03-05', 2, 'DE', 1, 'BG', 'Палети'");
    addLoad(101, id, Annex1, 2, ", UNLOAD_COUNTRY, UNLOAD_CODE", ", 2, 'DE'");
    addLoad(102, id, Annex1, 3, ", DEADLINE, UNLOAD_COUNTRY, UNLOAD_CODE", ", '2026-03-08', 1, 'BG'");
    // Re-read so that Save sees the three rows that were stored around the editor.
    reloadLoads();
    ASSERT_TRUE(e.Save());
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    const QString where = QStringLiteral(" from RFQ where ID = %1").arg(id);
    EXPECT_EQ(str("select RFQ_NO_D" + where), "1A");
    EXPECT_EQ(integer("select STATUS" + where), 0);
    EXPECT_EQ(dm.QueryValue("select DEADLINE" + where).toDate(), QDate(2026, 3, 5));
    EXPECT_EQ(str("select LOAD_CODE" + where), "DE");
    EXPECT_EQ(str("select UNLOAD_CODE" + where), "BG");
    // The two IDs are checked as one sum.
    EXPECT_EQ(integer("select OWNER_CLIENT_ID + RECV_CLIENT_ID" + where), -10);
    EXPECT_EQ(integer("select RFQ_CREATOR_ID" + where), 1);
    EXPECT_EQ(integer("select RFQ_SPCONFSEND_ID" + where), 1);
    EXPECT_EQ(integer("select IS_DISABLED" + where), 0);
    EXPECT_EQ(str("select LOAD_DESCRIPTION" + where), "Палети");
    EXPECT_EQ(str("select KARVONEL_VAT_NO" + where), "BG111");
    // Each deal number is the shown number, a dash and the load number in two digits, taken in
    // LOAD_NUMBER order: "1A-01", "1A-02", "1A-03".
    EXPECT_EQ(str(QStringLiteral("select list(DEAL_NO, ',') from (select DEAL_NO from RFQ_LOADS where RFQ_ID = %1 "
                                 "order by LOAD_NUMBER)").arg(id)),
              "1A-01,1A-02,1A-03");
    // A pending request has no carrier entry.
    EXPECT_EQ(integer(QStringLiteral("select count(*) from RFQ_INVOICES where RFQ_ID = %1").arg(id)), 0);
}

TEST_F(EditQuery, RequiredFieldsAndDuplicateShownNumberStoreNothing)
{
    // A stored request number 12, series "A", so the new one gets 13.
    addRequest(5, 12, "A");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    EXPECT_EQ(qRFQ.FieldByName("RFQ_NO").AsInteger(), 13);
    // Without a carrier the save is refused. The prompt comes as a balloon or as one message
    // starting with the field label.
    EXPECT_FALSE(e.Save());  // no carrier
    ASSERT_TRUE(e.Balloon() || messages.Count() == 1);
    const QString text = e.Balloon() ? e.Balloon()->Text() : messages.Last().Text;
    EXPECT_TRUE(text.startsWith("Полето \"")) << text.toStdString();

    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    // Number 1 and series "2A" give the shown number "12A". That equals request 5's 12 and "A", so
    // the duplicate check fires even though the number itself is different.
    qRFQ.FieldByName("RFQ_NO").SetValue(1);
    qRFQ.FieldByName("RFQ_NO2").SetValue("2A");
    messages.Clear();
    EXPECT_FALSE(e.Save());
    EXPECT_EQ(messages.Texts(), QStringList{"Повтарящ се номер на Заявка!"});
    // Only request 5 is stored. The refused save wrote nothing.
    EXPECT_EQ(integer("select count(*) from RFQ"), 1);
    EXPECT_EQ(qRFQ.FieldByName("RFQ_NO2").AsString(), "2A");  // typed values kept
    EXPECT_TRUE(qRFQ.IsEditing());

    // Text the database cannot hold is refused whole.
    qRFQ.FieldByName("RFQ_NO2").SetValue("B");
    const QString name = QString::fromUtf8("Jürgen");
    e.eDriver1Name->setText(name);
    // setText does not emit textEdited, so the signal is emitted by hand to act as typing would.
    emit e.eDriver1Name->textEdited(name);  // as typed
    messages.Clear();
    EXPECT_FALSE(e.Save());
    ASSERT_EQ(messages.Count(), 1);
    // The refusal names the code point that cannot be stored, and the box keeps the text
    // unchanged.
    EXPECT_TRUE(messages.Last().Text.contains("U+00FC")) << messages.Last().Text.toStdString();
    EXPECT_EQ(integer("select count(*) from RFQ"), 1);
    EXPECT_EQ(e.eDriver1Name->text(), QString::fromUtf8("Jürgen"));
}

TEST_F(EditQuery, NeverSavedRequestLeavesNoLoadsAndCancelledNumberChangeIsUndone)
{
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    const int id = e.RequestId();
    // A load and a charge stored under the key of a request that has never been saved.
    addLoad(100, id, Annex1, 1);
    dm.ExecSQL(QStringLiteral("insert into LOAD_CHARGES (ID, RFQ_ID) values (1, %1)").arg(id));
    // Queued answer to the question that reject asks about giving up the changes.
    messages.Answer(mrYes);  // give up the changes
    e.reject();
    // Giving up a request that was never saved removes its loads and charges too.
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), 0);
    EXPECT_EQ(integer("select count(*) from LOAD_CHARGES"), 0);

    addRequest(6, 40, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40-01'");
    addLoad(201, 6, Annex2, 2, ", DEAL_NO", ", '40-51'");
    TfrmEditQuery2 &e2 = EditorOn(6);
    // A number change rewrites the deal numbers in the database at once and keeps each suffix:
    // 40-01 becomes 41-01, 40-51 becomes 41-51.
    qRFQ.FieldByName("RFQ_NO").SetValue(41);
    EXPECT_EQ(str("select DEAL_NO from RFQ_LOADS where ID = 200"), "41-01");  // stored at once
    EXPECT_EQ(str("select DEAL_NO from RFQ_LOADS where ID = 201"), "41-51");
    messages.Answer(mrYes);
    // Giving up the changes puts back the old deal numbers and the old shown number, and keeps the
    // stored loads.
    e2.reject();
    EXPECT_EQ(str("select DEAL_NO from RFQ_LOADS where ID = 200"), "40-01");
    EXPECT_EQ(str("select DEAL_NO from RFQ_LOADS where ID = 201"), "40-51");
    EXPECT_EQ(str("select RFQ_NO_D from RFQ where ID = 6"), "40");
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ID = 6"), 2);  // a stored request keeps its loads
}

// The user picks an item of the type combo.
void chooseType(TfrmEditQuery2 &e, int index)
{
    // QComboBox emits activated only for user interaction, not for setCurrentIndex, so the signal
    // is emitted here by hand.
    e.cbDocType->setCurrentIndex(index);
    emit e.cbDocType->activated(index);
}

TEST_F(EditQuery, OneWayTypeAsksOnceAndKeepsTheFirstLoad)
{
    addRequest(6, 40, "");
    // Type 2 is what shows tab 2.
    dm.ExecSQL("update RFQ set DOC_TYPE = 2 where ID = 6");
    addLoad(200, 6, Annex1, 1);
    addLoad(201, 6, Annex1, 2);
    addLoad(202, 6, Annex2, 3);
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    EXPECT_TRUE(e.pcQuery->isTabVisible(2));
    // With No, the type still changes, but all three loads stay stored.
    messages.Answer(mrNo);
    chooseType(e, 0);  // "Заявка в една посока"
    EXPECT_EQ(qRFQ.FieldByName("DOC_TYPE").AsInteger(), 0);
    EXPECT_EQ(messages.Texts(), QStringList{"Заявката има повече от един товар! Желаете ли да изтриете следващите?"});
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), 3);
    EXPECT_FALSE(e.pcQuery->isTabVisible(1));
    messages.Clear();
    // Going to type 2 asks nothing. Going on to type 1 asks once, and Yes deletes every load after
    // the first, including the Annex2 load 202.
    messages.Answer(mrYes);
    chooseType(e, 2);
    chooseType(e, 1);  // internal transport: one-way too
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_EQ(str("select list(ID) from RFQ_LOADS"), "200");
    EXPECT_EQ(e.qLoads.RecordCount(), 1);
    EXPECT_TRUE(e.qLoadsR.IsEmpty());
}

TEST_F(EditQuery, CopyThenTheEditorWorksOnTheCopy)
{
    // Stored numbers 40 and 57. The copy gets 57 + 1 = 58 and keeps series "B", giving "58B", with
    // its load renumbered to "58B-01".
    addRequest(6, 40, "B");
    addRequest(7, 57, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40B-01'");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    // The original's unsaved note is written by the copy action. The check on request 6 below
    // shows it.
    qRFQ.FieldByName("NOTES").SetValue("от копието");
    e.actnCopyRFQ->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Документа е копиран успешно!"});
    const int copy = e.RequestId();
    EXPECT_NE(copy, 6);
    // After the copy, the dataset and the editor stand on the new row, still in edit state.
    EXPECT_EQ(qRFQ.FieldByName("ID").AsInteger(), copy);
    EXPECT_TRUE(qRFQ.IsEditing());
    EXPECT_EQ(e.eRFQNo->text(), "58");
    EXPECT_EQ(str(QStringLiteral("select RFQ_NO_D from RFQ where ID = %1").arg(copy)), "58B");
    EXPECT_EQ(str("select NOTES from RFQ where ID = 6"), "от копието");
    EXPECT_EQ(e.qLoads.FieldByName("DEAL_NO").AsString(), "58B-01");
    // Saving the copy stores it, not the original.
    qRFQ.FieldByName("NOTES").SetValue("копие");
    ASSERT_TRUE(e.Save());
    EXPECT_EQ(str(QStringLiteral("select NOTES from RFQ where ID = %1").arg(copy)), "копие");
    EXPECT_EQ(str("select NOTES from RFQ where ID = 6"), "от копието");
}

TEST_F(EditQuery, StornoDeclinedAndDone)
{
    addRequest(6, 40, "B");
    // Request at status 1. Confirmation 30 has number 12 and status 1.
    dm.ExecSQL("update RFQ set STATUS = 1, DOC_TYPE = 1 where ID = 6");
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS) values (30, 1, 12, 1)");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40B-01'");
    addLoad(201, 6, Annex1, 2, ", DEAL_NO", ", '40B-02'");
    // Load 200 is linked to confirmation 30 through RFQ_ADDRESS_ID. Load 201 stays at status 0.
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1, RFQ_ADDRESS_ID = 30 where ID = 200");
    dm.SetConfigValue("storno.full", "0");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    ASSERT_TRUE(e.actnUndoRFQ->isEnabled());
    // Cancel at the question leaves load 200 as it was. The question names the deal and its linked
    // confirmation.
    messages.Answer(mrCancel);
    e.actnUndoRFQ->trigger();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Сторниране на сделка № 40B-01.\r\nСвързаното потвърждение № 12 също ще бъде "
                                    "сторнирано.\r\n\r\nЖелаете ли да продължите?");
    EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 200"), 1);

    messages.Answer(mrYes);
    e.actnUndoRFQ->trigger();
    // With Yes, load 200 and its confirmation go to status 4. Load 201 and the request's own
    // status stay, and the action is disabled afterwards.
    EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 200"), 4);
    EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 30"), 4);
    EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 201"), 0);
    EXPECT_EQ(integer("select STATUS from RFQ where ID = 6"), 1);
    EXPECT_EQ(e.qLoads.FieldByName("STATUS").AsInteger(), 4);
    EXPECT_FALSE(e.actnUndoRFQ->isEnabled());
    // The editor can still save its row after the cancel.
    qRFQ.FieldByName("NOTES").SetValue("след сторно");
    EXPECT_TRUE(e.Save());
}

TEST_F(EditQuery, LocksFollowStatusAndUser)
{
    addRequest(6, 40, "");
    dm.ExecSQL("update RFQ set STATUS = 1 where ID = 6");
    addLoad(200, 6, Annex1, 1);
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1 where ID = 200");
    // User 2 with USER_TYPE 2, made current and not an administrator.
    dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', '', 2)");
    dm.CurrentUserId = 2;
    dm.IsAdmin = false;
    TfrmEditQuery2 &e = EditorOn(6);
    // The widgets' enabled state is checked on a shown form.
    e.show();
    EXPECT_FALSE(e.eRFQNo->isEnabled());
    EXPECT_FALSE(e.cbDocType->isEnabled());
    EXPECT_FALSE(e.eKarvonelPrice->isEnabled());
    EXPECT_FALSE(e.findChild<QToolButton *>("btnPickTransport")->isEnabled());  // no offer taken either
    EXPECT_FALSE(e.btnOk->isEnabled());
    EXPECT_TRUE(e.pcQuery->isEnabled());
    EXPECT_TRUE(e.tsAnnex1->isEnabled());
    EXPECT_FALSE(e.eDriver1Name->isEnabled());
    EXPECT_TRUE(e.pnlAnnex1Actions->isEnabled());
    EXPECT_FALSE(e.actnUndoRFQ->isEnabled());  // administrators only
    // The editor is destroyed and then the edit on the row is cancelled, so the next EditorOn
    // starts from a clean dataset.
    ed.reset();
    qRFQ.Cancel();

    // An administrator edits a documented request, not a cancelled one.
    dm.CurrentUserId = 1;
    TfrmEditQuery2 &admin = EditorOn(6);
    EXPECT_TRUE(admin.eRFQNo->isEnabled());
    EXPECT_TRUE(admin.cbDocType->isEnabled());
    EXPECT_TRUE(admin.btnOk->isEnabled());
    ed.reset();
    qRFQ.Cancel();
    // At status 2 the number stays editable but the type combo is locked.
    dm.ExecSQL("update RFQ set STATUS = 2 where ID = 6");  // closed: the type stays
    TfrmEditQuery2 &closed = EditorOn(6);
    EXPECT_TRUE(closed.eRFQNo->isEnabled());
    EXPECT_FALSE(closed.cbDocType->isEnabled());
    ed.reset();
    qRFQ.Cancel();
    // Status 4 on both the request and its load locks the number and the OK button. The label
    // shows status 4's text.
    dm.ExecSQL("update RFQ set STATUS = 4 where ID = 6");
    dm.ExecSQL("update RFQ_LOADS set STATUS = 4 where ID = 200");
    TfrmEditQuery2 &cancelled = EditorOn(6);
    EXPECT_FALSE(cancelled.eRFQNo->isEnabled());
    EXPECT_FALSE(cancelled.btnOk->isEnabled());
    EXPECT_EQ(cancelled.lblStatus->text(), "СТАТУС: Сторнирана");
}

// The rate box means national currency per unit of the chosen currency on the
// request's date: leva per euro in 2025, euro per dollar in 2026, each side
// remembered under its own key.
TEST_F(EditQuery, MoneyBoxesRateKeyAndNationalFreightBySideOfTheChangeover)
{
    TMessageRecorder messages;
    // Each case holds a date on one side of the changeover, the chosen currency, the config key
    // its rate is kept under with the stored value, the expected rate and freight, and the three
    // label texts.
    struct Case {
        QDate date;
        int currency;
        const char *key, *stored;
        double rate, price;
        const char *rateLabel, *net, *gross;
    };
    const Case cases[] = {
        {QDate(2025, 12, 20), sample::CurrencyEUR, "currency_rate2", "1.95583", 1.95583, 100.00, "Курс (лв. за 1)",
         "Сума НЕТО лв.", "Сума БРУТО лв."},
        {QDate(2026, 3, 10), sample::CurrencyUSD, "currency_rate3_EUR", "0.86", 0.86, 43.97, "Курс (евро за 1)",
         "Сума НЕТО евро", "Сума БРУТО евро"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        TfrmEditQuery2 &e = NewEditor();
        qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
        // No freight has been entered yet, so any date is accepted. The labels already follow the
        // date's side.
        qRFQ.FieldByName("RFQ_DATE").SetValue(c.date);  // no money yet: any date
        EXPECT_EQ(e.Freight->lblRate->text(), c.rateLabel);
        EXPECT_EQ(e.Freight->lblNet->text(), c.net);
        EXPECT_EQ(e.Freight->lblGross->text(), c.gross);
        // The rate stored under this key is what entering the rate box proposes.
        dm.SetConfigValue(c.key, c.stored);
        qRFQ.FieldByName("KV_CURRENCY_TYPE").SetValue(c.currency);
        e.eCurrencyValueEnter();
        EXPECT_DOUBLE_EQ(qRFQ.FieldByName("KV_CURRENCY_VALUE").AsFloat(), c.rate);
        // Only "51.13" stays in the box.
        QTest::keyClicks(e.eCurrencyPayPrice, "51.13x9");  // the letter and a third decimal are refused
        EXPECT_EQ(e.eCurrencyPayPrice->text(), "51.13");
        // The freight is amount times rate, to two places: 51.13 × 1.95583 = 100.0016, shown as
        // 100.00, and 51.13 × 0.86 = 43.9718, shown as 43.97.
        e.eKarvonelPriceEnter();
        EXPECT_DOUBLE_EQ(qRFQ.FieldByName("PRICE").AsFloat(), c.price);
        qRFQ.FieldByName("KV_CURRENCY_VALUE").SetValue(1.5);
        // Leaving the rate box stores the new rate under the same key that it was read from.
        e.eCurrencyValueExit();
        EXPECT_EQ(dm.GetConfigValue(c.key), "1.5");
        // Destroy the editor and cancel the row, so the next case starts on a fresh appended row.
        ed.reset();
        qRFQ.Cancel();
    }
    // Neither side wrote the other's key.
    EXPECT_EQ(dm.GetConfigValue("currency_rate2_EUR"), "");
    EXPECT_EQ(dm.GetConfigValue("currency_rate3"), "");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
}

// The lev on a 2026 request, or the euro on a 2025 one, is a foreign currency:
// without a remembered rate the fixed one is proposed; a remembered one wins.
TEST_F(EditQuery, FixedRateProposedForTheOtherSidesNationalCurrency)
{
    TMessageRecorder messages;
    // Each case holds a date, a currency, an optional rate stored beforehand, and the rate
    // expected to be proposed, where 0 means none.
    struct Case {
        QDate date;
        int currency;
        const char *remembered;
        double rate;
    };
    // 0.51129 is 1.95583 inverted, to five places. The dollar has no fixed rate, so its field
    // stays null.
    const Case cases[] = {
        {QDate(2026, 3, 10), sample::CurrencyBGN, nullptr, 0.51129},
        {QDate(2025, 12, 20), sample::CurrencyEUR, nullptr, 1.95583},
        {QDate(2026, 3, 10), sample::CurrencyUSD, nullptr, 0},
        {QDate(2026, 3, 10), sample::CurrencyBGN, "0.5113", 0.5113},
    };
    for (const Case &c : cases) {
        // The remembered rate is stored under CurrencyRateKey for that currency and date before
        // the editor opens. It is not cleared afterwards, and only the last case sets one.
        if (c.remembered)
            dm.SetConfigValue(CurrencyRateKey(c.currency, c.date), c.remembered);
        TfrmEditQuery2 &e = NewEditor();
        qRFQ.FieldByName("RFQ_DATE").SetValue(c.date);
        qRFQ.FieldByName("KV_CURRENCY_TYPE").SetValue(c.currency);
        e.eCurrencyValueEnter();
        if (c.rate == 0)
            EXPECT_TRUE(qRFQ.FieldByName("KV_CURRENCY_VALUE").IsNull());
        else
            EXPECT_DOUBLE_EQ(qRFQ.FieldByName("KV_CURRENCY_VALUE").AsFloat(), c.rate) << c.date.toString().toStdString();
        ed.reset();
        qRFQ.Cancel();
    }
}

// A rate of 0, or any rate for the national currency itself, is refused: the
// message, nothing computed, nothing remembered, no save. The national
// currency chosen takes its amount as the freight, without a rate.
TEST_F(EditQuery, RateRefusedForZeroAndForTheNationalCurrency)
{
    TMessageRecorder messages;
    struct Case {
        QDate date;
        int currency;
        double rate;
        const char *code, *key;
    };
    // Two zero rates, one on each side of the changeover, and two rates given for the national
    // currency of the case's date: the euro in 2026 and the lev in 2025.
    const Case cases[] = {
        {QDate(2026, 3, 10), sample::CurrencyUSD, 0, "USD", "currency_rate3_EUR"},
        {QDate(2025, 6, 2), sample::CurrencyUSD, 0, "USD", "currency_rate3"},
        {QDate(2026, 3, 10), sample::CurrencyEUR, 1.95583, "EUR", "currency_rate2_EUR"},
        {QDate(2025, 6, 2), sample::CurrencyBGN, 1, "BGN", "currency_rate1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const int before = messages.Count();
        TfrmEditQuery2 &e = NewEditor();
        qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
        qRFQ.FieldByName("RFQ_DATE").SetValue(c.date);
        qRFQ.FieldByName("KV_CURRENCY_TYPE").SetValue(c.currency);
        qRFQ.FieldByName("KV_CURRENCY_PAY_PRICE").SetValue(250);
        qRFQ.FieldByName("KV_CURRENCY_VALUE").SetValue(c.rate);
        // The field and the visible rate box are given the same value before the exit handler
        // runs.
        e.Freight->eCurrencyValue->setText(QString::number(c.rate));
        e.eCurrencyValueExit();
        ASSERT_EQ(messages.Count(), before + 1);
        EXPECT_EQ(messages.Last().Text, RateRefusal(c.rate, c.code, c.date));
        // The refused rate is not remembered under the case's key.
        EXPECT_EQ(dm.GetConfigValue(c.key), "");
        e.eKarvonelPriceEnter();
        // With a zero rate the freight stays null.
        if (c.rate == 0)
            EXPECT_TRUE(qRFQ.FieldByName("PRICE").IsNull());
        // The save is refused with a second message, and no request is stored.
        EXPECT_FALSE(e.Save());
        EXPECT_EQ(messages.Count(), before + 2);
        EXPECT_EQ(integer("select count(*) from RFQ"), 0);
        if (c.rate != 0) {
            // Without a rate the national currency's amount is the freight itself.
            qRFQ.FieldByName("KV_CURRENCY_VALUE").Clear();
            e.eKarvonelPriceEnter();
            EXPECT_DOUBLE_EQ(qRFQ.FieldByName("PRICE").AsFloat(), 250);
            e.eCurrencyValueEnter();  // and no rate is proposed for it
            EXPECT_TRUE(qRFQ.FieldByName("KV_CURRENCY_VALUE").IsNull());
        }
        ed.reset();
        qRFQ.Cancel();
    }
}

// The date of a request with a freight, priced loaders or expected entries
// does not cross the changeover: the message, the date put back.
TEST_F(EditQuery, DateMoveAcrossTheChangeoverIsRefusedOnceThereIsMoney)
{
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    const int id = e.RequestId();
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    TField &date = qRFQ.FieldByName("RFQ_DATE");
    // No money yet, so the move to 30 December 2025 is accepted, and the labels show the 2025
    // side.
    date.SetValue(QDate(2025, 12, 30));  // nothing entered yet: allowed
    EXPECT_EQ(e.Freight->lblNet->text(), "Сума НЕТО лв.");
    // A freight of 100 now pins the date to its side of the changeover.
    qRFQ.FieldByName("PRICE").SetValue(100);
    struct Case {
        QDate to;
        bool refused;
        QDate stays;
    };
    // A refused move puts back the last accepted date. So the move to 2027 returns to 31 December,
    // which the second case had accepted.
    const Case cases[] = {
        {QDate(2026, 1, 1), true, QDate(2025, 12, 30)},
        {QDate(2025, 12, 31), false, QDate(2025, 12, 31)},
        {QDate(2027, 5, 1), true, QDate(2025, 12, 31)},
    };
    for (const Case &c : cases) {
        const int before = messages.Count();
        date.SetValue(c.to);
        EXPECT_EQ(date.AsDate(), c.stays) << c.to.toString().toStdString();
        EXPECT_EQ(messages.Count(), before + (c.refused ? 1 : 0));
        if (c.refused)
            EXPECT_EQ(messages.Last().Text, DateMoveRefusal(c.stays, c.to, true));
        EXPECT_EQ(e.Freight->lblNet->text(), "Сума НЕТО лв.");
    }
    // Without a freight, a priced loader or an expected entry holds it as well.
    qRFQ.FieldByName("PRICE").Clear();
    // An invoice row with an amount for this request holds the date just as the freight did.
    dm.ExecSQL(QStringLiteral("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, AMT, AMT_BG, CURRENCY) "
                              "values (1, 2, %1, 0, 10, 10, 1)").arg(id));
    date.SetValue(QDate(2026, 1, 2));
    EXPECT_EQ(date.AsDate(), QDate(2025, 12, 31));
    dm.ExecSQL("delete from RFQ_INVOICES");
    // With no freight and no entries left, the move goes through and the net label switches to
    // euro.
    date.SetValue(QDate(2026, 1, 2));
    EXPECT_EQ(date.AsDate(), QDate(2026, 1, 2));
    EXPECT_EQ(e.Freight->lblNet->text(), "Сума НЕТО евро");
}

TEST_F(EditQuery, PreviewPrintsInTheCarriersLanguageAndTheEmailFlagsAreStored)
{
    TMessageRecorder messages;
    documents::TReportRecorder reports;
    TfrmEditQuery2 &e = NewEditor();
    // The e-mail action stays disabled while no sender is set.
    EXPECT_FALSE(e.actnEmail->isEnabled());  // no e-mail dialog yet
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    qRFQ.FieldByName("ANNEX2_BOTTOM_INFO").SetText("долу");
    // The preview gives no message and prints the report named after carrier 1's side. The bottom
    // text is stored while the row stays in edit state.
    e.actnPreview->trigger();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    ASSERT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().Name(), "SingleRFQBG");
    EXPECT_EQ(dm.QueryValue(QStringLiteral("select ANNEX2_BOTTOM_INFO from RFQ where ID = %1").arg(e.RequestId())).toByteArray(),
              QByteArray("\xe4\xee\xeb\xf3"));
    EXPECT_TRUE(qRFQ.IsEditing());

    // With the e-mail dialog: the question after the print, the flags stored at once.
    std::vector<TRequestEmail> mails;
    // The sender records each mail and reports success. TearDown clears it because it captures
    // mails by reference.
    RequestEmailSender() = [&mails](QWidget *, const TRequestEmail &m) {
        mails.push_back(m);
        return true;
    };
    // For carrier 2 the combo texts switch to English, and the preview prints the English report.
    qRFQ.FieldByName("KARVONEL_ID").SetValue(2);  // a foreign carrier
    EXPECT_TRUE(e.IsForeign());
    EXPECT_EQ(e.cbTransportType->itemText(1), "groupage");
    EXPECT_EQ(e.cbDaysType->itemText(1), "Workdays");
    // Ok answers the question asked after the print, and the mail goes out with the shown number
    // in its subject.
    messages.Answer(mrOk);
    e.actnPreview->trigger();
    ASSERT_EQ(reports.Count(), 2);
    EXPECT_EQ(reports.Last().Name(), "SingleRFQEN");
    EXPECT_EQ(messages.Texts(), QStringList{"Желаете ли да изпратите документа по e-mail ?"});
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Заявка - договор 1");
    // The send flag is written at once, and giving up the edit afterwards does not undo it.
    EXPECT_EQ(integer(QStringLiteral("select KV_SEND_CONFIRM from RFQ where ID = %1").arg(e.RequestId())), 1);
    messages.Answer(mrYes);
    e.reject();
    EXPECT_EQ(integer(QStringLiteral("select KV_SEND_CONFIRM from RFQ where ID = %1").arg(e.RequestId())), 1);
}

TEST_F(EditQuery, CarrierDataSavedBackAndTooLongImportRefused)
{
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    qRFQ.FieldByName("KARVONEL_ID").SetValue(1);
    // A changed VAT number and a fax number that carrier 1's card does not have yet.
    qRFQ.FieldByName("KARVONEL_VAT_NO").SetValue("BG222");
    qRFQ.FieldByName("KARVONEL_FAX").SetValue("02 555");
    messages.Answer(mrYes);
    e.actnSaveKarvonel->trigger();
    EXPECT_EQ(messages.Last().Text, "Желаете ли да запишете данните в картотека превозвачи?");
    EXPECT_EQ(str("select IDENT_NUM_LAW from KARVONELS where ID = 1"), "BG222");
    // The fax is added as a type 4 contact row. With the existing phone and e-mail rows that makes
    // three.
    EXPECT_EQ(integer("select count(*) from KARVONEL_CONTACTINFO where CONTACT_ID = 1 and CONTACTINFO_TYPE_ID = 4 "
                      "and TEXT = '02 555'"),
              1);
    EXPECT_EQ(integer("select count(*) from KARVONEL_CONTACTINFO where CONTACT_ID = 1"), 3);  // the rest existed

    // An e-mail longer than the request's column is refused, not cut.
    dm.ExecSQL("insert into KARVONEL_CONTACTINFO (ID, CONTACT_ID, CONTACTINFO_TYPE_ID, TEXT) "
               "values (1009, 1, 7, 'dispatch.department@example.com')");
    messages.Clear();
    // The import is refused as a whole. The message quotes the e-mail, and the fields already on
    // the row keep their values.
    e.actnImportContactInfo->trigger();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Last().Text.contains("dispatch.department@example.com")) << messages.Last().Text.toStdString();
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_EMAIL").AsString(), "a@b.bg");
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_VAT_NO").AsString(), "BG222");

    // A new contact person.
    e.cbContactPerson->SetText("Мария");
    messages.Clear();
    messages.Answer(mrYes);
    // Leaving the combo with an unknown name asks a question. Yes adds a contact row for carrier 1
    // and links its new ID into the request.
    e.cbContactPersonExit();
    EXPECT_EQ(integer("select count(*) from KARVONEL_CONTACTORS where KARVONEL_ID = 1 and PERSON = 'Мария'"), 1);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_CONTACTOR_ID").AsInteger(),
              integer("select ID from KARVONEL_CONTACTORS where PERSON = 'Мария'"));
}

// The carrier chosen by a typed name's beginning or through the picker.
TEST_F(EditQuery, CarrierTakenByTypedPrefixOrPicker)
{
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    qRFQ.FieldByName("KARVONEL_ID").SetValue(QVariant());
    // A beginning no carrier has changes nothing.
    e.cbKarvonel->SetText("Няма такъв");
    // A beginning that matches no carrier name leaves the field null.
    e.cbKarvonelExit();
    EXPECT_TRUE(qRFQ.FieldByName("KARVONEL_ID").IsNull());
    // "Sped" matches only carrier 2's name, so carrier 2 is taken.
    e.cbKarvonel->SetText("Sped");
    e.cbKarvonelExit();
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ID").AsInteger(), 2);

    // A cancelled pick keeps the carrier; a made one replaces it.
    QVariant offered;
    // The picker is given the current carrier key. Returning false leaves the field alone.
    e.PickCarrier = [&](QVariant &key) {
        offered = key;
        return false;
    };
    e.btnKarvonelsClick();
    EXPECT_EQ(offered.toInt(), 2);
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ID").AsInteger(), 2);
    // A pick that sets the key and returns true replaces the carrier.
    e.PickCarrier = [](QVariant &key) {
        key = 1;
        return true;
    };
    e.btnKarvonelsClick();
    EXPECT_EQ(qRFQ.FieldByName("KARVONEL_ID").AsInteger(), 1);
}

// The request list with the editor its factory makes, the modal show
// replaced by what a user does in it.
class TDrivenQuerys : public TfrmQuerys
{
public:
    using TfrmQuerys::TfrmQuerys;
    // Stands in for the user. Its return value becomes the editor's modal result, and it must be
    // set before any action opens an editor, because calling an empty std::function throws.
    std::function<int(TfrmEditQuery2 &)> drive;

protected:
    int ExecEditor(TfrmBaseDBEditForm *editor) override
    {
        // The reference cast throws std::bad_cast if the factory made some other form type.
        auto &ed = dynamic_cast<TfrmEditQuery2 &>(*editor);
        // FormShow is called as a real show would call it, so the editor fills its defaults before
        // drive runs.
        ed.FormShow();
        return drive(ed);
    }
};

TEST_F(EditQuery, TheListOpensTheEditorThroughItsFactory)
{
    TMessageRecorder messages;
    auto list = std::make_unique<TDrivenQuerys>(nullptr, dm);
    // The factory sets NewRequestMark from the flag the list passes. For the insert action it must
    // be true, as drive checks.
    list->EditorFactory = [](QWidget *owner, TMasterDataDM &m, bool isNew) -> TfrmBaseDBEditForm * {
        auto *e = new TfrmEditQuery2(owner, m);
        e->NewRequestMark = isNew;
        return e;
    };
    list->show();
    int id = 0;
    list->drive = [&](TfrmEditQuery2 &e) {
        EXPECT_TRUE(e.NewRequestMark);
        e.DataSet()->FieldByName("KARVONEL_ID").SetValue(1);
        id = e.RequestId();
        // OK after a successful save, Cancel otherwise, like the modal result of a real dialog.
        return e.Save() ? int(mrOk) : int(mrCancel);
    };
    list->actnInsert->trigger();
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
    ASSERT_GT(id, 0);
    EXPECT_EQ(integer(QStringLiteral("select count(*) from RFQ where ID = %1").arg(id)), 1);
    // The list's own dataset finds the new row, with shown number "1" because the database was
    // empty.
    EXPECT_TRUE(list->qRFQ.Locate("ID", id));
    EXPECT_EQ(list->qRFQ.FieldByName("RFQ_NO_D").AsString(), "1");
}

}  // namespace
