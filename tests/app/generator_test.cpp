// The data generator: one small generated database checked against the rules
// the screens keep, and the command line's refusals.

#include "app/gen/generator.h"

#include "masterdata/shared_ops.h"
#include "app/tdm_counters.h"
#include "db/db_value.h"
#include "db/statement.h"
#include "framework/data/basedm.h"
#include "framework/text/business_utils.h"
#include "framework/text/national_currency.h"
#include "framework/text/win1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <tuple>

namespace {

// Uses the folder named by KARVONEL_TEST_DIR, creating it first; when the variable is unset or
// empty, it uses the system temp folder.
QString testRoot()
{
    const QByteArray dir = qgetenv("KARVONEL_TEST_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(QString::fromLocal8Bit(dir));
    return dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir);
}

// Amounts are compared as whole cents from MoneyCents rather than as doubles.
std::int64_t cents(const QVariant &v) { return MoneyCents(v.toDouble()); }

// Checks IBAN validation and building, then checks that the generated holiday lists hold the
// expected days without repeats.
TEST(Generator, IbansAndHolidays)
{
    struct Case { const char *iban; bool valid; };
    const Case cases[] = {
        {"GB82WEST12345698765432", true},
        {"BG80BNBG96611020345678", true},
        {"BG80 BNBG 9661 1020 3456 78", true},
        {"BG81BNBG96611020345678", false},   // check digits wrong
        {"BG80BNBG96611020345679", false},   // one digit changed
        {"80BNBG96611020345678", false},
        {"", false},
    };
    // The case's string is printed on failure, so a wrong verdict names its IBAN.
    for (const Case &c : cases)
        EXPECT_EQ(gen::IsValidIban(QString::fromLatin1(c.iban)), c.valid) << c.iban;
    // MakeIban puts the two check digits after the country code; both IBANs built here are also
    // valid cases in the table above.
    EXPECT_EQ(gen::MakeIban("BG", "BNBG96611020345678"), QStringLiteral("BG80BNBG96611020345678"));
    EXPECT_EQ(gen::MakeIban("GB", "WEST12345698765432"), QStringLiteral("GB82WEST12345698765432"));

    // Orthodox Easter: 5 May 2024 (1 May and 6 May fall inside), 20 April 2025.
    const QList<QDate> y2024 = gen::BulgarianHolidays(2024);
    for (const QDate &d : {QDate(2024, 5, 3), QDate(2024, 5, 4), QDate(2024, 5, 5), QDate(2024, 5, 6),
                           QDate(2024, 3, 3), QDate(2024, 12, 26)})
        EXPECT_TRUE(y2024.contains(d)) << d.toString(Qt::ISODate).toStdString();
    // A set of the days as large as the list proves that no day is listed twice.
    EXPECT_EQ(QSet<QDate>(y2024.begin(), y2024.end()).size(), y2024.size());
    const QList<QDate> y2025 = gen::BulgarianHolidays(2025);
    for (const QDate &d : {QDate(2025, 4, 18), QDate(2025, 4, 21)})
        EXPECT_TRUE(y2025.contains(d));
    // The 2025 list is pinned to exactly 14 days, so an extra or missing holiday fails here.
    EXPECT_EQ(y2025.size(), 14);
}

// Each bad command line must exit with status 1 and print a message containing the case's phrase.
// Afterwards the folder must hold only the file that existed before, unchanged.
TEST(Generator, RefusesBadInputAndLeavesNothing)
{
    QTemporaryDir dir(testRoot() + QStringLiteral("/gen-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // A file that already exists is one refusal case; its content "keep" is checked at the end to
    // show it was not overwritten.
    const QString existing = dir.filePath("existing.fdb");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    const QString fresh = dir.filePath("new.fdb");
    struct Case { QStringList args; const char *says; };
    const Case cases[] = {
        {{existing}, "exists already"},
        {{"--scale", "0", fresh}, "--scale must be a positive whole number"},
        {{"--scale", "-3", fresh}, "--scale must be a positive whole number"},
        {{"--years", "1.5", fresh}, "--years must be a positive whole number"},
        {{"--years", "five", fresh}, "--years must be a positive whole number"},
        {{"--seed", "x", fresh}, "--seed must be a whole number"},
        {{dir.filePath("missing/sub/out.fdb")}, "cannot write in the folder"},
    };
    for (const Case &c : cases) {
        QString said;
        // The first callback discards its lines; the second collects them into said, which must
        // contain the expected phrase.
        const int status = gen::RunCommandLine(
            c.args, [](const QString &) {}, [&](const QString &line) { said += line; });
        EXPECT_EQ(status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    }
    // Hidden files are listed too, so a leftover temporary or partial database would also fail the
    // check.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{"existing.fdb"});
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

// A tenth of a year at scale 1, ending on a fixed day: three weeks of leva
// and two of euro.
class GeneratedDatabase : public ::testing::Test
{
protected:
    // Generates 36 days ending 15 January 2026 at scale 1 with seed 7, then connects to the file.
    // The euro day, 1 January, falls inside this span, so both currencies appear.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        options.days = 36;
        options.scale = 1;
        options.seed = 7;
        options.until = QDate(2026, 1, 15);
        path = dir.filePath("gen.fdb");
        // Generate must run before Connect, since the data module opens the file that Generate
        // writes.
        gen::Generate(path, options);
        dm.IBDatabase.Params.database = path;
        dm.ConnectPauseMs = 0;
        ASSERT_TRUE(dm.Connect());
    }
    void TearDown() override { dm.Disconnect(); }

    int count(const QString &sql) { return dm.QueryInteger(sql); }
    // Runs sql in the data module's open transaction and fetches every row at once.
    std::vector<db::Row> rows(const QString &sql)
    {
        db::Statement st(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), sql);
        db::Cursor c = st.open();
        return c.fetchAll();
    }

    // Every expected entry with the date and foreign currency of the
    // document its freight comes from (the confirmation or contract of a
    // client entry, the request of a carrier entry) and its currency's code.
    static constexpr const char *EntriesWithDocuments =
        "select i.IO_TYPE, i.RFQ_ID, i.RFQ_LOADS_ID, i.AMT, i.AMT_BG, i.VAT, i.AMT_TOTAL, i.CURRENCY, i.DUE_AMOUNT, "
        "c.CONF_DATE, c.KV_CURRENCY_TYPE, (select TYPE from CURRENCIES where ID = i.CURRENCY), i.PDATE, "
        "i.INVOICE_DATE from RFQ_INVOICES i join RFQ_LOADS l on l.ID = i.RFQ_LOADS_ID join RFQ_CONFIRM c on c.ID = l.RFQ_ADDRESS_ID "
        "where i.IO_TYPE = 1 union all "
        "select i.IO_TYPE, i.RFQ_ID, i.RFQ_LOADS_ID, i.AMT, i.AMT_BG, i.VAT, i.AMT_TOTAL, i.CURRENCY, i.DUE_AMOUNT, "
        "r.RFQ_DATE, r.KV_CURRENCY_TYPE, (select TYPE from CURRENCIES where ID = i.CURRENCY), i.PDATE, "
        "i.INVOICE_DATE from RFQ_INVOICES i join RFQ r on r.ID = i.RFQ_ID where i.IO_TYPE = 2";

    // The expected (unposted) entries: (io, request, load) -> amounts. An
    // entry in the national currency counts by the currency of its
    // document's date, whichever national key the refresh wrote.
    using Key = std::tuple<int, int, int>;
    using Amounts = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, int, std::int64_t>;
    // Rows with PDATE set are posted and are skipped. Each remaining row maps its (io, request,
    // load) key to its amounts in cents and its currency.
    std::map<Key, Amounts> unpostedEntries()
    {
        const int bgn = CurrencyIdByCode(dm, QStringLiteral("BGN"));
        std::map<Key, Amounts> m;
        for (const db::Row &r : rows(QString::fromLatin1(EntriesWithDocuments))) {
            if (!db::isNull(r[12]))
                continue;
            int currency = r[7].toInt();
            // A BGN key is replaced by the key for NationalCurrency's code on the document date
            // (column 9). An entry keyed BGN and one keyed by that code therefore compare equal.
            if (currency == bgn)
                currency = CurrencyIdByCode(dm, NationalCurrency(r[9].toDate()).code);
            // A later row with the same key overwrites the earlier one.
            m[{r[0].toInt(), r[1].toInt(), r[2].toInt()}] =
                Amounts{cents(r[3]), cents(r[4]), cents(r[5]), cents(r[6]), currency, cents(r[8])};
        }
        return m;
    }

    // Members are destroyed in reverse order, so dm goes before dir removes the folder.
    QTemporaryDir dir{testRoot() + QStringLiteral("/gen-XXXXXX")};
    gen::Options options;
    QString path;
    TBaseDM dm;
};

// Checks one generated database block by block. SCOPED_TRACE names the block in any failure, and
// an ASSERT inside a loop stops the test at the first bad row.
TEST_F(GeneratedDatabase, KeepsTheRulesOfTheScreens)
{
    // The counts the options promise, compared below with each table's actual row count.
    const gen::Counts want = gen::ExpectedCounts(options);
    {
        SCOPED_TRACE("the promised counts");
        EXPECT_EQ(want.requests, 196);  // 10 000 in five years, an even count
        const std::pair<const char *, int> tables[] = {
            {"select count(*) from CLIENTS", want.clients},
            {"select count(*) from KARVONELS", want.carriers},
            {"select count(*) from RFQ", want.requests},
            {"select count(*) from RFQ_LOADS where RFQ_ID > 0", want.loads},
            {"select count(*) from INVOICES", want.issuedInvoices},
            {"select count(*) from INT_INVOICE", want.foreignInvoices},
            {"select count(*) from KARVONEL_INVOICES", want.carrierInvoices},
            {"select count(*) from CHARGE_INVOICES", want.expenseInvoices},
            {"select count(*) from TRANSPORT", want.transportOffers},
            {"select count(*) from CARGO", want.cargoOffers},
        };
        // Each failure prints the query that counted wrong.
        for (const auto &[sql, n] : tables)
            EXPECT_EQ(count(QString::fromLatin1(sql)), n) << sql;
        // These tables need only be non-empty.
        for (const char *table : {"COUNTRIES", "COUNTRY_NEIGHBOURING", "CITIES", "TRUCK_TYPES", "DOUANES",
                                  "REPORT_CLAUSES", "HOLIDAYS", "CONTACTINFO", "KARVONEL_CONTACTINFO",
                                  "CLIENT_CONTACTORS", "BANK_ACCOUNTS", "KARVONEL_ACCOUNTS", "KARVONEL_TRUCKS",
                                  "ACTIVITIES", "RFQ_CONFIRM", "RFQ_EXPENSES", "RFQ_PAYMENTS", "INVOICE_DETAILS",
                                  "INVOICE_PAYMENTS", "CRGINV_DETAILS", "TRANSPORT_TRUCKS", "RFQ_ADDRESSES",
                                  "LOAD_CHARGES", "MRU_ITEMS"})
            EXPECT_GT(count(QStringLiteral("select count(*) from ") + QLatin1String(table)), 0) << table;
        // Statuses as a company's: most closed, the newest open, some cancelled.
        EXPECT_GT(count("select count(*) from RFQ where STATUS = 2"), 0);
        EXPECT_GT(count("select count(*) from RFQ where STATUS = 0"), 0);
        EXPECT_GT(count("select count(*) from RFQ where STATUS = 1"), 0);
        EXPECT_GT(count("select count(*) from RFQ_CONFIRM where IS_CONTRACT = 1"), 0);
    }
    {
        SCOPED_TRACE("deal numbers");
        // As many distinct deal numbers as loads means that no two loads share one.
        EXPECT_EQ(count("select count(distinct DEAL_NO) from RFQ_LOADS where RFQ_ID > 0"), want.loads);
        // A deal number is RFQ_NO_D, a dash and the load number padded to two digits; DEAL_NO_I is
        // RFQ_NO followed by the same two digits, as an integer. For example, request 1234, load 3
        // and an RFQ_NO_D equal to RFQ_NO give 1234-03 and 123403.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID "
                        "where l.DEAL_NO <> r.RFQ_NO_D || '-' || lpad(l.LOAD_NUMBER, 2, '0') "
                        "or l.DEAL_NO_I <> cast(r.RFQ_NO || lpad(l.LOAD_NUMBER, 2, '0') as integer)"),
                  0);
        // Some requests carry the B suffix in both RFQ_NO2 and RFQ_NO_D.
        EXPECT_GT(count("select count(*) from RFQ where RFQ_NO2 = 'B' and RFQ_NO_D = RFQ_NO || 'B'"), 0);
    }
    {
        SCOPED_TRACE("valid IBANs");
        // Every stored account code must pass the same IBAN check as the unit cases.
        for (const char *table : {"BANK_ACCOUNTS", "KARVONEL_ACCOUNTS"}) {
            for (const db::Row &r : rows(QStringLiteral("select ACCOUNT_CODE from ") + QLatin1String(table)))
                ASSERT_TRUE(gen::IsValidIban(r[0].toString())) << r[0].toString().toStdString();
        }
    }
    {
        SCOPED_TRACE("money by the one rule");
        // Register entries, expenses: VAT 20 % of the net or none, total = net + VAT, due = total - paid.
        EXPECT_EQ(count("select count(*) from RFQ_INVOICES where AMT_TOTAL is null"), 0);
        // Expenses read 0 as paid and AMT_TOTAL as due, so only the VAT and total rules can fail
        // for them.
        for (const char *sql :
             {"select AMT_BG, VAT, AMT_TOTAL, coalesce(PAID_AMOUNT, 0), DUE_AMOUNT from RFQ_INVOICES",
              "select AMT_BG, VAT, AMT_TOTAL, 0, AMT_TOTAL from RFQ_EXPENSES"}) {
            for (const db::Row &r : rows(QString::fromLatin1(sql))) {
                const double net = r[0].toDouble(), vat = r[1].toDouble();
                // A net of 123.45 allows VAT of either 0 or 24.69; any other value fails.
                ASSERT_TRUE(MoneyCents(vat) == 0 || MoneyCents(vat) == MoneyCents(roundx2(net * 0.2))) << sql;
                // The total is checked in cents as net plus VAT, for example 123.45 + 24.69 =
                // 148.14.
                ASSERT_EQ(cents(r[2]), MoneyCents(net) + MoneyCents(vat)) << sql;
                // Due is total less paid: a total of 148.14 with 100.00 paid must leave 48.14.
                ASSERT_EQ(cents(r[4]), cents(r[2]) - cents(r[3])) << sql;
            }
        }
        // Issued invoices: paid in full (PAYSUM = its payments = the total of the lines) or not at all.
        const auto invoices = rows(QStringLiteral(
            "select i.ID, i.VAT_INVOICE, i.PAYSUM, (select sum(DETAIL_QTY * DETAIL_PRICE) from INVOICE_DETAILS d "
            "where d.INVOICE_ID = i.ID) LINES, (select sum(PRICE) from INVOICE_PAYMENTS p where p.INVOICE_ID = i.ID) "
            "PAID from INVOICES i"));
        // Counts invoices with a non-zero PAYSUM; the columns are ID, VAT_INVOICE, PAYSUM, the
        // lines' quantity-times-price sum and the payments' sum.
        int paid = 0;
        for (const db::Row &r : invoices) {
            // Totals are recomputed from the lines, with 20 % VAT when VAT_INVOICE is 1 and none
            // otherwise.
            const MoneyTotals t = ComputeMoneyTotals(r[3].toDouble(), r[1].toInt() == 1 ? 0.2 : 0.0);
            const std::int64_t paysum = cents(r[2]);
            ASSERT_EQ(paysum, cents(r[4]));
            // PAYSUM must be 0 or the full recomputed total; a partial payment fails and reports
            // the invoice ID.
            ASSERT_TRUE(paysum == 0 || paysum == MoneyCents(t.total)) << r[0].toInt();
            paid += paysum != 0;
        }
        // At least one invoice must be paid, so the full-payment branch is exercised.
        EXPECT_GT(paid, 0);
        // Compared in cents: lines summing to 100.00 need PAY_DUE 120.00, because 100.00 * 120
        // rounds to 12000 and 120.00 * 100 casts to 12000.
        EXPECT_EQ(count("select count(*) from CHARGE_INVOICES c where cast(PAY_DUE * 100 as bigint) <> "
                        "cast(round((select sum(CHARGE_PRICE) from CRGINV_DETAILS d where d.CRGINV_ID = c.ID) * 120, 0) as bigint)"),
                  0);
    }
    {
        SCOPED_TRACE("national amounts in the currency of their date");
        const QDate euroDay(2026, 1, 1);
        // An entry without a foreign currency is in leva before the day and
        // in euro from it: by its document's date while expected, by its
        // invoice's date once posted (a December deal invoiced in January
        // is in euro).
        int before = 0, after = 0, crossed = 0;
        for (const db::Row &r : rows(QString::fromLatin1(EntriesWithDocuments))) {
            // Rows whose document has a foreign currency are skipped, so only national entries are
            // checked here.
            if (!db::isNull(r[10]))
                continue;
            const bool posted = !db::isNull(r[12]);
            // Posted rows (PDATE set) take the invoice date; expected rows take the document date.
            const QDate date = posted ? r[13].toDate() : r[9].toDate();
            const bool euro = date >= euroDay;
            // The code is trimmed before comparing, so padding in the stored code does not matter.
            ASSERT_EQ(r[11].toString().trimmed(), euro ? QStringLiteral("EUR") : QStringLiteral("BGN"))
                << date.toString(Qt::ISODate).toStdString();
            (euro ? after : before) += 1;
            // Counts posted entries whose document date and invoice date fall on opposite sides of
            // the day.
            crossed += posted && (r[9].toDate() >= euroDay) != euro;
        }
        EXPECT_GT(before, 0);
        EXPECT_GT(after, 0);
        // All three counts must be positive, so the data holds leva entries, euro entries and
        // entries that cross the day.
        EXPECT_GT(crossed, 0);
        // A deal under a contract falls within the contract's six months.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID "
                        "join RFQ_CONFIRM c on c.ID = l.RFQ_ADDRESS_ID where c.IS_CONTRACT = 1 "
                        "and (r.RFQ_DATE < c.CONF_DATE or r.RFQ_DATE > dateadd(6 month to c.CONF_DATE))"),
                  0);
        // Deal expenses likewise; payments in the currency of their entry.
        EXPECT_EQ(count("select count(*) from RFQ_EXPENSES x join RFQ_LOADS l on l.ID = x.RFQ_LOADS_ID "
                        "join RFQ r on r.ID = l.RFQ_ID join CURRENCIES c on c.ID = x.CURRENCY "
                        "where c.TYPE <> iif(r.RFQ_DATE < '2026-01-01', 'BGN', 'EUR')"),
                  0);
        EXPECT_EQ(count("select count(*) from RFQ_PAYMENTS p join RFQ_INVOICES i on i.ID = p.INVOICE_ID "
                        "where p.CURRENCY <> i.CURRENCY"),
                  0);
        // Euro: the fixed rate before the day, and from it a national
        // currency at rate 1 whose national amount is the euro amount.
        struct Priced { const char *table, *date, *currency, *rate, *value, *national; };
        const Priced priced[] = {
            {"INT_INVOICE", "IDATE", "CURRENCY_TYPE", "CURRENCY_RATE", "CURRENCY_VALUE", "BGN_PRICE"},
            {"RFQ", "RFQ_DATE", "KV_CURRENCY_TYPE", "KV_CURRENCY_VALUE", "KV_CURRENCY_PAY_PRICE", "PRICE"},
            {"RFQ_CONFIRM", "CONF_DATE", "KV_CURRENCY_TYPE", "KV_CURRENCY_VALUE", "KV_CURRENCY_PAY_PRICE", "PRICE"},
        };
        for (const Priced &p : priced) {
            // Indexed by the bool: sides[0] counts rows before the day and sides[1] rows from it.
            int sides[2] = {0, 0};
            for (const db::Row &r : rows(QStringLiteral("select t.%1, t.%2, t.%3, t.%4 from %5 t join CURRENCIES c "
                                                        "on c.ID = t.%6 where c.TYPE = 'EUR'")
                                             .arg(QLatin1String(p.date), QLatin1String(p.rate), QLatin1String(p.value),
                                                  QLatin1String(p.national), QLatin1String(p.table),
                                                  QLatin1String(p.currency)))) {
                const bool euro = r[0].toDate() >= euroDay;
                const double rate = r[1].toDouble(), value = r[2].toDouble();
                // The comparison is exact, so the stored rate must be exactly 1 or 1.95583.
                ASSERT_EQ(rate, euro ? 1.0 : 1.95583) << p.table;
                // The national amount is value times rate, rounded to cents: 100.00 euro gives
                // 195.58 before the day and 100.00 after it.
                ASSERT_EQ(cents(r[3]), MoneyCents(roundx2(value * rate))) << p.table;
                ++sides[euro];
            }
            // Each table needs euro rows on both sides of the day.
            EXPECT_GT(sides[0], 0) << p.table;
            EXPECT_GT(sides[1], 0) << p.table;
        }
        // Carrier invoices in euro must carry 1.95583 before the day and 1 from it, and no BGN
        // invoice may be dated on or after the day.
        EXPECT_EQ(count("select count(*) from KARVONEL_INVOICES k join CURRENCIES c on c.ID = k.CURRENCY_TYPE "
                        "where (c.TYPE = 'EUR' and k.CURRENCY_VALUE <> iif(k.INVOICE_DATE < '2026-01-01', 1.95583, 1)) "
                        "or (c.TYPE = 'BGN' and k.INVOICE_DATE >= '2026-01-01')"),
                  0);
        // A deal invoiced across the day: the freight of the December
        // document converted to euro on the January invoice.
        int across = 0;
        // Reads the first line of each issued invoice together with its loader's freight and the
        // request and invoice dates.
        for (const db::Row &r : rows("select d.DETAIL_PRICE, a.BGN_PRICE, q.RFQ_DATE, i.IDATE from INVOICES i "
                                     "join RFQ_ADDRESSES a on a.ID = i.RFQ_ADDRESS_ID join RFQ q on q.ID = a.RFQ_ID "
                                     "join INVOICE_DETAILS d on d.INVOICE_ID = i.ID and d.ROWNUM = 1")) {
            const QDate documentDate = r[2].toDate(), invoiceDate = r[3].toDate();
            const bool crosses = documentDate < euroDay && invoiceDate >= euroDay;
            // A crossing invoice converts the freight, for example 1955.83 / 1.95583 = 1000.00;
            // every other invoice keeps BGN_PRICE.
            const double expected = crosses ? roundx2(r[1].toDouble() / 1.95583) : r[1].toDouble();
            ASSERT_EQ(cents(r[0]), MoneyCents(expected)) << invoiceDate.toString(Qt::ISODate).toStdString();
            across += crosses;
        }
        EXPECT_GT(across, 0);
        // Euro amounts are about half the leva ones, not the same numbers relabelled.
        const auto average = [&](const char *side) {
            return dm.QueryFloat(QStringLiteral("select avg(PRICE) from RFQ where KV_CURRENCY_TYPE is null and RFQ_DATE ")
                                 + QLatin1String(side) + QStringLiteral(" '2026-01-01'"));
        };
        // A real conversion gives a ratio near 1 / 1.95583, about 0.51. Relabelled amounts would
        // give about 1, outside the 0.3 to 0.75 band.
        const double ratio = average(">=") / average("<");
        EXPECT_GT(ratio, 0.3);
        EXPECT_LT(ratio, 0.75);
    }
    {
        SCOPED_TRACE("expected entries as the shared operations make them");
        // Every load with a client document has its client entry, every request in work its carrier entry.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS l where l.RFQ_ID > 0 and l.RFQ_ADDRESS_ID > 0 and not exists "
                        "(select 1 from RFQ_INVOICES i where i.IO_TYPE = 1 and i.RFQ_LOADS_ID = l.ID)"),
                  0);
        EXPECT_EQ(count("select count(*) from RFQ r where r.STATUS <> 0 and not exists "
                        "(select 1 from RFQ_INVOICES i where i.IO_TYPE = 2 and i.RFQ_ID = r.ID)"),
                  0);
        // No client entry may belong to a load that has no client document.
        EXPECT_EQ(count("select count(*) from RFQ_INVOICES i join RFQ_LOADS l on l.ID = i.RFQ_LOADS_ID "
                        "where i.IO_TYPE = 1 and l.RFQ_ADDRESS_ID = 0"),
                  0);
        // Snapshot of the expected entries, taken before every entry is refreshed.
        const auto before = unpostedEntries();
        ASSERT_FALSE(before.empty());
        const int posted = count("select count(*) from RFQ_INVOICES where PDATE is not null");
        EXPECT_GT(posted, 0);
        // Refreshes the client entry of every load that has a request, then the carrier entry of
        // every request.
        for (const db::Row &r : rows("select ID from RFQ_LOADS where RFQ_ID > 0"))
            RefreshClientInvoiceEntry(dm, r[0].toInt());
        for (const db::Row &r : rows("select ID from RFQ"))
            RefreshCarrierInvoiceEntry(dm, r[0].toInt());
        // Unchanged amounts show the generator wrote the expected entries as the shared operations
        // compute them. The unchanged posted count shows the refresh touched no posted entry.
        EXPECT_EQ(unpostedEntries(), before);
        EXPECT_EQ(count("select count(*) from RFQ_INVOICES where PDATE is not null"), posted);
        // A closed deal has finished invoicing on both sides.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS where STATUS = 2 and RFQ_ID > 0 and INVOICED <> 1"), 0);
    }
    {
        SCOPED_TRACE("text the screens can store");
        // Joins each client to the carrier with the same ID, its city, customs row 1 and the
        // client's contact persons, sampling seven texts per row.
        const auto texts = rows(QStringLiteral("select c.NAME, c.ADDRESS, c.MOL, k.NAME, t.NAME, d.DOUANE_INFO, x.PERSON "
                                     "from CLIENTS c join KARVONELS k on k.ID = c.ID join CITIES t on t.ID = c.CITY "
                                     "join DOUANES d on d.ID = 1 join CLIENT_CONTACTORS x on x.CLIENT_ID = c.ID"));
        ASSERT_FALSE(texts.empty());
        for (const db::Row &r : texts)
            for (int i = 0; i < 7; ++i) {
                const QString s = r[i].toString();
                ASSERT_FALSE(s.isEmpty());
                // Each text must be non-empty, pass IsWin1251Text and contain no '?'.
                ASSERT_TRUE(IsWin1251Text(s) && !s.contains(u'?')) << s.toStdString();
            }
        EXPECT_EQ(count("select count(*) from CLIENTS where NAME is null or NAME = ''"), 0);
        EXPECT_EQ(count("select count(*) from CITIES where NAME = '' or POST_CODE is null"), 0);
    }
    {
        SCOPED_TRACE("the older request tables, recent texts and users");
        // Every request has exactly one truck row whose type and PRIMARY_L match TRUCK_TYPES, so
        // the count equals the number of requests.
        EXPECT_EQ(count("select count(*) from RFQ_TRUCKS t join RFQ r on r.ID = t.RFQ_ID "
                        "join TRUCK_TYPES y on y.ID = t.TRUCK_TYPE and y.PRIMARY_L = t.PRIMARY_L"),
                  want.requests);
        // No load of a request with status 0 may be tied to a confirmation.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID "
                        "where r.STATUS = 0 and l.RFQ_ADDRESS_ID <> 0"),
                  0);
        // A loader is a client of a load of its request, with that load's confirmed freight.
        EXPECT_EQ(count("select count(*) from RFQ_ADDRESSES a where not exists (select 1 from RFQ_LOADS l "
                        "join RFQ_CONFIRM c on c.ID = l.RFQ_ADDRESS_ID where l.RFQ_ID = a.RFQ_ID "
                        "and c.CLIENT_ID = a.OWNER_CLIENT_ID and c.PRICE = a.BGN_PRICE "
                        "and coalesce(c.KV_CURRENCY_PAY_PRICE, 0) = coalesce(a.CURRENCY_CHARGE_PRICE, 0))"),
                  0);
        // Both invoice tables reference loaders, and each loader belongs to the invoice's own
        // request.
        for (const char *table : {"INVOICES", "INT_INVOICE"}) {
            const QString t = QLatin1String(table);
            EXPECT_GT(count("select count(*) from " + t + " where RFQ_ADDRESS_ID > 0"), 0) << table;
            EXPECT_EQ(count("select count(*) from " + t + " i join RFQ_ADDRESSES a on a.ID = i.RFQ_ADDRESS_ID "
                            "where a.RFQ_ID <> i.RFQ_ID"),
                      0) << table;
        }
        // An expense line for a load pays that load's charges; a load is on one line at most.
        EXPECT_GT(count("select count(*) from CRGINV_DETAILS where RFQ_LOAD_ID is not null"), 0);
        // A line's charge price must equal the load's six charge columns summed, with nulls read
        // as 0, compared in cents.
        EXPECT_EQ(count("select count(*) from CRGINV_DETAILS d where d.RFQ_LOAD_ID is not null and "
                        "cast(d.CHARGE_PRICE * 100 as bigint) <> (select cast(sum(coalesce(FK, 0) + coalesce(MO, 0) + "
                        "coalesce(TPO, 0) + coalesce(VT, 0) + coalesce(STORAGE, 0) + coalesce(OTHER, 0)) * 100 as bigint) "
                        "from LOAD_CHARGES c where c.RFQ_LOAD_ID = d.RFQ_LOAD_ID)"),
                  0);
        // No load appears on more than one expense line.
        EXPECT_EQ(count("select count(*) from (select RFQ_LOAD_ID from CRGINV_DETAILS where RFQ_LOAD_ID is not null "
                        "group by RFQ_LOAD_ID having count(*) > 1)"),
                  0);
        // The invoice editor's lists: place, company, address, person; each text once, within its maximum.
        for (int list : {1, 2, 3, 4})
            EXPECT_GT(count(QStringLiteral("select count(*) from MRU_ITEMS where MRU_ID = %1").arg(list)), 0) << list;
        // No value repeats within one list.
        EXPECT_EQ(count("select count(*) from (select MRU_ID, MRU_VAL from MRU_ITEMS group by MRU_ID, MRU_VAL "
                        "having count(*) > 1)"),
                  0);
        // Every value in list 2 must occur as some invoice's COMPANY.
        EXPECT_EQ(count("select count(*) from MRU_ITEMS where MRU_ID = 2 and MRU_VAL in (select COMPANY from INVOICES)"),
                  count("select count(*) from MRU_ITEMS where MRU_ID = 2"));
        // Users beside the administrator, each allowed to log in; requests made by the dispatchers.
        EXPECT_EQ(count("select count(*) from USERS where USER_TYPE = 2 and exists (select 1 from USER_RIGHTS r "
                        "where r.USER_ID = USERS.ID and r.ITEM_ID = 1 and r.IS_ALLOWED = 1)"),
                  4);
        EXPECT_EQ(count("select count(*) from USERS where ID = 1 and LOGIN = 'admin'"), 1);
        // Counts requests whose creator has no USER_RIGHTS row for item 19; there must be none.
        EXPECT_EQ(count("select count(*) from RFQ r where not exists (select 1 from USER_RIGHTS u "
                        "where u.USER_ID = r.RFQ_CREATOR_ID and u.ITEM_ID = 19)"),
                  0);
        // The commission report's material: loads made by their request's
        // maker, circular requests whose trucks earn a share, paid in every way.
        EXPECT_EQ(count("select count(*) from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID "
                        "where l.LOAD_CREATOR_ID <> r.RFQ_CREATOR_ID"),
                  0);
        EXPECT_EQ(dm.GetConfigValue(QStringLiteral("KARVONEL_COMMISION2")), QStringLiteral("30"));
        // Some DOC_TYPE 2 requests must yield a positive truck prize, so the commission report's
        // truck rows have data.
        EXPECT_GT(count("select count(*) from RFQ_LOADS l join RFQ r on r.ID = l.RFQ_ID "
                        "join CALC_RFQ_PRIZES(l.ID) p on 1=1 where r.DOC_TYPE = 2 and p.TRUCK_PRIZE > 0"),
                  0);
        // Payments must use exactly three distinct types.
        EXPECT_EQ(count("select count(distinct PAYMENT_TYPE) from RFQ_PAYMENTS"), 3);
    }
    {
        SCOPED_TRACE("counters above every key");
        // Each counter's VAL must exceed the largest key in every table it serves; coalesce makes
        // an empty table count as 0.
        for (const TCounterTable &c : CounterMap()) {
            const int value = count(QStringLiteral("select VAL from COUNTERS where ID = %1").arg(c.counter));
            for (const QString &table : c.tables) {
                const int top = count(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(c.keyColumn, table));
                EXPECT_GT(value, top) << table.toStdString();
            }
        }
    }
}

}  // namespace
