// The conditions of the deal, document and pick lists and the texts the deal
// screens show.

#include "orders/deal_rules.h"

#include <gtest/gtest.h>

using namespace deals;

namespace {

// Each case feeds one input to DealListFilter and compares the exact text, the bound parameters
// and the read order, so spacing in the expected text matters.
TEST(DealFilters, DealListBindsTypedValuesAndKeepsComboKeys)
{
    struct Case {
        const char *name;
        TDealListFilterInput in;
        QString text;
        QVariantMap params;
        bool requestsFirst;  // a date or carrier and no deal number range
    };
    // The base condition every deal-list filter begins with, whatever the input.
    const QString start = " l.DEAL_NO is not null  and l.RFQ_ID > 0 ";
    TDealListFilterInput range;
    // Trimmed to "125" and bound as a string parameter, not spliced into the text.
    range.numberFrom = " 125 ";
    range.numberTo = "12A";  // no whole number: no condition
    TDealListFilterInput fromDate;
    fromDate.dateFrom = QDate(2024, 3, 1);
    TDealListFilterInput toDate;
    toDate.dateTo = QDate(2024, 3, 31);
    // Tab 2 adds the documentation status 1, tab 1 (next case) the pending status 0; without a tab
    // no status condition is added.
    toDate.tab = 2;
    TDealListFilterInput parties;
    parties.tab = 1;
    // Carrier and client ids go into the text as numbers, so this case binds no parameters; the
    // carrier's name only feeds the caption.
    parties.carrierId = 7;
    parties.carrierName = "Превозвач ЕООД";
    parties.clientId = 3;
    TDealListFilterInput pasted;
    // Not a whole number, so it adds no condition at all.
    pasted.numberFrom = "1' or '1'='1";
    TDealListFilterInput client;
    client.clientId = 3;
    TDealListFilterInput dateAndNumber;
    dateAndNumber.dateFrom = QDate(2024, 3, 1);
    // A number range outweighs the date: requestsFirst stays false although a date is set.
    dateAndNumber.numberTo = "126";
    const Case cases[] = {
        {"empty", {}, start, {}, false},
        {"range", range, start + " and l.DEAL_NO >= :DEAL_FROM ", {{"DEAL_FROM", "125"}}, false},
        {"from date only", fromDate, start + " and r.RFQ_DATE >= :RFQ_DATE_FROM", {{"RFQ_DATE_FROM", QDate(2024, 3, 1)}},
         true},
        {"to date, documentation", toDate, start + " and r.RFQ_DATE <= :RFQ_DATE_TO and l.STATUS = 1",
         {{"RFQ_DATE_TO", QDate(2024, 3, 31)}}, true},
        {"pending, carrier, client", parties, start + " and l.STATUS =0 and r.karvonel_id = 7 and c.client_id = 3", {},
         true},
        {"pasted text", pasted, start, {}, false},
        {"client only", client, start + " and c.client_id = 3", {}, false},
        {"date and number", dateAndNumber, start + " and l.DEAL_NO <= :DEAL_TO  and r.RFQ_DATE >= :RFQ_DATE_FROM",
         {{"DEAL_TO", "126"}, {"RFQ_DATE_FROM", QDate(2024, 3, 1)}}, false},
    };
    // SCOPED_TRACE tags each failure with the case's name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TDealFilter f = DealListFilter(c.in);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.params, c.params);
        EXPECT_EQ(f.requestsFirst, c.requestsFirst);
    }
    // The caption joins the tab's word and the carrier's name; with a number range it names the
    // lower bound instead.
    EXPECT_EQ(DealListFilter(parties).caption, "Висящи, Превозвач ЕООД");
    EXPECT_EQ(DealListFilter(range).caption, "всички, от № 125");
}

// Document numbers are bound as integers (500LL), unlike deal numbers; the invalid upper bound is
// dropped, the deal number is trimmed and matched exactly, and the date bounds CONF_DATE under the
// parameter name RFQ_DATE_TO.
TEST(DealFilters, DocumentListFiltersOnAnyDealNumberText)
{
    TDocumentFilterInput in;
    in.numberFrom = "500";
    in.numberTo = "12A";
    in.dealNo = " 125-01 ";
    in.dateTo = QDate(2024, 3, 31);
    in.tab = 1;
    in.clientId = 4;
    const TDealFilter f = DocumentListFilter(in);
    EXPECT_EQ(f.text, "1=1 and c.CONF_NO >= :CONF_FROM and c.CONF_DATE <= :RFQ_DATE_TO and c.DEAL_NO = :DEAL_NO "
                      " and c.STATUS = 0 and c.client_id = 4");
    EXPECT_EQ(f.params, (QVariantMap{{"CONF_FROM", 500LL}, {"RFQ_DATE_TO", QDate(2024, 3, 31)}, {"DEAL_NO", "125-01"}}));

    TDocumentFilterInput docs;
    docs.tab = 2;
    docs.dateFrom = QDate(2024, 1, 1);
    EXPECT_EQ(DocumentListFilter(docs).text, "1=1 and c.CONF_DATE >= :RFQ_DATE_FROM and c.STATUS = 1");
    // An empty input leaves only the neutral "1=1".
    EXPECT_EQ(DocumentListFilter({}).text, "1=1");
}

// The pick list wraps its start in "(1=1)", tests the deal date rather than the request date, and
// activeOnly keeps statuses below 2.
TEST(DealFilters, PickListHasItsOwnStartAndActiveTab)
{
    TDealPickFilterInput in;
    in.numberFrom = "125";
    in.numberTo = "126";
    in.dateFrom = QDate(2024, 3, 2);
    in.activeOnly = true;
    const TDealFilter f = DealPickFilter(in);
    EXPECT_EQ(f.text, "(1=1) and l.DEAL_NO is not null and l.RFQ_ID > 0  and l.DEAL_NO >= :DEAL_FROM "
                      " and l.DEAL_NO <= :DEAL_TO  and l.DEAL_DATE >= :RFQ_DATE_FROM and l.STATUS < 2");
    EXPECT_EQ(f.params, (QVariantMap{{"DEAL_FROM", "125"}, {"DEAL_TO", "126"}, {"RFQ_DATE_FROM", QDate(2024, 3, 2)}}));
    TDealPickFilterInput bad;
    bad.numberFrom = "12A";
    bad.dateTo = QDate(2024, 3, 9);
    // The non-numeric lower bound is dropped, leaving the date as the only added condition.
    EXPECT_EQ(DealPickFilter(bad).text, "(1=1) and l.DEAL_NO is not null and l.RFQ_ID > 0  and l.DEAL_DATE <= :RFQ_DATE_TO");
}

TEST(DealTexts, StatusesNumbersExpensesAndInformation)
{
    const QVariant null;
    EXPECT_EQ(DealStatusText(0), "Висяща");
    EXPECT_EQ(DealStatusText(1), "Докум.");
    EXPECT_EQ(DealStatusText(2), "Прикл.");
    EXPECT_EQ(DealStatusText(4), "Сторн.");
    // Status 3 and a null have no text; document and pick texts differ from the deal texts for the
    // same value, and the pick list shows none for status 4.
    EXPECT_EQ(DealStatusText(3), "");
    EXPECT_EQ(DealStatusText(null), "");
    EXPECT_EQ(DocumentStatusText(1), "Недок.");
    EXPECT_EQ(DocumentStatusText(2), "Прикл.");
    EXPECT_EQ(PickStatusText(4), "");
    // The prefix follows the contract flag: null or 0 give one prefix, 1 the other; without a
    // number the text is empty.
    EXPECT_EQ(DocumentNumberText(501, null), "П-501");
    EXPECT_EQ(DocumentNumberText(501, 0), "П-501");
    EXPECT_EQ(DocumentNumberText(502, 1), "Д-502");
    EXPECT_EQ(DocumentNumberText(null, 1), "");
    EXPECT_EQ(ExpensesText(null), "НЕ");
    EXPECT_EQ(ExpensesText(0.0), "НЕ");
    // Amounts under 0.01 and negative amounts count as no expenses: 0.004 gives the "no" text
    // while 0.01 gives "yes".
    EXPECT_EQ(ExpensesText(0.004), "НЕ");
    EXPECT_EQ(ExpensesText(-5.0), "НЕ");
    EXPECT_EQ(ExpensesText(0.01), "ДА");

    TDocumentInfoInput contract;
    contract.isContract = true;
    contract.startDate = QDate(2024, 1, 1);
    contract.endDate = QDate(2024, 12, 31);
    contract.totalDeals = 5;
    contract.totalWeight = 100.0;
    contract.countDeals = 1;
    contract.countWeight = 12.5;
    // Day padded to two digits, month not; the remainder is totals minus counted, 5 - 1 = 4 runs
    // and 100 - 12.5 = 87.5 t, with fixed runs of 14 and 15 spaces between the parts.
    EXPECT_EQ(DocumentInfoText(contract), " период: 01.1.2024 - 31.12.2024" + QString(14, ' ') + "5бр, 100t" +
                                              QString(15, ' ') + "ост. 4бр, 87.5t");
    TDocumentInfoInput conf;
    conf.truck = "CA1234AB";
    conf.loadDate = QDate(2024, 3, 10);
    conf.price = 1500.0;
    conf.description = "Плодове";
    // The document date, not the load date, picks the currency: 31.12.2025 still shows the freight
    // with two decimals and the lev suffix.
    conf.documentDate = QDate(2025, 12, 31);
    EXPECT_EQ(DocumentInfoText(conf), " влекач: CA1234AB   дата на товарене: 10.3.2024   навло: 1500.00лв   товар: Плодове");
    // A confirmation dated from the euro changeover holds its freight in euro.
    conf.documentDate = QDate(2026, 1, 1);
    EXPECT_EQ(DocumentInfoText(conf), " влекач: CA1234AB   дата на товарене: 10.3.2024   навло: 1500.00 евро   товар: Плодове");
}

}  // namespace
