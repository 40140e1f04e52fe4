// The rules of a request: numbering, deal numbers, what a save takes from
// the loads, the copy, the cancel, the locks, the language, the money boxes
// and the values of the printed request.

#include "framework/text/clock.h"
#include "orders/request_dataset.h"
#include "orders/request_rules.h"
#include "request_editor_fixture.h"

#include <gtest/gtest.h>

using namespace requests;

namespace {

TEST(RequestEditorRules, ShownNumberAndSeriesCharacters)
{
    // The shown number is the number's text followed by the series, so different splits can show
    // the same text; a null number leaves only the series.
    EXPECT_EQ(RfqNoD(12, "A"), "12A");
    EXPECT_EQ(RfqNoD(1, "2A"), "12A");
    EXPECT_EQ(RfqNoD(7, QVariant()), "7");
    EXPECT_EQ(RfqNoD(QVariant(), "B"), "B");

    struct Case {
        QChar c;
        bool ok;
    };
    // Digits, Latin letters and the Cyrillic letters from А to я pass; Ё, ё, punctuation, space
    // and other Latin-script letters fail.
    const Case cases[] = {
        {'0', true}, {'9', true}, {'A', true}, {'z', true}, {QChar(0x0410), true} /* А */,
        {QChar(0x044F), true} /* я */, {QChar(0x0401), false} /* Ё: 168 */, {QChar(0x0451), false} /* ё: 184 */,
        {'-', false}, {' ', false}, {'/', false}, {QChar(0x00E4), false} /* ä */, {QChar(0x0416), true} /* Ж */,
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.c).toStdString());
        EXPECT_EQ(IsSeriesChar(c.c), c.ok);
    }
    // A text passes only if every character does, so one space rejects it.
    EXPECT_TRUE(IsSeriesText(QString::fromUtf8("Аб12z")));
    EXPECT_FALSE(IsSeriesText("A B"));
}

TEST(RequestEditorRules, DealNumbers)
{
    // The first annex gives a two-digit suffix from the number, keeping only its last two digits,
    // so 100 gives "00".
    EXPECT_EQ(DealNo("125A", Annex1, 1), "125A-01");
    EXPECT_EQ(DealNo("125A", Annex1, 12), "125A-12");
    EXPECT_EQ(DealNo("125A", Annex1, 100), "125A-00");  // only the last two digits
    // The second annex adds 51, so index 0 gives "-51" and 1 gives "-52".
    EXPECT_EQ(DealNo("125A", Annex2, 0), "125A-51");
    EXPECT_EQ(DealNo("125A", Annex2, 1), "125A-52");
}

TEST(RequestEditorRules, DeadlineWalkSkipsEmptyDeadlines)
{
    const QDate d53(2026, 3, 5), d83(2026, 3, 8), d13(2026, 3, 1);
    struct Case {
        const char *name;
        std::vector<TLoadPlace> loads;
        QVariant deadline, loadCountry, unloadCountry;
    };
    // The load with the earliest valid deadline supplies deadline and both countries; a load
    // without a deadline is skipped, and in the third case the unload country still comes from the
    // only load.
    const Case cases[] = {
        {"empty in the middle", {{d53, "DE", 2, "BG", 1}, {QVariant(), "BG", 1, "DE", 2}, {d83, "BG", 1, "BG", 1}}, d53, 2, 1},
        {"earliest last", {{d83, {}, {}, {}, {}}, {d13, "BG", 1, "DE", 2}}, d13, 1, 2},
        {"none has a deadline", {{QVariant(), {}, 0, "DE", 2}}, QVariant(), QVariant(), 2},
        {"no loads", {}, QVariant(), QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TRequestRoute r = PrepareFromLoads(c.loads);
        EXPECT_EQ(r.deadline.isValid(), c.deadline.isValid());
        if (c.deadline.isValid())
            EXPECT_EQ(r.deadline.toDate(), c.deadline.toDate());
        // toInt makes a null and a zero country compare equal, which the cases with no deadline
        // rely on.
        EXPECT_EQ(r.loadCountry.toInt(), c.loadCountry.toInt());
        EXPECT_EQ(r.unloadCountry.toInt(), c.unloadCountry.toInt());
        EXPECT_EQ(r.hasLoads, !c.loads.empty());
    }
}

TEST(RequestEditorRules, StornoQuestionAndFullCancel)
{
    const QString tail = QStringLiteral("\r\n\r\nЖелаете ли да продължите?");
    // The confirmation sentence follows the deal sentence; the trailing question is shared by
    // every expected text.
    EXPECT_EQ(StornoQuestion("40B-01", "12", false, false, "40B"),
              QStringLiteral("Сторниране на сделка № 40B-01.\r\nСвързаното потвърждение № 12 също ще бъде сторнирано.") + tail);
    EXPECT_EQ(StornoQuestion("40B-01", "12", false, true, "40B"),
              QStringLiteral("Сторниране на сделка № 40B-01.\r\nСвързаното потвърждение № 12 също ще бъде сторнирано."
                             "\r\nЗаявка № 40B също ще бъде сторниранa.") + tail);
    // A contract is never cancelled: its sentence is left out.
    EXPECT_EQ(StornoQuestion("40B-02", "7", true, false, "40B"), QStringLiteral("Сторниране на сделка № 40B-02.") + tail);
    // An empty confirmation number also leaves out the confirmation sentence.
    EXPECT_EQ(StornoQuestion("40B-02", "", false, false, "40B"), QStringLiteral("Сторниране на сделка № 40B-02.") + tail);
    // The last letter of the request's sentence is a Latin a.
    EXPECT_TRUE(StornoQuestion("1-01", "", false, true, "1").contains(QStringLiteral("сторниран") + QChar('a') + "."));

    // In these cases the result is true when the text is empty or equals the number, and false
    // otherwise.
    EXPECT_TRUE(IsFullCancel(0, "0"));
    EXPECT_TRUE(IsFullCancel(1, "1"));
    EXPECT_TRUE(IsFullCancel(2, ""));
    EXPECT_FALSE(IsFullCancel(1, "0"));
    EXPECT_FALSE(IsFullCancel(100, "0"));
}

TEST(RequestEditorRules, Locks)
{
    struct Case {
        QVariant status;
        bool admin, locked;
    };
    // A non-admin is locked at any status of 1 or above shown; an admin only at 4; a null or 0
    // status never locks.
    const Case cases[] = {
        {QVariant(), false, false}, {0, false, false}, {1, false, true}, {2, false, true}, {4, false, true},
        {QVariant(), true, false},  {0, true, false},  {1, true, false}, {2, true, false}, {4, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toString().toStdString() + (c.admin ? " admin" : " user"));
        EXPECT_EQ(IsLocked(c.status, c.admin), c.locked);
    }
}

TEST(RequestEditorRules, VocabularyAndMoneyBoxes)
{
    // The flag picks English texts, the NAME_ENG lookup fields and the English report name.
    const TRequestVocabulary bg = RequestVocabulary(false), en = RequestVocabulary(true);
    EXPECT_EQ(bg.transportTypes, (QStringList{"комплектен товар", "групажен товар"}));
    EXPECT_EQ(en.transportTypes, (QStringList{"complete cargo", "groupage"}));
    EXPECT_EQ(bg.cargoTypes, (QStringList{"Безопасен", "ADR"}));
    EXPECT_EQ(en.cargoTypes, (QStringList{"Normal cargo", "ADR"}));
    EXPECT_EQ(bg.dayKinds, (QStringList{"Календарни дни", "Работни дни"}));
    EXPECT_EQ(en.dayKinds, (QStringList{"Days", "Workdays"}));
    EXPECT_EQ(bg.countryFields, "CODE;NAME");
    EXPECT_EQ(en.countryFields, "CODE;NAME_ENG");
    EXPECT_EQ(en.cityField, "NAME_ENG");
    EXPECT_EQ(en.truckTypeField, "NAME_ENG");
    EXPECT_EQ(bg.report, "SingleRFQBG");
    EXPECT_EQ(en.report, "SingleRFQEN");

    struct Case {
        const char *text;
        bool money, rate;
    };
    // Money takes at most two decimals and rate more, so "1.95583" passes only as a rate; an empty
    // text, or one starting with a dot, passes both, while a sign, comma, exponent or second dot
    // fails both.
    const Case cases[] = {
        {"", true, true},          {"100", true, true},      {"51.13", true, true}, {"1.95583", false, true},
        {"1.2.3", false, false},   {"12a", false, false},    {"-5", false, false},  {"1,5", false, false},
        {".5", true, true},        {"10.005", false, true},  {"1e3", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsMoneyText(c.text), c.money);
        EXPECT_EQ(IsRateText(c.text), c.rate);
    }
    EXPECT_EQ(IsRateText(QString::fromUtf8("١٢")), false);  // digits of another script
    // The amount is multiplied by the rate and rounded to two decimals: 51.13 × 1.95583 = 100.0016
    // gives 100.00, and 100 × 1.95583 = 195.583 gives 195.58.
    EXPECT_DOUBLE_EQ(LevaFromCurrency(1.95583, 51.13), 100.00);
    EXPECT_DOUBLE_EQ(LevaFromCurrency(1.95583, 100), 195.58);
}

// --- Against the database ---

using RequestEditorDb = EditorFixture;

TEST_F(RequestEditorDb, NextNumberAndDuplicateShownNumber)
{
    // With no requests, or when the largest RFQ_NO is not above 0, the next number is 1; otherwise
    // it is the largest plus one, so 12 gives 13.
    EXPECT_EQ(NextRfqNo(dm), 1);
    addRequest(1, -3, "");
    EXPECT_EQ(NextRfqNo(dm), 1);  // the largest is not above 0
    addRequest(2, 12, "A");
    EXPECT_EQ(NextRfqNo(dm), 13);
    // "1" + "2A" shows "12A" too: another request already has it.
    EXPECT_EQ(CountSameShownNumber(dm, RfqNoD(1, "2A"), 3), 1);
    EXPECT_EQ(CountSameShownNumber(dm, RfqNoD(12, "A"), 2), 0);  // itself does not count
    // A typed text reaches the statement bound.
    EXPECT_EQ(CountSameShownNumber(dm, "12A' or '1'='1", 3), 0);
}

TEST_F(RequestEditorDb, RateIsKeptPerCurrencyAndSideOfTheChangeover)
{
    // Dates before the changeover read and write the plain key; dates from it on use the key with
    // the _EUR suffix.
    const QDate lev(2025, 12, 31), euro(2026, 1, 1);
    EXPECT_FALSE(ReadCurrencyRate(dm, 3, lev).isValid());
    WriteCurrencyRate(dm, 3, lev, 1.6589);     // leva per dollar
    WriteCurrencyRate(dm, 3, euro, 0.85316);   // euro per dollar
    struct Case { const char *key; QDate date; const char *text; double rate; };
    const Case cases[] = {
        {"currency_rate3", lev, "1.6589", 1.6589},
        {"currency_rate3_EUR", euro, "0.85316", 0.85316},
    };
    for (const Case &c : cases) {
        // The text FormatFloat writes, as the rate import writes it too.
        EXPECT_EQ(dm.GetConfigValue(c.key), c.text);
        EXPECT_DOUBLE_EQ(ReadCurrencyRate(dm, 3, c.date).toDouble(), c.rate) << c.key;
    }
    // Any later date reads the same _EUR key as the first day.
    EXPECT_DOUBLE_EQ(ReadCurrencyRate(dm, 3, QDate(2026, 7, 1)).toDouble(), 0.85316);
    EXPECT_FALSE(ReadCurrencyRate(dm, 4, euro).isValid());
    // A stored text that is not a number reads as invalid, the same as a missing key.
    dm.SetConfigValue("currency_rate4_EUR", "abc");
    EXPECT_FALSE(ReadCurrencyRate(dm, 4, euro).isValid());
}

TEST_F(RequestEditorDb, LoadsDataSetStoresAndShowsTheLink)
{
    addRequest(5, 77, "");
    // CONF_NO 12 shows as "П-00012", five digits with leading zeros, once the load's
    // RFQ_ADDRESS_ID points at this confirmation row.
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, CONF_NO) values (30, 1, 12)");
    addLoad(100, 5, Annex1, 1);
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 30 where ID = 100");
    // One dataset per annex, both filtered by the RFQ parameter; the second-annex set starts empty
    // because the only load belongs to the first annex.
    TDataSet q, qr;
    SetupLoadsDataSet(q, dm, Annex1);
    SetupLoadsDataSet(qr, dm, Annex2);
    dm.SetParamAndReopen(q, "RFQ", 5);
    dm.SetParamAndReopen(qr, "RFQ", 5);
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CONF_NO").DisplayText(), QStringLiteral("П-00012"));
    EXPECT_TRUE(qr.IsEmpty());
    // A new load without INVOICED is stored as not invoiced.
    qr.Append();
    qr.SetFieldValue("ID", 101);
    qr.SetFieldValue("RFQ_ID", 5);
    qr.SetFieldValue("RFQ_ADDRESS_ID", 0);
    qr.SetFieldValue("DIRECTION", 1);
    qr.SetFieldValue("DEADLINE", QDate(2026, 3, 9));
    qr.Post();
    EXPECT_EQ(integer("select INVOICED from RFQ_LOADS where ID = 101"), 0);
    // A later edit and Post must update the same row instead of inserting it again.
    qr.Edit();
    qr.SetFieldValue("LOAD_DESCRIPTION", "Палети");
    qr.Post();
    EXPECT_EQ(str("select LOAD_DESCRIPTION from RFQ_LOADS where ID = 101"), "Палети");
}

TEST_F(RequestEditorDb, RenumberingFollowsTheShownNumberAndTheLinks)
{
    addRequest(5, 77, "B");
    // A confirmation with a NULL kind follows the renumbering; the contract keeps its own number.
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, DEAL_NO) values (30, 1, '77-02')");            // IS_CONTRACT NULL
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, IS_CONTRACT, DEAL_NO) values (31, 1, 1, 'K')");  // a contract
    // Load numbers 2, 5, 9 and 11 are renumbered from 1, first-annex loads before second-annex
    // ones, and deals are rebuilt from the shown number "77B".
    addLoad(100, 5, Annex1, 2, ", DEAL_NO", ", '77-02'");
    addLoad(101, 5, Annex1, 5, ", DEAL_NO", ", '77-05'");
    addLoad(102, 5, Annex2, 9, ", DEAL_NO", ", NULL");
    addLoad(103, 5, Annex2, 11, ", DEAL_NO", ", 'x'");
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 30 where ID = 100");
    dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 31 where ID = 103");
    TDataSet q, qr;
    SetupLoadsDataSet(q, dm, Annex1);
    SetupLoadsDataSet(qr, dm, Annex2);
    dm.SetParamAndReopen(q, "RFQ", 5);
    dm.SetParamAndReopen(qr, "RFQ", 5);
    // The cursors are placed on different rows so the check afterwards can show each set reopens
    // on the row it was on.
    q.First();
    qr.Last();
    RenumberDeals(dm, q, qr, "77B");
    struct Expect {
        int id;
        const char *deal;
        int number;
    };
    for (const Expect &e : {Expect{100, "77B-01", 1}, Expect{101, "77B-02", 2}, Expect{102, "77B-51", 3},
                            Expect{103, "77B-52", 4}}) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(str(QStringLiteral("select DEAL_NO from RFQ_LOADS where ID = %1").arg(e.id)), e.deal);
        EXPECT_EQ(integer(QStringLiteral("select LOAD_NUMBER from RFQ_LOADS where ID = %1").arg(e.id)), e.number);
    }
    // The trigger keeps the integer form.
    EXPECT_EQ(integer("select DEAL_NO_I from RFQ_LOADS where ID = 102"), 7751);
    // The linked confirmation takes the new deal number of its load.
    EXPECT_EQ(str("select DEAL_NO from RFQ_CONFIRM where ID = 30"), "77B-01");
    EXPECT_EQ(str("select DEAL_NO from RFQ_CONFIRM where ID = 31"), "K");
    // Reopened on the same row, showing the stored numbers.
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 100);
    EXPECT_EQ(q.FieldByName("DEAL_NO").AsString(), "77B-01");
    EXPECT_EQ(qr.FieldByName("ID").AsInteger(), 103);
    // Renumbering leaves the dataset browsing, not in Edit.
    EXPECT_EQ(q.State(), TDataSetState::Browse);
}

TEST_F(RequestEditorDb, StornoPartialAndFull)
{
    addRequest(5, 40, "B");
    // Request, confirmations and loads all start at status 1 so each change to 4 can be traced to
    // the storno.
    dm.ExecSQL("update RFQ set STATUS = 1 where ID = 5");
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, STATUS) values (30, 1, 1)");                 // IS_CONTRACT NULL
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, STATUS, IS_CONTRACT) values (31, 1, 1, 0)");
    dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID, STATUS, IS_CONTRACT) values (32, 1, 1, 1)");  // contract
    addLoad(100, 5, Annex1, 1);
    addLoad(101, 5, Annex1, 2);
    addLoad(102, 5, Annex2, 3);
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1, RFQ_ADDRESS_ID = 30 where ID = 100");
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1, RFQ_ADDRESS_ID = 31 where ID = 101");
    dm.ExecSQL("update RFQ_LOADS set STATUS = 1, RFQ_ADDRESS_ID = 32 where ID = 102");

    // A partial storno sets status 4 on the given load and on its linked confirmation only; the
    // other loads, their confirmations and the request keep 1.
    ExecuteStorno(dm, 100, 5, false);
    EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 100"), 4);
    EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 30"), 4);  // a NULL kind is a confirmation
    EXPECT_EQ(integer("select STATUS from RFQ_LOADS where ID = 101"), 1);
    EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 31"), 1);
    EXPECT_EQ(integer("select STATUS from RFQ where ID = 5"), 1);

    // A full storno sets 4 on every load of the request, the request itself and every non-contract
    // confirmation linked to them.
    ExecuteStorno(dm, 102, 5, true);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ID = 5 and STATUS = 4"), 3);
    EXPECT_EQ(integer("select STATUS from RFQ where ID = 5"), 4);
    EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 31"), 4);
    EXPECT_EQ(integer("select STATUS from RFQ_CONFIRM where ID = 32"), 1);  // contracts are never cancelled
}

// The request row as the request list gives it to the editor.
void OpenRequest(TMasterDataDM &dm, TDataSet &q, int id)
{
    // The editor's dataset setup is used, but with RequestRefreshSQL as the select, so only the
    // row with this ID is read.
    SetupRequestDataSet(q, dm);
    q.SetSelectSQL(RequestRefreshSQL);
    q.ParamByName("ID").Value = id;
    q.Open();
}

class RequestCopy : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The original carries status, disabled flag, round, send and invoice fields that a copy
        // must not keep, and a price that it must keep.
        addRequest(5, 40, "B", ", ROUND_ID, KV_SEND_CONFIRM, CL_SEND_CONFIRM, INVOICED, INVOICED_BY, INVOICE_NOTES, "
                               "PRICE",
                   ", 6, 1, 1, 1, 3, 'платена', 800");
        dm.ExecSQL("update RFQ set STATUS = 1, IS_DISABLED = 1 where ID = 5");
        // Request 6 with RFQ_NO 57 makes the next number 58, whatever the original's number.
        addRequest(6, 57, "");
        dm.ExecSQL("insert into RFQ_CONFIRM (ID, CLIENT_ID) values (30, 1)");
        addLoad(100, 5, Annex1, 1, ", DEAL_NO, INVOICED, INVOICED_BY, INVOICE_NOTES, LOAD_DESCRIPTION",
                ", '40B-01', 1, 2, 'ф. 12', 'Палети'");
        dm.ExecSQL("update RFQ_LOADS set RFQ_ADDRESS_ID = 30, STATUS = 1, PRIME = 1 where ID = 100");
        addLoad(101, 5, Annex1, 2, ", DEAL_NO", ", '40B-02'");
        addLoad(102, 5, Annex2, 3, ", DEAL_NO", ", '40B-51'");
        OpenRequest(dm, rfq, 5);
        SetupLoadsDataSet(q, dm, Annex1);
        SetupLoadsDataSet(qr, dm, Annex2);
        SetupLoadsCopyDataSet(qc, dm);
        dm.SetParamAndReopen(q, "RFQ", 5);
        dm.SetParamAndReopen(qr, "RFQ", 5);
        // The editor holds an unposted typed value, so a copy must post the original before
        // copying.
        rfq.Edit();
        rfq.SetFieldValue("NOTES", "изпратена");
    }
    TDataSet rfq, q, qr, qc;
};

// A copy of a December 2025 request made in January 2026: its leva become
// euro at the fixed rate, its dollar rate euro per dollar; the original keeps its leva.
TEST_F(RequestCopy, AcrossTheChangeoverCarriesTheFreightIntoTheNewCurrency)
{
    // Drops the typed change so the row can be reopened with the December values set just before
    // it.
    rfq.Cancel();
    dm.ExecSQL("update RFQ set RFQ_DATE = '2025-12-15', KV_CURRENCY_TYPE = 3, KV_CURRENCY_VALUE = 1.6589, "
               "KV_CURRENCY_PAY_PRICE = 482.25 where ID = 5");
    rfq.Close();
    rfq.Open();
    rfq.Edit();
    // The fixed clock makes the copy's date January 2026, across the changeover from the
    // original's date.
    FixedClock clock(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    const int id = CopyRequest(dm, rfq, q, qr, qc, 1);
    const QString where = QStringLiteral(" from RFQ where ID = %1").arg(id);
    // 800 leva / 1.95583 = 409.03 euro, and 1.6589 leva per dollar / 1.95583 = 0.84818 euro per
    // dollar; the dollar amount stays 482.25.
    EXPECT_DOUBLE_EQ(dm.QueryValue("select PRICE" + where).toDouble(), 409.03);
    EXPECT_DOUBLE_EQ(dm.QueryValue("select KV_CURRENCY_PAY_PRICE" + where).toDouble(), 482.25);
    EXPECT_DOUBLE_EQ(dm.QueryValue("select KV_CURRENCY_VALUE" + where).toDouble(), 0.84818);
    EXPECT_DOUBLE_EQ(dm.QueryValue("select PRICE from RFQ where ID = 5").toDouble(), 800);
}

// A request without a currency prints its national freight in the currency of
// its date; one with a currency prints that currency as before.
TEST(RfqPrint, NationalFreightNamesTheCurrencyOfTheRequestDate)
{
    struct Case {
        QDate date;
        const char *code;
        const char *bg, *en;
    };
    // With no currency code the PRICE is printed, in leva before the changeover and euro from it;
    // with a code, KV_CURRENCY_PAY_PRICE 61.00 is printed with that code, so only the start of its
    // text is checked.
    const Case cases[] = {
        {QDate(2025, 12, 31), "", "120.05  BGN (сто и двадесет лева и 05 ст.) плюс 20% ДДС. ",
         "120.05  BGN (one hundred and twenty leva and 05 stotinki) . "},
        {QDate(2026, 1, 1), "", "120.05  EUR (сто и двадесет евро и 05 евроцента) плюс 20% ДДС. ",
         "120.05  EUR (one hundred and twenty euro and 05 cents) . "},
        {QDate(2026, 1, 1), "USD", "61.00  USD (", nullptr},  // the currency's own amount and words
    };
    for (const Case &c : cases) {
        TRfqPrintInput in;
        in.request = {{"RFQ_DATE", c.date}, {"PRICE", 120.05}, {"KV_CURRENCY_PAY_PRICE", 61.0}, {"WITH_VAT", 1}};
        in.currencyCode = QString::fromLatin1(c.code);
        in.currencyName = in.currencyCode.isEmpty() ? QString() : QStringLiteral("долара");
        const QMap<QString, QString> v = RfqPrintValues(in);
        if (in.currencyCode.isEmpty())
            EXPECT_EQ(v["RFQ:ArrangementsBG"], QString::fromUtf8(c.bg)) << c.date.toString().toStdString();
        else
            EXPECT_TRUE(v["RFQ:ArrangementsBG"].startsWith(QString::fromUtf8(c.bg))) << v["RFQ:ArrangementsBG"].toStdString();
        if (c.en)
            EXPECT_EQ(v["RFQ:ArrangementsEN"], QString::fromUtf8(c.en)) << c.date.toString().toStdString();
    }
}

TEST(FreightForDate, ConvertsOnlyAcrossTheChangeover)
{
    const QDate lev(2025, 12, 15), euro(2026, 1, 5);
    struct Case {
        const char *name;
        const char *code;
        QDate from, to;
        TFreightValues in, out;
    };
    const QVariant none;
    // Conversions divide by 1.95583 going into euro and multiply going back: 100 leva gives 51.13
    // euro and rate 0.51129, while 100 euro gives 195.58 leva and rate 0.85 × 1.95583 = 1.66246. A
    // euro currency becomes the national one with no rate.
    const Case cases[] = {
        {"same side", "USD", euro, QDate(2026, 6, 1), {800, 0.86}, {800, 0.86}},
        {"no currency", "", lev, euro, {1955.83, none}, {1000.00, none}},
        {"dollar", "USD", lev, euro, {800, 1.6589}, {409.03, 0.84818}},
        {"no price", "USD", lev, euro, {none, 1.6589}, {none, 0.84818}},
        {"euro becomes national", "EUR", lev, euro, {1955.83, 1.95583}, {1000.00, none}},
        {"lev becomes foreign", "BGN", lev, euro, {100, none}, {51.13, 0.51129}},
        {"back into leva", "USD", euro, lev, {100, 0.85}, {195.58, 1.66246}},
    };
    for (const Case &c : cases) {
        const TFreightValues f = FreightForDate(c.in, QString::fromLatin1(c.code), c.from, c.to);
        // A null and an invalid variant count as the same empty value, so only filled values are
        // compared as numbers.
        for (auto [got, expected] : {std::pair{f.price, c.out.price}, std::pair{f.rate, c.out.rate}}) {
            EXPECT_EQ(got.isNull() || !got.isValid(), expected.isNull() || !expected.isValid()) << c.name;
            if (expected.isValid() && !expected.isNull())
                EXPECT_DOUBLE_EQ(got.toDouble(), expected.toDouble()) << c.name;
        }
    }
}

TEST_F(RequestCopy, IsANewDocumentWithNewDeals)
{
    FixedClock clock(QDateTime(QDate(2026, 4, 2), QTime(9, 0)));
    const int id = CopyRequest(dm, rfq, q, qr, qc, 1);
    // The copy gets a fresh ID that is neither of the two existing requests.
    EXPECT_TRUE(id > 0 && id != 5 && id != 6);
    EXPECT_EQ(rfq.FieldByName("ID").AsInteger(), id);
    EXPECT_EQ(str("select NOTES from RFQ where ID = 5"), "изпратена");  // the original was posted first
    const QString where = QStringLiteral(" from RFQ where ID = %1").arg(id);
    // 58 is the largest RFQ_NO (57) plus one, and the original's series B is kept, so the copy
    // shows "58B".
    EXPECT_EQ(integer("select RFQ_NO" + where), 58);
    EXPECT_EQ(str("select RFQ_NO_D" + where), "58B");
    EXPECT_EQ(dm.QueryValue("select RFQ_DATE" + where).toDate(), QDate(2026, 4, 2));
    EXPECT_EQ(integer("select STATUS" + where), 0);
    EXPECT_TRUE(dm.QueryValue("select ROUND_ID" + where).isNull());
    EXPECT_TRUE(dm.QueryValue("select INVOICE_NOTES" + where).isNull());
    EXPECT_EQ(integer("select KV_SEND_CONFIRM + CL_SEND_CONFIRM + INVOICED + INVOICED_BY + IS_DISABLED" + where), 0);
    EXPECT_EQ(integer("select PRICE" + where), 800);
    EXPECT_EQ(str("select NOTES" + where), "изпратена");

    TDataSet loads;
    loads.SetTransaction(&dm.IBTransaction);
    // Ordered by LOAD_NUMBER so the loads line up with the expected deal list.
    loads.SetSelectSQL(QStringLiteral("select * from RFQ_LOADS where RFQ_ID = %1 order by LOAD_NUMBER").arg(id));
    loads.Open();
    ASSERT_EQ(loads.RecordCount(), 3);
    const char *deals[] = {"58B-01", "58B-02", "58B-51"};
    int i = 0;
    for (loads.First(); !loads.Eof(); loads.Next(), ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loads.FieldByName("DEAL_NO").AsString(), deals[i]);
        EXPECT_EQ(loads.FieldByName("LOAD_NUMBER").AsInteger(), i + 1);
        // Each copied load loses its confirmation link, status, prime and invoice fields and takes
        // the copy's date as deal date; only the first-annex loads keep direction 0.
        EXPECT_EQ(loads.FieldByName("RFQ_ADDRESS_ID").AsInteger(), 0);
        EXPECT_EQ(loads.FieldByName("STATUS").AsInteger(), 0);
        EXPECT_EQ(loads.FieldByName("PRIME").AsInteger(), 0);
        EXPECT_EQ(loads.FieldByName("INVOICED").AsInteger(), 0);
        EXPECT_EQ(loads.FieldByName("INVOICED_BY").AsInteger(), 0);
        EXPECT_TRUE(loads.FieldByName("INVOICE_NOTES").IsNull());
        EXPECT_EQ(loads.FieldByName("DEAL_DATE").AsDate(), QDate(2026, 4, 2));
        EXPECT_EQ(loads.FieldByName("DIRECTION").AsInteger(), i < 2 ? 0 : 1);
    }
    loads.First();
    EXPECT_EQ(loads.FieldByName("LOAD_DESCRIPTION").AsString(), "Палети");
    // The editor's loads now show the copy's.
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("RFQ_ID").AsInteger(), id);
    EXPECT_EQ(qr.FieldByName("DEAL_NO").AsString(), "58B-51");
    // The original is untouched.
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ID = 5 and STATUS = 0"), 2);
    EXPECT_EQ(str("select DEAL_NO from RFQ_LOADS where ID = 100"), "40B-01");
}

TEST_F(RequestCopy, SkipsANumberAlreadyShownAndStoresNothingWhenItFails)
{
    // Request 7 shows "58B" through a different split, so the copy has to skip 58.
    addRequest(7, 5, "8B");  // shows "58B"
    const int requests = integer("select count(*) from RFQ");
    const int loads = integer("select count(*) from RFQ_LOADS");
    // An insert with a column that does not exist makes the copy throw halfway through.
    qc.SetInsertSQL("insert into RFQ_LOADS (ID, NO_SUCH_COLUMN) values (:ID, 1)");
    EXPECT_ANY_THROW(CopyRequest(dm, rfq, q, qr, qc, 1));
    // The unchanged counts show the failed copy rolled back both the request row and its loads.
    EXPECT_EQ(integer("select count(*) from RFQ"), requests);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), loads);
    EXPECT_EQ(rfq.FieldByName("ID").AsInteger(), 5);  // the editor still shows the original, typed values kept
    EXPECT_EQ(rfq.FieldByName("NOTES").AsString(), "изпратена");
    EXPECT_TRUE(rfq.IsEditing());

    // Restores the proper insert so the same editor can copy again.
    SetupLoadsCopyDataSet(qc, dm);
    const int id = CopyRequest(dm, rfq, q, qr, qc, 1);
    // The largest RFQ_NO is still 57, but "58B" is taken, so the copy moves on to 59.
    EXPECT_EQ(str(QStringLiteral("select RFQ_NO_D from RFQ where ID = %1").arg(id)), "59B");
}

TEST_F(RequestEditorDb, PrintValuesInTheCarriersLanguage)
{
    dm.ExecSQL("update USERS set NAME_ENG = 'Administrator' where ID = 1");
    dm.ExecSQL("insert into KARVONEL_CONTACTORS (ID, KARVONEL_ID, PERSON) values (3, 1, 'Иван Петров')");
    dm.ExecSQL("insert into KARVONELS (ID, NAME, KARVONEL_BGINT_TYPE) values (2, 'Spedition GmbH', 2)");
    addRequest(5, 40, "B",
               ", KARVONEL_CONTACTOR_ID, KARVONEL_ADDR, KARVONEL_ADDR2, KARVONEL_PHONE, KARVONEL_VAT_NO, "
               "TRUCK_TYPE_ID, TRUCK_REGISTRATION, TRAILER_REGISTRATION, TRANSPORT_TYPE, TRUCK_EQUIPMENT, "
               "KV_CURRENCY_TYPE, KV_CURRENCY_PAY_PRICE, WITH_VAT, PRICE_DAYS, PRICE_PCS, LOAD_COUNTRY, "
               "UNLOAD_COUNTRY, RFQ_CREATOR_ID, DRIVER1_NAME, ARRANGEMENTS, ANNEX2_BOTTOM_INFO",
               ", 3, 'ул. Първа 1', 'п.к. 5', '0888', 'BG1', 1, 'CA1234', 'E5678', 'комплектен товар', 'тент', "
               "2, 1520.05, 1, 30, 2, 2, 1, 1, 'Петър', 'плащане по банка', 'долу'");
    // The raw bytes written here replace the text inserted above, and the printed value must still
    // match that text.
    dm.ExecSQL("update RFQ set ANNEX2_BOTTOM_INFO = :B where ID = 5",
               {{"B", QByteArray("\xe4\xee\xeb\xf3")}});  // "долу" in Windows-1251
    TDataSet rfq;
    OpenRequest(dm, rfq, 5);

    // The third argument sets the printed deadline; the fourth is passed as well, but no value
    // shown here checks it.
    const QMap<QString, QString> bg =
        RfqPrintValues(ReadRfqPrintInput(dm, RowValues(rfq), QDate(2026, 3, 7), "до 14:00"));
    const QStringList keys = {
        "RFQ:NUMBER", "RFQ:DATE", "RFQ:KARVONEL_NAME", "RFQ:KARVONEL_CONTACT_PERSON", "RFQ:KARVONEL_ADDRESS",
        "RFQ:KARVONEL_BILLING_ADDR", "RFQ:KARVONEL_PHONE", "RFQ:KARVONEL_FAX", "RFQ:KARVONEL_EMAIL",
        "RFQ:KARVONEL_VAT", "RFQ:KARVONEL_MOBILE", "RFQ:TRUCK_TYPEBG2", "RFQ:TRUCK_TYPEEN2", "RFQ:TRUCK_TYPEBG",
        "RFQ:TRUCK_TYPEEN", "RFQ:DEADLINE", "RFQ:UNLOAD_HOUR_TEXT", "RFQ:PAY_TIMING", "RFQ:WITH_VAT",
        "RFQ:VAT_TEXT", "RFQ:ArrangementsBG", "RFQ:ArrangementsBGText", "RFQ:ArrangementsENText",
        "RFQ:ArrangementsEN", "RFQ:RFQLOADCOUNTRY", "RFQ:RFQUNLOADCOUNTRY", "RFQ:USER", "RFQ:DRIVER1_NAME",
        "RFQ:DRIVER1_EGN", "RFQ:DRIVER1_IDNUM", "RFQ:DRIVER1_MOBILE", "RFQ:DRIVER2_NAME", "RFQ:DRIVER2_EGN",
        "RFQ:DRIVER2_IDNUM", "RFQ:DRIVER2_MOBILE", "RFQ:ANNEX1_TOP_INFO", "RFQ:ANNEX1_BOTTOM_INFO",
        "RFQ:ANNEX2_TOP_INFO", "RFQ:ANNEX2_BOTTOM_INFO", "RFQ:DOC_TYPE"};
    // The size check together with the contains loop means the map holds exactly these forty keys.
    EXPECT_EQ(QStringList(bg.keys()).size(), keys.size());
    for (const QString &k : keys)
        EXPECT_TRUE(bg.contains(k)) << k.toStdString();
    EXPECT_EQ(bg["RFQ:NUMBER"], "40B");
    EXPECT_EQ(bg["RFQ:DATE"], "01/03/2026");
    EXPECT_EQ(bg["RFQ:KARVONEL_NAME"], "Превозвач ЕООД");
    EXPECT_EQ(bg["RFQ:KARVONEL_CONTACT_PERSON"], "Иван Петров");
    // ADDR2 fills the address key and ADDR fills the billing address key.
    EXPECT_EQ(bg["RFQ:KARVONEL_ADDRESS"], "п.к. 5");
    EXPECT_EQ(bg["RFQ:KARVONEL_BILLING_ADDR"], "ул. Първа 1");
    EXPECT_EQ(bg["RFQ:KARVONEL_MOBILE"], "");
    EXPECT_EQ(bg["RFQ:KARVONEL_FAX"], "");
    // The trailer registration follows the truck registration after a slash.
    EXPECT_EQ(bg["RFQ:TRUCK_TYPEBG2"], " с рег.№ CA1234 / E5678");
    EXPECT_EQ(bg["RFQ:TRUCK_TYPEBG"], "Композиция с рег.№ CA1234 / E5678. За комплектен товар, тент");
    EXPECT_EQ(bg["RFQ:DEADLINE"], "07/03/2026");
    // The payment text joins PRICE_DAYS with the day kind selected by PRICE_PCS 2.
    EXPECT_EQ(bg["RFQ:PAY_TIMING"], " до 30 Работни дни");
    EXPECT_EQ(bg["RFQ:VAT_TEXT"], "плюс 20% ДДС");
    EXPECT_EQ(bg["RFQ:WITH_VAT"], "1");
    EXPECT_EQ(bg["RFQ:ArrangementsBG"],
              "1520.05  EUR (хиляда петстотин и двадесет евро и 05) плюс 20% ДДС. ");
    EXPECT_EQ(bg["RFQ:RFQLOADCOUNTRY"], "Германия");
    EXPECT_EQ(bg["RFQ:RFQUNLOADCOUNTRY"], "България");
    EXPECT_EQ(bg["RFQ:USER"], "Администратор");
    EXPECT_EQ(bg["RFQ:DRIVER1_NAME"], "Петър");
    EXPECT_EQ(bg["RFQ:ANNEX2_BOTTOM_INFO"], "долу");
    EXPECT_EQ(bg["RFQ:DOC_TYPE"], "1");

    // The same request for a foreign carrier: English names, no contact person.
    dm.ExecSQL("update RFQ set KARVONEL_ID = 2, KARVONEL_CONTACTOR_ID = NULL, WITH_VAT = 0, TRAILER_REGISTRATION = NULL "
               "where ID = 5");
    rfq.Refresh();
    // A null deadline prints as an empty text.
    const QMap<QString, QString> en = RfqPrintValues(ReadRfqPrintInput(dm, RowValues(rfq), QVariant(), ""));
    EXPECT_EQ(en.size(), keys.size());
    EXPECT_EQ(en["RFQ:KARVONEL_NAME"], "Spedition GmbH");
    // A missing contact person prints as " - ".
    EXPECT_EQ(en["RFQ:KARVONEL_CONTACT_PERSON"], " - ");
    EXPECT_EQ(en["RFQ:TRUCK_TYPEEN"], "Truck and trailer Reg.No CA1234, for комплектен товар, тент");
    EXPECT_EQ(en["RFQ:DEADLINE"], "");
    EXPECT_EQ(en["RFQ:PAY_TIMING"], " in 30 Workdays");
    EXPECT_EQ(en["RFQ:VAT_TEXT"], "Към навлото не се начислява ДДС.");
    EXPECT_EQ(en["RFQ:RFQLOADCOUNTRY"], "Germany");
    EXPECT_EQ(en["RFQ:USER"], "Administrator");
    EXPECT_TRUE(en["RFQ:ArrangementsEN"].startsWith("1520.05  EUR (one thousand five hundred and twenty euro"))
        << en["RFQ:ArrangementsEN"].toStdString();
}

}  // namespace

namespace {

TEST_F(RequestEditorDb, OneWayTypeKeepsTheFirstLoadAndUnsavedRequestLeavesNothing)
{
    // Load 101 has the lowest number, so it is the one kept.
    addRequest(5, 40, "");
    addLoad(100, 5, Annex1, 2);
    addLoad(101, 5, Annex1, 1);  // the first by number
    addLoad(102, 5, Annex2, 3);
    addLoad(200, 6, Annex1, 1);  // another request's
    // Invoice entries point at loads; a NULL PDATE marks an entry that is not yet posted.
    const char *entry = "insert into RFQ_INVOICES (ID, RFQ_ID, RFQ_LOADS_ID, IO_TYPE, AMT, PDATE) values (%1, 0, %2, 1, 10, %3)";
    dm.ExecSQL(QString::fromLatin1(entry).arg(1).arg(100).arg("NULL"));
    dm.ExecSQL(QString::fromLatin1(entry).arg(2).arg(102).arg("'2026-03-01'"));  // posted: stays
    dm.ExecSQL(QString::fromLatin1(entry).arg(3).arg(101).arg("NULL"));
    dm.ExecSQL("insert into LOAD_CHARGES (ID, RFQ_ID) values (1, 6)");

    // Returns the number of loads removed; the unposted entry of a removed load goes with it,
    // while the posted entry stays even though its load is removed.
    EXPECT_EQ(DeleteExtraLoads(dm, 5), 2);
    EXPECT_EQ(integer("select list(ID) from RFQ_LOADS where RFQ_ID = 5"), 101);
    EXPECT_EQ(str("select list(ID, ',') from (select ID from RFQ_INVOICES order by ID)"), "2,3");

    // Removes every load and every LOAD_CHARGES row of request 6, leaving request 5's kept load as
    // the only one.
    DeleteUnsavedRequestLoads(dm, 6);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS where RFQ_ID = 6"), 0);
    EXPECT_EQ(integer("select count(*) from LOAD_CHARGES"), 0);
    EXPECT_EQ(integer("select count(*) from RFQ_LOADS"), 1);
}

}  // namespace
