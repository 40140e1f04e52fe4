/*
 * Gives each test its own database at the current schema, with one TMasterDataDM connected to it
 * before the test and disconnected after. SetUp points the module at that database and sends every
 * form notice into notices, so a test can compare exactly what was sent. addRequest and addLoad
 * write rows straight through ExecSQL and fill the columns a test does not name with fixed values.
 * count runs an integer query. tdb is declared before dm, so the database is built before the
 * module and destroyed after it.
 */
#pragma once
// A master-data module on a fresh database with the sample rows (carrier 1,
// client 1, countries 1 "BG" and 2 "DE", user 1 "admin"), recording the
// change notices it sends, and small writers of requests and their rows.

#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>
#include <utility>
#include <vector>

// gtest uses this PrintTo for QString, so a failed comparison of two QStrings prints their text in
// quotes rather than raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

class RequestFixture : public ::testing::Test
{
protected:
    // The database is created here, before SetUp, so its params already exist when SetUp connects.
    RequestFixture()
        : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows)
    {
    }

    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        // Set to zero so a connect never waits on a pause during tests.
        dm.ConnectPauseMs = 0;
        // Notices are kept in the order they are sent, as (action, kind) pairs. The lambda
        // captures this, which holds because dm is a member of the same fixture.
        dm.NotifyForms = [this](int action, int kind) { notices.emplace_back(action, kind); };
        // A fatal failure in SetUp skips the test body, so no test runs on a module that is not
        // connected.
        ASSERT_TRUE(dm.Connect());
    }
    void TearDown() override { dm.Disconnect(); }

    // The defaults let a test name only the fields it needs. Carrier 1 is the sample carrier, and
    // round, creator, countries and price stay invalid unless they are set.
    struct Request {
        int id = 0;
        int rfqNo = 0;
        QDate date;
        int status = 0;
        QVariant roundId;
        QVariant creator;
        int carrier = 1;
        QVariant loadCountry, unloadCountry;
        QVariant price;
        int withVat = 0;
    };

    // Owner and receiver clients are fixed at -5 and DOC_TYPE at 0. LOAD_CODE and UNLOAD_CODE are
    // looked up in COUNTRIES by the given ids. A zero rfqNo falls back to the id for both RFQ_NO
    // and its text copy: {.id = 5} gives RFQ_NO 5 and RFQ_NO_D "5". An invalid date becomes 5
    // March 2024.
    void addRequest(const Request &r)
    {
        dm.ExecSQL(QStringLiteral(
                       "insert into RFQ (ID, RFQ_NO, RFQ_NO_D, RFQ_DATE, STATUS, ROUND_ID, RFQ_CREATOR_ID, KARVONEL_ID, "
                       "OWNER_CLIENT_ID, RECV_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_CODE, UNLOAD_CODE, PRICE, "
                       "WITH_VAT, DOC_TYPE) values (:ID, :NO, :NOD, :D, :S, :RID, :CR, :K, -5, -5, :LC, :UC, "
                       "(select CODE from COUNTRIES where ID = :LC), (select CODE from COUNTRIES where ID = :UC), "
                       ":P, :V, 0)"),
                   {{"ID", r.id},
                    {"NO", r.rfqNo ? r.rfqNo : r.id},
                    {"NOD", QString::number(r.rfqNo ? r.rfqNo : r.id)},
                    {"D", r.date.isValid() ? r.date : QDate(2024, 3, 5)},
                    {"S", r.status},
                    {"RID", r.roundId},
                    {"CR", r.creator},
                    {"K", r.carrier},
                    {"LC", r.loadCountry},
                    {"UC", r.unloadCountry},
                    {"P", r.price},
                    {"V", r.withVat}});
    }
    // Address id is always 0 and DEAL_NO is the load id as text. For example, addLoad(200, 20)
    // writes DEAL_NO "200" under request 20.
    void addLoad(int id, int requestId)
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DEAL_NO) values (:ID, :R, 0, :N)"),
                   {{"ID", id}, {"R", requestId}, {"N", QString::number(id)}});
    }
    // Expects a query that yields one integer, such as a count(*).
    int count(const QString &sql) { return dm.QueryInteger(sql); }

    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
    std::vector<std::pair<int, int>> notices;  // (action, kind)
};
