/*
 * Gives each database test a connected data module on a fresh current-version test database filled
 * with the sample rows, logged in as the sample admin user. The constructor builds the database,
 * SetUp points the module at it and connects, and TearDown disconnects, so each test starts from
 * the same rows. The helpers write requests and loads straight into the tables with ExecSQL,
 * bypassing the editor, and read single values back through the module. Error messages the module
 * raises go into the errors list instead of being shown.
 */
#pragma once
// A data module on a fresh database with the sample rows, and helpers that
// put requests and loads in directly.

#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class EditorFixture : public ::testing::Test
{
protected:
    // tdb is declared before dm, so the database exists before the module and is destroyed after
    // it.
    EditorFixture() : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows) {}

    // Runs before each test body; if Connect fails, the fatal assertion stops the test before its
    // body runs.
    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        // A zero pause keeps the connect step from waiting.
        dm.ConnectPauseMs = 0;
        // The lambda captures this, which is valid because dm is a member and never outlives the
        // fixture.
        dm.ErrorMessage = [this](const QString &text) { errors << text; };
        ASSERT_TRUE(dm.Connect());
        dm.CurrentUserId = testsupport::sample::AdminUser;
        dm.IsAdmin = true;
    }
    void TearDown() override { dm.Disconnect(); }

    // A request of the sample carrier; extra is ", COLUMN" pairs as
    // column list and value list.
    void addRequest(int id, int no, const QString &series, const QString &columns = QString(),
                    const QString &values = QString())
    {
        // Series goes in as the bound :S, or NULL when empty, and RFQ_NO_D is the number followed
        // by the series, so (12, "A") stores "12A". Date, type, status and carrier are fixed;
        // columns and values must each start with ", " so they append to both lists.
        dm.ExecSQL(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_NO2, RFQ_NO_D, RFQ_DATE, DOC_TYPE, STATUS, "
                                  "IS_DISABLED, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID%1) values (%2, %3, "
                                  ":S, :D, '2026-03-01', 1, 0, 0, 1, -5, -5%4)")
                       .arg(columns)
                       .arg(id)
                       .arg(no)
                       .arg(values),
                   {{"S", series.isEmpty() ? QVariant() : QVariant(series)}, {"D", QString::number(no) + series}});
    }
    // Inserts a load with address 0 and status 0; direction is stored as given, and columns and
    // values follow the same ", " rule as addRequest.
    void addLoad(int id, int rfqId, int direction, int number, const QString &columns = QString(),
                 const QString &values = QString())
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, DIRECTION, LOAD_NUMBER, "
                                  "STATUS%1) values (%2, %3, 0, %4, %5, 0%6)")
                       .arg(columns)
                       .arg(id)
                       .arg(rfqId)
                       .arg(direction)
                       .arg(number)
                       .arg(values));
    }
    // Both read the first column of the first row of the query through the module.
    QString str(const QString &sql) { return dm.QueryValue(sql).toString(); }
    int integer(const QString &sql) { return dm.QueryInteger(sql); }

    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
    QStringList errors;
};
