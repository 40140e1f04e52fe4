// The invoice rules as tables of cases.
#include "invoicing/invoice_rules.h"

#include <gtest/gtest.h>

using namespace invoicing;

namespace {
QDate D(int y, int m, int d) { return QDate(y, m, d); }
}  // namespace

// The proposed domestic number is the highest number among invoices dated in today's year plus
// one, so invoice dates in earlier or later years are ignored, and so is the order of the dates
// within the year.
TEST(InvoiceRules, NumberProposals)
{
    // Every case is judged against this fixed day, so its year, 2026, decides which rows count
    // toward the proposal.
    const QDate today = D(2026, 3, 10);
    struct Case {
        const char *what;
        std::vector<TNumberedInvoice> rows;
        // With #9 on 10 March and #10 back-dated to 9 March, the proposal is 11 rather than 10:
        // the highest number wins, not the latest date.
        qint64 expected;
    } cases[] = {
        {"no invoice", {}, 1},
        {"only an earlier year", {{D(2025, 12, 31), 412}}, 1},
        {"7 and 9 on one day", {{D(2026, 3, 9), 7}, {D(2026, 3, 9), 9}}, 10},
        {"#10 back-dated before #9", {{D(2026, 3, 10), 9}, {D(2026, 3, 9), 10}}, 11},
        {"a later year does not count", {{D(2027, 1, 2), 50}, {D(2026, 1, 2), 3}}, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProposeInvoiceNumber(c.rows, today), c.expected) << c.what;
    // The foreign series has no year rule: an empty list gives 1, and {3, 17, 5} gives 17 + 1 = 18
    // whatever the order.
    EXPECT_EQ(ProposeForeignInvoiceNumber({}), 1);
    EXPECT_EQ(ProposeForeignInvoiceNumber({3, 17, 5}), 18);
}

TEST(InvoiceRules, NumberTexts)
{
    // Leading zeros are accepted and dropped, as in the ten-digit padded form that
    // PadInvoiceNumber produces.
    EXPECT_EQ(ParseInvoiceNumber("0000000042"), 42);
    EXPECT_EQ(ParseInvoiceNumber("2147483647"), 2147483647);
    // Refused: empty text, zero written as one or ten digits, anything above 2147483647, eleven
    // digits, a letter, a sign or a decimal point.
    for (const char *bad : {"", "0", "0000000000", "2147483648", "99999999999", "12a", "-5", "1.5"})
        EXPECT_FALSE(ParseInvoiceNumber(QString::fromUtf8(bad))) << bad;
    // The short form accepts at most nine digits, so 999999999 passes and 1000000000 does not.
    EXPECT_EQ(ParseShortNumber("999999999"), 999999999);
    EXPECT_FALSE(ParseShortNumber("1000000000"));
    EXPECT_FALSE(ParseShortNumber(""));
    EXPECT_EQ(PadInvoiceNumber(42), "0000000042");
}

// Each row gives the sum of the lines, the VAT rate as a fraction and as the caption text, then
// the expected rounded amounts, their printed texts and the VAT caption.
TEST(InvoiceRules, TotalsAndFooters)
{
    struct Case {
        double lines, rate;
        const char *rateText;
        double net, vat, total;
        const char *netText, *vatText, *totalText, *caption;
    } cases[] = {
        {0, 0.2, "20", 0, 0, 0, "-", "-", "-", "ДДС(20%):"},
        {-5, 0.2, "20", -5, -1, -6, "-", "-", "-", "ДДС(20%):"},
        {100, 0, "0", 100, 0, 100, "100.00", "0.00", "100.00", "ДДС(0%):"},
        {10.125, 0.2, "20", 10.13, 2.03, 12.16, "10.13", "2.03", "12.16", "ДДС(20%):"},
        {1000, 0.09, "9", 1000, 90, 1090, "1000.00", "90.00", "1090.00", "ДДС(9%):"},
    };
    for (const auto &c : cases) {
        // The caption is built from the rate text, not from the fraction: a rate of 0.09 prints as
        // "9%" only because "9" is passed.
        const auto t = InvoiceTotals(c.lines, c.rate, QString::fromUtf8(c.rateText));
        // 10.125 rounds to a net of 10.13; 10.13 × 0.2 = 2.026 rounds to 2.03; the total 10.13 +
        // 2.03 = 12.16, so VAT is taken from the rounded net.
        EXPECT_DOUBLE_EQ(t.net, c.net) << c.lines;
        EXPECT_DOUBLE_EQ(t.vat, c.vat) << c.lines;
        EXPECT_DOUBLE_EQ(t.total, c.total) << c.lines;
        // A zero or negative net still keeps its numbers (−5, −1, −6) but prints "-" in all three
        // texts.
        EXPECT_EQ(t.netText, QString::fromUtf8(c.netText));
        EXPECT_EQ(t.vatText, QString::fromUtf8(c.vatText));
        EXPECT_EQ(t.totalText, QString::fromUtf8(c.totalText));
        EXPECT_EQ(t.vatCaption, QString::fromUtf8(c.caption));
    }
}

TEST(InvoiceRules, VatRateTexts)
{
    EXPECT_EQ(ParseVatRate("20"), 20.0);
    EXPECT_EQ(ParseVatRate("0"), 0.0);
    EXPECT_EQ(ParseVatRate("9.5"), 9.5);
    // Leading zeros are allowed up to ten characters in all; the eleven-character "00000000020" in
    // the list below is refused.
    EXPECT_EQ(ParseVatRate("0000000020"), 20.0);
    // Only a dot separates decimals, so "2,5" fails; a repeated dot, a sign, letters, a lone dot
    // and empty text fail as well.
    for (const char *bad : {"", "00000000020", "abc", "2,5", "1.2.3", "-1", "."})
        EXPECT_FALSE(ParseVatRate(QString::fromUtf8(bad))) << bad;
}

TEST(InvoiceRules, PrintRowsAndCapacity)
{
    // A text of up to 44 characters takes one print row, and the 45th character pushes it onto a
    // second row.
    EXPECT_EQ(PrintRowWeight(QString(44, u'а')), 1);
    EXPECT_EQ(PrintRowWeight(QString(45, u'а')), 2);
    // With page size "1", 8 rows fit and 9 give the warning; with size "2" the limit is 46, and
    // the two sizes open with different warning headers.
    EXPECT_TRUE(CheckPrintCapacity("1", 8).isEmpty());
    EXPECT_TRUE(CheckPrintCapacity("1", 9).startsWith("Внимание !!!!!\r\n"));
    EXPECT_TRUE(CheckPrintCapacity("2", 46).isEmpty());
    EXPECT_TRUE(CheckPrintCapacity("2", 47).startsWith("Внимание!\r\n"));
    // An empty page size still yields a warning at 47 rows, and it ends with the same closing
    // sentence.
    EXPECT_TRUE(CheckPrintCapacity("", 47).endsWith("да се съберат на една страница!"));
}

TEST(InvoiceRules, LinesAndLoaderCaptions)
{
    // The line keeps the double space after "Превоз" and prints the weight without trailing zeros,
    // as 12500 and 0.5 show.
    EXPECT_EQ(LoadLineText("Германия", "България", 12500),
              "Превоз  от Германия до България на товар с бр. тегло 12500 кг.");
    // Empty place names are not replaced, so the spaces that frame them remain.
    EXPECT_EQ(LoadLineText("", "", 0.5), "Превоз  от  до  на товар с бр. тегло 0.5 кг.");
    // The due date prints as dd/MM/yyyy, and the value and freight are printed with two decimals.
    EXPECT_EQ(LoaderCaption("Клиент ООД", "Германия", "България", D(2009, 3, 5), "EUR", 1200.5, 2347.99),
              "Клиент ООД, от: Германия, до: България, падеж: 05/03/2009, валута: EUR, стойност: 1200.50, "
              "навло: 2347.99");
    // Empty or blank place names, a null due date, an empty currency, a value that rounds to 0.00
    // (0.004) and a zero freight each print "--".
    EXPECT_EQ(LoaderCaption("Клиент ООД", "", " ", QDate(), "", 0.004, 0),
              "Клиент ООД, от: --, до: --, падеж: --, валута: --, стойност: --, навло: --");
}

TEST(InvoiceRules, ClampPayment)
{
    struct Case {
        // remaining is what is still unpaid on the invoice; expected is the amount kept after
        // clamping; cut tells whether it was lowered.
        double amount, remaining, expected;
        // The rows below show that the cut is judged after rounding to cents: 600.004 against 600
        // is not cut, 600.01 is, and 0.1 + 0.2 against 0.3 is not cut despite binary noise.
        bool cut;
    } cases[] = {
        {600, 600, 600, false}, {700, 600, 600, true}, {600.004, 600, 600, false},
        {600.01, 600, 600, true}, {0.1 + 0.2, 0.3, 0.3, false}, {10, 12.155, 10, false},
    };
    for (const auto &c : cases) {
        // An amount below what remains, such as 10 against 12.155, passes unchanged.
        const auto r = ClampPayment(c.amount, c.remaining);
        EXPECT_DOUBLE_EQ(r.amount, c.expected) << c.amount << " / " << c.remaining;
        EXPECT_EQ(r.cut, c.cut) << c.amount << " / " << c.remaining;
    }
}

TEST(InvoiceRules, ListFilters)
{
    // With no tab restriction, dates or client, the text is only the neutral "(1=1)", with no
    // parameters and no caption.
    auto f = InvoiceFilter(InvoiceTab::All, {}, {}, {});
    EXPECT_EQ(f.text, "(1=1)");
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_TRUE(f.params.isEmpty());
    EXPECT_EQ(f.caption, "");

    // Each given condition appends "and (...)" with a named parameter in the order tab, from, to,
    // client, and the caption lists them in the same order.
    f = InvoiceFilter(InvoiceTab::Pending, D(2026, 3, 1), D(2026, 3, 31), "O'Brien ООД");
    EXPECT_EQ(f.text, "(1=1) and (IS_WAITING = 1) and (IDATE >= :F_DATE_FROM) and (IDATE <= :F_DATE_TO) "
                      "and (COMPANY = :F_CLIENT)");
    // The client name travels as a parameter, so its apostrophe never enters the SQL text.
    EXPECT_EQ(f.params.value("F_CLIENT").toString(), "O'Brien ООД");
    EXPECT_EQ(f.params.value("F_DATE_FROM").toDate(), D(2026, 3, 1));
    EXPECT_EQ(f.caption, "Чакащи  от дата 01/03/2026 до дата 31/03/2026 за клиент O'Brien ООД");

    // A Cancelled tab filters on IS_WAITING = 2 where Pending uses 1; a missing from-date drops
    // that clause and its caption part.
    f = InvoiceFilter(InvoiceTab::Cancelled, {}, D(2026, 1, 5), {});
    EXPECT_EQ(f.text, "(1=1) and (IS_WAITING = 2) and (IDATE <= :F_DATE_TO)");
    EXPECT_EQ(f.caption, "Анулирани  до дата 05/01/2026");
    // The Issued tab adds no clause here, only its caption.
    EXPECT_EQ(InvoiceFilter(InvoiceTab::Issued, {}, {}, {}).caption, "Издадени");

    // The foreign filter matches the client by its id in CUSTOMER_ID but shows the name in the
    // caption, and it has no tab part.
    f = ForeignInvoiceFilter(D(2026, 2, 1), {}, 7, "Kunde GmbH");
    EXPECT_EQ(f.text, "(1=1) and (IDATE >= :F_DATE_FROM) and (CUSTOMER_ID = :F_CLIENT)");
    EXPECT_EQ(f.params.value("F_CLIENT").toInt(), 7);
    EXPECT_EQ(f.caption, "от дата 01/02/2026 за клиент Kunde GmbH");
}

TEST(InvoiceRules, QuickPeriods)
{
    using K = QuickPeriodKind;
    // For each kind and today, the expected first and last day of the period, both inclusive.
    struct Case {
        K kind;
        QDate today, from, to;
    } cases[] = {
        {K::Today, D(2026, 3, 10), D(2026, 3, 10), D(2026, 3, 10)},
        {K::Yesterday, D(2026, 3, 1), D(2026, 2, 28), D(2026, 2, 28)},
        {K::ThisWeek, D(2026, 3, 10), D(2026, 3, 9), D(2026, 3, 15)},    // a Tuesday
        {K::ThisWeek, D(2026, 3, 9), D(2026, 3, 9), D(2026, 3, 15)},     // a Monday
        {K::ThisWeek, D(2026, 3, 15), D(2026, 3, 16), D(2026, 3, 22)},   // a Sunday: the next week
        {K::ThisMonth, D(2024, 2, 29), D(2024, 2, 1), D(2024, 2, 29)},
        {K::ThisMonth, D(2026, 12, 31), D(2026, 12, 1), D(2026, 12, 31)},
    };
    for (const auto &c : cases) {
        // The week runs Monday to Sunday, except that on a Sunday the following week is returned
        // (15 March gives 16–22 March); months end on their true last day, 29 February in a leap
        // year.
        const auto [from, to] = QuickPeriod(c.kind, c.today);
        EXPECT_EQ(from, c.from) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(to, c.to) << c.today.toString(Qt::ISODate).toStdString();
    }
}

TEST(InvoiceRules, BicAndPowerOfAttorney)
{
    EXPECT_EQ(InvoiceBic("UNCRBGSF"), "UNCRBGSF");
    // An eleven-character code with the "XXX" branch is cut to its first eight characters; any
    // other branch suffix is refused.
    EXPECT_EQ(InvoiceBic("UNCRBGSFXXX"), "UNCRBGSF");
    EXPECT_FALSE(InvoiceBic("UNCRBGSF123"));
    EXPECT_EQ(LaData("", D(2026, 3, 5)), "");
    // The number and the date are joined with "/", and the date is dd.M.yyyy, with no leading zero
    // on the month.
    EXPECT_EQ(LaData("17", D(2026, 3, 5)), "17/05.3.2026");
    // Counts the flags that are true.
    EXPECT_EQ(ChecksCount(true, false, true), 2);
}

TEST(InvoiceRules, IssuedInvoicePrintValues)
{
    TInvoicePrintInput in;
    in.number = 42;
    in.date = D(2026, 3, 5);
    in.company = "Клиент ООД";
    in.dannum = "121212121";
    in.bulstat = "BG121212121";
    in.sumOfLines = 10.125;
    in.rate = 0.2;
    in.rateText = "20";
    // A ticked requested-VAT box prints "1" and its details, while the details of the unticked
    // other box are blanked even when stale text remains.
    in.requestedVat = true;
    in.rvDetails = "чл. 82";
    in.nvDetails = "stale text of an unticked box";
    // Payment in cash is the default, so the bank name is not printed.
    in.bankName = "Банка";  // cash: the bank keys stay empty
    auto v = BuildInvoicePrintValues(in);
    // Exactly 40 keys, all under the PRN_INVOICE: band prefix.
    EXPECT_EQ(v.size(), 40);
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        EXPECT_TRUE(it.key().startsWith("PRN_INVOICE:")) << it.key().toStdString();
    EXPECT_EQ(v["PRN_INVOICE:INVOICENO"], "0000000042");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEDATE"], "05.3.2026");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEDNUM"], "121212121");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEBULSTAT"], "BG121212121");
    EXPECT_EQ(v["PRN_INVOICE:INVOICESUM"], "10.13");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEVAT"], "2.03");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEGRTOT"], "12.16");
    // Dated 5 March 2026, the total of 12.16 is spelled in euro and euro cents.
    EXPECT_EQ(v["PRN_INVOICE:INVOICESPCASH"], "дванадесет евро и 16 евроцента");
    EXPECT_EQ(v["PRN_INVOICE:INVOICENOTIFY"], "");
    EXPECT_EQ(v["PRN_INVOICE:INVOICESELLDATE"], "");
    EXPECT_EQ(v["PRN_INVOICE:INVOICECRDPUB"], "");
    EXPECT_EQ(v["PRN_INVOICE:INVOICE_RQVAT"], "1");
    EXPECT_EQ(v["PRN_INVOICE:INVOICE_RQDETAIL"], "чл. 82");
    EXPECT_EQ(v["PRN_INVOICE:INVOICE_NVDETAIL"], "");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEIN_CASH"], "1");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEBANK"], "");
    EXPECT_EQ(v["PRN_INVOICE:PSONLYCOPY"], "0");
    EXPECT_EQ(v["PRN_INVOICE:CHECKS"].toInt(), 1);

    // A notification of type 0 prints "КРЕДИТНО", with the referred number padded to ten digits
    // and its date in the dd.M.yyyy form.
    in.notification = true;
    in.notifType = 0;
    in.referredNumber = "17";
    in.referredDate = D(2026, 2, 1);
    // Choosing the bank turns the cash flag to "2" and lets the bank name and account through.
    in.bank = true;
    in.bankCode = "UNCRBGSF";
    in.account = "BG80BNBG96611020345678";
    in.sellDate = D(2026, 3, 4);
    in.laNumber = "5";
    in.laDate = D(2026, 1, 2);
    in.copy = true;
    // The same input, rebuilt after the changes; keys that no longer apply are filled again from
    // scratch.
    v = BuildInvoicePrintValues(in);
    EXPECT_EQ(v["PRN_INVOICE:INVOICENOTIFY"], "КРЕДИТНО");
    EXPECT_EQ(v["PRN_INVOICE:INVOICENOTIFNUM"], "0000000017");
    EXPECT_EQ(v["PRN_INVOICE:INVOICENOTIFDATE"], "01.2.2026");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEIN_CASH"], "2");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEBANK"], "Банка");
    EXPECT_EQ(v["PRN_INVOICE:INVOICEBACCOUNT"], "BG80BNBG96611020345678");
    EXPECT_EQ(v["PRN_INVOICE:INVOICESELLDATE"], "04.3.2026");
    EXPECT_EQ(v["PRN_INVOICE:INVOICE_LADATA"], "5/02.1.2026");
    EXPECT_EQ(v["PRN_INVOICE:PSONLYCOPY"], "1");
}

TEST(InvoiceRules, CurrencyWordsAndLevaEquivalentFollowTheInvoiceDate)
{
    // 120.05 × 1.95583 = 234.797…, printed as 234.80.
    const char *const equivalent = "Равностойност в лева: 234.80 лв. (по фиксирания курс 1.95583 лв. за 1 евро)";
    struct Case {
        QDate date, dualDisplayEnd;
        const char *code, *currency, *words, *equivalent;
    } cases[] = {
        {D(2025, 12, 31), {}, "BGN", "лв.", "сто и двадесет лева и 05 ст.", ""},
        {D(2026, 1, 1), {}, "EUR", "евро", "сто и двадесет евро и 05 евроцента", equivalent},
        {D(2026, 8, 8), {}, "EUR", "евро", "сто и двадесет евро и 05 евроцента", equivalent},
        {D(2026, 8, 9), {}, "EUR", "евро", "сто и двадесет евро и 05 евроцента", ""},
        {D(2026, 8, 9), D(2026, 12, 31), "EUR", "евро", "сто и двадесет евро и 05 евроцента", equivalent},
        {D(2025, 12, 31), D(2026, 12, 31), "BGN", "лв.", "сто и двадесет лева и 05 ст.", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        TInvoicePrintInput in;
        in.date = c.date;
        in.dualDisplayEnd = c.dualDisplayEnd;
        // 100.04 × 0.2 = 20.008, which rounds to 20.01, and 100.04 + 20.01 = 120.05.
        in.sumOfLines = 100.04;  // VAT 20.01, total 120.05
        in.rate = 0.2;
        in.rateText = "20";
        const auto v = BuildInvoicePrintValues(in);
        // The currency switches from BGN on 31 December 2025 to EUR on 1 January 2026.
        EXPECT_EQ(InvoiceCurrency(c.date).code, QString::fromUtf8(c.code));
        EXPECT_EQ(v["PRN_INVOICE:INVOICEGRTOT"], "120.05");
        EXPECT_EQ(v["PRN_INVOICE:INVOICECURRENCY"], QString::fromUtf8(c.currency));
        EXPECT_EQ(v["PRN_INVOICE:INVOICESPCASH"], QString::fromUtf8(c.words));
        // The leva equivalent is printed for euro invoices through 8 August 2026 and disappears on
        // 9 August, unless dualDisplayEnd extends it; a leva invoice never gets one, even when
        // dualDisplayEnd is set.
        EXPECT_EQ(v["PRN_INVOICE:INVOICEEQUIVALENT"], QString::fromUtf8(c.equivalent));
    }
}

TEST(InvoiceRules, FreightOfALoaderFromTheOtherSideOfTheDay)
{
    // The loader's freight, the date of its document, the invoice date, the expected freight in
    // the invoice's currency, and whether a notice is expected.
    struct Case {
        const char *what;
        double price;
        QDate document, invoice;
        double expected;
        bool told;
    } cases[] = {
        {"leva into euro", 2000, D(2025, 12, 15), D(2026, 1, 2), 1022.58, true},
        {"euro into leva", 1022.58, D(2026, 1, 5), D(2025, 12, 31), 1999.99, true},
        {"same side", 2000, D(2025, 6, 1), D(2025, 12, 31), 2000, false},
        {"both in euro", 12.345, D(2026, 1, 1), D(2026, 9, 1), 12.345, false},
        {"no document date", 2000, QDate(), D(2026, 1, 2), 2000, false},
        {"no price", 0, D(2025, 12, 15), D(2026, 1, 2), 0, false},
    };
    for (const Case &c : cases) {
        // 2000 leva / 1.95583 = 1022.584… gives 1022.58 euro; back the other way, 1022.58 ×
        // 1.95583 = 1999.993 gives 1999.99 leva, so the two directions do not restore each other.
        const TFreightPrice f = FreightInInvoiceCurrency(c.price, c.document, c.invoice);
        EXPECT_DOUBLE_EQ(f.price, c.expected) << c.what;
        // A notice appears only when a conversion happens; the same side, a null document date or
        // a zero price leave the price as given, without rounding, as 12.345 shows.
        EXPECT_EQ(!f.notice.isEmpty(), c.told) << c.what;
    }
    // The notice names the original amount, the document date, the fixed rate and the converted
    // euro amount on two CRLF-separated lines.
    EXPECT_EQ(FreightInInvoiceCurrency(2000, D(2025, 12, 15), D(2026, 1, 2)).notice,
              "Навлото на товародателя е 2000.00 лв. (документ от 15.12.2025), а фактурата е в евро.\r\n"
              "Редът \"Навло\" е превърнат по фиксирания курс 1.95583: 1022.58 евро.");
}

TEST(InvoiceRules, ForeignInvoicePrintValues)
{
    TForeignPrintInput in;
    in.number = "0000000012";
    in.date = D(2009, 3, 10);
    in.ourRefNo = "7";
    in.ourRefDate = D(2009, 3, 1);
    in.yourRefNo = "12";
    in.yourRefDate = D(2009, 3, 5);
    in.arrivalDate = D(2009, 3, 20);
    in.currency = "EUR";
    in.currencyValue = 1200.5;
    in.days = "30";
    in.clientName = "Kunde GmbH";
    in.clientAddress = "Hauptstr. 1";
    in.clientCountry = "Германия";
    auto v = BuildForeignInvoicePrintValues(in);
    // The foreign print set has 13 keys under the FORINV: prefix.
    EXPECT_EQ(v.size(), 13);
    // The invoice date uses the English month name and a two-digit year; the references join the
    // number and a "dd - MM - yy" date with "/".
    EXPECT_EQ(v["FORINV:IDATE"], "10 - March - 09");
    EXPECT_EQ(v["FORINV:OURREF"], "7/01 - 03 - 09");
    EXPECT_EQ(v["FORINV:YOURREF"], "12/05 - 03 - 09");
    EXPECT_EQ(v["FORINV:ARRDATE"], "20/03/09");
    EXPECT_EQ(v["FORINV:PAYSUM"], "1200.50");
    // The client's name, address and country are joined with CRLF into one block.
    EXPECT_EQ(v["FORINV:CLIENT_ADDRESS"], "Kunde GmbH\r\nHauptstr. 1\r\nГермания");
    struct Case {
        const char *no;
        QDate date;
        const char *expected;
    } refs[] = {{"", D(2009, 3, 5), "05 - 03 - 09"}, {"12", QDate(), "12"}, {"", QDate(), ""}};
    // A reference with only a date prints the date alone, with no slash; only a number prints the
    // number; with neither it is empty.
    for (const auto &c : refs) {
        in.yourRefNo = QString::fromUtf8(c.no);
        in.yourRefDate = c.date;
        EXPECT_EQ(BuildForeignInvoicePrintValues(in)["FORINV:YOURREF"], QString::fromUtf8(c.expected));
    }
    // The month name is spelled in English.
    EXPECT_EQ(ForeignLongDate(D(2026, 12, 1)), "01 - December - 26");
}
