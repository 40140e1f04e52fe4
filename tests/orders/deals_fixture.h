/*
 * Gives each deals test a master-data module connected to a fresh database of the current schema
 * with sample rows, plus the small fixed set of requests, loads and documents listed below. SetUp
 * points the module at that database, routes its change notices and error texts into the fixture's
 * lists, connects and inserts the rows; TearDown disconnects. Tests act on forms, then check the
 * database through count and value and look at the recorded messages, notices and errors.
 * Administrator rights are on unless a test turns them off.
 */
#pragma once
// A master-data module on a fresh database with the sample rows and a small
// set of requests, loads (deals) and client documents:
//
//   request 1 (no 125, 1.3.2024, status 1): load 11 "125-01" linked to
//       confirmation 21 (status 1), load 12 "125-02" pending
//   request 2 (no 126, 5.3.2024, status 0): load 13 "126-01" pending without
//       a deal date, load 14 "126-02" cancelled (status 4)
//   confirmation 21 (no 501, linked to "125-01"), contract 22 (no 502,
//       5 runs / 100 t, 1 run / 10 t counted), confirmation 23 (no 503,
//       pending, its own cargo row 15)

#include "framework/forms/baseform.h"
#include "framework/forms/messagerecorder.h"
#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

class DealsFixture : public ::testing::Test
{
protected:
    // The database is built in the constructor, so its params exist before SetUp connects.
    DealsFixture() : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows) {}

    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        // No pause before connecting.
        dm.ConnectPauseMs = 0;
        // Each notice becomes an (action, kind) pair in arrival order; tests compare the whole
        // sequence.
        dm.NotifyForms = [this](int action, int kind) { notices.emplace_back(action, kind); };
        dm.ErrorMessage = [this](const QString &text) { errors << text; };
        dm.IsAdmin = true;
        // A failed connection ends SetUp before any rows are inserted, and gtest then skips the
        // test body.
        ASSERT_TRUE(dm.Connect());
        AddDeals();
    }
    void TearDown() override { dm.Disconnect(); }

    // Requests first, then confirmations, then loads, whose RFQ_ADDRESS_ID holds the linked
    // confirmation's id (11 to 21, 15 to 23) or 0.
    void AddDeals()
    {
        // Every request has carrier, owner and receiver 1 and the same truck and trailer.
        auto rfq = [this](int id, int no, const char *date, int status) {
            dm.ExecSQL(QStringLiteral("insert into RFQ (ID, RFQ_NO, RFQ_DATE, KARVONEL_ID, OWNER_CLIENT_ID, "
                                      "RECV_CLIENT_ID, STATUS, PRICE, TRUCK_REGISTRATION, TRAILER_REGISTRATION) "
                                      "values (%1, %2, '%3', 1, 1, 1, %4, 1000, 'CA1234AB', 'CA5678EE')")
                           .arg(id)
                           .arg(no)
                           .arg(QLatin1String(date))
                           .arg(status));
        };
        rfq(1, 125, "2024-03-01", 1);
        rfq(2, 126, "2024-03-05", 0);
        // An empty deal gives NULL; a contract gets the 5 runs / 100 t totals, 1 run / 10 t
        // counted and a 2024 period, the others NULLs there; all are dated 2.3.2024 for client 1.
        auto conf = [this](int id, int no, int contract, int status, const QString &deal) {
            dm.ExecSQL(QStringLiteral("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, CONF_DATE, IS_CONTRACT, STATUS, "
                                      "DEAL_NO, PRICE, LOAD_DESCRIPTION, TOTAL_DEALS, TOTAL_WEIGHT, COUNT_DEALS, "
                                      "COUNT_WEIGHT, START_DATE, END_DATE) values (%1, 1, %2, '2024-03-02', %3, %4, %5, "
                                      "1500, 'Плодове', %6)")
                           .arg(id)
                           .arg(no)
                           .arg(contract)
                           .arg(status)
                           .arg(deal.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + deal + QLatin1Char('\''))
                           .arg(contract ? QStringLiteral("5, 100, 1, 10, '2024-01-01', '2024-12-31'")
                                         : QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL")));
        };
        conf(21, 501, 0, 1, QStringLiteral("125-01"));
        conf(22, 502, 1, 0, QString());
        conf(23, 503, 0, 0, QString());
        // A null deal number or date becomes SQL NULL; each load weighs 12500 and its description
        // carries its id.
        auto load = [this](int id, int rfq, int address, int prime, const char *deal, const char *date, int status) {
            dm.ExecSQL(QStringLiteral("insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, PRIME, DEAL_NO, DEAL_DATE, STATUS, "
                                      "LOAD_CODE, UNLOAD_CODE, LOAD_GROSS_WEIGHT, LOAD_DESCRIPTION, LOAD_DATE_FROM) "
                                      "values (%1, %2, %3, %4, %5, %6, %7, 'SOF', 'MUC', 12500, 'Товар %1', '2024-03-10')")
                           .arg(id)
                           .arg(rfq)
                           .arg(address)
                           .arg(prime)
                           .arg(deal ? QStringLiteral("'%1'").arg(QLatin1String(deal)) : QStringLiteral("NULL"))
                           .arg(date ? QStringLiteral("'%1'").arg(QLatin1String(date)) : QStringLiteral("NULL"))
                           .arg(status));
        };
        load(11, 1, 21, 0, "125-01", "2024-03-02", 1);
        load(12, 1, 0, 0, "125-02", "2024-03-02", 0);
        load(13, 2, 0, 0, "126-01", nullptr, 0);
        load(14, 2, 0, 0, "126-02", "2024-03-06", 4);
        // RFQ_ID 0 and PRIME 1: the cargo row of confirmation 23, belonging to no request.
        load(15, 0, 23, 1, nullptr, nullptr, 0);
        // Commits the rows while keeping the transaction open for the test.
        dm.IBTransaction.CommitRetaining();
    }

    // One-value queries on the module's connection.
    int count(const QString &sql) { return dm.QueryInteger(sql); }
    QVariant value(const QString &sql) { return dm.QueryValue(sql); }

    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
    // Records the message boxes shown and gives the answer set beforehand, as the tests use it
    // through Answer, Last, Count and Clear.
    TMessageRecorder messages;
    std::vector<std::pair<int, int>> notices;  // (action, kind)
    QStringList errors;
};
