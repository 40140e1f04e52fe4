// The rules of the request list: the filter, the status colours and texts,
// the isolation of documents per user, the delete guard and what goes with a
// deleted request, what follows a save; the request dataset over a real
// database.

#include "framework/forms/formutils.h"
#include "framework/lists/list_form.h"
#include "masterdata/table_statements.h"
#include "orders/request_dataset.h"
#include "orders/request_list_rules.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

// Requests are written with designated initializers naming only what a case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Period bounds shared by the filter cases.
const QDate March1(2024, 3, 1), March31(2024, 3, 31);

// One expected result: tab index, the three boxes, the dates, and the exact condition and
// description. Invalid variants and dates stand for empty boxes.
struct FilterCase {
    const char *name;
    int tab;
    QVariant from, to, carrier;
    QDate dateFrom, dateTo;
    const char *condition;
    const char *description;
};

// Tab 0 is all, 1 pending (status 0) and 2 documentation (status 1); tab 7 falls back to all. The
// texts are matched to the character, including the double space before a date part after a status
// and the trailing space after documentation without dates.
TEST(RequestFilter, TextsForEveryTabAndBox)
{
    const QVariant none;
    const FilterCase cases[] = {
        {"example", 1, none, none, 12, March1, March31,
         "(KARVONEL_ID = 12) and (status=0) and  RFQ_DATE >= :RFQ_DATE_FROM and RFQ_DATE <= :RFQ_DATE_TO",
         "Висящи, създадени в периода от 01.3.2024 до 31.3.2024"},
        {"all, empty", 0, none, none, none, {}, {}, "(1=1)", "всички"},
        {"pending, to-date only", 1, none, none, none, {}, March31, "(status=0) and  RFQ_DATE <= :RFQ_DATE_TO",
         "Висящи, създадени в периода  до 31.3.2024"},
        {"documents with countries", 2, 1, 2, none, {}, {},
         "(LOAD_COUNTRY = 1) and (UNLOAD_COUNTRY = 2) and (status=1) ", "Документация"},
        {"all, from-date only", 0, none, none, none, March1, {}, "RFQ_DATE >= :RFQ_DATE_FROM",
         "всички с период на сключване от 01.3.2024 "},
        {"all, everything", 0, 3, 4, 5, March1, March31,
         "(LOAD_COUNTRY = 3) and (UNLOAD_COUNTRY = 4) and (KARVONEL_ID = 5) and RFQ_DATE >= :RFQ_DATE_FROM and "
         "RFQ_DATE <= :RFQ_DATE_TO",
         "всички с период на сключване от 01.3.2024 до 31.3.2024"},
        {"documents, from-date only", 2, none, none, none, March1, {}, "(status=1) and  RFQ_DATE >= :RFQ_DATE_FROM",
         "Документация, създадени в периода от 01.3.2024 "},
        {"unknown tab is all", 7, none, none, none, {}, {}, "(1=1)", "всички"},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TRequestFilter f = BuildRequestFilter(c.tab, c.from, c.to, c.carrier, c.dateFrom, c.dateTo);
        EXPECT_EQ(f.condition, QString::fromUtf8(c.condition));
        EXPECT_EQ(f.description, QString::fromUtf8(c.description));
        // A date becomes a named parameter only when it is valid. An absent one reads back as an
        // invalid date, which matches the case's empty date.
        EXPECT_EQ(f.params.value("RFQ_DATE_FROM").toDate(), c.dateFrom);
        EXPECT_EQ(f.params.value("RFQ_DATE_TO").toDate(), c.dateTo);
        EXPECT_EQ(f.params.contains("RFQ_DATE_FROM"), c.dateFrom.isValid());
        EXPECT_EQ(f.params.contains("RFQ_DATE_TO"), c.dateTo.isValid());
    }
}

TEST(RequestFilter, ShortcutsGiveTheirPeriods)
{
    const QDate thursday(2024, 2, 29);  // a leap day
    using P = RequestPeriod;
    EXPECT_EQ(RequestPeriodDates(P::Today, thursday), std::make_pair(thursday, thursday));
    // The day before 1 March 2024 is the leap day.
    EXPECT_EQ(RequestPeriodDates(P::Yesterday, QDate(2024, 3, 1)), std::make_pair(thursday, thursday));
    // A week runs Monday to Sunday, so Thursday 29 February falls in 26 February to 3 March.
    EXPECT_EQ(RequestPeriodDates(P::ThisWeek, thursday), std::make_pair(QDate(2024, 2, 26), QDate(2024, 3, 3)));
    // Sunday belongs to the week that began on Monday.
    EXPECT_EQ(RequestPeriodDates(P::ThisWeek, QDate(2024, 3, 3)), std::make_pair(QDate(2024, 2, 26), QDate(2024, 3, 3)));
    // This month runs to the month's last day: for 29 February that is the day itself, and for 5
    // December 2023 it is the 31st.
    EXPECT_EQ(RequestPeriodDates(P::ThisMonth, thursday), std::make_pair(QDate(2024, 2, 1), thursday));
    EXPECT_EQ(RequestPeriodDates(P::ThisMonth, QDate(2023, 12, 5)), std::make_pair(QDate(2023, 12, 1), QDate(2023, 12, 31)));
}

TEST(RequestStatus, TextsTintsAndAmounts)
{
    struct Case {
        QVariant status;
        const char *text;
        int tint;  // RGB, -1: none
        double f;
    };
    // Statuses 0, 1, 2 and 4 each have a text and a tint with its share. Status 3 and a missing
    // status read as pending with no tint.
    const Case cases[] = {
        {0, "Висяща", 0xFF9900, 0.5},     {1, "Документация", 0xFFFF00, 0.5}, {2, "Приключена", 0x0000FF, 0.3},
        {4, "Сторнирана", 0x808000, 0.45}, {3, "Висяща", -1, 0},             {QVariant(), "Висяща", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toString().toStdString());
        // Id 1 is given because a null id yields no status text (checked below).
        const TRequestCalcValues v = RequestCalcValues(1, c.status, "BG", "DE", 0, 10.0);
        EXPECT_EQ(v.statusText.toString(), QString::fromUtf8(c.text));
        const auto tint = RequestStatusTint(c.status);
        ASSERT_EQ(tint.has_value(), c.tint >= 0);
        if (tint) {
            EXPECT_EQ(tint->tint.rgb() & 0xFFFFFF, unsigned(c.tint));
            EXPECT_DOUBLE_EQ(tint->f, c.f);
        }
    }
    // The colour painted: white window and orange at one half.
    const auto pending = RequestStatusTint(0);
    // Half of white and FF9900 per channel: red stays 255, green (255+153)/2 = 204, and blue
    // (255+0)/2 = 127.5, which comes out as 128.
    EXPECT_EQ(BlendColor(Qt::white, pending->tint, pending->f), QColor(255, 204, 128));

    // No ID, no status text; the codes joined; VAT unrounded.
    EXPECT_FALSE(RequestCalcValues(QVariant(), 1, "BG", "DE", 0, 1.0).statusText.isValid());
    // With the VAT flag set, VAT is 20% of the price and the total 120%, unrounded: 100.05 gives
    // 20.01 and 120.06.
    const TRequestCalcValues vat = RequestCalcValues(1, 0, "BG", "DE", 1, 100.05);
    EXPECT_EQ(vat.destination, "BG - DE");
    EXPECT_DOUBLE_EQ(vat.priceVat.toDouble(), 100.05 * 0.2);
    EXPECT_DOUBLE_EQ(vat.priceTotal.toDouble(), 100.05 * 1.2);
    // A missing load code leaves its side of ' - ' empty. Without the VAT flag there is no VAT
    // value and the total equals the price.
    const TRequestCalcValues plain = RequestCalcValues(1, 0, QVariant(), "DE", 0, 100.05);
    EXPECT_EQ(plain.destination, " - DE");
    EXPECT_FALSE(plain.priceVat.isValid());
    EXPECT_DOUBLE_EQ(plain.priceTotal.toDouble(), 100.05);
    EXPECT_FALSE(RequestCalcValues(1, 0, "BG", "DE", 1, QVariant()).priceTotal.isValid());

    // 30 December 1899 gives empty text, like a null. Other dates show the day padded and the
    // month unpadded.
    EXPECT_EQ(RequestDeadlineText(QDate(1899, 12, 30)), "");
    EXPECT_EQ(RequestDeadlineText(QVariant()), "");
    EXPECT_EQ(RequestDeadlineText(QDate(2024, 3, 5)), "05.3.2024");
}

TEST(RequestIsolation, WhoMayEditAndDelete)
{
    // In these rules UserType "1" acts as an administrator and "2" as a plain user.
    users::TUserInfo admin, user;
    admin.UserType = "1";
    user.UserType = "2";
    struct Case {
        const char *isolation;
        const users::TUserInfo *who;
        QVariant creator;
        bool edit, remove;
    };
    // The current user id is 7 in every case. Under isolation "1" a plain user may edit only
    // requests created by 7 and delete none, while an admin may do both. "0" or an empty setting
    // allows everyone.
    const Case cases[] = {
        {"1", &user, 7, true, false},         // own request
        {"1", &user, 8, false, false},        // another user's
        {"1", &user, QVariant(), false, false},
        {"1", &admin, 8, true, true},
        {"0", &user, 8, true, true},
        {"", &user, 8, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.isolation) + " " + c.who->UserType.toStdString() + " " +
                     c.creator.toString().toStdString());
        EXPECT_EQ(RequestEditAllowed(c.isolation, *c.who, 7, c.creator), c.edit);
        EXPECT_EQ(RequestDeleteAllowed(c.isolation, *c.who), c.remove);
    }
}

using RequestRules = RequestFixture;

TEST_F(RequestRules, DeleteGuardCountsWhatKeepsTheRequestAndItsPair)
{
    struct Case {
        const char *name;
        const char *sql;  // makes request 10 (or its pair 11) in use
        int roundId;
    };
    // A nonzero roundId links 10 and 11 both ways. Each statement puts one blocker on 10 or on its
    // pair 11.
    const Case cases[] = {
        {"free", nullptr, 0},
        {"status 1", "update RFQ set STATUS = 1 where ID = 10", 0},
        {"invoice", "insert into INVOICES (ID, NUMBER, IDATE, PLACE, COMPANY, ADDRESS, CITY, INVOICE_CREATOR, RFQ_ID) "
                    "values (1, 1, '2024-03-05', 'С', 'К', 'А', 'С', 'admin', 10)", 0},
        {"expense invoice line", "insert into CRGINV_DETAILS (ID, CRGINV_ID, RFQ_ID, CHARGE_DATE, CHARGE_PRICE) "
                                 "values (1, 1, 10, '2024-03-05', 5)", 0},
        {"carrier invoice line", "insert into KARVONEL_INVOICES (ID, RFQ_ID) values (1, 10)", 0},
        {"pair free", nullptr, 11},
        {"pair documented", "update RFQ set STATUS = 1 where ID = 11", 11},
        {"pair invoiced", "insert into KARVONEL_INVOICES (ID, RFQ_ID) values (1, 11)", 11},
    };
    // The guard is always asked about 10, so the pair cases show blockers on 11 counted through
    // the link.
    int id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case may have written, since all cases share one database.
        dm.ExecSQL("delete from RFQ");
        dm.ExecSQL("delete from INVOICES");
        dm.ExecSQL("delete from CRGINV_DETAILS");
        dm.ExecSQL("delete from KARVONEL_INVOICES");
        addRequest({.id = 10, .roundId = c.roundId ? QVariant(c.roundId) : QVariant()});
        addRequest({.id = 11, .roundId = c.roundId ? QVariant(10) : QVariant()});
        if (c.sql)
            dm.ExecSQL(QString::fromUtf8(c.sql));
        // Each statement adds exactly one blocker; the free cases have none.
        EXPECT_EQ(RequestDeleteBlockers(dm, id), c.sql ? 1 : 0);
    }
}

TEST_F(RequestRules, DeleteTakesThePairAndTheLoadsInOneUnitAndKeepsExpenses)
{
    // 10 and 11 are a pair and 12 stands alone. Each has one load, and one truck, address and
    // charge whose id equals the request id.
    addRequest({.id = 10, .roundId = 11});
    addRequest({.id = 11, .roundId = 10});
    addRequest({.id = 12});
    addLoad(100, 10);
    addLoad(110, 11);
    addLoad(120, 12);
    for (int r : {10, 11, 12}) {
        dm.ExecSQL(QString("insert into RFQ_TRUCKS (ID, RFQ_ID) values (%1, %1)").arg(r));
        dm.ExecSQL(QString("insert into RFQ_ADDRESSES (ID, RFQ_ID) values (%1, %1)").arg(r));
        dm.ExecSQL(QString("insert into LOAD_CHARGES (ID, RFQ_ID) values (%1, %1)").arg(r));
    }
    dm.ExecSQL("insert into RFQ_EXPENSES (ID, RFQ_LOADS_ID, EXPENSE_TYPE, AMT, CURRENCY) values (1, 100, 1, 5, 1)");
    // An unposted and a posted client entry of load 100.
    dm.ExecSQL("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE) values (1, 1, 0, 100, null)");
    dm.ExecSQL("insert into RFQ_INVOICES (ID, IO_TYPE, RFQ_ID, RFQ_LOADS_ID, PDATE) values (2, 1, 0, 100, '2024-03-05')");

    // Called with 10, the helper returns 11, the pair it also removes. The caller deletes row 10
    // itself, which leaves only 12 with its details.
    EXPECT_EQ(DeleteRequestDetails(dm, 10), 11);
    dm.ExecSQL("delete from RFQ where ID = 10");
    EXPECT_EQ(count("select count(*) from RFQ"), 1);
    EXPECT_EQ(count("select count(*) from RFQ_LOADS"), 1);
    for (const char *t : {"RFQ_TRUCKS", "RFQ_ADDRESSES", "LOAD_CHARGES"})
        EXPECT_EQ(count(QString("select count(*) from %1 where RFQ_ID <> 12").arg(t)), 0) << t;
    // The expense of load 100 stays although its load is gone.
    EXPECT_EQ(count("select count(*) from RFQ_EXPENSES"), 1);
    EXPECT_EQ(count("select ID from RFQ_INVOICES"), 2);

    // A failure inside the caller's unit leaves everything.
    addRequest({.id = 20});
    addLoad(200, 20);
    // The helper runs inside the caller's unit. The later failing statement undoes its deletes
    // too, so load 200 is still there.
    EXPECT_THROW(dm.RunInUnit([&] {
        DeleteRequestDetails(dm, 20);
        dm.ExecSQL("delete from NO_SUCH_TABLE");
    }),
                 std::exception);
    EXPECT_EQ(count("select count(*) from RFQ_LOADS where RFQ_ID = 20"), 1);
}

TEST_F(RequestRules, AfterPostMakesTheCarrierEntryAndTouchesTheLoads)
{
    addRequest({.id = 10, .status = 0, .price = 100.0, .withVat = 1});
    addLoad(100, 10);
    dm.ExecSQL("update RFQ set TRUCK_REGISTRATION = 'CA1234AB', TRAILER_REGISTRATION = 'CA5678BB' where ID = 10");
    // Status 0 makes no carrier entry, but each load's DEAL_INFO becomes truck and trailer joined
    // by ' / '.
    AfterRequestPosted(dm, 10);
    EXPECT_EQ(count("select count(*) from RFQ_INVOICES where RFQ_ID = 10"), 0);
    EXPECT_EQ(dm.QueryValue("select DEAL_INFO from RFQ_LOADS where ID = 100").toString(), "CA1234AB / CA5678BB");

    dm.ExecSQL("update RFQ set STATUS = 1, TRUCK_REGISTRATION = 'PB0001AA', TRAILER_REGISTRATION = null where ID = 10");
    // Status 1 with VAT makes an IO_TYPE 2 entry of 100 plus 20%, which is 120. A null trailer
    // leaves the truck alone, without a separator.
    AfterRequestPosted(dm, 10);
    EXPECT_EQ(count("select count(*) from RFQ_INVOICES where IO_TYPE = 2 and RFQ_ID = 10"), 1);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select DUE_AMOUNT from RFQ_INVOICES where RFQ_ID = 10"), 120.0);
    EXPECT_EQ(dm.QueryValue("select DEAL_INFO from RFQ_LOADS where ID = 100").toString(), "PB0001AA");

    // A posted entry is left as it is.
    dm.ExecSQL("update RFQ_INVOICES set PDATE = '2024-03-05' where RFQ_ID = 10");
    dm.ExecSQL("update RFQ set PRICE = 500 where ID = 10");
    // Once the entry has a PDATE it is kept: price 500 leaves it at 120.
    AfterRequestPosted(dm, 10);
    EXPECT_EQ(count("select count(*) from RFQ_INVOICES where RFQ_ID = 10"), 1);
    EXPECT_DOUBLE_EQ(dm.QueryFloat("select DUE_AMOUNT from RFQ_INVOICES where RFQ_ID = 10"), 120.0);
}

TEST_F(RequestRules, DataSetReadsAndWritesEveryColumn)
{
    addRequest({.id = 10, .status = 1, .creator = 1, .loadCountry = 1, .unloadCountry = 2, .price = 50.0, .withVat = 1});
    // A deadline of 30 December 1899 displays as empty.
    dm.ExecSQL("update RFQ set DEADLINE = '1899-12-30' where ID = 10");
    TDataSet q;
    SetupRequestDataSet(q, dm);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("KARVONEL_D").AsString(), "Превозвач ЕООД");
    EXPECT_EQ(q.FieldByName("DESTINATION_D").AsString(), "BG - DE");
    EXPECT_EQ(q.FieldByName("RFQ_TYPE").AsString(), "Документация");
    // A price of 50 with VAT gives a total shown as 60, without the two decimals the price shows.
    EXPECT_EQ(q.FieldByName("PRICE_TOTAL").DisplayText(), "60");
    EXPECT_EQ(q.FieldByName("PRICE").DisplayText(), "50.00");
    EXPECT_EQ(q.FieldByName("LOAD_COUNTRY_D").AsString(), "България");
    EXPECT_EQ(q.FieldByName("UNLOAD_COUNTRY_CODE").AsString(), "DE");
    EXPECT_EQ(q.FieldByName("RFQ_CREATOR_D").AsString(), "Администратор");
    EXPECT_EQ(q.FieldByName("DEADLINE").DisplayText(), "");

    // Every column is written: a value set on any of them is stored.
    const QStringList columns = TableColumns(dm, "RFQ");
    ASSERT_GT(columns.size(), 80);
    for (const QString &c : columns) {
        EXPECT_TRUE(q.InsertSQL().contains(":" + c + ",") || q.InsertSQL().contains(":" + c + ")")) << c.toStdString();
        EXPECT_TRUE(q.ModifySQL().contains(c + " = :" + c)) << c.toStdString();
    }
    q.Edit();
    q.FieldByName("DRIVER2_MOBILE").SetAsString("0888 123 456");
    q.FieldByName("ANNEX1_BOTTOM_INFO").SetAsString("Анекс");
    q.FieldByName("INVOICE_NOTES").SetAsString("бележка");
    q.FieldByName("LOAD_HOUR").SetAsTime(QTime(8, 30));
    q.Post();
    EXPECT_EQ(dm.QueryValue("select DRIVER2_MOBILE from RFQ where ID = 10").toString(), "0888 123 456");
    EXPECT_EQ(dm.QueryValue("select ANNEX1_BOTTOM_INFO from RFQ where ID = 10").toString(), "Анекс");
    EXPECT_EQ(dm.QueryValue("select INVOICE_NOTES from RFQ where ID = 10").toString(), "бележка");
    EXPECT_EQ(q.FieldByName("LOAD_HOUR").DisplayText(), "08:30");

    // A new row without its carrier is refused; with it, it is stored.
    q.Append();
    q.FieldByName("ID").SetAsInteger(11);
    q.FieldByName("OWNER_CLIENT_ID").SetAsInteger(-5);
    q.FieldByName("RECV_CLIENT_ID").SetAsInteger(-5);
    // Without KARVONEL_ID the post throws, and the row stays open, so setting the carrier and
    // posting again succeeds.
    EXPECT_THROW(q.Post(), EDataSetError);
    q.FieldByName("KARVONEL_ID").SetAsInteger(1);
    q.Post();
    EXPECT_EQ(count("select count(*) from RFQ where ID = 11 and KARVONEL_ID = 1"), 1);
    EXPECT_EQ(q.FieldByName("KARVONEL_D").AsString(), "Превозвач ЕООД");
    // Delete on the dataset removes the row from the table.
    q.Delete();
    EXPECT_EQ(count("select count(*) from RFQ where ID = 11"), 0);
}

TEST_F(RequestRules, FilterRunsOnTheListSelect)
{
    addRequest({.id = 10, .date = QDate(2024, 2, 28), .status = 0, .loadCountry = 1, .unloadCountry = 2});
    addRequest({.id = 11, .date = QDate(2024, 3, 5), .status = 0, .loadCountry = 1, .unloadCountry = 2});
    addRequest({.id = 12, .date = QDate(2024, 3, 6), .status = 1, .loadCountry = 1, .unloadCountry = 2});
    addRequest({.id = 13, .date = QDate(2024, 3, 7), .status = 0, .loadCountry = 2, .unloadCountry = 1});
    TDataSet q;
    SetupRequestDataSet(q, dm);
    // Pending, loading in country 1, from 1 to 31 March: 10 is in February, 12 has status 1 and 13
    // loads in DE, which leaves 11.
    const TRequestFilter f = BuildRequestFilter(rtPending, 1, QVariant(), QVariant(), March1, March31);
    QString sql = q.SelectSQL();
    // The condition replaces the (1=1) placeholder in the list's select, and its dates are bound
    // by name before opening.
    ASSERT_TRUE(ReplaceWhere(sql, "where (1=1)", "where (" + f.condition + ")"));
    q.SetSelectSQL(sql);
    for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 11);
}

}  // namespace
