// The load pages of the request editor, headless: the first load of a new
// request and its deal number, more loads and the navigation, the places and
// their city lists, the hour mask, annex 2 opened empty, and who may delete
// a load.

#include "framework/forms/messagerecorder.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "orders/edit_query_form.h"
#include "orders/load_block.h"
#include "orders/load_pages.h"
#include "framework/forms/insertcity.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"
#include "request_editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace requests;

namespace {

// Typing that QTest cannot send (Cyrillic): the box's text as the user edits it.
void Type(QLineEdit *box, const QString &text)
{
    // Focus comes first so the box is the one being edited. setText on its own does not emit
    // textEdited, so that signal is emitted by hand, then editingFinished as if the user had left
    // the box.
    box->setFocus();
    box->setText(text);
    emit box->textEdited(text);
    emit box->editingFinished();
}

// Each test gets a settings file in its own temporary directory and a request dataset wired to the
// data module. It also gets at most one editor, held in ed, which TearDown destroys before
// anything else.
class LoadPages : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The settings file sits inside dir, so it goes away with the fixture.
        CreateAppSettings(dir.filePath("test.xdb"));
        SetupRequestDataSet(qRFQ, dm);
        // After every post of a request row, AfterRequestPosted is called with that row's ID. Save
        // in the tests below goes through this hook.
        qRFQ.AfterPost = [this](TDataSet &q) { AfterRequestPosted(dm, q.FieldByName("ID").AsInteger()); };
    }
    void TearDown() override
    {
        // The editor is released before the settings and the base fixture are torn down, so no
        // editor is alive when they go.
        ed.reset();
        DestroyAppSettings();
        EditorFixture::TearDown();
    }
    TfrmEditQuery2 &NewEditor()
    {
        // NewEditor opens the request dataset and appends a blank row. It sets NewRequestMark
        // before FormShow, so the show takes the new-request path; the first test sees that path
        // as a load already in Insert state.
        qRFQ.Open();
        qRFQ.Append();
        ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
        ed->SetDataSet(&qRFQ);
        ed->NewRequestMark = true;
        ed->FormShow();
        return *ed;
    }
    // Close then Open rereads the rows, so requests and loads inserted with ExecSQL after the
    // dataset was last opened are seen. If Locate fails, the EXPECT reports it, but the editor is
    // still built on whichever row is current.
    TfrmEditQuery2 &EditorOn(int id)
    {
        qRFQ.Close();
        qRFQ.Open();
        EXPECT_TRUE(qRFQ.Locate("ID", id));
        qRFQ.Edit();
        ed = std::make_unique<TfrmEditQuery2>(nullptr, dm);
        ed->SetDataSet(&qRFQ);
        ed->FormShow();
        return *ed;
    }
    // "number:deal:integer" of each load of the request in number order.
    QString deals(int requestId)
    {
        // With ||, one null part nulls the whole item, and list skips null items. coalesce
        // therefore keeps a load without DEAL_NO_I in the string as "n:deal:0" instead of letting
        // it vanish. Items are joined by single spaces in LOAD_NUMBER order.
        return str(QStringLiteral("select list(D, ' ') from (select LOAD_NUMBER || ':' || DEAL_NO || ':' || "
                                  "coalesce(DEAL_NO_I, 0) D from RFQ_LOADS where RFQ_ID = %1 order by LOAD_NUMBER)")
                       .arg(requestId));
    }
    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    TDataSet qRFQ;
    // Owned here so TearDown, or a test's own loop, can destroy the editor at a known point.
    std::unique_ptr<TfrmEditQuery2> ed;
};

TEST_F(LoadPages, NewRequestGetsItsFirstLoadThenMoreAreEnteredMovedAndNumbered)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadPages &p = *e.LoadPages;
    // The ID of the appended request row, used below to query its loads.
    const int id = e.RequestId();

    // The first load is started at once.
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    // The automatic first load is number 1 and is tied to the new request. Its direction is 0,
    // which is the annex 1 side; the annex 2 test expects 1.
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_NUMBER").AsInteger(), 1);
    EXPECT_EQ(e.qLoads.FieldByName("RFQ_ID").AsInteger(), id);
    EXPECT_EQ(e.qLoads.FieldByName("DIRECTION").AsInteger(), 0);
    // The label reads current / total. With a single load both moves are disabled.
    EXPECT_EQ(p.lblLoads->text(), "1 / 1");
    EXPECT_EQ(p.pcAnnex1->tabText(0), "Адрес 1");
    EXPECT_FALSE(p.actnPrevLoad->isEnabled());
    EXPECT_FALSE(p.actnNextLoad->isEnabled());

    // Places typed on the annex page; the city lists follow the countries.
    TLoadBlock &b = *p.Annex1Block;
    // The address is Cyrillic, so it goes through Type, not QTest.
    Type(b.eLoadAddress, "ул. Гара 5");
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);
    e.qLoads.FieldByName("UNLOAD_COUNTRY").SetValue(testsupport::sample::CountryBG);
    // Setting LOAD_COUNTRY opens the pick-up city list filtered to that country. The sample data
    // holds one city there.
    EXPECT_TRUE(b.qLoadCities.Active());
    EXPECT_EQ(b.qLoadCities.RecordCount(), 1);
    EXPECT_EQ(b.qLoadCities.FieldByName("NAME").AsString(), "Мюнхен");
    EXPECT_FALSE(b.qLoadDouaneCities.Active());  // no country: closed
    e.qLoads.FieldByName("LOAD_CITY").SetValue(testsupport::sample::CityMunich);
    // The city box and the post code box are both keyed by LOAD_CITY. One shows the name, the
    // other the post code of the same city.
    EXPECT_EQ(b.cbLoadCity->Text(), "Мюнхен");
    EXPECT_EQ(b.cbLoadPostCode->Text(), "80331");
    // The same load shows on "Документ".
    EXPECT_EQ(p.DocumentBlock->eLoadAddress->text(), "ул. Гара 5");
    // Digits are plain ASCII, so QTest can type them. The mask turns "0830" into the 08:30 read
    // back from LOAD_TIME_FROM after the post.
    QTest::keyClicks(b.eLoadTimeMask, "0830");
    e.qLoads.FieldByName("DEADLINE").SetValue(QDate(2026, 3, 20));

    // A second load posts the first with its deal number and codes.
    p.actnNewLoad->trigger();
    // Starting a second load posts the first. The expected string reads load 1, deal 77-01,
    // integer 7701.
    EXPECT_EQ(deals(id), "1:77-01:7701");
    // The codes come from the two countries chosen above, DE for pick-up and BG for drop-off, and
    // precede the typed address.
    EXPECT_EQ(str(QStringLiteral("select LOAD_CODE || UNLOAD_CODE || LOAD_ADDRESS from RFQ_LOADS where "
                                 "LOAD_NUMBER = 1 and RFQ_ID = %1").arg(id)),
              "DEBGул. Гара 5");
    EXPECT_EQ(dm.QueryValue(QStringLiteral("select LOAD_TIME_FROM from RFQ_LOADS where LOAD_NUMBER = 1 and RFQ_ID = %1")
                                .arg(id)).toTime(),
              QTime(8, 30));
    // The posted load's DEADLINE also ends up on the request row.
    EXPECT_EQ(qRFQ.FieldByName("DEADLINE").AsDate(), QDate(2026, 3, 20));
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_NUMBER").AsInteger(), 2);
    EXPECT_EQ(p.lblLoads->text(), "2 / 2");
    // The new load starts blank. With no pick-up country, its city list is closed again.
    EXPECT_TRUE(b.eLoadAddress->text().isEmpty());
    EXPECT_FALSE(b.qLoadCities.Active());

    // Moving back posts the second and shows the first again.
    Type(b.eUnloadAddress, "склад 2");
    // Two loads exist and the second is current, so the move back is offered.
    ASSERT_TRUE(p.actnPrevLoad->isEnabled());
    p.actnPrevLoad->trigger();
    // Moving posts load 2 as well, with deal 77-02 and integer 7702.
    EXPECT_EQ(deals(id), "1:77-01:7701 2:77-02:7702");
    EXPECT_EQ(p.lblLoads->text(), "1 / 2");
    EXPECT_EQ(p.pcAnnex1->tabText(0), "Адрес 1");
    EXPECT_EQ(b.eLoadAddress->text(), "ул. Гара 5");
    EXPECT_EQ(b.cbLoadCity->Text(), "Мюнхен");
    // On the first of two loads only the forward move is enabled.
    EXPECT_FALSE(p.actnPrevLoad->isEnabled());
    EXPECT_TRUE(p.actnNextLoad->isEnabled());
    p.actnNextLoad->trigger();
    EXPECT_EQ(b.eUnloadAddress->text(), "склад 2");

    // Saved with the series B: the deals follow the shown number.
    qRFQ.FieldByName("KARVONEL_ID").SetValue(testsupport::sample::Carrier);
    // The series B enters the deal prefix when the request is saved: 77-01 becomes 77B-01, while
    // the integers stay 7701 and 7702.
    qRFQ.FieldByName("RFQ_NO2").SetValue("B");
    // On failure, the recorded message texts are printed to show why Save refused.
    ASSERT_TRUE(e.Save()) << messages.Texts().join("|").toStdString();
    EXPECT_EQ(deals(id), "1:77B-01:7701 2:77B-02:7702");
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
}

TEST_F(LoadPages, AnnexTwoOpenedEmptyGetsItsFirstLoad)
{
    addRequest(6, 40, "");
    dm.ExecSQL("update RFQ set DOC_TYPE = 2 where ID = 6");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40-01'");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    // A stored request gets no automatic load, unlike NewEditor's new request.
    EXPECT_EQ(e.qLoads.State(), TDataSetState::Browse);  // a stored request gets no load by itself
    EXPECT_TRUE(e.qLoadsR.IsEmpty());
    // Showing the annex 2 page while qLoadsR is empty starts its first load, with direction 1.
    e.pcQuery->setCurrentWidget(e.tsAnnex2);
    ASSERT_EQ(e.qLoadsR.State(), TDataSetState::Insert);
    EXPECT_EQ(e.qLoadsR.FieldByName("DIRECTION").AsInteger(), 1);
    EXPECT_EQ(e.LoadPages->lblLoadsR->text(), "1 / 1");
    Type(e.LoadPages->Annex2Block->eLoadAddress, "обратно");
    ASSERT_TRUE(e.Save()) << messages.Texts().join("|").toStdString();
    // The annex 1 load keeps 40-01. The new annex 2 load is number 2 but gets deal 40-51 and
    // integer 4051.
    EXPECT_EQ(deals(6), "1:40-01:4001 2:40-51:4051");
    EXPECT_EQ(str("select LOAD_ADDRESS from RFQ_LOADS where DIRECTION = 1 and RFQ_ID = 6"), "обратно");
    // Opening it again with a load does not add another.
    e.pcQuery->setCurrentWidget(e.tsAnnex1);
    e.pcQuery->setCurrentWidget(e.tsAnnex2);
    EXPECT_EQ(e.qLoadsR.RecordCount(), 1);
    EXPECT_EQ(e.qLoadsR.State(), TDataSetState::Browse);
}

TEST_F(LoadPages, DeleteFollowsStatusAndUserAndAsksFirst)
{
    // A second, non-admin user for the cases where admin is false.
    dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', '', 2)");
    struct Case {
        bool admin;
        int status;
        bool enabled;
    };
    // Expected outcomes: a non-admin may delete a load of status 0 but not one of status 1. The
    // admin may delete loads of status 1 and 4.
    for (const Case &c : {Case{false, 0, true}, Case{false, 1, false}, Case{true, 1, true}, Case{true, 4, true}}) {
        SCOPED_TRACE(::testing::Message() << "admin " << c.admin << " status " << c.status);
        // Both tables are emptied each round, because request 6 and loads 200 and 201 are
        // reinserted with the same IDs.
        dm.ExecSQL("delete from RFQ_LOADS");
        dm.ExecSQL("delete from RFQ");
        addRequest(6, 40, "");
        addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40-01'");
        addLoad(201, 6, Annex1, 2, ", DEAL_NO", ", '40-02'");
        // Only load 200 gets the status. It is the first load and the one current when the editor
        // opens.
        dm.ExecSQL(QStringLiteral("update RFQ_LOADS set STATUS = %1 where ID = 200").arg(c.status));
        dm.CurrentUserId = c.admin ? testsupport::sample::AdminUser : 2;
        TMessageRecorder messages;
        TfrmEditQuery2 &e = EditorOn(6);
        TLoadPages &p = *e.LoadPages;
        EXPECT_EQ(p.actnDelLoad->isEnabled(), c.enabled);
        // When the action is disabled, triggering it asks nothing and deletes nothing.
        if (!c.enabled) {
            p.actnDelLoad->trigger();
            EXPECT_EQ(messages.Count(), 0);
            EXPECT_EQ(integer("select count(*) from RFQ_LOADS where ID = 200"), 1);
            continue;
        }
        // A No answer to the question keeps the load. The following Yes deletes it.
        messages.Answer(mrNo);
        p.actnDelLoad->trigger();
        EXPECT_EQ(messages.Texts(), QStringList{"Желаете ли да изтриете този товар?"});
        EXPECT_EQ(integer("select count(*) from RFQ_LOADS where ID = 200"), 1);
        messages.Answer(mrYes);
        p.actnDelLoad->trigger();
        EXPECT_EQ(integer("select count(*) from RFQ_LOADS where ID = 200"), 0);
        // After the delete, load 201 is the only one left and becomes current, so the label reads
        // 1 / 1.
        EXPECT_EQ(e.qLoads.RecordCount(), 1);
        EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 201);
        EXPECT_EQ(p.lblLoads->text(), "1 / 1");
        // The editor is destroyed before the next round deletes the rows it shows.
        ed.reset();
    }
}

TEST_F(LoadPages, NewLoadNotStoredYetIsDroppedByDelete)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    messages.Answer(mrYes);
    e.LoadPages->actnDelLoad->trigger();
    // Deleting a load that was never posted only drops the inserted row. The database holds no
    // load for the request, the counter reads 0 / 0, and with no load left the delete action is
    // disabled.
    EXPECT_TRUE(e.qLoads.IsEmpty());
    EXPECT_EQ(integer(QStringLiteral("select count(*) from RFQ_LOADS where RFQ_ID = %1").arg(e.RequestId())), 0);
    EXPECT_FALSE(e.LoadPages->actnDelLoad->isEnabled());
    EXPECT_EQ(e.LoadPages->lblLoads->text(), "0 / 0");
}

}  // namespace

namespace {

// Leaves a city box with typed text, as the user does.
void TypeCity(TLookupComboBox *box, const QString &text)
{
    // SetText alone does not check the city. The box checks the typed text when editingFinished
    // arrives, as when the user leaves it.
    box->SetText(text);
    emit box->editingFinished();
}

// Each place has its own missing-country message. The typed text is kept with no key, and the box
// gets the highlight stylesheet the test looks for.
TEST_F(LoadPages, CityTypedWithoutCountryIsRefusedPerPlace)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    struct Case {
        TLookupComboBox *box;
        QString text;
    };
    for (const Case &c : {Case{b.cbLoadCity, "Моля изберете държава (товарен пункт)!"},
                          Case{b.cbLoadPostCode, "Моля изберете държава (товарен пункт)!"},
                          Case{b.cbUnloadCity, "Моля изберете държава (разтов. пункт)!"},
                          Case{b.cbLoadDouaneCity, "Моля изберете държава (товарна митница)!"},
                          Case{b.cbUnloadDouaneCity, "Моля изберете държава (разтоварна митница)!"}}) {
        // Cleared per case so each case sees only its own message.
        messages.Clear();
        TypeCity(c.box, "Пловдив");
        EXPECT_EQ(messages.Texts(), QStringList{c.text});
        EXPECT_TRUE(c.box->KeyValue().isNull());
        EXPECT_EQ(c.box->Text(), "Пловдив");
        EXPECT_TRUE(c.box->styleSheet().contains("FFFFE0"));
    }
    // No city was added. The count stays at the sample data's two.
    EXPECT_EQ(integer("select count(*) from CITIES"), 2);
}

TEST_F(LoadPages, UnknownCityIsAddedInTheLoadsCountryOrKeptAsText)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    int dialogs = 0;
    bool accept = false;
    QString shownName, shownEnglish;
    // The insert-city dialog runs headless through this hook. It records the names the dialog
    // opened with, sets a post code, fills the English name when it is empty, and returns accept
    // as the dialog's result.
    b.ExecCityDialog = [&](TfrmInsertCity *d) {
        ++dialogs;
        shownName = d->eName->text();
        shownEnglish = d->eCityName->text();
        d->eCode->setText("67100");
        if (d->eCityName->text().isEmpty())
            d->eCityName->setText("L'Aquila");
        return accept;
    };
    // With UNLOAD_COUNTRY set, the drop-off box gets past the missing-country check to the
    // unknown-city question.
    e.qLoads.FieldByName("UNLOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);

    // Declined: the text stays, no key, nothing stored.
    messages.Answer(mrNo);
    TypeCity(b.cbUnloadCity, "L'Aquila");
    EXPECT_EQ(messages.Texts(), QStringList{"Този град не е описан в базата данни.\r\nЖелаете ли да го добавите?"});
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(e.qLoads.FieldByName("UNLOAD_CITY").IsNull());
    EXPECT_TRUE(b.cbUnloadCity->styleSheet().contains("FFFFE0"));
    // The dialog cancelled: the same.
    messages.Answer(mrYes);
    TypeCity(b.cbUnloadCity, "L'Aquila");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(integer("select count(*) from CITIES"), 2);
    // Accepted: stored as typed in the load's country and chosen in both boxes.
    accept = true;
    messages.Answer(mrYes);
    TypeCity(b.cbUnloadCity, "L'Aquila");
    EXPECT_EQ(shownName, "L'Aquila");
    EXPECT_TRUE(shownEnglish.isEmpty());
    // The quote is doubled for the SQL literal.
    const int id = integer("select ID from CITIES where NAME = 'L''Aquila'");
    ASSERT_GT(id, 0);
    EXPECT_EQ(integer(QStringLiteral("select COUNTRY_ID from CITIES where ID = %1").arg(id)),
              testsupport::sample::CountryDE);
    EXPECT_EQ(e.qLoads.FieldByName("UNLOAD_CITY").AsInteger(), id);
    // The post code set in the dialog's eCode shows in the drop-off post code box, which is keyed
    // by the new city.
    EXPECT_EQ(b.cbUnloadPostCode->Text(), "67100");
    EXPECT_FALSE(b.cbUnloadCity->styleSheet().contains("FFFFE0"));
    // The other blocks over the same country know the city now.
    EXPECT_EQ(e.LoadPages->DocumentBlock->cbUnloadCity->Text(), "L'Aquila");

    // Another country drops the city; the same country keeps it.
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryBG);
    e.qLoads.FieldByName("LOAD_CITY").SetValue(testsupport::sample::CitySofia);
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryBG);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_CITY").AsInteger(), testsupport::sample::CitySofia);
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);
    EXPECT_TRUE(e.qLoads.FieldByName("LOAD_CITY").IsNull());
    EXPECT_EQ(e.qLoads.FieldByName("UNLOAD_CITY").AsInteger(), id);
    // Every queued answer was used by a question.
    EXPECT_TRUE(messages.PendingAnswers() == 0);
}

TEST_F(LoadPages, ForeignCarrierAddsTheTypedNameAsEnglishName)
{
    dm.ExecSQL("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE, ADDRESS) values (2, 'Spedition GmbH', 2, 'Berlin')");
    dm.RefreshLookup(5);
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    qRFQ.FieldByName("KARVONEL_ID").SetValue(2);
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    // Carrier 2 makes the block foreign. Its city boxes then show English names, so Munich appears
    // as "Munich".
    ASSERT_TRUE(b.IsForeign());
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);
    e.qLoads.FieldByName("LOAD_CITY").SetValue(testsupport::sample::CityMunich);
    EXPECT_EQ(b.cbLoadCity->Text(), "Munich");
    e.qLoads.FieldByName("LOAD_CITY").Clear();
    // For a foreign block, the typed text opens the dialog as the English name in eCityName, and
    // eName starts empty. The test fills the local name and post code.
    b.ExecCityDialog = [](TfrmInsertCity *d) {
        EXPECT_TRUE(d->eName->text().isEmpty());
        EXPECT_EQ(d->eCityName->text(), "Hamburg");
        d->eName->setText("Хамбург");
        d->eCode->setText("20095");
        return true;
    };
    messages.Answer(mrYes);
    TypeCity(b.cbLoadCity, "Hamburg");
    // The stored city joins the local name from the dialog and the typed English name.
    EXPECT_EQ(str("select NAME || '/' || NAME_ENG from CITIES where POST_CODE = '20095'"), "Хамбург/Hamburg");
    EXPECT_EQ(b.cbLoadCity->Text(), "Hamburg");
}

}  // namespace

namespace {

TEST_F(LoadPages, CountryAndCityPickersFillThePlace)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    QVariant countryAnswer, cityAnswer;
    QVariant cityAskedFor;
    int cityPicks = 0;
    // The pickers are replaced. A null answer stands for a picker closed without a choice.
    b.PickCountry = [&](QVariant &key) {
        if (countryAnswer.isNull())
            return false;
        key = countryAnswer;
        return true;
    };
    b.PickCity = [&](const QVariant &country, QVariant &key) {
        ++cityPicks;
        cityAskedFor = country;
        if (cityAnswer.isNull())
            return false;
        key = cityAnswer;
        return true;
    };
    struct Case {
        QToolButton *country, *city;
        const char *countryField, *cityField;
        std::vector<TLookupComboBox *> boxes;
    };
    // One case per place. The two customs places have a city box but no post code box. Field names
    // are used exactly as the dataset spells them.
    for (const Case &c : {Case{b.btnLoadCountry, b.btnLoadCity, "LOAD_COUNTRY", "LOAD_CITY", {b.cbLoadCity, b.cbLoadPostCode}},
                          Case{b.btnUnloadCountry, b.btnUnloadCity, "UNLOAD_COUNTRY", "UNLOAD_CITY",
                               {b.cbUnloadCity, b.cbUnloadPostCode}},
                          Case{b.btnLoadDouaneCountry, b.btnLoadDouaneCity, "LOAD_DOUANNE_COUNTRY", "LOAD_DOUANNE_CITY",
                               {b.cbLoadDouaneCity}},
                          Case{b.btnUnloadDouaneCountry, b.btnUnloadDouaneCity, "UNLOAD_DOUANNE_COUTRY",
                               "UNLOAD_DOUANNE_CITY", {b.cbUnloadDouaneCity}}}) {
        SCOPED_TRACE(c.countryField);
        // No country yet: the city list is not offered.
        messages.Clear();
        cityPicks = 0;
        cityAnswer = testsupport::sample::CityMunich;
        // With no country set, the city button shows a message and never calls the city picker.
        c.city->click();
        EXPECT_EQ(messages.Texts(), QStringList{"Моля изберете държава!"});
        EXPECT_EQ(cityPicks, 0);
        // A picker closed without a choice changes nothing.
        countryAnswer = QVariant();
        // A null country answer leaves the country field null.
        c.country->click();
        EXPECT_TRUE(e.qLoads.FieldByName(c.countryField).IsNull());
        // The chosen country, then a city of it in every box of the place.
        countryAnswer = testsupport::sample::CountryDE;
        c.country->click();
        EXPECT_EQ(e.qLoads.FieldByName(c.countryField).AsInteger(), testsupport::sample::CountryDE);
        // The city picker is called with the country just chosen. The chosen city then keys every
        // box of the place and clears the highlight.
        c.city->click();
        EXPECT_EQ(cityAskedFor.toInt(), testsupport::sample::CountryDE);
        EXPECT_EQ(e.qLoads.FieldByName(c.cityField).AsInteger(), testsupport::sample::CityMunich);
        for (TLookupComboBox *box : c.boxes) {
            EXPECT_EQ(box->KeyValue().toInt(), testsupport::sample::CityMunich);
            EXPECT_FALSE(box->styleSheet().contains("FFFFE0"));
        }
        // Another country picked drops the city that is not its own.
        countryAnswer = testsupport::sample::CountryBG;
        // Munich does not belong to BG, so picking BG drops the city and empties the box.
        c.country->click();
        EXPECT_TRUE(e.qLoads.FieldByName(c.cityField).IsNull());
        EXPECT_TRUE(c.boxes.front()->Text().isEmpty());
        // Only the first message of this case was recorded; nothing else was said during the
        // picks.
        EXPECT_EQ(messages.Texts(), QStringList{"Моля изберете държава!"});  // nothing else was said
    }
}

TEST_F(LoadPages, CustomsOfficesFollowTheLoadsCountriesAndFillTheCustomsPlace)
{
    addRequest(6, 40, "");
    // One office per country, so each country's office list holds one row. The loads below name
    // these countries.
    dm.ExecSQL("insert into DOUANES (ID, COUNTRY_ID, CITY_ID, DOUANE_INFO) values (1, 2, 2, 'Zollamt Muenchen')");
    dm.ExecSQL("insert into DOUANES (ID, COUNTRY_ID, CITY_ID, DOUANE_INFO) values (2, 1, 1, 'МП София')");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_COUNTRY, UNLOAD_COUNTRY", ", '40-01', 2, 1");
    addLoad(201, 6, Annex1, 2, ", DEAL_NO, LOAD_COUNTRY, UNLOAD_COUNTRY", ", '40-02', 2, 1");
    // Load 3 has another pick-up country and no drop-off country.
    addLoad(202, 6, Annex1, 3, ", DEAL_NO, LOAD_COUNTRY", ", '40-03', 1");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadPages &p = *e.LoadPages;
    TLoadBlock &b = *p.Annex1Block;
    ASSERT_TRUE(b.qLoadDouanes.Active());
    EXPECT_EQ(b.qLoadDouanes.FieldByName("DOUANE_INFO").AsString(), "Zollamt Muenchen");
    EXPECT_EQ(b.qUnloadDouanes.FieldByName("DOUANE_INFO").AsString(), "МП София");

    // The same countries on the next load: nothing is read again.
    int reads = 0;
    for (TDataSet *list : {&b.qLoadCities, &b.qUnloadCities, &b.qLoadDouanes, &b.qUnloadDouanes})
        for (auto signal : {&TDataSet::opened, &TDataSet::refreshed})
            QObject::connect(list, signal, [&reads] { ++reads; });
    // Load 2 has the same countries as load 1, so no list is opened or refreshed.
    p.actnNextLoad->trigger();
    EXPECT_EQ(reads, 0);
    // Another pick-up country reads its lists; no drop-off country closes them.
    p.actnNextLoad->trigger();
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(b.qLoadDouanes.FieldByName("DOUANE_INFO").AsString(), "МП София");
    EXPECT_FALSE(b.qUnloadDouanes.Active());
    EXPECT_FALSE(b.qUnloadCities.Active());

    // An office chosen fills the customs place of departure.
    p.actnPrevLoadR->trigger();  // the other annex: nothing moves here
    p.actnPrevLoad->trigger();
    // Office 1 is chosen by its text. Its country, city and text are copied into the LOAD_DOUANNE
    // fields, and the customs city box follows.
    b.cbLoadDouane->SetText("Zollamt Muenchen");
    emit b.cbLoadDouane->LineEdit()->editingFinished();
    ASSERT_EQ(b.cbLoadDouane->KeyValue().toInt(), 1);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANNE_COUNTRY").AsInteger(), testsupport::sample::CountryDE);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANNE_CITY").AsInteger(), testsupport::sample::CityMunich);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANNE_ADDRESS").AsString(), "Zollamt Muenchen");
    EXPECT_EQ(b.cbLoadDouaneCity->Text(), "Мюнхен");
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(LoadPages, APageNotShownReadsItsListsWhenItShows)
{
    addRequest(6, 40, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_COUNTRY, LOAD_CITY", ", '40-01', 2, 2");
    addLoad(201, 6, Annex1, 2, ", DEAL_NO, LOAD_COUNTRY, LOAD_CITY", ", '40-02', 1, 1");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadPages &p = *e.LoadPages;
    TLoadBlock &b = *p.Annex1Block;
    // The form is shown so page visibility counts. processEvents lets the show and the tab changes
    // take effect.
    e.show();
    e.pcQuery->setCurrentWidget(e.tsAnnex1);
    p.pcAnnex1->setCurrentWidget(p.tsAllLoads1);
    QApplication::processEvents();
    ASSERT_EQ(b.qLoadCities.FieldByName("NAME").AsString(), "Мюнхен");
    // Moved while "Всички Адреси" shows: the detail page is not read meanwhile.
    p.actnNextLoad->trigger();
    EXPECT_EQ(b.qLoadCities.FieldByName("NAME").AsString(), "Мюнхен");
    // Shown again, it reads the lists of the current load.
    p.pcAnnex1->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(b.qLoadCities.FieldByName("NAME").AsString(), "София");
    EXPECT_EQ(b.cbLoadCity->Text(), "София");
    EXPECT_EQ(b.cbLoadPostCode->Text(), "1000");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_CITY").AsInteger(), testsupport::sample::CitySofia);
    e.hide();
}

TEST_F(LoadPages, LoadStillBeingEnteredGivesTheSavedRequestItsRoute)
{
    addRequest(6, 40, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_COUNTRY, LOAD_CODE, UNLOAD_COUNTRY, UNLOAD_CODE",
            ", '40-01', 1, 'BG', 2, 'DE'");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    // The new load is still in Insert when Save runs. Save takes it in as load 2, with deal 40-02.
    e.LoadPages->actnNewLoad->trigger();
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);
    e.qLoads.FieldByName("UNLOAD_COUNTRY").SetValue(testsupport::sample::CountryBG);
    ASSERT_TRUE(e.Save()) << messages.Texts().join('|').toStdString();
    // From the first load's pick-up to the drop-off of the last, just entered.
    EXPECT_EQ(str("select LOAD_CODE || '-' || coalesce(UNLOAD_CODE, '') from RFQ where ID = 6"), "BG-BG");
    EXPECT_EQ(deals(6), "1:40-01:4001 2:40-02:4002");
}

TEST_F(LoadPages, PlacesOfOneCountryShareItsCityList)
{
    addRequest(6, 40, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_COUNTRY, LOAD_CITY, LOAD_DOUANNE_COUNTRY, LOAD_DOUANNE_CITY",
            ", '40-01', 2, 2, 2, 2");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    // The departure customs lies in the pick-up country: one list serves both.
    EXPECT_EQ(&b.CitiesOf(TLoadBlock::LoadDouanePlace), &b.qLoadCities);
    EXPECT_FALSE(b.qLoadDouaneCities.Active());
    EXPECT_EQ(b.cbLoadDouaneCity->Text(), "Мюнхен");
    // The pick-up moves to Bulgaria: the customs place reads its own list
    // and keeps its city.
    e.qLoads.Edit();
    e.qLoads.FieldByName("LOAD_COUNTRY").SetValue(testsupport::sample::CountryBG);
    // The countries now differ. The customs place reads its own list, which still holds Munich,
    // while the pick-up list rereads for BG, and LOAD_CITY is dropped.
    EXPECT_EQ(&b.CitiesOf(TLoadBlock::LoadDouanePlace), &b.qLoadDouaneCities);
    EXPECT_EQ(b.qLoadDouaneCities.FieldByName("NAME").AsString(), "Мюнхен");
    EXPECT_EQ(b.cbLoadDouaneCity->Text(), "Мюнхен");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANNE_CITY").AsInteger(), testsupport::sample::CityMunich);
    EXPECT_EQ(b.qLoadCities.FieldByName("NAME").AsString(), "София");
    EXPECT_TRUE(e.qLoads.FieldByName("LOAD_CITY").IsNull());  // Munich is no city of Bulgaria
    // The customs moves to Bulgaria as well: shared again, its city dropped.
    e.qLoads.FieldByName("LOAD_DOUANNE_COUNTRY").SetValue(testsupport::sample::CountryBG);
    EXPECT_EQ(&b.CitiesOf(TLoadBlock::LoadDouanePlace), &b.qLoadCities);
    EXPECT_TRUE(e.qLoads.FieldByName("LOAD_DOUANNE_CITY").IsNull());
    EXPECT_TRUE(b.cbLoadDouaneCity->Text().isEmpty());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(LoadPages, CityStoredThroughAPlaceListTakesCounterNineAndTheLoadsCountry)
{
    addRequest(700, 76, "");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    e.qLoads.FieldByName("UNLOAD_COUNTRY").SetValue(testsupport::sample::CountryDE);
    // The current VAL of counter 9, or 1 when it is null, is the ID the new city is expected to
    // get.
    const int next = integer("select coalesce(VAL, 1) from COUNTERS where ID = 9");
    ASSERT_TRUE(b.qUnloadCities.Active());
    // The city is appended straight into the drop-off list. Only NAME is set, yet the posted row
    // gets its ID from the counter and its country from UNLOAD_COUNTRY.
    b.qUnloadCities.Append();
    b.qUnloadCities.FieldByName("NAME").SetValue("Аугсбург");
    b.qUnloadCities.Post();
    EXPECT_EQ(b.qUnloadCities.FieldByName("ID").AsInteger(), next);
    EXPECT_EQ(integer(QStringLiteral("select COUNTRY_ID from CITIES where NAME = 'Аугсбург'")), testsupport::sample::CountryDE);
}

TEST_F(LoadPages, CargoOfferFillsANewLoad)
{
    addRequest(6, 40, "");
    dm.ExecSQL("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOAD_CITY, LOAD_ADDRESS, UNLOAD_COUNTRY, UNLOAD_CITY, "
               "UNLOAD_ADDRESS, LOADING_DATE, DEADLINE, CARGO_DESCRIPTION, WEIGHT, CARGO_LENGTH, PACKAGE, IS_ACTIVE) "
               "values (90, 1, 2, 2, 'Industriestr. 1', 1, 1, 'склад 2', '2026-03-12', '2026-03-16', 'машини', "
               "12500, 6.8, 14, 1)");
    // Load 200 links to confirmation 500 through RFQ_ADDRESS_ID. The cargo picker is asked with
    // that confirmation's client, 1.
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, RFQ_ID, IS_CONTRACT, STATUS) values (500, 1, 0, 0, 1)");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40-01'");
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 500, STATUS = 1 where ID = 200");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadPages &p = *e.LoadPages;
    QVariant askedClient, answer;
    p.PickCargoOffer = [&](const QVariant &client, QVariant &key) {
        askedClient = client;
        if (answer.isNull())
            return false;
        key = answer;
        return true;
    };
    // Closed without a choice: no new load.
    p.actnPickCargo->trigger();
    EXPECT_EQ(askedClient.toInt(), 1);  // the client of the linked confirmation
    EXPECT_EQ(e.qLoads.State(), TDataSetState::Browse);
    EXPECT_EQ(e.qLoads.RecordCount(), 1);

    // Choosing offer 90 starts load 2 and fills it from the offer: places, address, loading date,
    // deadline and weight.
    answer = 90;
    p.actnPickCargo->trigger();
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    EXPECT_EQ(e.qLoads.RecordCount(), 2);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_NUMBER").AsInteger(), 2);
    EXPECT_EQ(p.Annex1Block->cbLoadCity->Text(), "Мюнхен");
    EXPECT_EQ(p.Annex1Block->cbUnloadCountry->Text(), "България");
    EXPECT_EQ(p.Annex1Block->eUnloadAddress->text(), "склад 2");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DATE_FROM").AsDate(), QDate(2026, 3, 12));
    EXPECT_EQ(e.qLoads.FieldByName("DEADLINE").AsDate(), QDate(2026, 3, 16));
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_GROSS_WEIGHT").AsFloat(), 12500);
    // Picked again on the load just started: the same load is filled.
    p.actnPickCargo->trigger();
    EXPECT_EQ(e.qLoads.RecordCount(), 2);
    EXPECT_TRUE(askedClient.isNull());  // a new load has no document
    // After the post, the offer's description, pick-up address and package are in the stored row.
    e.qLoads.Post();
    EXPECT_EQ(str("select LOAD_DESCRIPTION || '|' || LOAD_ADDRESS || '|' || cast(LOAD_PACKAGE as integer) from RFQ_LOADS "
                  "where RFQ_ID = 6 and LOAD_NUMBER = 2"),
              "машини|Industriestr. 1|14");
    // An offer deleted meanwhile is said so; nothing starts.
    dm.ExecSQL("delete from CARGO where ID = 90");
    p.actnPickCargo->trigger();
    EXPECT_EQ(messages.Texts(), QStringList{"Офертата вече не съществува!"});
    EXPECT_EQ(e.qLoads.RecordCount(), 2);
    EXPECT_EQ(e.qLoads.State(), TDataSetState::Browse);
}

TEST_F(LoadPages, CargoOfferOnTheDocumentFillsOnlyTheLoadBeingEntered)
{
    addRequest(700, 76, "");
    dm.ExecSQL("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, CARGO_DESCRIPTION, IS_ACTIVE) "
               "values (90, 1, 2, 1, 'машини', 1)");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = NewEditor();
    TLoadPages &p = *e.LoadPages;
    int picks = 0;
    p.PickCargoOffer = [&](const QVariant &, QVariant &key) {
        ++picks;
        key = 90;
        return true;
    };
    // The automatic first load is filled; no second one starts.
    ASSERT_EQ(e.qLoads.State(), TDataSetState::Insert);
    ASSERT_TRUE(p.actnPickCargoDocument->isEnabled());
    p.actnPickCargoDocument->trigger();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(e.qLoads.RecordCount(), 1);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DESCRIPTION").AsString(), "машини");
    EXPECT_EQ(p.DocumentBlock->cbLoadCountry->Text(), "Германия");
    // A stored load is not overwritten from the document.
    e.qLoads.Post();
    EXPECT_FALSE(p.actnPickCargoDocument->isEnabled());
    p.actnPickCargoDocument->trigger();
    EXPECT_EQ(picks, 1);
}

TEST_F(LoadPages, AllAddressesShowsOneCardPerLoad)
{
    addRequest(6, 40, "");
    // A third country, used below as the unload customs country.
    dm.ExecSQL("insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (3, 'IT', 'Италия', 'Italy')");
    dm.RefreshLookup(0);
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_COUNTRY, LOAD_CITY, LOAD_ADDRESS, LOAD_DATE_FROM, LOAD_DOUANNE_COUNTRY, "
                               "LOAD_DOUANNE_ADDRESS, UNLOAD_DOUANNE_COUTRY, LOAD_GROSS_WEIGHT, LOAD_DESCRIPTION, DEADLINE",
            ", '40-01', 2, 2, 'Industriestr. 1', '2026-03-12', 2, 'Zollamt', 3, 24000, 'палети', '2026-03-16'");
    addLoad(201, 6, Annex1, 2, ", DEAL_NO, UNLOAD_COUNTRY, UNLOAD_CITY, UNLOAD_ADDRESS",
            ", '40-02', 1, 1, 'склад 2'");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadPages &p = *e.LoadPages;
    p.pcAnnex1->setCurrentWidget(p.tsAllLoads1);
    // One text per card, in load order.
    const QStringList cards = p.CardTexts(Annex1);
    ASSERT_EQ(cards.size(), 2);
    // The load's own names and texts (lookups and qLoadsCalcFields).
    EXPECT_EQ(e.qLoads.FieldByName("nomer").AsInteger(), 1);
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_COUNTRY_D").AsString(), "Германия");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_CITY_D").AsString(), "Мюнхен");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANNE_COUNTRY_D").AsString(), "DE");
    EXPECT_EQ(e.qLoads.FieldByName("UNLOAD_DOUANNE_COUNTRY_D").AsString(), "IT");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_ADDRESS_INFO").AsString(), "Industriestr. 1, Мюнхен, Германия");
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_DOUANE_INFO").AsString(), "Zollamt, , DE");
    EXPECT_EQ(e.qLoads.FieldByName("UNLOAD_DOUANE_INFO").AsString(), ", , IT");
    e.qLoads.Next();
    EXPECT_EQ(e.qLoads.FieldByName("nomer").AsInteger(), 2);
    EXPECT_EQ(e.qLoads.FieldByName("UNLOAD_ADDRESS_INFO").AsString(), "склад 2, София, България");
    // The header shows the tab name and the deal. Dates have no leading zeros, and each line joins
    // a label with the matching _INFO text.
    EXPECT_EQ(cards.at(0).toStdString(), "Адрес 1   40-01\n"
                           "Товарене: 12.3.2026  Industriestr. 1, Мюнхен, Германия\n"
                           "Отправна митница: Zollamt, , DE\n"
                           "Разтоварване: , , \n"
                           "Получаваща митница: , , IT\n"
                           "Товар: палети, 24000 кг.\n"
                           "Срок на доставка: 16.3.2026");
    EXPECT_TRUE(cards.at(1).contains("Разтоварване: склад 2, София, България"));
    // Each load has one QFrame named LoadCard on the page.
    EXPECT_EQ(p.tsAllLoads1->findChildren<QFrame *>("LoadCard").size(), 2);
    // A new load adds its card.
    p.actnNewLoad->trigger();
    p.pcAnnex1->setCurrentWidget(p.tsAllLoads1);
    EXPECT_EQ(p.tsAllLoads1->findChildren<QFrame *>("LoadCard").size(), 3);
}

}  // namespace

namespace {

TEST_F(LoadPages, CancelStoresTheLoadAndARefusedPostKeepsItInEdit)
{
    addRequest(6, 40, "");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO, LOAD_ADDRESS", ", '40-01', 'старо'");
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadBlock &b = *e.LoadPages->Annex1Block;
    // Typing puts the stored load into edit.
    Type(b.eLoadAddress, "ново");
    ASSERT_TRUE(e.qLoads.IsEditing());
    // Cancel here ends the edit by storing the typed text: the database holds "ново".
    e.qLoads.Cancel();
    EXPECT_FALSE(e.qLoads.IsEditing());
    EXPECT_EQ(str("select LOAD_ADDRESS from RFQ_LOADS where ID = 200"), "ново");

    // Text Windows-1251 cannot hold: refused, nothing lost, nothing stored.
    e.qLoads.Edit();
    // The text cannot be held in Windows-1251. Cancel throws, and the load stays in edit with the
    // text, while the database keeps the earlier value.
    e.qLoads.FieldByName("LOAD_ADDRESS").SetValue(QStringLiteral("東京"));
    EXPECT_ANY_THROW(e.qLoads.Cancel());
    EXPECT_TRUE(e.qLoads.IsEditing());
    EXPECT_EQ(e.qLoads.FieldByName("LOAD_ADDRESS").AsString(), QStringLiteral("東京"));
    EXPECT_EQ(str("select LOAD_ADDRESS from RFQ_LOADS where ID = 200"), "ново");
    // The move does not happen either.
    e.LoadPages->actnNewLoad->trigger();
    EXPECT_EQ(e.qLoads.RecordCount(), 1);
    EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 200);
    EXPECT_EQ(messages.Count(), 1);
}

}  // namespace

namespace {

TEST_F(LoadPages, LockedRequestTakesNoNewLoadButIsStillBrowsed)
{
    addRequest(6, 40, "");
    // The request and both loads have status 1, and the current user is the non-admin.
    dm.ExecSQL("update RFQ set STATUS = 1, DOC_TYPE = 2 where ID = 6");
    addLoad(200, 6, Annex1, 1, ", DEAL_NO", ", '40-01'");
    addLoad(201, 6, Annex1, 2, ", DEAL_NO", ", '40-02'");
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1");
    dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, PASS, USER_TYPE) values (2, 'ivan', 'Иван', '', 2)");
    dm.CurrentUserId = 2;
    TMessageRecorder messages;
    TfrmEditQuery2 &e = EditorOn(6);
    TLoadPages &p = *e.LoadPages;
    e.show();
    EXPECT_FALSE(p.actnNewLoad->isEnabled());
    EXPECT_FALSE(p.actnDelLoad->isEnabled());
    // Unlike the unlocked annex 2 test, showing the empty annex 2 page starts no load.
    e.pcQuery->setCurrentWidget(e.tsAnnex2);
    EXPECT_TRUE(e.qLoadsR.IsEmpty());
    // Moving stays possible and shows the other load.
    ASSERT_TRUE(p.actnNextLoad->isEnabled());
    p.actnNextLoad->trigger();
    EXPECT_EQ(e.qLoads.FieldByName("ID").AsInteger(), 201);
    EXPECT_EQ(p.lblLoads->text(), "2 / 2");
    EXPECT_FALSE(p.Annex1Block->eLoadAddress->isEnabled());
    EXPECT_EQ(messages.Count(), 0);
}

}  // namespace
