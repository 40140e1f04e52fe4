// The offer boards headless: who sees and changes which offers, the cross
// filter between the boards, deletes with trucks, the two editors and the
// pickers, against a real database.

#include "masterdata_fixture.h"

#include "framework/forms/cyrmessagedlg.h"
#include "framework/forms/globalvalues.h"
#include "framework/forms/messagerecorder.h"
#include "framework/lists/commands.h"
#include "framework/lists/date_edit.h"
#include "framework/lists/edit_form.h"
#include "framework/lists/lookup_combo.h"
#include "framework/settings/settings.h"
#include "framework/text/clock.h"
#include "masterdata/offers_forms.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

namespace sample = testsupport::sample;
// Every sample offer is stamped with this date. The fixed clock reads 10:00 on it, so periods and
// window titles are reproducible: the default range runs from 01.12.2026 to this day, and "this
// week" spans Monday the 7th to Sunday the 13th.
const QDate Today(2026, 12, 9);  // a Wednesday

// Records the change notices the screens broadcast.
class TNoticeSpy : public TfrmBaseForm
{
public:
    using TfrmBaseForm::TfrmBaseForm;
    // Assigned in SetUp right after the spy is created. FormNotify dereferences it without a
    // check, so no notice may reach the spy before this is set.
    std::vector<std::pair<int, int>> *Notices = nullptr;

protected:
    // Each notice relayed by the root to this child is appended here. The dm hook has already
    // recorded the same pair, so a broadcast usually shows up twice; the tests only search for a
    // pair, never count them.
    void FormNotify(QObject *, int action, int kind) override { Notices->emplace_back(action, kind); }
};

// Builds a database with two users, three transport offers and three cargo offers of mixed
// creators and places. It records every broadcast notice and every message box, and opens the
// boards the way the main window's commands do.
class OffersScreenTest : public MasterDataFixture
{
protected:
    // Order matters. The settings file must exist before the base fixture's SetUp runs, and the
    // notice hook must be in place before any screen is opened, so that deletes and posts are
    // recorded.
    void SetUp() override
    {
        // An ASSERT inside a void SetUp only leaves this function. gtest then skips the test body
        // because a fatal failure has been recorded.
        ASSERT_TRUE(dir.isValid());
        // Points the application settings at a file in the temporary directory. TearDown destroys
        // the settings only after the base fixture has torn down.
        CreateAppSettings(dir.filePath("test.xdb"));
        MasterDataFixture::SetUp();
        // If the base fixture failed fatally, dm is not usable, so no rows are inserted.
        if (HasFatalFailure())
            return;
        root = std::make_unique<TfrmBaseForm>();
        spy = root->CreateChildForm<TNoticeSpy>();
        spy->Notices = &notices;
        // Replaces dm's broadcast. Each notice is stored first and then relayed through the root
        // to its child forms, so both the hook and the spy see it.
        dm.NotifyForms = [this](int action, int kind) {
            notices.emplace_back(action, kind);
            root->NotifyFormsFor(&dm, action, kind);
        };
        // Second user, signed in as signIn(2, false) by the non-administrator tests. The password
        // is empty.
        dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, NAME_ENG, PASS, USER_TYPE) values (2, 'ivan', 'Иван', 'Ivan', '', 2)");
        dm.ExecSQL("insert into COUNTRIES (ID, CODE, NAME) values (3, 'RO', 'Румъния')");
        // Pairs country 1 with Romania (3) at radius 1. The neighbours cross filter reads this
        // table, which is why cargo 22, loaded in Romania, counts as near Bulgaria.
        dm.ExecSQL("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (1, 1, 3, 1)");
        // Transport: 10 (admin's, Sofia), 11 (Ivan's, Sofia), 12 (Ivan's, Munich, no... city).
        addTransport(10, sample::CountryBG, sample::CitySofia, 1);
        // Offers 11 and 12 belong to user 2, so a non-administrator signed in as 2 sees exactly
        // {11, 12}.
        addTransport(11, sample::CountryBG, sample::CitySofia, 2);
        // Has no city, which keeps the same-city cross filter disabled for this offer.
        addTransport(12, sample::CountryDE, QVariant(), 2);
        // Cargo: 20 (Sofia, admin's), 21 (Munich, Ivan's), 22 (RO, no city, admin's).
        addCargo(20, sample::CountryBG, sample::CitySofia, 1);
        addCargo(21, sample::CountryDE, sample::CityMunich, 2);
        // Has no city either. With this row, country-level and neighbour filters return more rows
        // than the city filter does.
        addCargo(22, 3, QVariant(), 1);
        // CommitRetaining makes the rows visible to the boards' own queries while keeping the
        // transaction open. Lookups are then reloaded so the new user and country appear in them.
        dm.IBTransaction.CommitRetaining();
        dm.RefreshLookup(0);
        // Clears the show hooks so that no handler left by a previous test opens a board. TearDown
        // clears them again.
        OfferHooks() = {};
    }
    void TearDown() override
    {
        OfferHooks() = {};
        // The boards are single instances that would outlive the test. Deleting them makes the
        // next test's command create fresh ones instead of refreshing stale ones.
        for (const char *name : {"frmTransport", "frmWares"})
            delete SingleInstance(name);
        // The hook captures this, so it is dropped before the root and the fixture go away.
        dm.NotifyForms = nullptr;
        root.reset();
        MasterDataFixture::TearDown();
        DestroyAppSettings();
    }
    // Every transport row has carrier 1, starts on Today and is active. Only the creator varies,
    // and that decides what a non-administrator sees.
    void addTransport(int id, int country, const QVariant &city, int creator)
    {
        dm.ExecSQL("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, CITY, ACTIVE_FROM, IS_ACTIVE, CREATOR_ID) "
                   "values (:ID, 1, :C, :CITY, :D, 1, :U)",
                   {{"ID", id}, {"C", country}, {"CITY", city}, {"D", Today}, {"U", creator}});
    }
    // Every cargo row has client 1, loads on Today and is active. The country, city and creator
    // vary.
    void addCargo(int id, int country, const QVariant &city, int creator)
    {
        dm.ExecSQL("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOAD_CITY, LOADING_DATE, IS_ACTIVE, CREATOR_ID) "
                   "values (:ID, 1, :C, :CITY, :D, 1, :U)",
                   {{"ID", id}, {"C", country}, {"CITY", city}, {"D", Today}, {"U", creator}});
    }
    // Sets the identity straight on dm. The boards read it when they refresh, so call this before
    // command().
    void signIn(int user, bool admin)
    {
        dm.CurrentUserId = user;
        dm.IsAdmin = admin;
    }
    // Walks the dataset from First to Eof, leaving the cursor at the end. That is why the tests
    // call LocateKey before acting on a row. Row order is ignored.
    static QSet<int> ids(TDataSet &q)
    {
        QSet<int> out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldValue("ID").toInt();
        return out;
    }
    // What the main window's commands do for the boards.
    template <typename L>
    L *command(const QString &name)
    {
        // A board that is already open is refreshed and asked to reread its picker request.
        // Otherwise a new one is created under the root and registered under its name by
        // ShowSingleInstance. Both paths return a board in the same state.
        if (QWidget *open = SingleInstance(name)) {
            auto *list = static_cast<L *>(open);
            list->RefreshList();
            list->ReadPickerRequest();
            return list;
        }
        return static_cast<L *>(ShowSingleInstance(name, [this]() -> QWidget * {
            auto *list = root->CreateChildForm<L>(dm);
            list->RefreshList();
            list->ReadPickerRequest();
            return list;
        }));
    }

    // Holds the settings file. As a member it is destroyed after TearDown has released the
    // settings.
    QTemporaryDir dir;
    // Holds "now" at 10:00 on Today for whatever reads this clock during the test.
    FixedClock clock{QDateTime(Today, QTime(10, 0))};
    // Captures message boxes instead of showing them. Answer sets the reply that a following
    // dialog receives.
    TMessageRecorder messages;
    std::unique_ptr<TfrmBaseForm> root;
    TNoticeSpy *spy = nullptr;
};

TEST_F(OffersScreenTest, ANonAdministratorSeesHisOwnTransportAndMayNotChangeAnotherUsersCargo)
{
    signIn(2, false);
    auto *trucks = command<TfrmTransport>("frmTransport");
    EXPECT_EQ(trucks->objectName(), "frmTransport");
    // A non-administrator sees only his own transport (11, 12), not admin's 10.
    EXPECT_EQ(ids(trucks->qTransport()), (QSet<int>{11, 12}));
    EXPECT_EQ(trucks->windowTitle(), "Превоз [Активни обяви от 01.12.2026 до 09.12.2026]");
    EXPECT_EQ(trucks->Grid->Column(2).Title, "Свободен в|ZIP");
    EXPECT_TRUE(trucks->Grid->Column(10).TitleButton);
    EXPECT_FALSE(trucks->Grid->Column(11).TitleButton);

    auto *wares = command<TfrmWares>("frmWares");
    // All cargo is listed to him, including admin's rows.
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20, 21, 22}));
    ASSERT_TRUE(wares->LocateKey(20));
    // The access warning takes Ok. Editing is refused before the dataset enters edit state.
    messages.Answer(mrOk);
    wares->actnEditExecute();
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.Last().Text, "Нямате достъп до този товар!");
    EXPECT_EQ(messages.Last().Type, mtWarning);
    EXPECT_FALSE(wares->qCargo().IsEditing());
    messages.Answer(mrOk);
    wares->actnDelete->trigger();
    // For another user's cargo the delete stops at the warning without asking for confirmation, so
    // the row remains.
    ASSERT_EQ(messages.Count(), 2);  // the warning, no question
    EXPECT_EQ(messages.Last().Text, "Нямате достъп до този товар!");
    EXPECT_EQ(count("select count(*) from CARGO where ID = 20"), 1);

    // The period buttons and the toggle.
    wares->btnThisWeek->click();
    // Today is Wednesday the 9th, so the week runs from Monday the 7th to Sunday the 13th.
    EXPECT_EQ(wares->eDateFrom->Date(), QDate(2026, 12, 7));
    EXPECT_EQ(wares->eDateTo->Date(), QDate(2026, 12, 13));
    // Switches to closed offers. Every sample cargo is active, so nothing is listed, and the
    // tooltip now offers the way back.
    wares->btnShowActive->click();
    EXPECT_EQ(wares->qCargo().RecordCount(), 0);
    EXPECT_EQ(wares->btnShowActive->toolTip(), "Покажи активни сделки");
    EXPECT_EQ(wares->windowTitle(), "Товари [Неактивни обяви в периода от 07.12.2026 до 13.12.2026]");
}

TEST_F(OffersScreenTest, ACrossFilterReachesAClosedOrAnOpenListSurvivesRefreshAndGoesWithoutFilter)
{
    signIn(1, true);
    OfferHooks().ShowCargo = [this] { command<TfrmWares>("frmWares"); };
    OfferHooks().ShowTransport = [this] { command<TfrmTransport>("frmTransport"); };
    auto *trucks = command<TfrmTransport>("frmTransport");
    // Offer 12 has no city, so the same-city cross action (0) is disabled, while action 3 stays
    // available.
    ASSERT_TRUE(trucks->LocateKey(12));  // no city
    trucks->UpdateActions();
    EXPECT_FALSE(trucks->CrossActions[0]->isEnabled());
    EXPECT_TRUE(trucks->CrossActions[3]->isEnabled());
    ASSERT_TRUE(trucks->LocateKey(10));
    trucks->UpdateActions();
    EXPECT_TRUE(trucks->CrossActions[0]->isEnabled());

    // Neighbours within radius 1 of BG: cargo loaded in BG and RO, on a closed cargo list.
    trucks->CrossActions[2]->trigger();
    auto *wares = static_cast<TfrmWares *>(SingleInstance("frmWares"));
    ASSERT_NE(wares, nullptr);
    // 20 is loaded in Bulgaria and 22 in neighbouring Romania; 21, loaded in Germany, is left out.
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20, 22}));
    EXPECT_EQ(wares->windowTitle(),
              "Товари [Активни обяви в периода от 01.12.2026 до 09.12.2026 в България и близка околност]");
    // The cross filter is held by the board, so a refresh rebuilds the same rows and title.
    wares->RefreshList();  // F5
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20, 22}));
    EXPECT_TRUE(wares->windowTitle().endsWith("в България и близка околност]"));

    // The same city, now on the open list: replaces the one in force.
    trucks->CrossActions[0]->trigger();
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20}));
    EXPECT_TRUE(wares->windowTitle().endsWith(" в град София]"));
    wares->RefreshList();
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20}));
    // Dropping the filter restores all three rows and the plain title, and leaves no value under
    // CARGO::FILTER.
    wares->actnRemoveFilter->trigger();
    EXPECT_EQ(ids(wares->qCargo()), (QSet<int>{20, 21, 22}));
    EXPECT_EQ(wares->windowTitle(), "Товари [Активни обяви в периода от 01.12.2026 до 09.12.2026]");
    EXPECT_FALSE(TakeGlobalValue("CARGO::FILTER").isValid());

    // And back: from cargo in Munich to transport in Germany.
    ASSERT_TRUE(wares->LocateKey(21));
    // Action 1 filters by the same country. Cargo 21 is in Germany, so only transport 12 matches.
    wares->CrossActions[1]->trigger();
    EXPECT_EQ(ids(trucks->qTransport()), (QSet<int>{12}));
    EXPECT_TRUE(trucks->windowTitle().endsWith(" в Германия]"));
    // A panel box the user clears stops filtering at the next refresh.
    trucks->cbCreator->SetKeyValue(2);
    trucks->RefreshList();
    EXPECT_EQ(ids(trucks->qTransport()), (QSet<int>{12}));
    // Clearing the box removes only that condition. The cross filter still hides 10 and 11.
    trucks->cbCreator->SetKeyValue(QVariant());
    trucks->RefreshList();
    EXPECT_EQ(ids(trucks->qTransport()), (QSet<int>{12}));  // the cross filter stays
    trucks->RemoveFilter();
    EXPECT_EQ(ids(trucks->qTransport()), (QSet<int>{10, 11, 12}));
}

TEST_F(OffersScreenTest, DeletingATransportOfferTakesItsTrucksAndBroadcasts)
{
    signIn(1, true);
    // Offer 10 gets two trucks and offer 11 one, so the delete must remove exactly two rows and
    // leave 11's.
    dm.ExecSQL("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT) values (1, 10, 1, 1)");
    dm.ExecSQL("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT) values (2, 10, 1, 2)");
    dm.ExecSQL("insert into TRANSPORT_TRUCKS (ID, TRANSPORT_ID, TRUCK_TYPE, TRUCK_COUNT) values (3, 11, 1, 2)");
    dm.IBTransaction.CommitRetaining();
    auto *trucks = command<TfrmTransport>("frmTransport");
    ASSERT_TRUE(trucks->LocateKey(10));
    trucks->ShowDetails();
    EXPECT_EQ(trucks->qOfferTrucks.RecordCount(), 2);
    // With no dimensions entered, the size column shows a placeholder text.
    EXPECT_EQ(trucks->qOfferTrucks.FieldByName("SIZE_TEXT").AsString(), "<няма въведени>");
    // Yes confirms the delete. Old notices are cleared so that only this delete's notices are
    // searched.
    messages.Answer(mrYes);
    notices.clear();
    trucks->actnDelete->trigger();
    EXPECT_EQ(count("select count(*) from TRANSPORT where ID = 10"), 0);
    EXPECT_EQ(count("select count(*) from TRANSPORT_TRUCKS where TRANSPORT_ID = 10"), 0);
    EXPECT_EQ(count("select count(*) from TRANSPORT_TRUCKS"), 1);
    EXPECT_NE(std::find(notices.begin(), notices.end(), std::make_pair(naDeleted, nkTransportOffers)), notices.end());
}

// ---------------------------------------------------------------------------

class OfferEditorTest : public OffersScreenTest
{
protected:
    // Puts the list's dataset into insert or edit state and binds a new editor to that same
    // dataset. Values set through list->qTransport() therefore reach the editor. processEvents
    // lets the show-time handling run before the test acts.
    template <typename E>
    E *open(TfrmOfferList *list, bool insert)
    {
        if (insert)
            list->Offers().Append();
        else
            list->Offers().Edit();
        auto *editor = root->CreateChildForm<E>(dm);
        editor->SetDataSet(&list->Offers());
        editor->show();
        QCoreApplication::processEvents();
        return editor;
    }
    // Returns empty when no balloon is shown.
    QString balloon(TfrmBaseDBEditForm *e) { return e->Balloon() ? e->Balloon()->Text() : QString(); }
};

TEST_F(OfferEditorTest, ANewTransportOfferIsValidatedInOrderAndStoredOpenWithItsKeyAndCreator)
{
    signIn(2, false);
    auto *list = command<TfrmTransport>("frmTransport");
    auto *e = open<TfrmEditTransport>(list, true);
    // The key is assigned when the insert begins, so it can be checked in the database before and
    // after saving.
    const int key = e->RecordKey;
    EXPECT_GT(key, 0);
    EXPECT_TRUE(e->chkActive->isChecked());
    TDataSet &q = list->qTransport();
    const struct
    {
        const char *field;
        QVariant value;
        const char *missing;
    } steps[] = {{"KARVONEL_ID", sample::Carrier, "Превозвач"},
                 {"ACTIVE_FROM", Today, "Валидна от"},
                 {"COUNTRY", sample::CountryBG, "От - държава"},
                 {"CITY", sample::CitySofia, "От - нас. място"}};
    // Each Save names the first missing field in the array's order. Filling that field moves
    // validation on to the next one; SCOPED_TRACE names the step that fails.
    for (const auto &s : steps) {
        SCOPED_TRACE(s.field);
        EXPECT_FALSE(e->Save());
        EXPECT_EQ(balloon(e), QStringLiteral("Полето \"%1\" трябва да бъдe попълнено!").arg(QString::fromUtf8(s.missing)));
        q.FieldByName(s.field).SetValue(s.value);
    }
    // Text the database's code page cannot hold is refused, nothing is lost.
    e->eDescription->insert("Хладилен 冷");
    const int before = messages.Count();
    EXPECT_FALSE(e->Save());
    EXPECT_EQ(messages.Count(), before + 1);
    EXPECT_EQ(e->eDescription->text(), "Хладилен 冷");
    EXPECT_EQ(count(QStringLiteral("select count(*) from TRANSPORT where ID = %1").arg(key)), 0);
    e->eDescription->clear();
    // Cyrillic text and an apostrophe are stored exactly as typed.
    e->eDescription->insert("Хладилен, L'Aquila");
    EXPECT_TRUE(e->Save());
    // The editor is deleted before the checks, so the database is read after it is closed.
    delete e;
    // Stored active because the box starts ticked for transport, with the signed-in user 2 as
    // creator.
    EXPECT_EQ(dm.QueryInteger("select IS_ACTIVE from TRANSPORT where ID = :ID", {}, {{"ID", key}}), 1);
    EXPECT_EQ(dm.QueryInteger("select CREATOR_ID from TRANSPORT where ID = :ID", {}, {{"ID", key}}), 2);
    EXPECT_EQ(dm.QueryValue("select DESCRIPTION from TRANSPORT where ID = :ID", {}, {{"ID", key}}).toString(),
              "Хладилен, L'Aquila");
    EXPECT_NE(std::find(notices.begin(), notices.end(), std::make_pair(naPosted, nkTransportOffers)), notices.end());
}

TEST_F(OfferEditorTest, ANewCargoOfferLeftUntickedIsStoredClosed)
{
    signIn(1, true);
    auto *list = command<TfrmWares>("frmWares");
    auto *e = open<TfrmEditCargo>(list, true);
    EXPECT_EQ(e->ePostDate->Date(), Today);
    // Unlike transport, a new cargo offer starts unticked, so it is saved as closed (IS_ACTIVE 0).
    EXPECT_FALSE(e->chkActive->isChecked());
    const int key = e->RecordKey;
    TDataSet &q = list->qCargo();
    // The post date is checked before any of the field steps below, so it is cleared and refilled
    // first.
    e->ePostDate->SetDate(QDate());
    EXPECT_FALSE(e->Save());
    EXPECT_EQ(balloon(e), "Полето \"Дата\" трябва да бъдe попълнено!");
    e->ePostDate->SetDate(Today);
    const struct
    {
        const char *field;
        QVariant value;
        const char *missing;
    } steps[] = {{"CLIENT_ID", sample::Client, "Товародател"},
                 {"LOADING_DATE", Today, "Дата на товарене"},
                 {"DEADLINE", Today.addDays(3), "Срок за доставка"},
                 {"LOAD_COUNTRY", sample::CountryBG, "Товарен пункт - държава"},
                 {"LOAD_CITY", sample::CitySofia, "Товарен пункт - град"}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.field);
        EXPECT_FALSE(e->Save());
        EXPECT_EQ(balloon(e), QStringLiteral("Полето \"%1\" трябва да бъдe попълнено!").arg(QString::fromUtf8(s.missing)));
        q.FieldByName(s.field).SetValue(s.value);
    }
    // Digits and one point only, typed or pasted.
    QTest::keyClicks(e->eWeight, "12a.5.1");
    EXPECT_EQ(e->eWeight->text(), "12.51");
    // The insert is refused whole, so the box stays empty.
    e->eVolume->insert("3x");  // a paste goes through the validator too
    EXPECT_EQ(e->eVolume->text(), "");
    e->eVolume->insert("3.5");
    EXPECT_EQ(e->eVolume->text(), "3.5");
    EXPECT_TRUE(e->Save());
    delete e;
    EXPECT_EQ(dm.QueryInteger("select IS_ACTIVE from CARGO where ID = :ID", {}, {{"ID", key}}), 0);
    EXPECT_EQ(dm.QueryInteger("select CREATOR_ID from CARGO where ID = :ID", {}, {{"ID", key}}), 1);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select VOLUME from CARGO where ID = :ID", {}, {{"ID", key}}), 3.5);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select WEIGHT from CARGO where ID = :ID", {}, {{"ID", key}}), 12.51);
    EXPECT_EQ(dm.QueryValue("select POST_DATE from CARGO where ID = :ID", {}, {{"ID", key}}).toDate(), Today);
    // Listed only among the closed offers.
    list->RefreshList();
    EXPECT_FALSE(ids(list->qCargo()).contains(key));
    list->btnShowActive->click();
    EXPECT_TRUE(ids(list->qCargo()).contains(key));
}

TEST_F(OfferEditorTest, AllTrucksAppendOrReplaceAndACancelledNewOfferLeavesNoTrucks)
{
    signIn(1, true);
    // Carrier 1 has two trucks: one sized 2 × 2 × 5 (volume 20) and one with no dimensions.
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_W, PRIMARY_H, PRIMARY_L) "
               "values (1, 1, 1, 2, 2, 2, 5)");
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT) values (2, 1, 1, 1)");
    dm.IBTransaction.CommitRetaining();
    auto *list = command<TfrmTransport>("frmTransport");
    auto *e = open<TfrmEditTransport>(list, true);
    const int key = e->RecordKey;
    // Without a carrier nothing happens.
    e->actnAllTrucksExecute();
    EXPECT_EQ(e->qTrucks.RecordCount(), 0);
    EXPECT_EQ(messages.Count(), 0);
    list->qTransport().FieldByName("KARVONEL_ID").SetValue(sample::Carrier);
    e->actnAllTrucksExecute();
    EXPECT_EQ(e->qTrucks.RecordCount(), 2);
    EXPECT_EQ(messages.Count(), 0);
    // A truck of the offer's own, chosen by type.
    e->actnNewTruckExecute();
    e->qTrucks.FieldByName("TRUCK_TYPE").SetValue(sample::TruckType);
    EXPECT_DOUBLE_EQ(e->qTrucks.FieldByName("SEC_L").AsFloat(), 13.6);
    // Cancel keeps the three trucks present (two copied and one added) and appends the carrier's
    // two, giving 5.
    messages.Answer(mrCancel);  // keep them and append
    e->actnAllTrucksExecute();
    EXPECT_EQ(messages.Last().Text, "Има добавени камиони, желаете ли да ги изтриете ?");
    EXPECT_EQ(e->qTrucks.RecordCount(), 5);
    // Ok deletes the existing trucks and copies the carrier's two again. They are already written
    // under the new offer's key, one with primary volume 20.
    messages.Answer(mrOk);  // replace
    e->actnAllTrucksExecute();
    EXPECT_EQ(e->qTrucks.RecordCount(), 2);
    EXPECT_EQ(dm.QueryInteger("select count(*) from TRANSPORT_TRUCKS where TRANSPORT_ID = :T and PRIMARY_VOL = 20", {},
                              {{"T", key}}),
              1);
    // Closed without saving: the trucks go too.
    messages.Answer(mrYes);
    e->reject();
    delete e;
    EXPECT_EQ(count(QStringLiteral("select count(*) from TRANSPORT_TRUCKS where TRANSPORT_ID = %1").arg(key)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TRANSPORT where ID = %1").arg(key)), 0);
}

TEST_F(OfferEditorTest, ATypedCityIsAddedToTheGroupsCountryOrRefused)
{
    signIn(1, true);
    auto *list = command<TfrmTransport>("frmTransport");
    auto *e = open<TfrmEditTransport>(list, true);
    // Place 1 is the destination, bound to COUNTRY_TO and CITY_TO.
    TOfferPlace &to = e->Place(1);
    to.cbCity->SetText("Плевен");
    // With no country chosen the typed city is refused with a message, and the box keeps the
    // no-city colour.
    e->CityLeft(1);
    EXPECT_EQ(messages.Last().Text, "Моля изберете държава!");
    EXPECT_EQ(to.cbCity->LineEdit()->palette().color(QPalette::Base), TfrmOfferEditor::NoCityColor());
    list->qTransport().FieldByName("COUNTRY_TO").SetValue(sample::CountryBG);
    to.cbCity->SetText("Плевен");
    // No declines adding the city. The name is retyped before each attempt, and Yes then adds it
    // to Bulgaria without a post code and sets CITY_TO.
    messages.Answer(mrNo);
    e->CityLeft(1);
    EXPECT_EQ(count("select count(*) from CITIES where NAME = 'Плевен'"), 0);
    messages.Answer(mrYes);
    to.cbCity->SetText("Плевен");
    e->CityLeft(1);
    EXPECT_EQ(count("select count(*) from CITIES where NAME = 'Плевен' and COUNTRY_ID = 1 and POST_CODE is null"), 1);
    EXPECT_FALSE(list->qTransport().FieldByName("CITY_TO").IsNull());
    EXPECT_NE(to.cbCity->LineEdit()->palette().color(QPalette::Base), TfrmOfferEditor::NoCityColor());
    // Another country clears a city of the old one.
    list->qTransport().FieldByName("COUNTRY_TO").SetValue(sample::CountryDE);
    // A different country clears the city that belonged to the old one.
    e->CountryChosen(1);
    EXPECT_TRUE(list->qTransport().FieldByName("CITY_TO").IsNull());
    // Answers the close question for the unsaved new offer.
    messages.Answer(mrYes);
    e->reject();
    delete e;
}

// ---------------------------------------------------------------------------

TEST_F(OffersScreenTest, TheCargoPickerKeepsItsClientAcrossRefreshAndAnswersThePickedOffer)
{
    signIn(1, true);
    dm.ExecSQL("insert into CLIENTS (ID, NAME, COUNTRY, CITY) values (2, 'Друг ООД', 1, 1)");
    // Cargo 21 is moved to another client and 22 is closed, so only 20 is client 1's open cargo.
    dm.ExecSQL("update CARGO set CLIENT_ID = 2 where ID = 21");
    dm.ExecSQL("update CARGO set IS_ACTIVE = 0 where ID = 22");
    dm.IBTransaction.CommitRetaining();
    // Goes in as the preselected offer and comes back as the picked one.
    QVariant key = 20;
    EXPECT_TRUE(ChooseCargoOffer(root.get(), dm, sample::Client, key, [&](TfrmChooseWares *list) {
        list->setModal(true);
        list->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->PickerMode);
        EXPECT_EQ(list->windowTitle().left(14), "Изберете товар");
        EXPECT_EQ(ids(list->qCargo()), (QSet<int>{20}));  // the client's open cargo
        // A foreign value under CLIENT_WARE must not change the picker's client on refresh.
        PutGlobalValue("CLIENT_WARE", -1);                 // something else puts a value meanwhile
        list->RefreshList();                               // F5
        EXPECT_EQ(ids(list->qCargo()), (QSet<int>{20}));
        EXPECT_EQ(list->CurrentKey().toInt(), 20);
        list->Pick();
        return true;
    }));
    // Removes the value put inside the callback.
    TakeGlobalValue("CLIENT_WARE");
    EXPECT_EQ(key.toInt(), 20);
    // The picker must leave none of its exchange values behind.
    for (const char *name : {"CHOOSE_WARES::SELECTION", "CHOOSE_WARES::RETURN_SELECTION", "CHOOSE_WARES::KEY"})
        EXPECT_FALSE(TakeGlobalValue(name).isValid()) << name;

    // The transport picker: a non-administrator picks from his own offers.
    signIn(2, false);
    QVariant truck = 11;
    // Preselects 11. A non-administrator sees only his own offers and gets no add button.
    EXPECT_TRUE(ChooseTransportOffer(root.get(), dm, truck, [&](TfrmChooseTransport *list) {
        list->setModal(true);
        list->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(list->PickerMode);
        EXPECT_EQ(list->CurrentKey().toInt(), 11);
        EXPECT_EQ(ids(list->qTransport()), (QSet<int>{11, 12}));
        EXPECT_FALSE(list->btnAdd->isVisible());
        list->LocateKey(12);
        list->Pick();
        return true;
    }));
    EXPECT_EQ(truck.toInt(), 12);
    QVariant none = 11;
    // A rejected picker returns false and leaves the key unchanged.
    EXPECT_FALSE(ChooseTransportOffer(root.get(), dm, none, [](TfrmChooseTransport *list) {
        list->reject();
        return false;
    }));
    EXPECT_EQ(none.toInt(), 11);
}

}  // namespace
