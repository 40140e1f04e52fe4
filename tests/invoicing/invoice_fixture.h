#pragma once
// A data module on a fresh database with a small set of requests to invoice:
//
//   request 10, the older model: loaders in RFQ_ADDRESSES, 201 of the
//     Bulgarian client 1 (loads 1000 and 1001, freight 2000.00 leva) and 202
//     of the foreign client 2 (load 1002, 900 EUR at 1.95583 = 1760.25 leva);
//   request 20, made in this program: no RFQ_ADDRESSES rows; load 2000 linked
//     to confirmation 200 (client 1, 1500 leva) and load 2001 to contract 201
//     (client 3, 800 leva), which also carries load 2002 of request 21 and its
//     own cargo row 2003 (RFQ_ID 0).
//
// So the keys 201 of the two models meet: a loader is always a key and a
// request.

#include "masterdata/masterdata_dm.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '{' << l.join(" | ").toStdString() << '}'; }

class InvoiceFixture : public ::testing::Test
{
protected:
    InvoiceFixture() : tdb(testsupport::TestDatabase::Version::Current, testsupport::TestDatabase::Content::SampleRows) {}

    void SetUp() override
    {
        dm.IBDatabase.Params = tdb.params();
        dm.ConnectPauseMs = 0;
        ASSERT_TRUE(dm.Connect());
        Seed(dm);
    }
    void TearDown() override { dm.Disconnect(); }

public:
    static void Seed(TBaseDM &dm)
    {
        const char *const rows[] = {
            "update CLIENTS set IDENT_NUM = '121212121', IDENT_NUM_LAW = 'BG121212121', ADDRESS = 'ул. Първа 1' "
            "where ID = 1",
            "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, IDENT_NUM, IDENT_NUM_LAW, CLIENT_BGINT_TYPE) "
            "values (2, 'Kunde GmbH', 2, 2, 'Hauptstr. 1', 'DE123', 'DE123456789', 2)",
            "insert into CLIENTS (ID, NAME, COUNTRY, CITY, ADDRESS, IDENT_NUM, IDENT_NUM_LAW, CLIENT_BGINT_TYPE) "
            "values (3, 'Друг ЕООД', 1, 1, 'ул. Друга 3', '203040506', 'BG203040506', 1)",
            "insert into RFQ_ADDRESSES (ID, RFQ_ID, OWNER_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, BGN_PRICE, "
            "CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, TERM_DAYS, INVOICE_TERMDATE) "
            "values (201, 10, 1, 2, 1, 2000, 1, 1, 2000, 30, '2026-04-09')",
            "insert into RFQ_ADDRESSES (ID, RFQ_ID, OWNER_CLIENT_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, BGN_PRICE, "
            "CURRENCY_TYPE, CURRENCY_VALUE, CURRENCY_CHARGE_PRICE, TERM_DAYS) "
            "values (202, 10, 2, 1, 2, 1760.25, 2, 1.95583, 900, 45)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (1000, 10, 201, 2, 1, 12000)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (1001, 10, 201, 2, 1, 8000.5)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (1002, 10, 202, 1, 2, 5000)",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, PRICE, PRICE_DAYS, PRICE_PCS, KV_CURRENCY_TYPE, "
            "KV_CURRENCY_VALUE, KV_CURRENCY_PAY_PRICE, LOAD_COUNTRY, UNLOAD_COUNTRY) "
            "values (200, 1, 1500, 15, 1, 1, 1, 1500, 1, 2)",
            "insert into RFQ_CONFIRM (ID, CLIENT_ID, IS_CONTRACT, PRICE, PRICE_DAYS, PRICE_PCS) "
            "values (201, 3, 1, 800, 10, 2)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (2000, 20, 200, 1, 2, 20000)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (2001, 20, 201, 1, 1, 3000)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (2002, 21, 201, 1, 1, 3100)",
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, LOAD_COUNTRY, UNLOAD_COUNTRY, LOAD_GROSS_WEIGHT) "
            "values (2003, 0, 201, 1, 1, 3200)",
        };
        for (const char *sql : rows)
            dm.ExecSQL(QString::fromUtf8(sql));
        dm.IBTransaction.CommitRetaining();
    }

protected:
    // A minimal stored invoice.
    void AddInvoice(int id, int number, const QDate &date, int rfq = 0, int loader = 0)
    {
        dm.ExecSQL(QStringLiteral("insert into INVOICES (ID, NUMBER, IDATE, PLACE, COMPANY, ADDRESS, CITY, "
                                  "INVOICE_CREATOR, RFQ_ID, RFQ_ADDRESS_ID, PAYSUM) values (:ID, :N, :D, 'София', "
                                  "'Клиент ООД', 'ул. 1', 'София', 'admin', :R, :L, 0)"),
                   {{"ID", id}, {"N", number}, {"D", date}, {"R", rfq}, {"L", loader}});
    }

    testsupport::TestDatabase tdb;
    TMasterDataDM dm;
};
