// The lookup datasets of the main data module and their rules, against a
// real database.

#include "masterdata_fixture.h"

#include "framework/text/abort.h"

#include <QCoreApplication>

namespace {

namespace sample = testsupport::sample;
using Notice = std::pair<int, int>;

// Checks TMasterDataDM's lookup datasets against a real database through MasterDataFixture. The
// tests cover which lookups open at connect, their labels and flags, on-demand opening, the
// country delete guard, key drawing, the city helpers and change notices. The fixture's notices
// vector records each (action, kind) broadcast, and errors collects refusal texts, so tests clear
// both before acting and compare them afterwards. As these tests read them, action 1 follows an
// insert and action 2 a delete, while kind 0 is countries and kind 1 is cities.
TEST_F(MasterDataFixture, ConnectOpensEveryLookupWithItsFields)
{
    // The lists that grow with the years open when a screen needs them.
    const QList<TDataSet *> onDemand{&dm.qRFQ, &dm.qInvoices, &dm.qIntInvoices};
    // Every other lookup is open right after connect, while the three on-demand lists stay closed.
    for (TDataSet *ds : dm.Lookups())
        EXPECT_EQ(ds->Active(), !onDemand.contains(ds)) << ds->objectName().toStdString();
    EXPECT_EQ(dm.qCountries.FieldByName("CODE").DisplayLabel, "КОД");
    EXPECT_EQ(dm.qCurrencies.FieldByName("TYPE").DisplayLabel, "КОД");
    EXPECT_TRUE(dm.qCurrencies.FieldByName("TYPE").Required);
    EXPECT_EQ(dm.qTruckTypes.FieldByName("SEC_W").DisplayLabel, "Ремарке|Ширина");
    EXPECT_EQ(dm.qCountries.Tag, 5);
    // The neighbours show both countries by name.
    dm.ExecSQL("insert into COUNTRY_NEIGHBOURING (ID, COUNTRY_1, COUNTRY_2, RADIUS) values (1, 1, 2, 3)");
    // Re-read so the new pair shows; COUNTRY_1_D and COUNTRY_2_D carry the names of countries 1
    // and 2.
    dm.RefreshDataSet(dm.qNeghbourhood);
    EXPECT_EQ(dm.qNeghbourhood.FieldByName("COUNTRY_1_D").AsString(), "България");
    EXPECT_EQ(dm.qNeghbourhood.FieldByName("COUNTRY_2_D").AsString(), "Германия");
}

TEST_F(MasterDataFixture, TheActiveRequestsKeepTheirKeysAndTextsOnlyAndOpenAgainAfterAReconnect)
{
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, "
               "TRUCK_REGISTRATION, IS_DISABLED) values (7, 41, '2024-03-05', 1, 1, 1, 150, 'CA 1111 AA', 0)");
    // Row 7 is enabled and row 8 is disabled; only row 7 may be listed.
    dm.ExecSQL("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, "
               "IS_DISABLED) values (8, 42, '2024-03-05', 1, 1, 1, 10, 1)");
    // The on-demand list starts closed after connect and is opened here explicitly.
    ASSERT_TRUE(dm.qRFQ.OpenIfOnDemand());
    EXPECT_EQ(dm.qRFQ.RecordCount(), 1);  // the disabled one is not listed
    ASSERT_TRUE(dm.qRFQ.Locate("ID", 7));
    for (const char *kept : {"RFQ_NO", "RFQ_DATE", "PRICE", "DEADLINE", "ROUND_ID", "TRUCK_REGISTRATION",
                             "TRAILER_REGISTRATION", "KARVONEL_D", "RFQ_INFO_D", "RFQ_NO_DATE_D", "TRANSPORT_NUMBERS"})
        EXPECT_NE(dm.qRFQ.FindField(kept), nullptr) << kept;
    // Nothing beyond what the texts are made of: no notes, loads or statuses.
    EXPECT_EQ(dm.qRFQ.FindField("NOTES"), nullptr);
    EXPECT_EQ(dm.qRFQ.FindField("STATUS"), nullptr);
    // It re-reads one row by its own narrow statement.
    dm.ExecSQL("update RFQ set PRICE = 175 where ID = 7");
    dm.qRFQ.RefreshRecord();
    EXPECT_DOUBLE_EQ(dm.qRFQ.FieldByName("PRICE").AsFloat(), 175.0);

    // Closed and opened again with the other lookups (a reconnect), a list
    // that was open opens again; one never needed stays closed.
    dm.CloseLookups();
    ASSERT_TRUE(dm.OpenLookups());
    EXPECT_TRUE(dm.qRFQ.Active());
    EXPECT_FALSE(dm.qInvoices.Active());
    // A second round shows that the reopened state survives more than one reconnect.
    dm.CloseLookups();
    ASSERT_TRUE(dm.OpenLookups());
    EXPECT_TRUE(dm.qRFQ.Active());
}

TEST(MasterDataConnect, ALookupThatCannotOpenFailsTheConnection)
{
    testsupport::TestDatabase tdb;
    // Dropping the table behind the charge-type lookup makes that lookup fail to open during
    // Connect.
    tdb.exec("drop table LOAD_CHARGE_TYPES");
    tdb.detach();
    TMasterDataDM dm;
    dm.IBDatabase.Params = tdb.params();
    // The connect pause is set to zero, so the failing connect does not wait.
    dm.ConnectPauseMs = 0;
    EXPECT_FALSE(dm.Connect());
    dm.Disconnect();
}

TEST_F(MasterDataFixture, CountryInUseIsRefusedWithTheCountOfRowsPointingAtIt)
{
    dm.ExecSQL("insert into CITIES (ID, COUNTRY_ID, NAME) values (10, 2, 'Берлин')");
    addLoad(1, "LOAD_COUNTRY", sample::CountryDE);
    addLoad(2, "UNLOAD_DOUANNE_COUTRY", sample::CountryDE);
    addLoad(3, "LOAD_DOUANNE_COUNTRY", sample::CountryBG);  // another country: not counted
    ASSERT_TRUE(dm.qCountries.Locate("ID", sample::CountryDE));
    notices.clear();

    // The refusal reaches the test as EAbort, with its text in errors. The row, the current record
    // and the notices are all left untouched.
    EXPECT_THROW(dm.qCountries.Delete(), EAbort);

    // Munich and Berlin, the load country and the unload customs country.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Записът не може да бъде изтрит, тъй като се използва от 4 свързани записа!");
    EXPECT_EQ(count("select count(*) from COUNTRIES where ID = 2"), 1);
    EXPECT_EQ(dm.qCountries.FieldByName("ID").AsInteger(), sample::CountryDE);
    EXPECT_TRUE(notices.empty());
}

TEST_F(MasterDataFixture, CountryUsedOnlyByAClientIsDeleted)
{
    dm.ExecSQL("insert into COUNTRIES (ID, CODE, NAME) values (7, 'RO', 'Румъния')");
    // Every client points both country columns at 7. Client references are not counted, so the
    // delete goes through and broadcasts (2, 0).
    dm.ExecSQL("update CLIENTS set COUNTRY = 7, CTRY_REL1 = 7");
    dm.RefreshDataSet(dm.qCountries);
    ASSERT_TRUE(dm.qCountries.Locate("ID", 7));
    notices.clear();

    dm.qCountries.Delete();

    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(count("select count(*) from COUNTRIES where ID = 7"), 0);
    EXPECT_EQ(notices, (std::vector<Notice>{{2, 0}}));
}

TEST_F(MasterDataFixture, WithoutAMessageHandlerTheRefusalIsAnError)
{
    // With no ErrorMessage handler, the refusal is raised as EDataSetError instead of EAbort, and
    // the country stays.
    dm.ErrorMessage = nullptr;
    ASSERT_TRUE(dm.qCountries.Locate("ID", sample::CountryBG));  // Sofia
    EXPECT_THROW(dm.qCountries.Delete(), EDataSetError);
    EXPECT_EQ(count("select count(*) from COUNTRIES where ID = 1"), 1);
}

TEST_F(MasterDataFixture, NewCountryTakesItsKeyAndAppearsInTheNameOrderList)
{
    const int before = dm.qCountries1.RecordCount();
    // Appending and posting draws a key above the seeded countries and broadcasts (1, 0).
    // qCountries1, the list in name order, gains the row as well.
    dm.qCountries.Append();
    dm.qCountries.FieldByName("CODE").SetAsString("AT");
    dm.qCountries.FieldByName("NAME").SetAsString("Австрия");
    dm.qCountries.Post();

    const int id = dm.qCountries.FieldByName("ID").AsInteger();
    EXPECT_GT(id, sample::CountryDE);
    EXPECT_EQ(count(QStringLiteral("select count(*) from COUNTRIES where ID = %1 and CODE = 'AT'").arg(id)), 1);
    EXPECT_EQ(dm.qCountries1.RecordCount(), before + 1);
    // Name order: Австрия comes first.
    dm.qCountries1.First();
    EXPECT_EQ(dm.qCountries1.FieldByName("ID").AsInteger(), id);
    EXPECT_EQ(notices, (std::vector<Notice>{{1, 0}}));
}

TEST_F(MasterDataFixture, AddCityDrawsItsKeyStoresTheRowAndBroadcastsKindOne)
{
    // Each call draws a new key above the seeded cities and broadcasts (1, 1), after which qCities
    // stands on the new row. An empty post code is stored as NULL.
    const int first = dm.AddCity(sample::CountryDE, "Берлин", "10115", "Berlin");
    const int second = dm.AddCity(sample::CountryDE, "Кьолн", "", "");

    EXPECT_GT(first, sample::CityMunich);
    EXPECT_NE(first, second);
    EXPECT_EQ(dm.QueryValue(QStringLiteral("select NAME_ENG from CITIES where ID = %1 and COUNTRY_ID = 2 and "
                                           "NAME = 'Берлин' and POST_CODE = '10115'")
                                .arg(first))
                  .toString(),
              "Berlin");
    EXPECT_TRUE(dm.QueryValue(QStringLiteral("select POST_CODE from CITIES where ID = %1").arg(second)).isNull());
    EXPECT_EQ(dm.qCities.FieldByName("ID").AsInteger(), second);
    EXPECT_EQ(notices, (std::vector<Notice>{{1, 1}, {1, 1}}));
}

TEST_F(MasterDataFixture, CityNameWithAnApostropheIsStoredAndFound)
{
    // Names containing apostrophes pass through AddCity and UpdateCity unchanged and are found
    // again by bound parameters.
    const int id = dm.AddCity(sample::CountryDE, "L'Aquila", "67100", "L'Aquila");
    EXPECT_EQ(dm.QueryInteger("select ID from CITIES where NAME = :N", QString(), {{"N", "L'Aquila"}}), id);

    // UpdateCity takes the key, country, post code, English name and name, in that order.
    dm.UpdateCity(id, sample::CountryBG, "67101", "D'Ivoire", "Д'Ивоар");
    EXPECT_EQ(dm.QueryInteger("select ID from CITIES where NAME = :N and NAME_ENG = :E and COUNTRY_ID = 1",
                              QString(), {{"N", "Д'Ивоар"}, {"E", "D'Ivoire"}}),
              id);
    dm.RefreshDataSet(dm.qCities);
    EXPECT_TRUE(dm.qCities.Locate("NAME", "Д'Ивоар"));
}

TEST_F(MasterDataFixture, AddCityRefusedByTheDatabaseLeavesNoRowBehind)
{
    const int rows = dm.qCities.RecordCount();
    EXPECT_ANY_THROW(dm.AddCity(sample::CountryDE, "Ő-town", "", ""));  // not in Windows-1251
    EXPECT_ANY_THROW(dm.AddCity(sample::CountryDE, QString(), "", ""));  // NAME is NOT NULL
    // After either failure, qCities has the same rows and is not left in edit. The table still
    // holds the two seeded cities, and nothing is broadcast.
    EXPECT_EQ(dm.qCities.RecordCount(), rows);
    EXPECT_FALSE(dm.qCities.IsEditing());
    EXPECT_EQ(count("select count(*) from CITIES"), 2);
    EXPECT_TRUE(notices.empty());
}

TEST_F(MasterDataFixture, UpdateCityFindsACityAnotherStationAdded)
{
    // The row is written straight to the table, not through qCities, yet UpdateCity still finds it
    // by key; an unknown key raises EDataSetError.
    dm.ExecSQL("insert into CITIES (ID, COUNTRY_ID, NAME) values (40, 2, 'Берлин')");
    dm.UpdateCity(40, sample::CountryDE, "10115", "Berlin", "Берлин");
    EXPECT_EQ(dm.QueryValue("select POST_CODE from CITIES where ID = 40").toString(), "10115");
    EXPECT_THROW(dm.UpdateCity(41, sample::CountryDE, "", "", "Няма"), EDataSetError);
}

TEST_F(MasterDataFixture, NoticesOfOthersReReadTheLookupKeepingTheRowOwnNoticesAreIgnored)
{
    ASSERT_TRUE(dm.qCities.Locate("ID", sample::CityMunich));
    dm.ExecSQL("insert into CITIES (ID, COUNTRY_ID, NAME) values (50, 2, 'Аахен')");
    QObject other;

    // A notice whose sender is the module itself is ignored, so row 50 stays unseen.
    dm.NotifyDataChanged(&dm, 1, 1);
    EXPECT_FALSE(dm.qCities.Locate("ID", 50));
    dm.NotifyDataChanged(&other, 2, 1);  // a delete: nothing to re-read
    EXPECT_FALSE(dm.qCities.Locate("ID", 50));
    ASSERT_TRUE(dm.qCities.Locate("ID", sample::CityMunich));

    // An insert notice from another sender re-reads qCities and keeps Munich as the current row.
    dm.NotifyDataChanged(&other, 1, 1);
    EXPECT_EQ(dm.qCities.FieldByName("ID").AsInteger(), sample::CityMunich);
    EXPECT_TRUE(dm.qCities.Locate("ID", 50));
}

TEST_F(MasterDataFixture, LookupPostsTakeKeysFromTheirCounters)
{
    struct Case
    {
        TDataSet *ds;
        const char *field;
        const char *value;
        const char *table;
    };
    for (const Case &c : {Case{&dm.qActivityTypes, "NAME", "Внос", "ACTIVITY_TYPES"},
                          Case{&dm.qContactInfoTypes, "NAME", "Skype", "CONTACTINFO_TYPES"},
                          Case{&dm.qCurrencies, "TYPE", "JPY", "CURRENCIES"},
                          Case{&dm.qChargeTypes, "NAME", "Магистрала", "LOAD_CHARGE_TYPES"},
                          Case{&dm.qTruckTypes, "NAME", "Хладилен", "TRUCK_TYPES"}}) {
        SCOPED_TRACE(c.table);
        // The table's largest key before the post; the drawn key must be greater than it.
        const int max = count(QStringLiteral("select coalesce(max(ID), 0) from %1").arg(c.table));
        c.ds->Append();
        c.ds->FieldByName(c.field).SetAsString(QString::fromUtf8(c.value));
        c.ds->Post();
        const int id = c.ds->FieldByName("ID").AsInteger();
        EXPECT_GT(id, max);
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where ID = %2").arg(c.table).arg(id)), 1);
    }
}

}  // namespace
