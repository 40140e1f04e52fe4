/*
 * Each test gets a gtest fixture with a fresh database of sample rows. SetUp connects a
 * master-data module to it, opens its lookups and seeds one request with two loads. Seed also
 * builds the expected register entries, so the register starts in a known state. Derived fixtures
 * must call ClosureFixture::SetUp before using dm, and they add payments through AddPayment.
 * TearDown only disconnects; the database object outlives the module because of the member order.
 */
#pragma once
// A data module on a fresh database with two deals of one request:
//
//   request 10 of carrier 1: 1000.00 leva with VAT, 511.29 EUR, 30 calendar
//     days, status 1;
//   load 100 (deal "0000000100") linked to confirmation 200 of client 1:
//     1500.00 leva with VAT, no currency, 15 working days;
//   load 101 (deal "0000000101") linked to contract 201: 800.00 leva,
//     no VAT;
//
// with the expected register entries of both loads and of the request.

#include "masterdata/masterdata_dm.h"
#include "masterdata/shared_ops.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// gtest finds this overload and prints a failing QString as quoted text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class ClosureFixture : public ::testing::Test
{
protected:
    // The database is built in the constructor, so its params exist before SetUp copies them.
    ClosureFixture()
        : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows)
    {
    }

    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        // A fatal assertion here ends SetUp before seeding, and gtest then skips the test body.
        ASSERT_TRUE(dm.Connect());
        ASSERT_TRUE(dm.OpenLookups());
        Seed(dm);
    }
    void TearDown() override { dm.Disconnect(); }

public:
    static void Seed(TBaseDM &dm)
    {
        // PRICE_PCS 1 and 2 select calendar and working days (see TermText). Confirmation 201 has
        // IS_CONTRACT 1, so completing its load leaves the confirmation's status unchanged.
        const char *const rows[] = {
            "insert into RFQ (ID, RFQ_NO, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, PRICE, WITH_VAT, "
            "KV_CURRENCY_TYPE, KV_CURRENCY_PAY_PRICE, PRICE_DAYS, PRICE_PCS, TRUCK_REGISTRATION, INVOICED, RFQ_DATE) "
            "values (10, '10', 1, 1, 1, 1, 1000, 1, 2, 511.29, 30, 1, 'CA1234AB', 0, '2026-11-20')",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
            "PRICE_PCS) values (200, 1, '200', 1, 0, 1500, 1, 15, 2)",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO, STATUS, IS_CONTRACT, PRICE, WITH_VAT, PRICE_DAYS, "
            "PRICE_PCS) values (201, 1, '201', 1, 1, 800, 0, 10, 1)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
            "values (100, 10, 200, 1, '0000000100', 0)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS, DEAL_NO, INVOICED) "
            "values (101, 10, 201, 1, '0000000101', 0)",
        };
        for (const char *sql : rows)
            dm.ExecSQL(QString::fromUtf8(sql));
        // The entries are refreshed only after all rows exist, since they derive from the request,
        // its loads and their confirmations.
        RefreshClientInvoiceEntry(dm, 100);
        RefreshClientInvoiceEntry(dm, 101);
        RefreshCarrierInvoiceEntry(dm, 10);
        // CommitRetaining makes the seed visible outside this transaction, for example to
        // tdb.value, while keeping dm's transaction open.
        dm.IBTransaction.CommitRetaining();
    }

protected:
    // ownerColumn is spliced into the SQL text as a column name. min(ID) picks the lowest of
    // several matching entries.
    int EntryId(int ioType, const char *ownerColumn, int owner)
    {
        return dm.QueryInteger(
            QStringLiteral("select min(ID) from RFQ_INVOICES where IO_TYPE=%1 and %2=%3").arg(ioType).arg(ownerColumn).arg(owner));
    }
    // Each payment is stored in currency 1 with AMT and AMT_BG both equal to amtBg. The date must
    // be an ISO string.
    void AddPayment(int id, int ioType, int rfq, int load, int invoice, const char *date, double amtBg)
    {
        dm.ExecSQL(QStringLiteral("insert into RFQ_PAYMENTS (ID, IO_TYPE, RFQ_ID, RFQ_LOAD_ID, INVOICE_ID, PAY_DATE, "
                                  "AMT, CURRENCY, AMT_BG) values (:ID, :IO, :R, :L, :I, :D, :A, 1, :A)"),
                   {{"ID", id}, {"IO", ioType}, {"R", rfq}, {"L", load}, {"I", invoice}, {"D", QDate::fromString(date, Qt::ISODate)}, {"A", amtBg}});
    }

    // tdb is declared before dm, so it is constructed first and destroyed after dm.
    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
};
