// The rules of the offer boards: the refresh filter against a real database,
// the periods, the cross-filter requests, the rights, the truck texts and
// the database work that must be one unit.

#include "masterdata_fixture.h"

#include "framework/forms/globalvalues.h"
#include "masterdata/offer_rules.h"

#include <QSet>

namespace {

using namespace testsupport;

// Tests the offer-board rules. BuildOfferFilter's expression and parameters run against the real
// transport and cargo statements, alongside quick and stored periods, cross-filter requests and
// their handover, edit rights, truck and place texts, and the fleet copy and delete work, each of
// which must be one unit. OfferRulesTest seeds six countries, neighbour pairs and one transport
// and one cargo offer per country keyed 10 x country, plus the other user's offers keyed 11; run
// then applies a filter the way the list does. RO, GR, AT and FR are the country keys 3 to 6 that
// the fixture inserts, Bucharest is city 3 and OtherUser is user 2.
constexpr int RO = 3, GR = 4, AT = 5, FR = 6;
constexpr int Bucharest = 3;
constexpr int OtherUser = 2;
const QDate Day(2026, 12, 10);

class OfferRulesTest : public MasterDataFixture
{
protected:
    void SetUp() override
    {
        MasterDataFixture::SetUp();
        // Stops if the fixture's own SetUp failed, since every insert below needs its database.
        if (HasFatalFailure())
            return;
        dm.ExecSQL("insert into USERS (ID, LOGIN, NAME, NAME_ENG, PASS, USER_TYPE) values (2, 'ivan', 'Иван', 'Ivan', '', 2)");
        const char *countries[][3] = {{"3", "RO", "Румъния"}, {"4", "GR", "Гърция"}, {"5", "AT", "Австрия"}, {"6", "FR", "Франция"}};
        for (auto &c : countries)
            dm.ExecSQL(QStringLiteral("insert into COUNTRIES (ID, CODE, NAME) values (%1, '%2', '%3')").arg(c[0], c[1], c[2]));
        dm.ExecSQL("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (3, 3, 'Букурещ', '010')");
        // BG has RO and GR within radius 1 (stored in both directions), AT within 2.
        dm.ExecSQL("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (1, 1, 3, 1)");
        // Stored as GR to BG, so a filter from either side must read the pair in both directions.
        dm.ExecSQL("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (2, 4, 1, 1)");
        dm.ExecSQL("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (3, 1, 5, 2)");
        // One offer of each board per country; id = 10 * country (+1 for the other user's).
        for (int country : {sample::CountryBG, sample::CountryDE, RO, GR, AT, FR}) {
            // Only the BG and RO offers get a city; the rest keep CITY NULL.
            const int city = country == sample::CountryBG ? sample::CitySofia : country == RO ? Bucharest : 0;
            const QVariant cityValue = city ? QVariant(city) : QVariant();
            // Own transport offers run from Day to Day + 5 and own cargo loads on Day, all active
            // and created by user 1.
            dm.ExecSQL("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, CITY, COUNTRY_TO, ACTIVE_FROM, ACTIVE_TO, "
                       "IS_ACTIVE, CREATOR_ID) values (:ID, 1, :C, :CITY, :C, :D, :D2, 1, 1)",
                       {{"ID", country * 10}, {"C", country}, {"CITY", cityValue}, {"D", Day}, {"D2", Day.addDays(5)}});
            dm.ExecSQL("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOAD_CITY, UNLOAD_COUNTRY, LOADING_DATE, "
                       "IS_ACTIVE, CREATOR_ID) values (:ID, 1, :C, :CITY, :C, :D, 1, 1)",
                       {{"ID", country * 10}, {"C", country}, {"CITY", cityValue}, {"D", Day}});
        }
        // The other user's: an open transport offer in BG, a closed cargo offer in BG.
        dm.ExecSQL("insert into TRANSPORT (ID, KARVONEL_ID, COUNTRY, CITY, ACTIVE_FROM, IS_ACTIVE, CREATOR_ID) "
                   "values (11, 1, 1, 1, :D, 1, 2)",
                   {{"D", Day}});
        dm.ExecSQL("insert into CARGO (ID, CLIENT_ID, LOAD_COUNTRY, LOAD_CITY, LOADING_DATE, IS_ACTIVE, CREATOR_ID) "
                   "values (11, 1, 1, 1, :D, 0, 2)",
                   {{"D", Day}});
    }

    // Runs the list's statement with the filter as the list applies it.
    QSet<int> run(TOfferList list, const TOfferFilter &f)
    {
        QString sql = list == TOfferList::Transport ? TransportListSQL() : CargoListSQL();
        if (!f.Expression.isEmpty())
            sql.replace(QStringLiteral("where (1=1)"), QStringLiteral("where (") + f.Expression + ")");
        TDataSet q;
        q.SetTransaction(&dm.IBTransaction);
        q.SetSelectSQL(sql);
        for (auto it = f.Params.cbegin(); it != f.Params.cend(); ++it)
            q.ParamByName(it.key()).Value = it.value();
        q.Open();
        QSet<int> ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.FieldValue("ID").toInt();
        return ids;
    }
};

// Builds a cross filter from its kind, city, country and caption.
TCrossFilter cross(const char *kind, QVariant city, QVariant country, const char *caption)
{
    return {QString::fromUtf8(kind), city, country, QString::fromUtf8(caption)};
}

TEST_F(OfferRulesTest, EveryFilterRunsOnTheServerAndSelectsItsOffers)
{
    const QDate from(2026, 12, 1), to(2026, 12, 31);
    const QVariant none;
    struct Case
    {
        const char *name;
        TOfferList list;
        TOfferPanel panel;
        TCrossFilter cross;
        bool admin, closed;
        QSet<int> ids;
        const char *caption;
        bool expression;
    };
    // Each panel sets only the fields its case filters on; empty sets none.
    const TOfferPanel empty;
    TOfferPanel carrier;
    carrier.Owner = sample::Carrier;
    TOfferPanel places;
    places.CountryFrom = sample::CountryBG;
    places.CityFrom = sample::CitySofia;
    TOfferPanel to1;
    to1.CountryTo = RO;
    TOfferPanel creator2;
    creator2.Creator = OtherUser;
    TOfferPanel valid;
    valid.ValidToStart = Day.addDays(5);
    valid.ValidToEnd = Day.addDays(5);
    valid.ValidFromStart = Day;
    valid.ValidFromEnd = Day;
    TOfferPanel client;
    client.Owner = sample::Client;
    client.CountryTo = GR;
    // All seven transport offers. Open cargo leaves out the other user's closed cargo 11.
    const QSet<int> allTransport{10, 11, 20, 30, 40, 50, 60};
    const QSet<int> openCargo{10, 20, 30, 40, 50, 60};
    // Radius 1 from BG takes BG, RO and GR (10, 30, 40) but not AT, which is at radius 2; radius 2
    // adds AT's 50, and for an admin the other user's 11 as well. Cargo at radius 2 from GR gives
    // only GR and BG, because RO neighbours BG, not GR.
    const Case cases[] = {
        {"nothing set, admin", TOfferList::Transport, empty, {}, true, false, allTransport,
         "Активни обяви от 01.12.2026 до 31.12.2026", false},
        {"nothing set, not admin: own offers only", TOfferList::Transport, empty, {}, false, false,
         {10, 20, 30, 40, 50, 60}, "Активни обяви от 01.12.2026 до 31.12.2026", false},
        {"carrier", TOfferList::Transport, carrier, {}, true, false, allTransport, nullptr, true},
        {"country and city from", TOfferList::Transport, places, {}, true, false, {10, 11}, nullptr, true},
        {"country to", TOfferList::Transport, to1, {}, true, false, {30}, nullptr, true},
        {"creator", TOfferList::Transport, creator2, {}, true, false, {11}, nullptr, true},
        {"validity ranges bound as dates", TOfferList::Transport, valid, {}, true, false,
         {10, 20, 30, 40, 50, 60}, nullptr, true},
        {"same city", TOfferList::Transport, empty, cross("CITY", sample::CitySofia, none, "в град София"), true,
         false, {10, 11}, "Активни обяви от 01.12.2026 до 31.12.2026 в град София", true},
        {"same country", TOfferList::Transport, empty, cross("COUNTRY", none, RO, "в Румъния"), true, false, {30},
         nullptr, true},
        {"radius 1", TOfferList::Transport, empty,
         cross("INTERNATIONAL_CLOSE", none, sample::CountryBG, "в България и близка околност"), false, false,
         {10, 30, 40}, nullptr, true},
        {"radius 2", TOfferList::Transport, empty,
         cross("INTERNATIONAL", none, sample::CountryBG, "в България и околноста"), true, false,
         {10, 11, 30, 40, 50}, nullptr, true},
        {"cargo, nothing set", TOfferList::Cargo, empty, {}, false, false, openCargo,
         "Активни обяви в периода от 01.12.2026 до 31.12.2026", false},
        {"cargo, closed", TOfferList::Cargo, empty, {}, false, true, {11},
         "Неактивни обяви в периода от 01.12.2026 до 31.12.2026", false},
        {"cargo, client and country to", TOfferList::Cargo, client, {}, false, false, {40}, nullptr, true},
        {"cargo, creator", TOfferList::Cargo, creator2, {}, false, true, {11}, nullptr, true},
        {"cargo, same city", TOfferList::Cargo, empty, cross("CITY", Bucharest, none, "в град Букурещ"), false,
         false, {30}, "Активни обяви в периода от 01.12.2026 до 31.12.2026 в град Букурещ", true},
        {"cargo, radius 1", TOfferList::Cargo, empty,
         cross("INTERNATIONAL_CLOSE", none, sample::CountryBG, "в България и близка околност"), false, false,
         {10, 30, 40}, nullptr, true},
        {"cargo, radius 2 from a neighbour", TOfferList::Cargo, empty,
         cross("INTERNATIONAL", none, GR, "в Гърция и околноста"), false, false, {10, 40}, nullptr, true},
        {"cargo, country", TOfferList::Cargo, empty, cross("COUNTRY", none, FR, "в Франция"), false, false, {60},
         nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the current user, 1, who owns every offer keyed 10 x country.
        const TOfferFilter f = BuildOfferFilter(c.list, c.panel, from, to, c.closed, c.cross, c.admin, 1);
        // Cases with only a period or the admin flag produce no expression; any panel field or
        // cross filter produces one.
        EXPECT_EQ(!f.Expression.isEmpty(), c.expression) << f.Expression.toStdString();
        // A null caption skips the caption check.
        if (c.caption)
            EXPECT_EQ(f.Caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(run(c.list, f), c.ids);
    }
}

TEST_F(OfferRulesTest, EmptyPeriodBoxesAndCaptions)
{
    // An empty "до" counts as 1 January 2000: nothing is listed.
    const TOfferFilter noTo = BuildOfferFilter(TOfferList::Transport, {}, QDate(2026, 12, 1), QDate(), false, {}, true, 1);
    EXPECT_EQ(noTo.Caption, QStringLiteral("Активни обяви от 01.12.2026"));
    EXPECT_TRUE(run(TOfferList::Transport, noTo).isEmpty());
    // An empty start box leaves only the upper bound in the caption, and closed cargo yields only
    // the other user's 11.
    const TOfferFilter noFrom = BuildOfferFilter(TOfferList::Cargo, {}, QDate(), QDate(2026, 12, 31), true, {}, true, 1);
    EXPECT_EQ(noFrom.Caption, QStringLiteral("Неактивни обяви в периода до 31.12.2026"));
    EXPECT_EQ(run(TOfferList::Cargo, noFrom), QSet<int>{11});
    // A cross filter of a kind without its key adds nothing.
    const TOfferFilter keyless =
        BuildOfferFilter(TOfferList::Cargo, {}, QDate(), QDate(), false, cross("CITY", {}, 1, "x"), true, 1);
    EXPECT_TRUE(keyless.Expression.isEmpty());
}

TEST(OfferPeriods, QuickButtonsAndLoadedDays)
{
    struct Case
    {
        QDate today;
        TQuickPeriod which;
        TPeriod expected;
    };
    // Weeks run Monday to Sunday, and on a Sunday the button gives the following week. A month
    // ends on its last day, the 29th in the leap February, and Yesterday crosses back into the
    // previous month.
    const Case cases[] = {
        {QDate(2026, 12, 13), TQuickPeriod::ThisWeek, {QDate(2026, 12, 14), QDate(2026, 12, 20)}},  // Sunday
        {QDate(2026, 12, 9), TQuickPeriod::ThisWeek, {QDate(2026, 12, 7), QDate(2026, 12, 13)}},    // Wednesday
        {QDate(2026, 12, 12), TQuickPeriod::ThisWeek, {QDate(2026, 12, 7), QDate(2026, 12, 13)}},   // Saturday
        {QDate(2026, 12, 7), TQuickPeriod::ThisWeek, {QDate(2026, 12, 7), QDate(2026, 12, 13)}},    // Monday
        {QDate(2028, 2, 15), TQuickPeriod::ThisMonth, {QDate(2028, 2, 1), QDate(2028, 2, 29)}},
        {QDate(2026, 3, 1), TQuickPeriod::Yesterday, {QDate(2026, 2, 28), QDate(2026, 2, 28)}},
        {QDate(2026, 3, 1), TQuickPeriod::Today, {QDate(2026, 3, 1), QDate(2026, 3, 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(QuickPeriod(c.which, c.today), c.expected);
    }
    const QDate today(2026, 12, 13);
    // DayNumber counts days from its zero day, giving 46369 for the test's today. An invalid date
    // maps to -1, and -1 maps back to an invalid date.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DayNumber(QDate(2026, 12, 13)), 46369);
    EXPECT_EQ(FromDayNumber(46369), today);
    EXPECT_EQ(DayNumber(QDate()), -1);
    EXPECT_FALSE(FromDayNumber(-1).isValid());
    // Nothing stored: the 1st of the month to today.
    EXPECT_EQ(LoadedPeriod(-1, -1, today), (TPeriod{QDate(2026, 12, 1), today}));
    // A stored "до" before today gives today; a later one stays.
    EXPECT_EQ(LoadedPeriod(DayNumber(QDate(2026, 1, 5)), DayNumber(QDate(2026, 2, 1)), today),
              (TPeriod{QDate(2026, 1, 5), today}));
    EXPECT_EQ(LoadedPeriod(-1, DayNumber(QDate(2027, 1, 3)), today), (TPeriod{QDate(2026, 12, 1), QDate(2027, 1, 3)}));
}

TEST(OfferCrossFilters, RequestsAreSpeltAndHandedOverOnce)
{
    // SameCity keeps the city and a caption naming it. The neighbour kinds keep only the country
    // and map to INTERNATIONAL_CLOSE and INTERNATIONAL.
    EXPECT_EQ(CrossFilterRequest(TCrossKind::SameCity, 1, "София", 1, "България"), cross("CITY", 1, {}, "в град София"));
    const TCrossFilter c2 = CrossFilterRequest(TCrossKind::SameCountry, 1, "София", 1, "България");
    EXPECT_EQ(c2.Kind, "COUNTRY");
    EXPECT_EQ(c2.Caption, "в България");
    EXPECT_EQ(CrossFilterRequest(TCrossKind::Neighbours1, {}, {}, 1, "България").Caption, "в България и близка околност");
    EXPECT_EQ(CrossFilterRequest(TCrossKind::Neighbours1, {}, {}, 1, "България").Kind, "INTERNATIONAL_CLOSE");
    EXPECT_EQ(CrossFilterRequest(TCrossKind::Neighbours2, {}, {}, 1, "България").Caption, "в България и околноста");
    EXPECT_EQ(CrossFilterRequest(TCrossKind::Neighbours2, {}, {}, 1, "България").Kind, "INTERNATIONAL");
    // An offer without a city or a country gives no request.
    EXPECT_FALSE(CrossFilterRequest(TCrossKind::SameCity, QVariant(), {}, 1, "България").IsSet());
    EXPECT_FALSE(CrossFilterRequest(TCrossKind::SameCity, 1, "София", QVariant(), {}).IsSet());
    // A neighbour request needs the country even when a city is given.
    EXPECT_FALSE(CrossFilterRequest(TCrossKind::Neighbours2, 1, "София", QVariant(), {}).IsSet());

    // A request put under CARGO is found only under the same name, and taking it clears it, so a
    // second take comes back empty.
    const TCrossFilter put = CrossFilterRequest(TCrossKind::Neighbours1, 7, "Русе", 1, "България");
    PutCrossFilter("CARGO", put);
    EXPECT_FALSE(TakeCrossFilter("TRUCKS").IsSet());
    const TCrossFilter taken = TakeCrossFilter("CARGO");
    EXPECT_EQ(taken.Kind, put.Kind);
    EXPECT_EQ(taken.Country.toInt(), 1);
    EXPECT_EQ(taken.Caption, put.Caption);
    EXPECT_FALSE(TakeCrossFilter("CARGO").IsSet());
}

TEST(OfferRights, OnlyTheCreatorOrAnAdministrator)
{
    // An administrator may change any offer. Anyone else may change an offer only when they are
    // its creator, and an offer with no creator is open to all.
    EXPECT_TRUE(MayChangeOffer(true, 1, 2));
    EXPECT_TRUE(MayChangeOffer(false, 2, 2));
    EXPECT_FALSE(MayChangeOffer(false, 1, 2));
    EXPECT_TRUE(MayChangeOffer(false, 1, QVariant()));
    EXPECT_EQ(OfferRefusal(TOfferList::Transport), "Нямате достъп до този транспорт!");
    EXPECT_EQ(OfferRefusal(TOfferList::Cargo), "Нямате достъп до този товар!");
}

TEST(OfferTexts, TruckVolumesSizesAndPlaces)
{
    const QVariant n;
    struct Case
    {
        QVariantList v;  // PRIMARY_VOL, W, H, L, SEC_VOL, SW, SH, SL
        const char *volume, *size;
    };
    // A full set of dimensions beats a stored volume, so 2x2x5 gives 20 over the stale 90. With a
    // dimension missing, the stored 30 and 40 are used, giving 70.0m3. A total shows only when
    // both parts are non-zero, and the size text marks the parts I: and II:.
    const Case cases[] = {
        {{0.0, n, n, n, 0.0, n, n, n}, "(0 + 0m3)", "<няма въведени>"},
        {{n, n, n, n, n, n, n, n}, "(0 + 0m3)", "<няма въведени>"},
        {{90.0, 2.0, 2.0, 5.0, 0.0, n, n, n}, "20m3", "2.0x2.0x5.0"},  // the stale stored 90 gives way
        {{0.0, 2.0, 2.0, 5.0, 0.0, 2.5, 2.0, 10.0}, "70.0m3 (20m3 + 50m3)", "I:(2.0x2.0x5.0) II:(2.5x2.0x10.0)"},
        {{0.0, n, n, n, 0.0, 2.5, 2.0, 10.0}, "(0 + 50m3)", "II:(2.5x2.0x10.0)"},
        {{30.0, 2.0, n, 5.0, 40.0, n, n, n}, "70.0m3 (30m3 + 40m3)", "<няма въведени>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(OfferTruckVolumeText(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7]),
                  QString::fromUtf8(c.volume));
        EXPECT_EQ(OfferTruckSizeText(c.v[1], c.v[2], c.v[3], c.v[5], c.v[6], c.v[7]), QString::fromUtf8(c.size));
    }
    // Post code and place are joined by a space, and a null part is dropped.
    EXPECT_EQ(CargoPlaceText("1000", "София"), "1000 София");
    EXPECT_EQ(CargoPlaceText(n, "София"), "София");
    EXPECT_EQ(CargoPlaceText("1000", n), "1000");
    EXPECT_EQ(CargoPlaceText(n, n), "");
}

// Carrier 1 gets two trucks: one of 5x2x2 = 20 with count 2, and one without a height.
TEST_F(OfferRulesTest, FleetCopyDeleteAndPurgeAreOneUnitEach)
{
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_L, PRIMARY_W, PRIMARY_H, "
               "STANDARD, CEMT) values (1, 1, 1, 2, 5, 2, 2, 1, 1)");
    dm.ExecSQL("insert into KARVONEL_TRUCKS (ID, KARVONEL_ID, TRUCK_TYPE, TRUCK_COUNT, PRIMARY_L, PRIMARY_W) "
               "values (2, 1, 1, 1, 5, 2)");
    // The copy answers the number of trucks copied, and each copied row starts with TRUCK_STATE 0.
    ASSERT_EQ(CopyFleetToOffer(dm, 10, sample::Carrier, false), 2);
    EXPECT_EQ(OfferTruckCount(dm, 10), 2);
    EXPECT_EQ(dm.QueryFloat("select PRIMARY_VOL from TRANSPORT_TRUCKS where TRANSPORT_ID = 10 and TRUCK_COUNT = 2"), 20.0);
    // A missing dimension leaves the product NULL.
    EXPECT_EQ(count("select count(*) from TRANSPORT_TRUCKS where TRANSPORT_ID = 10 and TRUCK_COUNT = 1 "
                    "and PRIMARY_VOL is null"),
              1);
    EXPECT_EQ(dm.QueryInteger("select TRUCK_STATE from TRANSPORT_TRUCKS where TRANSPORT_ID = 10 and TRUCK_COUNT = 2"), 0);
    ASSERT_EQ(CopyFleetToOffer(dm, 10, sample::Carrier, false), 2);  // appended
    EXPECT_EQ(OfferTruckCount(dm, 10), 4);
    ASSERT_EQ(CopyFleetToOffer(dm, 10, sample::Carrier, true), 2);  // replaced
    EXPECT_EQ(OfferTruckCount(dm, 10), 2);

    // A copy whose second insert fails leaves nothing of itself behind.
    dm.ExecSQL("create exception E_TEST 'second truck refused'");
    // The trigger refuses any insert into an offer that already has another truck, so the first
    // copied row goes in and the second one fails.
    dm.ExecSQL("create trigger T_FAIL for TRANSPORT_TRUCKS before insert as begin "
               "if (exists(select 1 from TRANSPORT_TRUCKS where TRANSPORT_ID = new.TRANSPORT_ID and ID <> new.ID)) "
               "then exception E_TEST; end");
    dm.IBTransaction.CommitRetaining();
    // Offer 20 had no trucks, and after the refused copy it has none again.
    EXPECT_ANY_THROW(CopyFleetToOffer(dm, 20, sample::Carrier, false));
    EXPECT_EQ(OfferTruckCount(dm, 20), 0);
    // A replace on offer 10 deletes its two trucks and then fails on the second insert; both steps
    // are undone.
    EXPECT_ANY_THROW(CopyFleetToOffer(dm, 10, sample::Carrier, true));
    EXPECT_EQ(OfferTruckCount(dm, 10), 2);  // the delete of the failed replace is undone too

    // The trigger fires only on insert, so the delete of the offer and its trucks goes through
    // while it is still in place.
    DeleteTransportOffer(dm, 10);
    EXPECT_EQ(OfferTruckCount(dm, 10), 0);
    EXPECT_EQ(count("select count(*) from TRANSPORT where ID = 10"), 0);
    dm.ExecSQL("drop trigger T_FAIL");
    dm.IBTransaction.CommitRetaining();
    // After the copy to key 999, which has no offer row, the purge leaves it with no trucks, and
    // the carrier's own two trucks stay in place.
    CopyFleetToOffer(dm, 999, sample::Carrier, false);
    PurgeOfferTrucks(dm, 999);
    EXPECT_EQ(OfferTruckCount(dm, 999), 0);
    EXPECT_EQ(KarvonelTruckCount(dm, sample::Carrier), 2);
}

}  // namespace
