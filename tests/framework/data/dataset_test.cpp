// Datasets over the cities and countries of a fresh database.

#include "data_fixture.h"

#include "db/attachment.h"
#include "db/db_error.h"
#include "db/transaction.h"
#include "framework/text/abort.h"
#include "framework/text/win1251.h"

#include <QStringList>

#include <memory>

namespace {

using datatest::DataTest;

// Each test gets a new instance (gtest builds one per test), so cities and countries start closed
// and hold only what the constructor sets. Both share dm->IBTransaction, which is also the
// transaction the units of work in later tests are built over.
class DatasetTest : public DataTest
{
protected:
    // cities gets all four write statements and countries only select and insert, which is all the
    // tests ask of countries. Both are ordered by ID, which fixes which rows RecNo, First and Next
    // reach.
    DatasetTest()
    {
        setUpCities(cities);
        countries.setObjectName(QStringLiteral("qCountries"));
        countries.SetTransaction(&dm->IBTransaction);
        countries.SetSelectSQL(QStringLiteral("select * from COUNTRIES order by ID"));
        countries.SetInsertSQL(QStringLiteral(
            "insert into COUNTRIES (ID, CODE, NAME, NAME_ENG) values (:ID, :CODE, :NAME, :NAME_ENG)"));
    }

    // Shared with tests that build a second CITIES dataset so it behaves like cities. The modify
    // and delete statements key on :OLD_ID, the ID as read, so a post can change ID itself. The
    // modify statement leaves COUNTRY_ID out, so a changed COUNTRY_ID is not written by it.
    void setUpCities(TDataSet &q)
    {
        q.setObjectName(QStringLiteral("qCities"));
        q.SetTransaction(&dm->IBTransaction);
        // NAME_ENG is not selected here, which is why the stale-row test swaps in select * and a
        // wider modify statement.
        q.SetSelectSQL(QStringLiteral("select ID, COUNTRY_ID, NAME, POST_CODE from CITIES order by ID"));
        q.SetInsertSQL(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) "
                                      "values (:ID, :COUNTRY_ID, :NAME, :POST_CODE)"));
        q.SetModifySQL(QStringLiteral(
            "update CITIES set ID = :ID, NAME = :NAME, POST_CODE = :POST_CODE where ID = :OLD_ID"));
        q.SetDeleteSQL(QStringLiteral("delete from CITIES where ID = :OLD_ID"));
    }

    // Reads the current row, or its edit buffer while in Edit or Insert, as the failed-post tests
    // show by reading back typed values.
    QString name() const { return cities.FieldByName(QStringLiteral("NAME")).AsString(); }
    // A QVariant lets one helper set both integers and text. The field name is read as Latin-1, so
    // it must be ASCII.
    void set(TDataSet &q, const char *field, const QVariant &v) { q.FieldByName(QString::fromLatin1(field)).SetValue(v); }
    // Runs the data module's idle processing before reading, so a change left to the idle commit
    // is in the database when seen() queries it. Tests call seen() directly where that step must
    // not run first.
    QVariant stored(const QString &sql)
    {
        dm->ProcessIdle();
        return seen(sql);
    }

    // Opened by each test itself. The database starts with two cities: ID 1 "София" (country 1,
    // post code 1000) and ID 2 "Мюнхен" (country 2, post code 80331), as the tests read them back.
    TDataSet cities;
    // Master for the detail test and lookup source for cities. Its row with ID 1 is named
    // "България" and its row with ID 2 "Германия".
    TDataSet countries;
};

// Hooks every event of q so a test can see their order. log is captured by reference, so it must
// outlive any call of q's handlers.
void logEvents(TDataSet &q, QStringList &log)
{
    // Builds one logging handler per event. name points to a string literal, so capturing the
    // pointer keeps it valid.
    const auto on = [&log](const char *name) {
        return [&log, name](TDataSet &) { log << QString::fromLatin1(name); };
    };
    q.BeforeOpen = on("BeforeOpen");
    q.AfterOpen = on("AfterOpen");
    q.BeforeInsert = on("BeforeInsert");
    q.AfterInsert = on("AfterInsert");
    q.BeforeEdit = on("BeforeEdit");
    q.AfterEdit = on("AfterEdit");
    q.BeforePost = on("BeforePost");
    q.AfterPost = on("AfterPost");
    q.BeforeCancel = on("BeforeCancel");
    q.AfterCancel = on("AfterCancel");
    q.BeforeDelete = on("BeforeDelete");
    q.AfterDelete = on("AfterDelete");
    q.BeforeScroll = on("BeforeScroll");
    q.AfterScroll = on("AfterScroll");
    // Besides logging, this gives every new row COUNTRY_ID 1. The Append step checks that value
    // and checks that it does not count toward Modified.
    q.OnNewRecord = [&log](TDataSet &ds) {
        log << QStringLiteral("OnNewRecord");
        ds.FieldByName(QStringLiteral("COUNTRY_ID")).SetAsInteger(1);
    };
}

TEST_F(DatasetTest, StatesAndEventsThroughEditPostInsertCancelAndDelete)
{
    QStringList log;
    logEvents(cities, log);
    // Clears the log before the action and joins it after, so each expectation holds only the
    // events of that one call, e.g. "BeforeEdit AfterEdit".
    const auto step = [&](auto &&action) {
        log.clear();
        action();
        return log.join(u' ');
    };

    // Opening lands on the first row, hence the AfterScroll after AfterOpen.
    EXPECT_EQ(step([&] { cities.Open(); }), "BeforeOpen AfterOpen AfterScroll");
    EXPECT_EQ(cities.State(), TDataSetState::Browse);
    EXPECT_EQ(cities.RecordCount(), 2);
    // RecNo counts from 1: of the two rows the first is RecNo 1, and Bof holds right after
    // opening.
    EXPECT_EQ(cities.RecNo(), 1);
    EXPECT_TRUE(cities.Bof());
    EXPECT_FALSE(cities.Eof());

    EXPECT_EQ(step([&] { cities.Edit(); }), "BeforeEdit AfterEdit");
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    // Entering Edit alone does not mark the row modified; the set that follows does.
    EXPECT_FALSE(cities.Modified());
    set(cities, "POST_CODE", QStringLiteral("1001"));
    EXPECT_TRUE(cities.Modified());
    // OldValue keeps the value as read, "1000", while the buffer holds "1001", until Post.
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).OldValue().toString(), "1000");
    EXPECT_EQ(step([&] { cities.Post(); }), "BeforePost AfterPost");
    EXPECT_EQ(cities.State(), TDataSetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "1001");

    // A value set by OnNewRecord is no modification of the user's.
    EXPECT_EQ(step([&] { cities.Append(); }), "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll");
    EXPECT_EQ(cities.State(), TDataSetState::Insert);
    EXPECT_FALSE(cities.Modified());
    // Append adds an unsaved third row at the end, so RecordCount goes from 2 to 3 and RecNo is 3.
    EXPECT_EQ(cities.RecordCount(), 3);
    EXPECT_EQ(cities.RecNo(), 3);
    EXPECT_EQ(cities.FieldByName(QStringLiteral("COUNTRY_ID")).AsInteger(), 1);
    // Cancel drops the appended row and returns to the row that was current before Append, so
    // RecordCount is back to 2 and RecNo to 1.
    EXPECT_EQ(step([&] { cities.Cancel(); }), "BeforeCancel AfterCancel");
    EXPECT_EQ(cities.RecordCount(), 2);
    EXPECT_EQ(cities.RecNo(), 1);

    // Moving posts a row in edit.
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("1002"));
    // Next while in Edit posts first, so Post's two events come before the scroll pair.
    EXPECT_EQ(step([&] { cities.Next(); }), "BeforePost AfterPost BeforeScroll AfterScroll");
    EXPECT_EQ(cities.RecNo(), 2);
    // At the last row Next only sets Eof; RecNo stays 2 because there is no row past the end.
    cities.Next();
    EXPECT_TRUE(cities.Eof());
    EXPECT_EQ(cities.RecNo(), 2);

    // Deleting the last row moves to the row before it, so the scroll events sit inside the delete
    // pair and RecNo becomes 1.
    EXPECT_EQ(step([&] { cities.Delete(); }), "BeforeDelete BeforeScroll AfterDelete AfterScroll");
    EXPECT_EQ(cities.RecordCount(), 1);
    EXPECT_EQ(cities.RecNo(), 1);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from CITIES")).toInt(), 1);
    // "1002" was stored by the post that Next made, not by an explicit Post.
    EXPECT_EQ(stored(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "1002");

    cities.Close();
    EXPECT_EQ(cities.State(), TDataSetState::Inactive);
    EXPECT_EQ(cities.RecordCount(), 0);
}

// An insert whose key is already taken fails with DbError, yet the row keeps its Insert state, its
// typed values and its place, so correcting ID alone is enough to post it.
TEST_F(DatasetTest, FailedPostKeepsTheRowInItsStateWithEveryTypedValue)
{
    cities.Open();
    cities.Append();
    set(cities, "ID", 1);  // the key of Sofia
    set(cities, "COUNTRY_ID", 1);
    set(cities, "NAME", QStringLiteral("Варна"));
    set(cities, "POST_CODE", QStringLiteral("9000"));
    EXPECT_THROW(cities.Post(), db::DbError);
    EXPECT_EQ(cities.State(), TDataSetState::Insert);
    EXPECT_EQ(name(), "Варна");
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "9000");
    // RecordCount still includes the unsaved row: 2 stored plus 1 appended.
    EXPECT_EQ(cities.RecordCount(), 3);

    set(cities, "ID", 3);
    // Only ID changed since the failed attempt; the other three values typed before are posted as
    // they stand.
    cities.Post();
    EXPECT_EQ(cities.State(), TDataSetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("select NAME from CITIES where ID = 3")).toString(), "Варна");

    // NAME is NOT NULL: the modify fails and the edit stays as typed.
    cities.First();
    cities.Edit();
    // Clear sets NAME to NULL, which the database refuses on modify.
    cities.FieldByName(QStringLiteral("NAME")).Clear();
    set(cities, "POST_CODE", QStringLiteral("1111"));
    EXPECT_THROW(cities.Post(), db::DbError);
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    EXPECT_TRUE(cities.FieldByName(QStringLiteral("NAME")).IsNull());
    // OldValue still holds the value as read after the failed post, and Cancel returns to it.
    EXPECT_EQ(cities.FieldByName(QStringLiteral("NAME")).OldValue().toString(), "София");
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "1111");
    // Cancel restores both fields, NAME from NULL and POST_CODE from "1111".
    cities.Cancel();
    EXPECT_EQ(name(), "София");
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "1000");
}

// A BeforePost handler that calls Abort stops Post with EAbort. The row stays in Edit and the
// database is untouched.
TEST_F(DatasetTest, SilentAbortInAChainedBeforePostStopsThePost)
{
    QStringList log;
    cities.BeforePost = [&log](TDataSet &) { log << QStringLiteral("screen"); };
    cities.AfterPost = [&log](TDataSet &) { log << QStringLiteral("after"); };
    // A list replaces the handler and calls the one it found.
    auto previous = cities.BeforePost;
    // Captures the earlier handler by value, so the chain keeps its own copy after BeforePost is
    // reassigned.
    cities.BeforePost = [previous, &log](TDataSet &ds) {
        log << QStringLiteral("list");
        if (previous)
            previous(ds);
        if (ds.FieldByName(QStringLiteral("POST_CODE")).AsString() == u"0000")
            Abort();
    };
    cities.Open();
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("0000"));
    EXPECT_THROW(cities.Post(), EAbort);
    // The chain logs "list", calls the earlier handler ("screen"), then aborts. "after" is absent
    // because AfterPost never ran.
    EXPECT_EQ(log.join(u' '), "list screen");
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "0000");
    // The abort came before anything was written, so the database still holds "1000".
    EXPECT_EQ(stored(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "1000");

    // Required fields are checked after BeforePost, which may still fill them.
    cities.Cancel();
    // Required makes Post refuse a NULL POST_CODE, and DisplayLabel is the name the refusal gives
    // the field.
    cities.FieldByName(QStringLiteral("POST_CODE")).Required = true;
    cities.FieldByName(QStringLiteral("POST_CODE")).DisplayLabel = QStringLiteral("Пощ. код");
    cities.Edit();
    cities.FieldByName(QStringLiteral("POST_CODE")).Clear();
    try {
        cities.Post();
        FAIL() << "posted an empty required field";
    } catch (const EDataSetError &e) {
        // The message quotes the DisplayLabel, not the field name POST_CODE.
        EXPECT_EQ(e.Message(), QStringLiteral("Полето \"Пощ. код\" трябва да бъдe попълнено!"));
    }
    // The refusal leaves the row in Edit, so the field can be filled and posted again.
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
}

// The refresh statement upper-cases NAME, so an upper-case name after Post can only come from
// re-reading the row, not from the edit buffer.
TEST_F(DatasetTest, PostedRowIsReadBackByTheRefreshStatement)
{
    cities.SetRefreshSQL(QStringLiteral("select ID, COUNTRY_ID, upper(NAME) as NAME, POST_CODE from CITIES "
                                        "where ID = :ID"));
    QList<int> updated;
    // rowUpdated carries a row index counted from 0.
    QObject::connect(&cities, &TDataSet::rowUpdated, [&](int row) { updated << row; });
    cities.Open();
    cities.Append();
    set(cities, "ID", 3);
    set(cities, "COUNTRY_ID", 1);
    set(cities, "NAME", QStringLiteral("Plovdiv"));
    cities.Post();
    EXPECT_EQ(name(), "PLOVDIV");
    // The posted row is RecNo 3 but row index 2, because RecNo counts from 1 and rowUpdated from
    // 0.
    EXPECT_EQ(updated, QList<int>{2});

    // Another station changes the first row, then deletes the second.
    tdb.exec(QStringLiteral("update CITIES set POST_CODE = '1111' where ID = 1"));
    tdb.exec(QStringLiteral("delete from CITIES where ID = 2"));
    cities.First();
    // Re-reads only the current row, by its ID.
    cities.RefreshRecord();
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "1111");
    cities.Next();
    cities.RefreshRecord();  // gone: the row leaves the dataset
    // The row count goes from 3 to 2, and the current row becomes the one that followed the
    // deleted row.
    EXPECT_EQ(cities.RecordCount(), 2);
    // Still upper case, because the row kept what the refresh statement returned at Post.
    EXPECT_EQ(name(), "PLOVDIV");
}

// A post over a row that was changed or deleted after it was read fails with EDataChanged, even
// when the change is to a column the user did not edit. The row keeps its Edit state and typed
// value, and the stored row is not overwritten.
TEST_F(DatasetTest, RowAnotherStationChangedOrDeletedSinceItWasReadIsNotOverwritten)
{
    struct Case {
        const char *name;
        // Run by tdb between Open and Edit, so q still holds the row as it was before this
        // statement.
        const char *otherStation;  // committed before the post
        bool deleted;
    };
    const Case cases[] = {
        {"another column changed", "update CITIES set NAME_ENG = 'Muenchen' where ID = 2", false},
        {"the edited column changed", "update CITIES set POST_CODE = '80333' where ID = 2", false},
        {"deleted", "delete from CITIES where ID = 2", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets row 2 to one known state first, since the previous case changed or deleted it.
        tdb.exec(QStringLiteral("delete from CITIES where ID = 2"));
        tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, NAME_ENG, POST_CODE) "
                                "values (2, 2, 'Мюнхен', 'Munich', '80331')"));
        TDataSet q;
        setUpCities(q);
        // With select *, NAME_ENG is part of the row. Because the modify statement writes every
        // column, the first case's change to NAME_ENG lies in a column q would write back.
        q.SetSelectSQL(QStringLiteral("select * from CITIES order by ID"));
        q.SetModifySQL(QStringLiteral("update CITIES set ID = :ID, COUNTRY_ID = :COUNTRY_ID, NAME = :NAME, "
                                      "NAME_ENG = :NAME_ENG, POST_CODE = :POST_CODE where ID = :OLD_ID"));
        q.Open();
        ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 2));
        tdb.exec(QString::fromUtf8(c.otherStation));
        q.Edit();
        set(q, "POST_CODE", QStringLiteral("80000"));
        try {
            q.Post();
            FAIL() << "posted over the other station's work";
        } catch (const EDataChanged &e) {
            EXPECT_EQ(e.Deleted(), c.deleted);
            // The message depends on the kind of change: DeletedText for a vanished row, Text for
            // a changed one.
            EXPECT_EQ(e.Message(), c.deleted ? EDataChanged::DeletedText : EDataChanged::Text);
        }
        EXPECT_EQ(q.State(), TDataSetState::Edit);
        EXPECT_EQ(q.FieldByName(QStringLiteral("POST_CODE")).AsString(), "80000");
        const QVariant postCode = stored(QStringLiteral("select POST_CODE from CITIES where ID = 2"));
        // A deleted row yields no value at all, an invalid QVariant. A changed row holds the other
        // station's value, not "80000".
        if (c.deleted)
            EXPECT_FALSE(postCode.isValid());
        else
            EXPECT_NE(postCode.toString(), "80000");
        // Leaves Edit before q goes out of scope at the end of the iteration.
        q.Cancel();
    }
}

// Post leaves the dataset's row as the database stored it, including values set on the database
// side. Later posts that write every column again go through.
TEST_F(DatasetTest, RowAsStoredIsPostedAndWhatTriggersStoreDoesNotRefuseTheNextPost)
{
    // A load: its trigger keeps the status date, the deal number's integer
    // form and the deal information itself.
    tdb.exec(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID) values (7, 1, 1)"));
    // No insert or refresh statement is set here, only the modify statement built below.
    TDataSet loads;
    loads.SetTransaction(&dm->IBTransaction);
    loads.SetSelectSQL(QStringLiteral("select * from RFQ_LOADS"));
    loads.Open();
    QStringList sets;
    // Builds one "X = :X" pair per column; a field named STATUS gives "STATUS = :STATUS", so the
    // update writes the whole row, including the columns the trigger keeps.
    for (int i = 0; i < loads.FieldCount(); ++i)
        sets << loads.Fields(i).FieldName() + QStringLiteral(" = :") + loads.Fields(i).FieldName();
    // Every column written, none re-read by a refresh statement.
    loads.SetModifySQL(QStringLiteral("update RFQ_LOADS set ") + sets.join(QStringLiteral(", "))
                       + QStringLiteral(" where ID = :OLD_ID"));
    ASSERT_EQ(loads.RecordCount(), 1);

    loads.Edit();
    set(loads, "DEAL_NO", QStringLiteral("1234/5"));
    set(loads, "STATUS", 1);
    loads.Post();
    // The test never set STATUS_DATE, so its value here is the one stored on the database side,
    // now in the row without any refresh statement.
    EXPECT_FALSE(loads.FieldByName(QStringLiteral("STATUS_DATE")).IsNull());
    // The dataset's DEAL_NO_I equals the stored value derived from "1234/5".
    EXPECT_EQ(loads.FieldByName(QStringLiteral("DEAL_NO_I")).AsInteger(),
              stored(QStringLiteral("select DEAL_NO_I from RFQ_LOADS where ID = 7")).toInt());

    // The program's own statement changes the row; the dataset re-reads it.
    loads.SetRefreshSQL(QStringLiteral("select * from RFQ_LOADS where ID = :ID"));
    // A change made through the data module, outside loads. The RefreshRecord that follows brings
    // the new LOAD_NOTES into the row.
    dm->ExecSQL(QStringLiteral("update RFQ_LOADS set LOAD_NOTES = 'от програмата' where ID = 7"));
    loads.RefreshRecord();

    loads.Edit();
    set(loads, "STATUS", 2);
    // This post writes LOAD_NOTES as it was re-read, so the program's text survives, as the next
    // two checks show.
    loads.Post();
    EXPECT_EQ(stored(QStringLiteral("select STATUS from RFQ_LOADS where ID = 7")).toInt(), 2);
    EXPECT_EQ(stored(QStringLiteral("select LOAD_NOTES from RFQ_LOADS where ID = 7")).toString(), "от програмата");
    loads.Edit();
    set(loads, "LOAD_NOTES", QStringLiteral("ръчно"));
    // An edit of LOAD_NOTES itself replaces the program's text.
    loads.Post();
    EXPECT_EQ(stored(QStringLiteral("select LOAD_NOTES from RFQ_LOADS where ID = 7")).toString(), "ръчно");
}

// The detail's :ID parameter takes the master's current ID, so each master move reopens the
// detail, and opens counts these reopenings.
TEST_F(DatasetTest, DetailFollowsItsMaster)
{
    TDataSet detail;
    detail.SetTransaction(&dm->IBTransaction);
    detail.SetSelectSQL(QStringLiteral("select * from CITIES where COUNTRY_ID = :ID order by ID"));
    detail.SetModifySQL(QStringLiteral("update CITIES set POST_CODE = :POST_CODE where ID = :OLD_ID"));
    detail.SetMasterSource(&countries);
    int opens = 0;
    detail.AfterOpen = [&opens](TDataSet &) { ++opens; };
    const auto detailName = [&] { return detail.FieldByName(QStringLiteral("NAME")).AsString(); };

    countries.Open();
    detail.Open();
    EXPECT_EQ(detailName(), "София");
    countries.Next();
    EXPECT_EQ(detailName(), "Мюнхен");
    EXPECT_EQ(detail.RecordCount(), 1);
    // Two opens so far: the detail's own and the one caused by the master's Next.
    EXPECT_EQ(opens, 2);

    // Held while the master's controls are disabled, followed once at the end.
    countries.DisableControls();
    countries.First();
    countries.Last();
    countries.First();
    // The master moved three times while disabled, but the detail still shows the row for the
    // master's earlier position.
    EXPECT_EQ(detailName(), "Мюнхен");
    countries.EnableControls();
    EXPECT_EQ(detailName(), "София");
    // Enabling makes the detail follow the master once: one more open, not three.
    EXPECT_EQ(opens, 3);

    // A row the detail is editing is posted before the master moves on.
    detail.Edit();
    detail.FieldByName(QStringLiteral("POST_CODE")).SetAsString(QStringLiteral("1010"));
    // The master's move posts the detail's edit first, then reopens the detail for the next
    // country.
    countries.Next();
    EXPECT_EQ(detailName(), "Мюнхен");
    EXPECT_EQ(stored(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "1010");

    // A refreshed master has its detail read again, on the same row too.
    tdb.exec(QStringLiteral("update CITIES set POST_CODE = '80999' where ID = 2"));
    // The master is still on the same row; Refresh alone re-reads the detail and shows "80999".
    countries.Refresh();
    EXPECT_EQ(detail.FieldByName(QStringLiteral("POST_CODE")).AsString(), "80999");
}

// One Locate call: fields is a ';'-separated list matched position by position with values.
struct LocateCase {
    const char *fields;
    QVariantList values;
    TLocateOptions options;
    const char *expected;  // the name found, or null: no move
};

// Adds two cities, making four rows ordered by ID: "София", "Мюнхен", "Пловдив", "Пазарджик". Each
// case starts at First, so a miss must leave the dataset on "София".
TEST_F(DatasetTest, LocateByFieldsWithItsOptions)
{
    tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (3, 1, 'Пловдив', '4000')"));
    tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (4, 1, 'Пазарджик', '4400')"));
    // Without loCaseInsensitive the case must match. loPartialKey matches a prefix, so "Па" finds
    // "Пазарджик" and not "Пловдив". The text "4" still finds ID 4, and a NULL finds nothing
    // because every city here has a post code.
    const LocateCase cases[] = {
        {"NAME", {QStringLiteral("Пловдив")}, 0, "Пловдив"},
        {"NAME", {QStringLiteral("пловдив")}, 0, nullptr},
        {"NAME", {QStringLiteral("пловдив")}, loCaseInsensitive, "Пловдив"},
        {"NAME", {QStringLiteral("Па")}, loPartialKey, "Пазарджик"},
        {"NAME", {QStringLiteral("па")}, loPartialKey, nullptr},
        {"NAME", {QStringLiteral("па")}, loPartialKey | loCaseInsensitive, "Пазарджик"},
        {"COUNTRY_ID;POST_CODE", {1, QStringLiteral("4000")}, 0, "Пловдив"},
        {"COUNTRY_ID;POST_CODE", {2, QStringLiteral("4000")}, 0, nullptr},
        {"ID", {QStringLiteral("4")}, 0, "Пазарджик"},
        {"ID", {99}, 0, nullptr},
        {"POST_CODE", {QVariant()}, 0, nullptr},
    };
    cities.Open();
    for (const LocateCase &c : cases) {
        cities.First();
        const bool found = cities.Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expected != nullptr) << c.fields << " " << c.values.first().toString().toStdString();
        EXPECT_EQ(name(), c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("София")) << c.fields;
    }
    // Lookup answers without moving.
    cities.First();
    // Lookup returns the result field of the matching row, or an invalid QVariant when none
    // matches, and RecNo stays 1.
    EXPECT_EQ(cities.Lookup(QStringLiteral("ID"), {2}, QStringLiteral("NAME")).toString(), "Мюнхен");
    EXPECT_FALSE(cities.Lookup(QStringLiteral("ID"), {7}, QStringLiteral("NAME")).isValid());
    EXPECT_EQ(cities.RecNo(), 1);

    // A row added later is found.
    cities.Append();
    cities.FieldByName(QStringLiteral("ID")).SetValue(6);
    cities.FieldByName(QStringLiteral("COUNTRY_ID")).SetValue(1);
    cities.FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("Ново"));
    cities.Post();
    EXPECT_EQ(cities.Lookup(QStringLiteral("ID"), {6}, QStringLiteral("NAME")).toString(), "Ново");
}

// A whole-number field is found by its numbers: the first row of a number,
// a NULL, and a value given as another type or one the field cannot hold.
TEST_F(DatasetTest, LocateByAWholeNumberFindsTheFirstRowOfItsValue)
{
    tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (3, 1, 'Пловдив', '4000')"));
    tdb.exec(QStringLiteral("insert into CITIES (ID, COUNTRY_ID, NAME, POST_CODE) values (4, 1, 'Пазарджик', '4400')"));
    TDataSet q;
    q.SetTransaction(&dm->IBTransaction);
    // nullif makes C NULL for country 2, so by ID the rows hold 1, NULL, 1, 1.
    q.SetSelectSQL(QStringLiteral("select ID, NAME, nullif(COUNTRY_ID, 2) as C from CITIES order by ID"));
    q.Open();
    // The type must be Integer for these cases to exercise whole-number matching.
    ASSERT_EQ(q.FieldByName(QStringLiteral("C")).DataType(), TFieldType::Integer);
    const struct {
        QVariant value;
        const char *expected;  // null: not found, the dataset stays on its last row
    } cases[] = {
        {1, "София"},
        {QVariant(), "Мюнхен"},
        {qlonglong(1), "София"},
        {1.0, "София"},
        {QStringLiteral("1"), "София"},
        {7, nullptr},
        {QStringLiteral("1.5"), nullptr},
        {QStringLiteral("абв"), nullptr},
    };
    // Each search starts at Last. Three rows hold 1, yet "София" is found because it is first by
    // ID. A NULL finds the NULL row. qlonglong, 1.0 and "1" all mean 1, while "1.5" and "абв" are
    // no whole number and match nothing.
    for (const auto &c : cases) {
        q.Last();
        EXPECT_EQ(q.Locate(QStringLiteral("C"), c.value), c.expected != nullptr) << c.value.toString().toStdString();
        EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(),
                  c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("Пазарджик"))
            << c.value.toString().toStdString();
    }
    // The field named in any case.
    q.Last();
    // Field names match regardless of case.
    EXPECT_TRUE(q.Locate(QStringLiteral("c"), 1));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), "София");
    // The index follows a refresh: the rows are read again.
    tdb.exec(QStringLiteral("update CITIES set COUNTRY_ID = 2 where ID = 1"));
    q.Close();
    q.Open();
    q.Last();
    ASSERT_TRUE(q.Locate(QStringLiteral("C"), 1));
    // The update made Sofia's C NULL, so after reopening, the first row holding 1 is "Пловдив".
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), "Пловдив");
}

// Calculated and lookup fields are readable for any row by index without moving. OnCalcFields runs
// in the CalcFields state, once per row on Open.
TEST_F(DatasetTest, CalculatedAndLookupFieldsOfAnyRowWithoutMoving)
{
    cities.AddCalcField(QStringLiteral("LABEL"), TFieldType::String, 60);
    // COUNTRY_D takes cities' COUNTRY_ID, finds the countries row whose ID equals it and shows
    // that row's NAME.
    cities.AddLookupField(QStringLiteral("COUNTRY_D"), TFieldType::String, QStringLiteral("COUNTRY_ID"), &countries,
                          QStringLiteral("ID"), QStringLiteral("NAME"));
    int calcs = 0;
    cities.OnCalcFields = [&calcs](TDataSet &ds) {
        ++calcs;
        EXPECT_EQ(ds.State(), TDataSetState::CalcFields);
        ds.FieldByName(QStringLiteral("LABEL"))
            .SetAsString(ds.FieldByName(QStringLiteral("NAME")).AsString() + QStringLiteral(" (")
                         + ds.FieldByName(QStringLiteral("POST_CODE")).AsString() + QStringLiteral(")"));
    };
    countries.Open();
    cities.Open();
    // Two rows give two calculations on Open.
    EXPECT_EQ(calcs, 2);
    const TField &label = cities.FieldByName(QStringLiteral("LABEL"));
    const TField &country = cities.FieldByName(QStringLiteral("COUNTRY_D"));
    // ValueAt takes a 0-based row: 1 is the second city, while RecNo stays 1.
    EXPECT_EQ(label.ValueAt(1).toString(), "Мюнхен (80331)");
    EXPECT_EQ(country.DisplayTextAt(1), "Германия");
    EXPECT_EQ(country.ValueAt(0).toString(), "България");
    EXPECT_EQ(cities.RecNo(), 1);

    // The edit buffer is calculated again as values change.
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("1700"));
    // After the set, the buffer's LABEL is recalculated, and ValueAt of the current row (0) shows
    // the buffer rather than the stored row.
    EXPECT_EQ(label.AsString(), "София (1700)");
    EXPECT_EQ(label.ValueAt(0).toString(), "София (1700)");
    // Setting a lookup field throws EDataSetError.
    EXPECT_THROW(cities.FieldByName(QStringLiteral("COUNTRY_D")).SetAsString(QStringLiteral("x")), EDataSetError);
    cities.Cancel();
    // Cancel recalculates LABEL from the restored POST_CODE.
    EXPECT_EQ(label.AsString(), "София (1000)");

    // A lookup dataset that goes away leaves its fields empty, not dangling.
    {
        // Held by unique_ptr so the lookup source can be destroyed while q stays open.
        auto codes = std::make_unique<TDataSet>();
        codes->SetTransaction(&dm->IBTransaction);
        codes->SetSelectSQL(QStringLiteral("select * from COUNTRIES"));
        codes->Open();
        TDataSet q;
        setUpCities(q);
        q.AddLookupField(QStringLiteral("C"), TFieldType::String, QStringLiteral("COUNTRY_ID"), codes.get(),
                         QStringLiteral("ID"), QStringLiteral("CODE"));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("C")).AsString(), "BG");
        codes.reset();
        // After its source is destroyed, the lookup field reads as NULL.
        EXPECT_TRUE(q.FieldByName(QStringLiteral("C")).IsNull());
    }
}

// With OpenOnDemand set, a closed lookup source is opened by the first lookup that needs it.
TEST_F(DatasetTest, AListOpenedOnDemandOpensForTheFirstLookupOfItsValues)
{
    // Without the mark a closed list stays closed and a lookup over it is NULL.
    cities.AddLookupField(QStringLiteral("COUNTRY_D"), TFieldType::String, QStringLiteral("COUNTRY_ID"), &countries,
                          QStringLiteral("ID"), QStringLiteral("NAME"));
    cities.Open();
    EXPECT_TRUE(cities.FieldByName(QStringLiteral("COUNTRY_D")).IsNull());
    EXPECT_FALSE(countries.Active());
    EXPECT_FALSE(countries.OpenIfOnDemand());
    cities.Close();

    // Set before cities reopens, so the lookups of this Open find countries closed and open it.
    countries.OpenOnDemand = true;
    cities.Open();
    EXPECT_EQ(cities.FieldByName(QStringLiteral("COUNTRY_D")).AsString(), "България");
    EXPECT_TRUE(countries.Active());
    // Once open it is a list like any other: closed, it stays closed until needed again.
    countries.Close();
    EXPECT_FALSE(countries.Active());
    // The mark outlives Close, so OpenIfOnDemand reports true again.
    EXPECT_TRUE(countries.OpenIfOnDemand());
}

// DisableControls nests: signals are held until every disable is matched. What was held then comes
// out once, as one refreshed, one state and one row, not one signal per change.
TEST_F(DatasetTest, DisabledControlsHoldEverySignalUntilTheLastEnable)
{
    cities.Open();
    QStringList signalsSeen;
    QObject::connect(&cities, &TDataSet::refreshed, [&] { signalsSeen << QStringLiteral("refreshed"); });
    QObject::connect(&cities, &TDataSet::rowChanged, [&] { signalsSeen << QStringLiteral("row"); });
    QObject::connect(&cities, &TDataSet::stateChanged, [&] { signalsSeen << QStringLiteral("state"); });
    QObject::connect(&cities, &TDataSet::fieldChanged, [&](TField *) { signalsSeen << QStringLiteral("field"); });
    QObject::connect(&cities, &TDataSet::rowUpdated, [&](int) { signalsSeen << QStringLiteral("updated"); });

    cities.DisableControls();
    // Called twice, so the first EnableControls below still leaves the dataset disabled.
    cities.DisableControls();
    cities.Last();
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("80333"));
    cities.Post();
    cities.First();
    cities.EnableControls();
    EXPECT_TRUE(signalsSeen.isEmpty()) << signalsSeen.join(u' ').toStdString();
    cities.EnableControls();
    // Last, Edit, Post and First collapse into these three signals; the field and updated signals
    // of the edit are not sent.
    EXPECT_EQ(signalsSeen.join(u' '), "refreshed state row");

    signalsSeen.clear();
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("1004"));
    cities.Post();
    // Once enabled, each call signals at once: Edit gives state, the set gives field, and Post
    // gives updated, state and field.
    EXPECT_EQ(signalsSeen.join(u' '), "state field updated state field");
}

// Text with characters outside Windows-1251 is refused: on Post the row keeps its Edit state and
// text and the stored name is unchanged. A parameter holding such text stops Open.
TEST_F(DatasetTest, TextWindows1251CannotHoldIsRefusedBeforeItIsSent)
{
    cities.Open();
    cities.Edit();
    set(cities, "NAME", QStringLiteral("Tōkyō 東京"));
    try {
        cities.Post();
        FAIL() << "posted text the database cannot hold";
    } catch (const ENotWin1251 &e) {
        // The message names an offending character.
        EXPECT_TRUE(e.message().contains(QStringLiteral("東"))) << e.what();
    }
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    EXPECT_EQ(name(), "Tōkyō 東京");
    EXPECT_EQ(stored(QStringLiteral("select NAME from CITIES where ID = 1")).toString(), "София");

    TDataSet byName;
    byName.SetTransaction(&dm->IBTransaction);
    byName.SetSelectSQL(QStringLiteral("select * from CITIES where NAME = :NAME"));
    // The parameter is written "name" while the statement has :NAME; ParamByName finds it either
    // way.
    byName.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("東京"));
    EXPECT_THROW(byName.Open(), ENotWin1251);
    // A refused Open leaves the dataset inactive.
    EXPECT_FALSE(byName.Active());
}

// NAME holds 40 characters, so 40 'я' pass and 41 are refused with ETextTooLong on Post, in a
// select's parameter and in dm->ExecSQL.
TEST_F(DatasetTest, TextLongerThanItsColumnIsRefusedBeforeItIsSent)
{
    const QString fits(40, QChar(u'я'));
    const QString over = fits + u'я';
    // A posted field names itself.
    cities.Open();
    cities.Edit();
    set(cities, "NAME", over);
    try {
        cities.Post();
        FAIL() << "posted a text longer than its column";
    } catch (const ETextTooLong &e) {
        EXPECT_EQ(e.Limit(), 40);
        // The message names the field and gives both the limit, 40, and the typed length, 41.
        EXPECT_EQ(e.Message(), QStringLiteral("Полето \"NAME\" побира най-много 40 знака, а въведените са 41. "
                                              "Съкратете текста."));
    }
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    // The refused text stays in the buffer, so shortening it and posting again is enough.
    EXPECT_EQ(name(), over);
    set(cities, "NAME", fits);
    cities.Post();
    EXPECT_EQ(stored(QStringLiteral("select NAME from CITIES where ID = 1")).toString(), fits);

    // A select's parameter and a statement of the data module.
    TDataSet byName;
    byName.SetTransaction(&dm->IBTransaction);
    byName.SetSelectSQL(QStringLiteral("select * from CITIES where NAME starting with :NAME"));
    byName.ParamByName(QStringLiteral("NAME")).SetAsString(over);
    EXPECT_THROW(byName.Open(), ETextTooLong);
    // The named parameter N is checked the same way; row 2 keeps its name, as the next check
    // shows.
    EXPECT_THROW(dm->ExecSQL(QStringLiteral("update CITIES set NAME = :N where ID = 2"), {{QStringLiteral("N"), over}}),
                 ETextTooLong);
    EXPECT_EQ(stored(QStringLiteral("select NAME from CITIES where ID = 2")).toString(), "Мюнхен");
}

// An uncommitted update from another attachment makes Post fail with EDataConflict. The row keeps
// its Edit state and typed value, and after the other transaction rolls back, the same Post goes
// through.
TEST_F(DatasetTest, RowChangedByAnotherUncommittedStationIsAConflict)
{
    // A separate attachment and transaction stand for another station; the update stays
    // uncommitted while tr lives.
    auto other = tdb.newAttachment();
    db::Transaction tr(*other);
    other->executeImmediate(tr, QStringLiteral("update CITIES set POST_CODE = '2000' where ID = 1"));

    cities.Open();
    cities.Edit();
    set(cities, "POST_CODE", QStringLiteral("3000"));
    try {
        cities.Post();
        FAIL() << "posted over another station's change";
    } catch (const EDataConflict &e) {
        // Either an update conflict or a lock conflict is accepted.
        EXPECT_TRUE(e.isUpdateConflict() || e.isLockConflict());
        EXPECT_EQ(e.Message(), EDataConflict::Text);
    }
    EXPECT_EQ(cities.State(), TDataSetState::Edit);
    EXPECT_EQ(cities.FieldByName(QStringLiteral("POST_CODE")).AsString(), "3000");

    // Rolling back releases row 1, so the kept Edit row posts as it stands.
    tr.rollback();
    cities.Post();
    EXPECT_EQ(stored(QStringLiteral("select POST_CODE from CITIES where ID = 1")).toString(), "3000");
}

// A unit of work left without Commit rolls back and puts each listed dataset back in the state it
// had when the unit began, here Insert with the typed values.
TEST_F(DatasetTest, FailedUnitOfWorkPutsItsDatasetsBackAsTheyWere)
{
    cities.Open();
    countries.Open();
    countries.Append();
    set(countries, "ID", 1);  // taken: the post fails
    set(countries, "CODE", QStringLiteral("RO"));
    cities.Append();
    set(cities, "ID", 10);
    set(cities, "COUNTRY_ID", 3);
    set(cities, "NAME", QStringLiteral("Букурещ"));

    const auto save = [&] {
        // Lists both datasets so that a failure in either restores both.
        TUnitOfWork unit(dm->IBTransaction, {&cities, &countries});
        cities.Post();
        dm->ProcessIdle();  // the idle commit waits for the unit
        // The city posted inside the unit is not yet visible to seen(), so the count is still 2.
        EXPECT_EQ(seen(QStringLiteral("select count(*) from CITIES")).toInt(), 2);
        // Throws on the first run because ID 1 is taken; the exception leaves the lambda and the
        // unit is destroyed without Commit.
        countries.Post();
        unit.Commit();
    };
    EXPECT_THROW(save(), db::DbError);
    EXPECT_EQ(cities.State(), TDataSetState::Insert);
    EXPECT_EQ(name(), "Букурещ");
    // The unsaved city is back: 2 stored plus 1 in Insert.
    EXPECT_EQ(cities.RecordCount(), 3);
    EXPECT_EQ(countries.State(), TDataSetState::Insert);
    EXPECT_EQ(stored(QStringLiteral("select count(*) from CITIES where ID = 10")).toInt(), 0);
    // Checked both through stored() and through the data module's own query.
    EXPECT_EQ(dm->QueryInteger(QStringLiteral("select count(*) from CITIES where ID = 10")), 0);

    set(countries, "ID", 3);
    // Only the country's ID changed; the city values restored by the failed unit are posted again.
    save();
    EXPECT_EQ(cities.State(), TDataSetState::Browse);
    EXPECT_EQ(seen(QStringLiteral("select count(*) from CITIES where ID = 10")).toInt(), 1);
    EXPECT_EQ(seen(QStringLiteral("select CODE from COUNTRIES where ID = 3")).toString(), "RO");
}

// An inner unit that ends without Commit dooms the outer one. The outer Commit throws
// EDataSetError, and every statement since the outer unit began is undone, including those run
// after the inner unit ended.
TEST_F(DatasetTest, InnerUnitRollbackDoomsTheOuterUnit)
{
    TUnitOfWork outer(dm->IBTransaction);
    dm->ExecSQL(QStringLiteral("delete from CITIES where ID = 2"));
    {
        TUnitOfWork inner(dm->IBTransaction);
        dm->ExecSQL(QStringLiteral("delete from CITIES where ID = 1"));
    }  // no Commit: rolled back, the whole with it
    // Runs after the inner rollback, and its change is undone too, so CODE stays "BG".
    dm->ExecSQL(QStringLiteral("update COUNTRIES set CODE = 'XX' where ID = 1"));
    EXPECT_THROW(outer.Commit(), EDataSetError);
    // Both deletes are undone, so two cities remain.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from CITIES")).toInt(), 2);
    EXPECT_EQ(seen(QStringLiteral("select CODE from COUNTRIES where ID = 1")).toString(), "BG");
}

// Pairs a field and a DisplayFormat with the DisplayText they must give.
struct FormatCase {
    const char *field;
    const char *format;
    const char *expected;
};

TEST_F(DatasetTest, DisplayTextFollowsTheFieldsFormat)
{
    TDataSet q;
    q.SetTransaction(&dm->IBTransaction);
    // One row of literals gives a field of each kind: F float, N integer, D date, T timestamp with
    // a time, M timestamp at midnight, and E a NULL integer.
    q.SetSelectSQL(QStringLiteral(
        "select cast(1234.5 as double precision) as F, 42 as N, "
        "cast('2009-03-05' as date) as D, cast('2009-03-05 14:07:09' as timestamp) as T, "
        "cast('2009-03-05 00:00:00' as timestamp) as M, cast(null as integer) as E from RDB$DATABASE"));
    q.Open();
    // "0.00" pads 1234.5 to 1234.50, and "0.##" drops decimals it does not need. Ten zeros pad 42
    // to 0000000042, and "П-00000" keeps its prefix. M shows no time because it is midnight, and a
    // NULL shows empty whatever the format.
    const FormatCase cases[] = {
        {"F", "", "1234.5"},          {"F", "0.00", "1234.50"},    {"F", "0.##", "1234.5"},
        {"N", "", "42"},             {"N", "0000000000", "0000000042"},
        {"N", "П-00000", "П-00042"},  {"D", "", "05.3.2009"},      {"D", "dd.mm.yyyy", "05.03.2009"},
        {"T", "hh:nn", "14:07"},      {"T", "", "05.3.2009 14:07:09"}, {"M", "", "05.3.2009"},
        {"E", "0.00", ""},
    };
    for (const FormatCase &c : cases) {
        TField &f = q.FieldByName(QString::fromLatin1(c.field));
        f.DisplayFormat = QString::fromUtf8(c.format);
        EXPECT_EQ(f.DisplayText(), QString::fromUtf8(c.expected)) << c.field << " " << c.format;
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("F")).DataType(), TFieldType::Float);
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).DataType(), TFieldType::Integer);
    EXPECT_EQ(q.FieldByName(QStringLiteral("D")).AsDate(), QDate(2009, 3, 5));
    // A screen's own text wins over the format.
    q.FieldByName(QStringLiteral("N")).OnGetText = [](TField &f, bool display) {
        return display ? QStringLiteral("№ ") + QString::number(f.AsInteger()) : f.FormatText(f.Value(), false);
    };
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).DisplayText(), "№ 42");
    EXPECT_EQ(q.FieldByName(QStringLiteral("N")).Text(), "42");
}

// Text set into a numeric field is parsed to the field's type. A comma or point decimal and
// surrounding spaces are accepted, other text is refused without changing the value, and an empty
// string stores NULL.
TEST_F(DatasetTest, TypedTextIsConvertedToTheFieldsTypeOrRefused)
{
    TDataSet q;
    q.SetTransaction(&dm->IBTransaction);
    q.SetSelectSQL(QStringLiteral("select ID, PRIMARY_L, NAME from TRUCK_TYPES"));
    q.SetModifySQL(QStringLiteral("update TRUCK_TYPES set PRIMARY_L = :PRIMARY_L where ID = :OLD_ID"));
    q.Open();
    q.Edit();
    TField &length = q.FieldByName(QStringLiteral("PRIMARY_L"));
    length.SetAsString(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(length.AsFloat(), 12.5);
    length.SetAsString(QStringLiteral(" 13.6 "));
    EXPECT_DOUBLE_EQ(length.AsFloat(), 13.6);
    // The refused text leaves the previous value, 13.6, in place.
    EXPECT_THROW(length.SetAsString(QStringLiteral("13.6m")), EDataSetError);
    EXPECT_DOUBLE_EQ(length.AsFloat(), 13.6);
    // An integer field refuses a fraction.
    EXPECT_THROW(q.FieldByName(QStringLiteral("ID")).SetAsString(QStringLiteral("1.5")), EDataSetError);
    length.SetAsString(QString());
    EXPECT_TRUE(length.IsNull());
    q.Cancel();
    // Setting a field outside Edit or Insert throws.
    EXPECT_THROW(length.SetAsFloat(1), EDataSetError);  // not in edit

    // An unknown parameter name throws.
    EXPECT_THROW(q.ParamByName(QStringLiteral("NOPE")), EDataSetError);
    q.SetSelectSQL(QStringLiteral("select * from TRUCK_TYPES where ID = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsInteger(1);
    q.SetSelectSQL(QStringLiteral("select * from TRUCK_TYPES where ID = :ID or NAME = :NAME"));
    // New select text keeps the value of a parameter whose name it still uses and adds the new one
    // as NULL.
    EXPECT_EQ(q.ParamByName(QStringLiteral("ID")).AsInteger(), 1);  // kept across the new text
    EXPECT_TRUE(q.ParamByName(QStringLiteral("NAME")).IsNull());
}

}  // namespace
