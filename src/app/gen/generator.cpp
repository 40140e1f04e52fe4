/*
 * Fills a newly built database with years of made-up freight work: reference data, users, clients
 * and carriers, requests with their loads, confirmations and contracts, expected invoice entries,
 * invoices with payments, and offers. Generate builds the schema, connects a TBaseDM and hands it
 * to Generator::run, whose stages must run in order and are each committed with CommitRetaining.
 * The file is then swept and forced writes are switched on; any failure removes the file. All
 * randomness comes from one seeded Random. RunCommandLine parses the options and writes to a
 * hidden temporary file, renaming it only once the database is complete.
 */
#include "app/gen/generator.h"

#include "app/gen/reference_data.h"
#include "app/schema/database_builder.h"
#include "masterdata/shared_ops.h"
#include "app/tdm_counters.h"
#include "db/attachment.h"
#include "db/client.h"
#include "db/db_error.h"
#include "db/statement.h"
#include "db/transaction.h"
#include "framework/data/basedm.h"
#include "framework/data/users.h"
#include "framework/text/business_utils.h"
#include "framework/text/national_currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryFile>

#include <firebird/Interface.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace gen {

namespace {

// Leva per US dollar: the rate the generated documents carry before the
// euro; after it, euro per dollar at the fixed rate of the euro.
constexpr double LevaPerUSD = 1.79;
// The id of the administrator the schema delivers. Generated users come after it, and it stands as
// creator or invoicer on many generated rows.
constexpr int Admin = 1;

// A small deterministic generator (splitmix64): the same seed gives the same
// numbers on every machine and compiler.
class Random
{
public:
    // The seed is scaled and offset before the first step, so even seed 0 gives a nonzero starting
    // state.
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    // Every call advances the one shared state, so adding, removing or reordering any draw
    // anywhere in the generator changes every later value for the same seed.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A modulo draw in [0, n); an n of zero or less gives 0 instead of a division by zero.
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); }
    // Both ends are included: between(1, 3) is below(3) plus 1, so one of 1, 2 or 3.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // The resolution is one in a million: chance(0.35) is true when the draw modulo 1000000 is
    // below 350000.
    bool chance(double p) { return double(next() % 1000000) < p * 1000000.0; }
    template <class T> const T &pick(const std::vector<T> &v) { return v[size_t(below(int(v.size())))]; }
    // n random decimal digits with leading zeros kept, so digits(4) can give "0042".
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }

private:
    std::uint64_t m_state;
};

// Every literal in the tables below is UTF-8 and passes through here into a QString.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Sweeps the database (an attachment that asks for it): the older versions
// of the rows the generator updated go now, with forced writes still off,
// and not at the program's first start, where every page they hold would be
// written again one synchronous write at a time.
void Sweep(const QString &path)
{
    // The status comes from the master interface and is disposed by hand at the end, whichever
    // step failed.
    Firebird::IStatus *raw = db::master()->getStatus();
    Firebird::CheckStatusWrapper st(raw);
    // Each step below runs only while no error is recorded, so the first failure skips the rest
    // and is the one reported.
    const auto failed = [&st] { return (st.getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
    Firebird::IXpbBuilder *dpb = db::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    Firebird::IAttachment *att = nullptr;
    if (!failed()) {
        dpb->insertTag(&st, isc_dpb_version1);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        // The sweep tag makes the attach itself sweep the records; the detach right after ends the
        // connection.
        dpb->insertInt(&st, isc_dpb_sweep, isc_dpb_records);
    }
    const QByteArray file = path.toUtf8();
    if (!failed())
        att = db::provider()->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    if (att && !failed())
        att->detach(&st);
    const bool bad = failed();
    // The error is copied out of the status before the status is disposed, and it is thrown only
    // after the builder and status are released.
    const db::DbError error = bad ? db::DbError::fromStatus(&st) : db::DbError(QString());
    if (dpb)
        dpb->dispose();
    raw->dispose();
    if (bad)
        throw error;
}

// An insert statement prepared once and run for every row.
class Inserter
{
public:
    // Each column becomes a named parameter of the same name, so ID and NAME prepare "insert into
    // T (ID,NAME) values (:ID,:NAME)"; row() then binds the values by position.
    Inserter(db::Attachment &att, db::Transaction &tr, const QString &table, const QStringList &columns)
        : m_st(att, tr), m_count(int(columns.size()))
    {
        QStringList params;
        for (const QString &c : columns)
            params << u':' + c;
        m_st.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(table, columns.join(u','), params.join(u',')));
    }
    void row(const QList<QVariant> &values)
    {
        // A row must supply exactly one value per column; a mismatch throws before anything is
        // bound.
        if (values.size() != m_count)
            throw std::logic_error("generator: wrong number of values");
        for (int i = 0; i < m_count; ++i)
            m_st.setParam(i, values.at(i));
        m_st.execute();
        // Counts the executed rows; referenceData reads it as the number of truck and charge types
        // written.
        ++rows;
    }
    int rows = 0;

private:
    db::Statement m_st;
    int m_count;
};

// The check digit of a Bulgarian unified identification code of nine digits.
QString WithEikCheck(const QString &eight)
{
    // eight must hold at least eight digits. With weights 1 to 8, "12345678" sums to
    // 1+4+9+16+25+36+49+64 = 204, and 204 % 11 = 6, giving "123456786".
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (eight.at(i).unicode() - u'0') * (i + 1);
    int check = sum % 11;
    // A remainder of 10 is retried with weights 3 to 10, and a second 10 becomes 0, so the check
    // is always one digit.
    if (check == 10) {
        sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += (eight.at(i).unicode() - u'0') * (i + 3);
        check = sum % 11;
        if (check == 10)
            check = 0;
    }
    return eight + QChar(u'0' + check);
}

QDate OrthodoxEaster(int year)
{
    const int a = year % 4, b = year % 7, c = year % 19;
    const int d = (19 * c + 15) % 30;
    const int e = (2 * a + 4 * b - d + 34) % 7;
    // d + e + 114 holds month and day together: its quotient by 31 is the month, and its remainder
    // plus one is the day, both on the Julian calendar.
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    // Julian to Gregorian: 13 days from 1900 to 2099.
    return QDate(year, month, day).addDays(13);
}

// One client or carrier as generated, kept so that later stages can copy its name, address, VAT
// number and contact into documents.
struct Partner {
    int id;
    bool bulgarian;
    int country;
    int city;
    QString name;
    QString address;
    QString vatNo;
    QString phone;
    QString email;
    // The id of its first contact person row; the documents name this one.
    int contactor;
};

// The freight of a document (confirmation, contract or request) as the
// expected invoice entry reads it: PRICE in the national currency of the
// document's date, WITH_VAT, and the foreign currency with its amount.
struct Freight {
    QDate date;
    // Always in the national currency of date; inCurrency may move it a few cents off the drawn
    // figure.
    double price = 0;
    bool vat = false;
    int currency = 0;   // KV_CURRENCY_TYPE; 0 none
    double pay = 0;     // KV_CURRENCY_PAY_PRICE
};

struct Load {
    int id;
    int confirm;   // 0 none
    int client;
    int status;
    Freight freight;   // of its confirmation or contract
};

// A generated request with its loads, kept for the closure and invoice stages.
struct Request {
    int id;
    QDate date;
    int status;
    int carrier;
    std::vector<Load> loads;
    // The carrier's freight; the carrier-side entry is made from it.
    Freight freight;
};

// Holds the state passed between stages: partners, requests with their freights, posted entries,
// loader rows and issued texts. run drives the stages in their required order.
class Generator
{
public:
    // until defaults to today, and from lies PeriodDays - 1 days before it, so the period counts
    // both ends: a 365-day period starts 364 days before until.
    Generator(TBaseDM &dm, const Options &o) : dm(dm), o(o), rnd(o.seed)
    {
        until = o.until.isValid() ? o.until : QDate::currentDate();
        from = until.addDays(1 - o.PeriodDays());
        counts = ExpectedCounts(o);
        // The currency keys by their codes, as the program looks them up.
        for (const char *code : {"BGN", "EUR", "USD"}) {
            const int id = CurrencyIdByCode(dm, QLatin1String(code));
            // A missing currency stops the generator at construction, before any row is written.
            if (id == 0)
                throw std::runtime_error(std::string("generator: no currency ") + code);
            currencyKey.insert(QLatin1String(code), id);
        }
        // Cached so that rateOn and the invoice stage compare keys without looking up the map.
        keyEUR = currencyKey.value(QStringLiteral("EUR"));
        keyUSD = currencyKey.value(QStringLiteral("USD"));
    }

    void run(const std::function<void(const QString &)> &say)
    {
        // All stages share this one attachment and transaction; each CommitRetaining makes a
        // stage's rows permanent while keeping the transaction open for the next stage.
        auto &att = dm.IBDatabase.Attachment();
        auto &tr = dm.IBTransaction.Handle();
        say(QStringLiteral("reference data"));
        // The order matters: partners draw the cities made here; deals needs the partners and the
        // dispatchers from users; closure reads the requests; invoices reads the posted entries
        // and loaderOfLoad; and recentTexts reads the texts the invoices recorded.
        referenceData(att, tr);
        users(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("clients and carriers"));
        partners(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("requests, loads, confirmations and contracts"));
        deals(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("expected invoice entries, closure"));
        closure(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("invoices and payments"));
        invoices(att, tr);
        recentTexts(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("offers"));
        offers(att, tr);
        dm.IBTransaction.CommitRetaining();
        say(QStringLiteral("counters"));
        // Runs after every row is written, inside the same transaction and before the final
        // commit.
        AdjustCountersForTables(dm);
        dm.IBTransaction.Commit();
        // The commission percentages the settings dialog proposes: the
        // commission report shows the trucks' commissions as well.
        dm.SetConfigValue(QStringLiteral("KARVONEL_COMMISION"), QStringLiteral("26"));
        dm.SetConfigValue(QStringLiteral("KARVONEL_COMMISION2"), QStringLiteral("30"));
    }

private:
    TBaseDM &dm;
    Options o;
    // The one source of randomness for every stage.
    Random rnd;
    // The generated period, both ends included.
    QDate from, until;
    Counts counts;
    // Country ids by their code, filled as the COUNTRIES rows are written.
    QMap<QString, int> countryByCode;
    // City ids split by whether the city's country is BG; partners and routes draw from these
    // lists.
    std::vector<int> bgCities, foreignCities;
    QMap<int, int> cityCountry;
    QMap<int, QString> cityName, countryCode;
    // At most three customs office ids per country, in Cities() order.
    QMap<int, std::vector<int>> douanesByCountry;
    // Row counts. Truck type ids run from 1 to truckTypes and charge type ids from 1 to
    // chargeTypes, because both counters start from zero here.
    int truckTypes = 0, chargeTypes = 0;
    std::vector<Partner> clients, carriers;
    std::vector<Request> requests;
    // One counter per index, all starting at zero. Tables that use the same index share its
    // counter: 15 serves requests, contracts and confirmations, and 11 serves both kinds of offer,
    // so their ids never collide.
    int nextKey[256] = {};
    // Currency ids by code, filled in the constructor.
    QMap<QString, int> currencyKey;
    int keyEUR = 0, keyUSD = 0;

    // --- Money in the national currency of a document's date --------------
    // The key of the national currency on date.
    int nationalKey(const QDate &date) const { return currencyKey.value(NationalCurrency(date).code); }
    // A figure drawn on the scale of leva, as an amount in date's national
    // currency: unchanged before the euro, at the fixed rate from it.
    static double national(double leva, const QDate &date)
    {
        // The figure is rounded to cents before it is converted, so national(1234.567, d) works
        // from 1234.57.
        return ConvertNational(roundx2(leva), QStringLiteral("BGN"), NationalCurrency(date).code);
    }
    // National currency per unit of a foreign currency on date: the euro is
    // the fixed rate before the day and 1 from it; the dollar its rate in
    // leva, then in euro per dollar at the fixed rate (four places).
    double rateOn(int currency, const QDate &date) const
    {
        const bool euroSide = NationalCurrency(date).euro;
        if (currency == keyEUR)
            return euroSide ? 1.0 : kEuroFixedRate;
        // On the euro side the dollar rate is the leva rate divided by the fixed rate and rounded
        // to four places, so both sides rest on the same dollar value.
        return euroSide ? std::round(LevaPerUSD / kEuroFixedRate * 10000.0) / 10000.0 : LevaPerUSD;
    }
    // A freight of nat (national currency of f.date) in currency: the amount
    // in the currency, and the national price as that amount at the rate.
    void inCurrency(Freight &f, int currency, double nat) const
    {
        f.currency = currency;
        // The foreign amount is rounded first and the national price recomputed from it, so price
        // equals pay times the rate to the cent and may drift from nat. At a rate of 1.79, 1000.00
        // gives pay 558.66 and price 1000.00 (558.66 × 1.79 = 1000.0014).
        f.pay = roundx2(nat / rateOn(currency, f.date));
        f.price = roundx2(f.pay * rateOn(currency, f.date));
    }

    // Pre-increment, so the first id of every counter is 1.
    int key(int counter) { return ++nextKey[counter]; }
    std::vector<int> dispatchers;          // users who make requests
    QMap<int, int> loaderOfLoad;           // load -> its loader row (RFQ_ADDRESSES)
    struct IssuedTexts { QString place, company, address, mol; };
    std::vector<IssuedTexts> issued;       // in the order the invoices were saved

    // --- Users: dispatchers and an accountant beside the administrator ------
    void users(db::Attachment &att, db::Transaction &tr)
    {
        Inserter us(att, tr, "USERS", {"ID", "LOGIN", "NAME", "NAME_ENG", "PASS", "USER_TYPE"});
        Inserter ur(att, tr, "USER_RIGHTS", {"USER_ID", "ITEM_ID", "IS_ALLOWED"});
        struct U { const char *login, *name, *nameEng; bool accountant; };
        static const U list[] = {
            {"ivanov", "Иван Иванов", "Ivan Ivanov", false},
            {"petrova", "Мария Петрова", "Maria Petrova", false},
            {"georgiev", "Георги Георгиев", "Georgi Georgiev", false},
            {"koleva", "Елена Колева", "Elena Koleva", true},
        };
        // Dispatchers: the code lists, partners, offers and orders;
        // the accountant: partners, invoices and the unpaid reports.
        static const int dispatcherRights[] = {1, 9, 10, 11, 12, 13, 14, 35, 36, 15, 16, 17, 18, 19};
        static const int accountantRights[] = {1, 15, 16, 20, 21, 22, 23, 27, 28, 29, 30};
        nextKey[17] = std::max(nextKey[17], Admin);  // the delivered administrator keeps 1
        for (const U &u : list) {
            // Counter 17 carries on from the administrator, so these four users get ids 2 to 5 on
            // a fresh counter.
            const int id = key(17);
            // The password in the clear form, replaced by its hash at the first log-in.
            us.row({id, S(u.login), S(u.name), S(u.nameEng), S(u.login), 2});
            // The accountant gets accountantRights only and is not put in dispatchers, so only the
            // other three are drawn as creators of requests and loads.
            if (u.accountant)
                for (int item : accountantRights)
                    ur.row({id, item, 1});
            else {
                for (int item : dispatcherRights)
                    ur.row({id, item, 1});
                dispatchers.push_back(id);
            }
        }
    }

    // --- Recently used texts of the invoice editor ---------------------------
    void recentTexts(db::Attachment &att, db::Transaction &tr)
    {
        db::Statement remember(att, tr, QStringLiteral("execute procedure UPDATE_MRU_ITEMS(:MRU_ID, :MRU_VAL, :MAX_VALS)"));
        // Empty texts are skipped. Each call hands one text to UPDATE_MRU_ITEMS with the list id
        // and that list's maximum: 300 for list 1, 500 for the others.
        const auto record = [&](int list, const QString &text, int maximum) {
            if (text.isEmpty())
                return;
            remember.setParam("MRU_ID", list);
            remember.setParam("MRU_VAL", text);
            remember.setParam("MAX_VALS", maximum);
            remember.execute();
        };
        // Only the newest texts can be left in a list: older ones are pushed out.
        const size_t keep = 600;
        // Starts at the 600th-newest invoice and goes oldest first: with 1200 issued, i runs from
        // 600 to 1199.
        for (size_t i = issued.size() > keep ? issued.size() - keep : 0; i < issued.size(); ++i) {
            const IssuedTexts &t = issued[i];
            record(1, t.place, 300);
            record(2, t.company, 500);
            record(3, t.address, 500);
            record(4, t.mol, 500);
        }
    }

    // --- Reference data -------------------------------------------------
    void referenceData(db::Attachment &att, db::Transaction &tr)
    {
        Inserter countries(att, tr, "COUNTRIES", {"ID", "CODE", "NAME", "NAME_ENG"});
        for (const CountryRow &c : Countries()) {
            // Country ids are 1 to n in Countries() order; later stages rely on this when they
            // draw a country as a number in that range.
            const int id = key(1);
            countries.row({id, S(c.code), S(c.name), S(c.nameEng)});
            countryByCode.insert(S(c.code), id);
            countryCode.insert(id, S(c.code));
        }
        Inserter neighbours(att, tr, "COUNTRY_NEIGHBOURING", {"ID", "COUNTRY_1", "COUNTRY_2", "RADIUS"});
        for (const CountryRow &c : Countries()) {
            const int a = countryByCode.value(S(c.code));
            for (const QString &code : S(c.neighbours).split(u' ', Qt::SkipEmptyParts)) {
                const int b = countryByCode.value(code);
                if (a < b)  // each pair once
                    neighbours.row({key(13), a, b, 1});
            }
        }
        Inserter cities(att, tr, "CITIES", {"ID", "COUNTRY_ID", "NAME", "NAME_ENG", "POST_CODE"});
        for (const CityRow &c : Cities()) {
            const int id = key(9);
            const int country = countryByCode.value(S(c.country));
            // A city counts as Bulgarian when its country id equals BG's, and each city lands in
            // exactly one of the two lists.
            cities.row({id, country, S(c.name), S(c.nameEng), S(c.postCode)});
            (country == countryByCode.value("BG") ? bgCities : foreignCities).push_back(id);
            cityCountry.insert(id, country);
            cityName.insert(id, S(c.name));
        }
        Inserter trucks(att, tr, "TRUCK_TYPES",
                        {"ID", "NAME", "NAME_ENG", "PRIMARY_L", "PRIMARY_W", "PRIMARY_H", "STANDARD", "CEMT"});
        // Truck types get ids 1 to n in TruckTypes() order; partners and offers turn 1 plus an
        // index into TruckTypes() into one of these ids.
        for (const TruckTypeRow &t : TruckTypes())
            trucks.row({key(8), S(t.name), S(t.nameEng), t.l, t.w, t.h, 1, 0});
        truckTypes = trucks.rows;
        Inserter charges(att, tr, "LOAD_CHARGE_TYPES", {"ID", "NAME"});
        for (const char *name : ChargeTypes())
            charges.row({key(50), S(name)});
        chargeTypes = charges.rows;
        Inserter activities(att, tr, "ACTIVITY_TYPES", {"ID", "NAME"});
        for (const char *name : ActivityTypes())
            activities.row({key(4), S(name)});
        // A customs office in the main cities of every country.
        Inserter douanes(att, tr, "DOUANES", {"ID", "COUNTRY_ID", "CITY_ID", "DOUANE_INFO"});
        for (const CityRow &c : Cities()) {
            // The office's city is found again by name and country, and the first city with that
            // name in that country wins.
            const int city = cityIdByName(S(c.name), S(c.country));
            const int country = countryByCode.value(S(c.country));
            // Only the first three cities of each country, in Cities() order, get an office.
            if (douanesByCountry[country].size() >= 3)
                continue;
            const int id = key(14);
            douanes.row({id, country, city,
                         S("Митническо бюро ") + S(c.name) + S(", ") + S(c.postCode) + u' ' + S(c.nameEng)});
            douanesByCountry[country].push_back(id);
        }
        clauses(att, tr);
        Inserter holidays(att, tr, "HOLIDAYS", {"THE_DAY"});
        // Holidays run from the first year of the period through the year after the last.
        for (int y = from.year(); y <= until.year() + 1; ++y)
            for (const QDate &d : BulgarianHolidays(y))
                holidays.row({d});
    }

    int cityIdByName(const QString &name, const QString &country)
    {
        // A linear scan over all cities, giving 0 when none matches.
        for (auto it = cityName.begin(); it != cityName.end(); ++it)
            if (it.value() == name && countryCode.value(cityCountry.value(it.key())) == country)
                return it.key();
        return 0;
    }

    void clauses(db::Attachment &att, db::Transaction &tr)
    {
        Inserter ins(att, tr, "REPORT_CLAUSES",
                     {"ID", "REP_TYPE", "LANG_ID", "MAJOR_NUM", "MINOR_NUM", "ITEM_TITLE", "ITEM_TEXT"});
        struct Clause { const char *title, *text, *titleEn, *textEn; };
        static const Clause list[] = {
            {"Предмет на договора", "Превозвачът се задължава да извърши превоза на товара по маршрута и в сроковете, посочени в заявката.",
             "Subject", "The carrier undertakes to carry the goods on the route and within the terms stated in this order."},
            {"Навло и плащане", "Навлото се заплаща по банков път в срока, посочен в заявката, след получаване на оригинална фактура и товарителница CMR.",
             "Freight and payment", "The freight is paid by bank transfer within the stated term after receipt of the original invoice and CMR."},
            {"Отговорност", "Превозвачът носи отговорност за товара съгласно Конвенцията CMR от момента на товарене до разтоварване.",
             "Liability", "The carrier is liable for the goods under the CMR Convention from loading until unloading."},
            {"Престой", "Престой над 24 часа при товарене или разтоварване се заплаща по договаряне.",
             "Waiting time", "Waiting time over 24 hours at loading or unloading is paid as agreed."},
            {"Застраховка", "Превозвачът поддържа валидна застраховка CMR за срока на превоза.",
             "Insurance", "The carrier keeps a valid CMR insurance for the whole carriage."},
        };
        // Four report types by two languages by five clauses makes 40 rows, numbered 1 to 5 within
        // each type and language.
        const int types[] = {1, 2, 100, 200};
        for (int type : types)
            for (int lang = 1; lang <= 2; ++lang) {
                int major = 0;
                for (const Clause &c : list)
                    ins.row({key(200), type, lang, ++major, 0, S(lang == 1 ? c.title : c.titleEn),
                             S(lang == 1 ? c.text : c.textEn)});
            }
    }

    // --- Clients and carriers -------------------------------------------
    QString personName()
    {
        static const std::vector<const char *> first = {"Иван", "Георги", "Димитър", "Петър", "Николай", "Стефан",
                                                       "Мария", "Елена", "Десислава", "Цветелина", "Христо", "Васил",
                                                       "Теодора", "Милена", "Калоян", "Радослав"};
        static const std::vector<const char *> last = {"Иванов", "Георгиев", "Димитров", "Петров", "Николов",
                                                      "Стоянов", "Христов", "Тодоров", "Ангелов", "Колев",
                                                      "Маринов", "Попов", "Василев", "Костадинов"};
        QString f = S(rnd.pick(first));
        QString l = S(rnd.pick(last));
        // A first name ending in а or я takes the feminine surname: Мария with Петров gives Мария
        // Петрова.
        if (f.endsWith(u'а') || f.endsWith(u'я'))
            l += u'а';
        return f + u' ' + l;
    }

    QString companyName(int index, bool bulgarian, bool carrier)
    {
        static const std::vector<const char *> bgA = {"Балкан", "Тракия", "Родопи", "Дунав", "Витоша", "Пирин",
                                                     "Странджа", "Мизия", "Марица", "Стара планина", "Черноморие",
                                                     "Искър", "Янтра", "Рила", "Струма", "Добруджа", "Тунджа",
                                                     "Огоста", "Камчия", "Арда"};
        static const std::vector<const char *> bgB = {"Стийл", "Агро", "Пласт", "Трейд", "Фуудс", "Текс", "Мебел",
                                                     "Хим", "Строй", "Пак", "Метал", "Глас", "Вуд", "Фарм", "Електрик"};
        static const std::vector<const char *> bgC = {"Транс", "Логистик", "Карго", "Експрес", "Спед", "Транспорт",
                                                     "Мотор", "Рут", "Камион", "Интертранс"};
        static const std::vector<const char *> bgForm = {"ООД", "ЕООД", "АД", "ЕТ"};
        static const std::vector<const char *> enA = {"Alpen", "Rhein", "Nord", "Danube", "Adria", "Baltic", "Euro",
                                                     "Central", "Atlas", "Delta", "Vista", "Orion", "Terra", "Linea",
                                                     "Maris"};
        static const std::vector<const char *> enB = {"Logistics", "Trade", "Foods", "Steel", "Plast", "Chemie",
                                                     "Freight", "Textil", "Holz", "Agrar", "Transport", "Cargo"};
        static const std::vector<const char *> enForm = {"GmbH", "S.R.L.", "s.r.o.", "Kft.", "B.V.", "S.A.",
                                                        "Sp. z o.o.", "Ltd"};
        QString name;
        const std::vector<const char *> &b = bulgarian ? (carrier ? bgC : bgB) : enB;
        const std::vector<const char *> &a = bulgarian ? bgA : enA;
        const std::vector<const char *> &form = bulgarian ? bgForm : enForm;
        const int na = int(a.size()), nb = int(b.size()), nf = int(form.size());
        // index is read as a mixed-radix number: its lowest digit picks the first word, the next
        // the second word, the third the legal form. Bulgarian clients have 20 × 15 × 4 = 1200
        // names, and index 21 gives Тракия Агро ООД.
        const int i = index % (na * nb * nf);
        name = S(a[size_t(i % na)]) + u' ' + S(b[size_t((i / na) % nb)]) + u' ' + S(form[size_t((i / na / nb) % nf)]);
        // Past the last combination the names repeat with a number: index 1200 gives Балкан Стийл
        // ООД 2.
        if (index >= na * nb * nf)
            name += QStringLiteral(" %1").arg(index / (na * nb * nf) + 1);
        return name;
    }

    QString iban(Random &r)
    {
        static const std::vector<const char *> banks = {"UNCR", "STSA", "FINV", "RZBB", "UBBS", "BPBI", "CECB", "IABG"};
        // A bank code, four digits, "10" and eight digits form the account part, which MakeIban
        // completes with the country and check digits.
        QString bban = S(r.pick(banks)) + r.digits(4) + QStringLiteral("10") + r.digits(8);
        return MakeIban(QStringLiteral("BG"), bban);
    }

    QString bankName(const QString &iban)
    {
        static const QMap<QString, const char *> names = {
            {"UNCR", "УниКредит Булбанк"}, {"STSA", "Банка ДСК"}, {"FINV", "Първа инвестиционна банка"},
            {"RZBB", "Райфайзенбанк България"}, {"UBBS", "Обединена българска банка"}, {"BPBI", "Юробанк България"},
            {"CECB", "Централна кооперативна банка"}, {"IABG", "Инвестбанк"}};
        // Characters 4 to 7 of a generated IBAN are the bank code iban() drew; an unknown code
        // gives the generic Банка.
        return S(names.value(iban.mid(4, 4), "Банка"));
    }

    void partners(db::Attachment &att, db::Transaction &tr)
    {
        static const std::vector<const char *> streets = {"ул. Иван Вазов", "бул. България", "ул. Раковски",
                                                         "бул. Цар Освободител", "ул. Индустриална", "бул. Христо Ботев",
                                                         "ул. Шипка", "бул. Васил Левски", "ул. Гладстон", "ул. Оборище"};
        static const std::vector<const char *> streetsEn = {"Hauptstrasse", "Via Roma", "Industriestrasse",
                                                           "Rue de la Gare", "Str. Libertatii", "Bahnhofstrasse",
                                                           "Ulica Dluga", "Kerepesi ut"};
        Inserter cl(att, tr, "CLIENTS",
                    {"ID", "NAME", "COUNTRY", "CITY", "ADDRESS", "BILLING_ADDRESS", "IDENT_NUM", "IDENT_NUM_LAW", "MOL",
                     "CONTACT_PERSON", "CONTACT1", "CONTACT2", "CARGO", "NOTES", "CLIENT_BGINT_TYPE", "CLIENT_TYPE"});
        Inserter kv(att, tr, "KARVONELS",
                    {"ID", "NAME", "COUNTRY", "CITY", "ADDRESS", "BILLING_ADDRESS", "IDENT_NUM", "IDENT_NUM_LAW", "MOL",
                     "CONTACT_PERSON", "CONTACT1", "CONTACT2", "EQUIPMENT", "NOTES", "KARVONEL_BGINT_TYPE",
                     "KARVONEL_TYPE", "CTRY_REL1", "CTRY_REL2"});
        Inserter ci(att, tr, "CONTACTINFO", {"ID", "CONTACT_ID", "CONTACTINFO_TYPE_ID", "TEXT"});
        Inserter kci(att, tr, "KARVONEL_CONTACTINFO", {"ID", "CONTACT_ID", "CONTACTINFO_TYPE_ID", "TEXT"});
        Inserter cc(att, tr, "CLIENT_CONTACTORS", {"ID", "CLIENT_ID", "PERSON"});
        Inserter kc(att, tr, "KARVONEL_CONTACTORS", {"ID", "KARVONEL_ID", "PERSON"});
        Inserter ba(att, tr, "BANK_ACCOUNTS",
                    {"ID", "CLIENT_ID", "BANK_NAME", "BANK_CODE", "ACCOUNT_CODE", "IS_VAT_ACCOUNT"});
        Inserter ka(att, tr, "KARVONEL_ACCOUNTS",
                    {"ID", "KARVONEL_ID", "BANK_NAME", "BANK_CODE", "ACCOUNT_CODE", "IS_VAT_ACCOUNT"});
        Inserter act(att, tr, "ACTIVITIES", {"ID", "CONTACT_ID", "ACTIVITY_TYPE", "COUNTRY", "CITY"});
        Inserter kt(att, tr, "KARVONEL_TRUCKS",
                    {"ID", "KARVONEL_ID", "TRUCK_TYPE", "TRUCK_COUNT", "REGISTRATION", "REGISTRATION2", "PRIMARY_L",
                     "PRIMARY_W", "PRIMARY_H", "STANDARD", "CEMT", "ADR"});
        Inserter kd(att, tr, "KARVONEL_DESTINATIONS", {"ID", "KARVONEL_ID", "COUNTRY_ID"});

        // Country ids run from 1 to nCountries, so any draw in that range is a valid country id.
        const int nCountries = countryByCode.size();
        // Clients are generated first and carriers second, and all of their draws follow in that
        // order.
        for (int side = 0; side < 2; ++side) {
            const bool carrier = side == 1;
            const int n = carrier ? counts.carriers : counts.clients;
            std::vector<Partner> &list = carrier ? carriers : clients;
            // Separate name indexes per nationality keep the names unique within each side until
            // the combinations wrap around.
            int bgIndex = 0, foreignIndex = 0;
            for (int i = 0; i < n; ++i) {
                Partner p;
                p.id = key(carrier ? 2 : 43);
                p.bulgarian = rnd.chance(carrier ? 0.7 : 0.8);
                p.city = p.bulgarian ? rnd.pick(bgCities) : rnd.pick(foreignCities);
                p.country = cityCountry.value(p.city);
                p.name = companyName(p.bulgarian ? bgIndex++ : foreignIndex++, p.bulgarian, carrier);
                p.address = p.bulgarian ? S(rnd.pick(streets)) + QStringLiteral(" %1").arg(rnd.between(1, 180))
                                        : S(rnd.pick(streetsEn)) + QStringLiteral(" %1").arg(rnd.between(1, 180));
                // The EIK is 1 or 2 followed by seven random digits; WithEikCheck appends the
                // ninth.
                const QString eik = WithEikCheck(QString::number(rnd.between(1, 2)) + rnd.digits(7));
                // Bulgarian partners carry BG plus the EIK; foreign ones carry their country's
                // code and nine random digits.
                p.vatNo = p.bulgarian ? QStringLiteral("BG") + eik : countryCode.value(p.country) + rnd.digits(9);
                const QString mol = personName();
                const QString contact = personName();
                p.phone = p.bulgarian ? QStringLiteral("+359 %1 %2").arg(rnd.between(2, 99)).arg(rnd.digits(6))
                                      : QStringLiteral("+%1 %2").arg(rnd.between(30, 49)).arg(rnd.digits(8));
                const QString mobile = QStringLiteral("+359 88%1").arg(rnd.digits(7));
                // The id is part of the address, so every e-mail is unique within a side.
                p.email = QStringLiteral("office%1@%2.%3")
                              .arg(p.id)
                              .arg(carrier ? "kv" : "cl")
                              .arg(p.bulgarian ? "bg" : "eu");
                // IDENT_NUM holds the EIK for Bulgarian partners and the VAT number for foreign
                // ones.
                const QVariant ident = p.bulgarian ? QVariant(eik) : QVariant(p.vatNo);
                if (carrier) {
                    // The two relation countries are drawn independently and may be the same.
                    const int rel1 = rnd.between(1, nCountries), rel2 = rnd.between(1, nCountries);
                    kv.row({p.id, p.name, p.country, p.city, p.address, p.address, ident, p.vatNo, mol, contact,
                            p.phone, mobile, S("Тентовани композиции"), QVariant(), p.bulgarian ? 1 : 2, 1, rel1,
                            rel2});
                } else {
                    cl.row({p.id, p.name, p.country, p.city, p.address, p.address, ident, p.vatNo, mol, contact,
                            p.phone, mobile, S("Палетизирани стоки"), QVariant(), p.bulgarian ? 1 : 2, 1});
                }
                Inserter &info = carrier ? kci : ci;
                const int infoCounter = carrier ? 46 : 5;
                // Phone, mobile and e-mail rows are always written; a second phone row of type 4
                // is added in 40% of cases.
                info.row({key(infoCounter), p.id, 1, p.phone});
                info.row({key(infoCounter), p.id, 6, mobile});
                info.row({key(infoCounter), p.id, 7, p.email});
                if (rnd.chance(0.4))
                    info.row({key(infoCounter), p.id, 4, p.phone});
                Inserter &persons = carrier ? kc : cc;
                // The first contact person's id stays in the partner, and later documents refer to
                // it.
                p.contactor = key(carrier ? 45 : 44);
                persons.row({p.contactor, p.id, contact});
                if (rnd.chance(0.5))
                    persons.row({key(carrier ? 45 : 44), p.id, personName()});
                Inserter &accounts = carrier ? ka : ba;
                // Three partners in ten get two accounts, with the second flagged as the VAT
                // account.
                const int accounts_n = rnd.chance(0.3) ? 2 : 1;
                for (int a = 0; a < accounts_n; ++a) {
                    const QString account = iban(rnd);
                    // BANK_CODE is the IBAN's bank code followed by BGSF.
                    accounts.row({key(carrier ? 26 : 25), p.id, bankName(account),
                                  account.mid(4, 4) + QStringLiteral("BGSF"), account, a == 1 ? 1 : 0});
                }
                if (carrier) {
                    const int trucks = rnd.between(1, 3);
                    for (int t = 0; t < trucks; ++t) {
                        const TruckTypeRow &tt = TruckTypes()[size_t(rnd.below(truckTypes))];
                        // The type id is 1 plus the drawn row's index, matching the ids written in
                        // referenceData.
                        kt.row({key(47), p.id, 1 + int(&tt - &TruckTypes()[0]), rnd.between(1, 6), plate(),
                                plate(), tt.l, tt.w, tt.h, 1, rnd.chance(0.3) ? 1 : 0, 0.0});
                    }
                    const int dest = rnd.between(1, 3);
                    for (int d = 0; d < dest; ++d)
                        kd.row({key(10), p.id, rnd.between(1, nCountries)});
                } else {
                    // Activity type ids run from 1 to ActivityTypes().size() because they were
                    // written in that order.
                    act.row({key(3), p.id, rnd.between(1, int(ActivityTypes().size())), p.country, p.city});
                }
                list.push_back(p);
            }
        }
    }

    QString plate()
    {
        static const std::vector<const char *> regions = {"СА", "СВ", "РВ", "В", "А", "РР", "ВТ", "ЕН", "СТ", "Х"};
        static const char letters[] = "АВЕКМНОРСТУХ";
        // Letters are picked as whole characters from the decoded string, never as bytes of the
        // UTF-8 literal.
        const QString l = S(letters);
        return S(rnd.pick(regions)) + QStringLiteral(" %1 ").arg(rnd.between(1000, 9999)) + l.at(rnd.below(l.size())) +
               l.at(rnd.below(l.size()));
    }

    // --- Requests and deals ---------------------------------------------
    int statusFor(const QDate &date)
    {
        const qint64 age = date.daysTo(until);
        // Status follows age. Under 10 days it is 0 with 35% and 1 otherwise. Under 30 days it is
        // 0 with 10%, else 1 or 2 evenly. Older, it is 4 with 3%, else 2 with 96% and 1 otherwise.
        // Only status 2 later counts as invoiced and paid.
        if (age < 10)
            return rnd.chance(0.35) ? 0 : 1;
        if (age < 30)
            return rnd.chance(0.1) ? 0 : (rnd.chance(0.5) ? 1 : 2);
        if (rnd.chance(0.03))
            return 4;
        return rnd.chance(0.96) ? 2 : 1;
    }

    void deals(db::Attachment &att, db::Transaction &tr)
    {
        Inserter rq(att, tr, "RFQ",
                    {"ID", "RFQ_NO", "RFQ_NO2", "RFQ_NO_D", "RFQ_DATE", "DOC_TYPE", "STATUS", "IS_DISABLED",
                     "KARVONEL_ID", "KARVONEL_CONTACTOR_ID", "KARVONEL_ADDR", "KARVONEL_PHONE", "KARVONEL_EMAIL",
                     "KARVONEL_VAT_NO", "OWNER_CLIENT_ID", "RECV_CLIENT_ID", "PRICE", "PRICE_PCS", "PRICE_DAYS",
                     "WITH_VAT", "KV_CURRENCY_TYPE", "KV_CURRENCY_VALUE", "KV_CURRENCY_PAY_PRICE", "RFQ_CREATOR_ID",
                     "TRUCK_TYPE_ID", "TRUCK_REGISTRATION", "TRAILER_REGISTRATION", "DRIVER1_NAME",
                     "DRIVER1_MOBILE", "LOAD_COUNTRY", "LOAD_CITY", "LOAD_CODE", "LOAD_DATE", "LOAD_WEIGHT",
                     "LOAD_DESCRIPTION", "UNLOAD_COUNTRY", "UNLOAD_CITY", "UNLOAD_CODE", "DEADLINE", "INVOICED",
                     "INVOICED_BY"});
        Inserter cf(att, tr, "RFQ_CONFIRM",
                    {"ID", "CLIENT_ID", "CLIENT_CONTACTOR_ID", "CLIENT_ADDR", "CLIENT_PHONE", "CLIENT_EMAIL",
                     "CLIENT_VAT_NO", "CONF_NO", "CONF_NO_D", "CONF_DATE", "RFQ_NO", "RFQ_DATE", "DOC_TYPE",
                     "IS_CONTRACT", "START_DATE", "END_DATE", "TOTAL_DEALS", "TOTAL_WEIGHT", "STATUS", "IS_DISABLED",
                     "PRICE", "PRICE_PCS", "PRICE_DAYS", "WITH_VAT", "KV_CURRENCY_TYPE", "KV_CURRENCY_VALUE",
                     "KV_CURRENCY_PAY_PRICE", "RFQ_CREATOR_ID", "DEAL_NO", "DEAL_DATE", "LOAD_COUNTRY", "LOAD_CODE",
                     "UNLOAD_COUNTRY", "UNLOAD_CODE", "LOAD_DESCRIPTION", "LOAD_WEIGHT", "TRUCK_TYPE_ID",
                     "TRUCK_REGISTRATION", "TRAILER_REGISTRATION", "DEADLINE", "RFQ_ID"});
        Inserter ld(att, tr, "RFQ_LOADS",
                    {"ID", "RFQ_ID", "RFQ_ADDRESS_ID", "PRIME", "DIRECTION", "LOAD_NUMBER", "DEAL_NO", "DEAL_DATE",
                     "STATUS", "CARGO_TYPE", "LOAD_DESCRIPTION", "LOAD_GROSS_WEIGHT", "LOAD_PACKAGE", "LOAD_COUNTRY",
                     "LOAD_CITY", "LOAD_CODE", "LOAD_ADDRESS", "LOAD_DATE_FROM", "LOAD_DATE_TO", "UNLOAD_COUNTRY",
                     "UNLOAD_CITY", "UNLOAD_CODE", "UNLOAD_ADDRESS", "DEADLINE", "LOAD_DOUANE_ID",
                     "UNLOAD_DOUANE_ID", "LOAD_CREATOR_ID", "INVOICED", "INVOICED_BY"});
        Inserter rt(att, tr, "RFQ_TRUCKS",
                    {"ID", "RFQ_ID", "TRUCK_TYPE", "TRUCK_COUNT", "TRUCK_STATE", "PRIMARY_L", "PRIMARY_W",
                     "PRIMARY_H", "PRIMARY_VOL", "STANDARD", "CEMT"});
        Inserter ra(att, tr, "RFQ_ADDRESSES",
                    {"ID", "RFQ_ID", "OWNER_CLIENT_ID", "RECEIVER_CLIENT_ID", "CLIENT_CONTACTOR_ID", "CONF_SENDER_ID",
                     "CL_SEND_CONFIRM", "LOAD_COUNTRY", "LOAD_CITY", "LOAD_CODE", "LOAD_ADDRESS", "LOAD_DATE_FROM",
                     "LOAD_DATE_TO", "LOAD_DESCRIPTION", "LOAD_WEIGHT", "LOAD_DOUANE_ID", "UNLOAD_COUNTRY",
                     "UNLOAD_CITY", "UNLOAD_CODE", "UNLOAD_ADDRESS", "UNLOAD_DOUANE_ID", "BGN_PRICE", "CURRENCY_TYPE",
                     "CURRENCY_VALUE", "CURRENCY_CHARGE_PRICE", "NO_VAT", "TERM_DAYS", "TERM_DAYS_TYPE",
                     "INVOICE_SENDDATE", "INVOICE_TERMDATE"});
        Inserter ex(att, tr, "RFQ_EXPENSES",
                    {"ID", "RFQ_LOADS_ID", "IO_TYPE", "EXPENSE_TYPE", "INFO", "AMT", "CURRENCY", "AMT_BG", "VAT",
                     "AMT_TOTAL", "HAS_VAT", "INCLUDE_IN_PRICE", "TRANSIT"});
        static const std::vector<const char *> cargo = {"Палети с плочки", "Резервни части", "Мебели", "Текстил",
                                                       "Хранителни стоки", "Строителни материали", "Машини",
                                                       "Пластмасови изделия", "Хартия на ролки", "Напитки",
                                                       "Стъкло", "Химически продукти (не ADR)"};

        // Transport contracts: a framework agreement of a few clients each quarter.
        struct Contract { int id; int client; Freight freight; };
        std::vector<Contract> contracts;
        // One contract per 400 requests, and at least one: 2000 requests give 5.
        const int contractCount = std::max(1, counts.requests / 400);
        int confNo = 0, contractNo = 0;
        for (int i = 0; i < contractCount; ++i) {
            const Partner &c = clients[size_t(rnd.below(int(clients.size())))];
            Contract k{key(15), c.id, {}};
            // Contract starts are spread evenly: contract i of 5 starts i fifths of the way into
            // the period.
            const QDate start = from.addDays(qint64(i) * o.PeriodDays() / contractCount);
            Freight &f = k.freight;
            f.date = start;
            // VAT applies to Bulgarian clients only; foreign clients' contracts are in euro.
            f.vat = c.bulgarian;
            f.price = national(rnd.between(1200, 3500), start);
            if (!c.bulgarian)
                inCurrency(f, keyEUR, f.price);
            // The status is 2 once the contract started more than 190 days before the period's
            // end, else 1. CONF_NO runs 1, 2, … and CONF_NO_D puts Д- in front of it.
            cf.row({k.id, c.id, c.contactor, c.address, c.phone, c.email, c.vatNo, ++contractNo,
                    QStringLiteral("Д-%1").arg(contractNo), start, QVariant(), QVariant(), 0, 1, start,
                    start.addMonths(6), 50, 1000.0, start.daysTo(until) > 190 ? 2 : 1, 0, f.price, 2, 30, f.vat ? 1 : 0,
                    f.currency ? QVariant(f.currency) : QVariant(),
                    f.currency ? QVariant(rateOn(f.currency, start)) : QVariant(),
                    f.currency ? QVariant(f.pay) : QVariant(), Admin, QVariant(), QVariant(), countryByCode.value("BG"),
                    QStringLiteral("BG"), c.country, countryCode.value(c.country), S(rnd.pick(cargo)), 20.0,
                    1, QVariant(), QVariant(), QVariant(), 0});
            // The contract's own cargo row.
            ld.row({key(31), 0, k.id, 1, 0, 1, QVariant(), QVariant(), 1, S("Общ товар"), S(rnd.pick(cargo)), 20000.0,
                    33.0, countryByCode.value("BG"), rnd.pick(bgCities), QStringLiteral("BG"), QVariant(), start,
                    start, c.country, c.city, countryCode.value(c.country), QVariant(), start.addMonths(6), QVariant(),
                    QVariant(), Admin, 0, 0});
            contracts.push_back(k);
        }

        const int n = counts.requests;
        for (int i = 0; i < n; ++i) {
            Request r;
            r.id = key(15);
            // Request i of n falls i·PeriodDays/n days after from, so requests share days when
            // there are more requests than days.
            r.date = from.addDays(qint64(i) * o.PeriodDays() / n);
            r.status = statusFor(r.date);
            const Partner &kvp = carriers[size_t(rnd.below(int(carriers.size())))];
            r.carrier = kvp.id;
            // 1 and 3 loads, or 2 and 2, for every pair: two loads a request on average.
            const int loadsN = (i % 2 == 0) ? (nextPairOneThree = rnd.chance(0.5)) ? 1 : 2
                                            : (nextPairOneThree ? 3 : 2);
            const int rfqNo = i + 1;
            // Every seventeenth request, starting with the first, is in series B: request 18 is
            // numbered 18B.
            const QString series = (i % 17 == 0) ? QStringLiteral("B") : QString();
            const QString rfqNoD = QString::number(rfqNo) + series;
            // One request in ten stays inside Bulgaria (type 100). Otherwise one load gives type
            // 0, and several loads give type 2 when i % 4 == 1 and type 1 for the rest.
            const bool domestic = rnd.chance(0.1);
            // Every other request of several loads abroad is circular (out
            // and back), so its truck earns a commission of its own.
            const int docType = domestic ? 100 : (loadsN == 1 ? 0 : (i % 4 == 1 ? 2 : 1));
            const int fromCity = rnd.pick(bgCities);
            // The first load's client sets the destination abroad: a foreign client's own city, or
            // any foreign city for a Bulgarian client.
            const Partner &firstClient = clients[size_t(rnd.below(int(clients.size())))];
            const int toCity = domestic ? rnd.pick(bgCities) : (firstClient.bulgarian ? rnd.pick(foreignCities)
                                                                                       : firstClient.city);
            const QString truck = plate(), trailer = plate();
            const int truckType = rnd.between(1, truckTypes);
            // The carrier's freight: in the national currency, or in euro
            // (at the fixed rate before the day, a national one after it).
            const double leva = roundx2(double(rnd.between(60, 520)) * 10 * loadsN / 2.0 + 300);
            // The carrier's figure grows with the load count: a draw of 100 gives 100·10·2/2 + 300
            // = 1300 for two loads and 800 for one.
            Freight &rf = r.freight;
            rf.date = r.date;
            rf.vat = kvp.bulgarian;
            rf.price = national(leva, r.date);
            // Foreign carriers are always paid in euro, Bulgarian ones in 40% of cases.
            if (!kvp.bulgarian || rnd.chance(0.4))
                inCurrency(rf, keyEUR, rf.price);
            const int kvCur = rf.currency;
            const QDate deadline = r.date.addDays(rnd.between(2, 6));
            // Drawn in the order the row lists them; the request's maker
            // makes its loads as well (and earns their commission).
            const int pricePcs = rnd.chance(0.7) ? 1 : 2;
            const int priceDays = rnd.pick(std::vector<int>{15, 30, 45, 60});
            // With no dispatchers, the administrator creates the request.
            const int creator = dispatchers.empty() ? Admin : rnd.pick(dispatchers);
            // Phone and e-mail are cut to 25 characters. INVOICED and INVOICED_BY are set only for
            // status 2, as the closure leaves them.
            rq.row({r.id, rfqNo, series.isEmpty() ? QVariant() : QVariant(series), rfqNoD, r.date, docType,
                    r.status, 0, r.carrier, kvp.contactor, kvp.address, kvp.phone.left(25), kvp.email.left(25),
                    kvp.vatNo, firstClient.id, firstClient.id, rf.price, pricePcs, priceDays, rf.vat ? 1 : 0,
                    kvCur ? QVariant(kvCur) : QVariant(), kvCur ? QVariant(rateOn(kvCur, r.date)) : QVariant(),
                    kvCur ? QVariant(rf.pay) : QVariant(), creator,
                    truckType, truck, trailer, personName(),
                    QStringLiteral("+359 89%1").arg(rnd.digits(7)), cityCountry.value(fromCity), cityName.value(fromCity),
                    countryCode.value(cityCountry.value(fromCity)), r.date.addDays(1), 20.0, S(rnd.pick(cargo)),
                    cityCountry.value(toCity), cityName.value(toCity), countryCode.value(cityCountry.value(toCity)),
                    deadline, r.status == 2 ? 1 : 0, r.status == 2 ? Admin : 0});
            {
                // The truck the request wants: its type with the type's dimensions.
                const TruckTypeRow &tt = TruckTypes()[size_t(truckType - 1)];
                // TRUCK_STATE is 1 only while the request is at status 0; the volume is the
                // product of the type's dimensions, rounded to cents.
                rt.row({key(16), r.id, truckType, 1, r.status == 0 ? 1 : 0, tt.l, tt.w, tt.h,
                        roundx2(tt.l * tt.w * tt.h), 1, 0});
            }
            for (int li = 1; li <= loadsN; ++li) {
                Load l{};  // an open deal has no confirmation (0)
                int loaderTerm = 30;
                l.id = key(31);
                const Partner &c = li == 1 ? firstClient : clients[size_t(rnd.below(int(clients.size())))];
                l.client = c.id;
                l.status = r.status;
                // The load's position is appended in two digits: load 3 of request 18B is deal
                // 18B-03.
                const QString dealNo = rfqNoD + u'-' + IntToStrPad(li, 2, u'0');
                // A request at status 0 links none of its loads to a client document.
                const bool linked = r.status != 0;
                // A contract in force on the request's date (signed on or
                // before it, for six months), if there is one.
                const Contract *inForce = nullptr;
                // One linked load in ten looks for a contract whose six months cover the request's
                // date; if none is found, the load gets its own confirmation.
                if (linked && rnd.chance(0.1)) {
                    std::vector<const Contract *> candidates;
                    for (const Contract &k : contracts)
                        if (k.freight.date <= r.date && r.date <= k.freight.date.addMonths(6))
                            candidates.push_back(&k);
                    if (!candidates.empty())
                        inForce = candidates[size_t(rnd.below(int(candidates.size())))];
                }
                const bool underContract = inForce != nullptr;
                const int lFrom = li == 1 ? fromCity : rnd.pick(bgCities);
                const int lTo = li == 1 ? toCity : (domestic ? rnd.pick(bgCities) : rnd.pick(foreignCities));
                // The total weight is split between the loads: a draw of 12 over two loads is 6000
                // each.
                const double weight = roundx2(double(rnd.between(2, 24)) * 1000 / loadsN);
                const QString what = S(rnd.pick(cargo));
                if (linked && underContract) {
                    const Contract &k = *inForce;
                    l.confirm = k.id;
                    // Under a contract, the load takes the contract's client and freight,
                    // replacing the client drawn above.
                    l.client = k.client;
                    l.freight = k.freight;
                } else if (linked) {
                    // A confirmation made from this load: the load is its cargo row.
                    l.confirm = key(15);
                    Freight &f = l.freight;
                    f.date = r.date;
                    f.vat = c.bulgarian;
                    // The client pays the carrier's share plus 8 to 22 percent: 1300 over two
                    // loads with a draw of 5 gives 650 × 1.13 = 734.50.
                    f.price = national(leva / loadsN * (1.08 + rnd.below(15) / 100.0), r.date);
                    // Foreign clients pay in euro 85% of the time and in dollars otherwise.
                    if (!c.bulgarian)
                        inCurrency(f, rnd.chance(0.85) ? keyEUR : keyUSD, f.price);
                    loaderTerm = rnd.pick(std::vector<int>{15, 30, 45});
                    // The confirmation number is the request number for a single-load request, and
                    // otherwise the digits of the deal number: 18B-03 gives 1803.
                    QString digitsOnly = KeepChars(dealNo, QStringLiteral("0123456789"));
                    const int cno = docType == 0 ? rfqNo : digitsOnly.toInt();
                    ++confNo;
                    cf.row({l.confirm, c.id, c.contactor, c.address, c.phone.left(25), c.email.left(25), c.vatNo, cno,
                            QStringLiteral("П-%1").arg(cno), r.date, rfqNo, r.date, docType, 0, QVariant(),
                            QVariant(), QVariant(), QVariant(), r.status, 0, f.price, rnd.chance(0.7) ? 1 : 2,
                            loaderTerm, f.vat ? 1 : 0,
                            f.currency ? QVariant(f.currency) : QVariant(),
                            f.currency ? QVariant(rateOn(f.currency, r.date)) : QVariant(),
                            f.currency ? QVariant(f.pay) : QVariant(), Admin, dealNo, r.date, cityCountry.value(lFrom),
                            countryCode.value(cityCountry.value(lFrom)), cityCountry.value(lTo),
                            countryCode.value(cityCountry.value(lTo)), what, weight, truckType, truck, trailer,
                            deadline, r.id});
                }
                const auto douane = [&](int city) -> QVariant {
                    // A city's customs office is the first office of its country, or null when
                    // that country has none.
                    const auto &list = douanesByCountry.value(cityCountry.value(city));
                    return list.empty() ? QVariant() : QVariant(list.front());
                };
                // PRIME is 1 only for a load with its own confirmation, not a contract's; INVOICED
                // follows status 2.
                ld.row({l.id, r.id, l.confirm, (l.confirm && !underContract) ? 1 : 0, 0, li, dealNo, r.date, l.status,
                        S("Общ товар"), what, weight, double(rnd.between(4, 33)), cityCountry.value(lFrom),
                        lFrom, countryCode.value(cityCountry.value(lFrom)), S("Складова база"), r.date.addDays(1),
                        r.date.addDays(2), cityCountry.value(lTo), lTo, countryCode.value(cityCountry.value(lTo)),
                        S("Централен склад"), deadline, douane(lFrom), douane(lTo), creator, l.status == 2 ? 1 : 0,
                        l.status == 2 ? Admin : 0});
                // Only loads with their own confirmation get a loader row, and loaderOfLoad
                // records it for the invoices; contract loads and open loads have none.
                if (l.confirm && !underContract) {
                    // The loader of the request that the invoice screens read: the
                    // client, the places and the client's freight.
                    const int id = key(28);
                    const Partner &owner = c;
                    // NO_VAT is set for foreign owners. The invoice is sent three days after the
                    // request and falls due loaderTerm days after that.
                    ra.row({id, r.id, owner.id, owner.id, owner.contactor, Admin, 1, cityCountry.value(lFrom),
                            cityName.value(lFrom), countryCode.value(cityCountry.value(lFrom)), S("Складова база"),
                            r.date.addDays(1), r.date.addDays(2), what, weight, douane(lFrom), cityCountry.value(lTo),
                            cityName.value(lTo), countryCode.value(cityCountry.value(lTo)), S("Централен склад"),
                            douane(lTo), l.freight.price,
                            l.freight.currency ? QVariant(l.freight.currency) : QVariant(),
                            l.freight.currency ? QVariant(rateOn(l.freight.currency, r.date)) : QVariant(),
                            l.freight.currency ? QVariant(l.freight.pay) : QVariant(),
                            owner.bulgarian ? 0 : 1, loaderTerm, 1, r.date.addDays(3),
                            r.date.addDays(3 + loaderTerm)});
                    loaderOfLoad.insert(l.id, id);
                }
                // Expenses of the deal: carrier side (1), own (2), client side (3).
                if (rnd.chance(0.5)) {
                    // About half the loads get one expense. Its IO type is drawn from 1 to 3, it
                    // carries 20% VAT in six cases of ten, and it is in the national currency of
                    // the request's date.
                    const int io = rnd.between(1, 3);
                    const bool vat = rnd.chance(0.6);
                    const double amt = national(rnd.between(20, 400), r.date);
                    const MoneyTotals t = ComputeMoneyTotals(amt, vat ? 0.2 : 0.0);
                    ex.row({key(48), l.id, io, rnd.between(1, chargeTypes), S(rnd.pick(ChargeTypes())), amt,
                            nationalKey(r.date), t.net, t.vat, t.total, vat ? 1 : 0, rnd.chance(0.5) ? 1 : 0,
                            io == 3 && rnd.chance(0.3) ? 1 : 0});
                }
                r.loads.push_back(l);
            }
            requests.push_back(std::move(r));
        }
    }
    // Set by the even request of each pair and read by the odd one. A pair gets 1 and 3 loads when
    // it is true and 2 and 2 otherwise, so an even request count yields exactly twice as many
    // loads.
    bool nextPairOneThree = false;

    // --- Expected entries, confirmed with invoices and paid -----------------
    // Each entry holds what RefreshClientInvoiceEntry and
    // RefreshCarrierInvoiceEntry make of its document's freight (net, VAT and
    // total by the money rule, the amount in the foreign currency or the
    // net), in the national currency of the document's date; the deals that
    // have gone far enough are posted with their invoice and paid. Written
    // once, in its final form, with the owners' INVOICED as the closure
    // leaves it (set when the loads and requests are written).
    struct Entry { double amt, net, vat, total; int currency; };
    // An entry written with its invoice; the invoice stage builds its documents from these.
    // amountsDate is the date its amounts are in, and foreign tells whether its document carried a
    // foreign currency.
    struct Posted { int entry; int load; int request; int client; double amt, net, vat, total; int currency;
                    QDate date; bool paid; QDate amountsDate; bool foreign; };
    std::vector<Posted> postedClient, postedCarrier;

    Entry plannedEntry(const Freight &f) const
    {
        // 20% VAT applies only to a document with VAT.
        const MoneyTotals t = ComputeMoneyTotals(f.price, f.vat ? 0.2 : 0.0);
        Entry e{roundx2(f.pay), t.net, t.vat, t.total, f.currency};
        // A national document's amount is its net, in the national currency of its own date; a
        // foreign one keeps pay and its currency.
        if (f.currency == 0) {
            e.amt = t.net;
            e.currency = nationalKey(f.date);
        }
        return e;
    }

    // An entry posted with its invoice of date d holds the invoice's national
    // amounts: a document of the other side of the changeover (a December
    // deal invoiced in January) has them converted at the fixed rate, and a
    // national entry takes d's currency.
    Entry invoicedOn(Entry e, const Freight &f, const QDate &d) const
    {
        // A document on the same side of the changeover as the invoice is left as it is.
        if (SameNationalCurrency(f.date, d))
            return e;
        // Only the net is converted; VAT and total are worked out again from it rather than
        // converted one by one.
        const MoneyTotals t = ComputeMoneyTotals(ToNational(e.net, f.date, d), f.vat ? 0.2 : 0.0);
        e.net = t.net;
        e.vat = t.vat;
        e.total = t.total;
        if (f.currency == 0) {
            e.amt = t.net;
            e.currency = nationalKey(d);
        }
        return e;
    }

    void closure(db::Attachment &att, db::Transaction &tr)
    {
        Inserter entry(att, tr, "RFQ_INVOICES",
                       {"ID", "IO_TYPE", "RFQ_ID", "RFQ_LOADS_ID", "INVOICE_NO", "INVOICE_DATE", "SEND_DATE", "PDATE",
                        "AMT", "CURRENCY", "AMT_BG", "VAT", "AMT_TOTAL", "PAID", "PAID_AMOUNT", "PAID_DATE",
                        "DUE_AMOUNT", "NOTES"});
        Inserter pay(att, tr, "RFQ_PAYMENTS",
                     {"ID", "IO_TYPE", "RFQ_ID", "RFQ_LOAD_ID", "INVOICE_ID", "PAY_DATE", "AMT", "CURRENCY", "AMT_BG",
                      "PAYMENT_TYPE", "NOTES"});
        // Client entries are numbered in the order they are posted; carrier entries get random
        // numbers.
        int clientNo = 0;
        // One entry; posted: with its invoice of date d (and number no), paid or not.
        const auto write = [&](const Entry &e, int io, int rfq, int load, bool posted, const QString &no,
                               const QDate &d, bool paid) {
            const int id = key(49);
            // An entry not yet posted has no number and no dates, and it owes its whole total.
            if (!posted) {
                entry.row({id, io, rfq, load, QVariant(), QVariant(), QVariant(), QVariant(), e.amt, e.currency,
                           e.net, e.vat, e.total, QVariant(), 0.0, QVariant(), e.total, QVariant()});
                return id;
            }
            const double paidAmount = paid ? e.total : 0.0;
            // A posted entry is sent the day after its invoice and, when paid, is paid 20 days
            // after it. DUE_AMOUNT is what remains, 0 once paid.
            entry.row({id, io, rfq, load, no, d, d.addDays(1), d, e.amt, e.currency, e.net, e.vat, e.total,
                       paid ? 1 : 0, paidAmount, paid ? QVariant(d.addDays(20)) : QVariant(),
                       roundx2(e.total - paidAmount), S("Банков превод")});
            if (paid) {
                // Mostly by bank, some in cash, a few set off; in the entry's currency.
                const int payment = key(51);
                // The type follows the payment id's last digit: 0 to 6 bank transfer, 7 and 8
                // cash, 9 set-off, which is seven, two and one case in ten.
                const char *type = payment % 10 < 7 ? "Банков превод" : payment % 10 < 9 ? "КАСА" : "Прихващане";
                // The payment is in the entry's currency, with the national total in AMT_BG.
                pay.row({payment, io, rfq, load, id, d.addDays(20), e.amt, e.currency,
                         e.total, S(type), QVariant()});
            }
            return id;
        };
        for (const Request &r : requests) {
            const qint64 age = r.date.daysTo(until);
            for (const Load &l : r.loads) {
                if (l.confirm == 0)
                    continue;  // no client document, no client entry
                // An entry is posted once its load is at status 2 or its request is at least 14
                // days old; it is paid only at status 2.
                const bool posted = l.status == 2 || age >= 14;
                // The client invoice is dated three days after the request; the carrier invoice is
                // dated five.
                const QDate d = r.date.addDays(3);
                const Entry e = posted ? invoicedOn(plannedEntry(l.freight), l.freight, d) : plannedEntry(l.freight);
                const bool paid = l.status == 2;
                // Ten digits with leading zeros: the seventh posted client entry is 0000000007.
                const QString no = posted ? IntToStrPad(++clientNo, 10, u'0') : QString();
                const int id = write(e, 1, 0, l.id, posted, no, d, paid);
                if (posted)
                    postedClient.push_back({id, l.id, r.id, l.client, e.amt, e.net, e.vat, e.total, e.currency, d,
                                            paid, d, l.freight.currency != 0});
            }
            if (r.status == 0)
                continue;  // a pending request has no carrier entry
            const bool posted = r.status == 2 || age >= 14;
            const QDate d = r.date.addDays(5);
            const Entry e = posted ? invoicedOn(plannedEntry(r.freight), r.freight, d) : plannedEntry(r.freight);
            const QString no = posted ? QStringLiteral("%1").arg(rnd.between(1000, 99999)) : QString();
            const int id = write(e, 2, r.id, 0, posted, no, d, r.status == 2);
            if (posted)
                postedCarrier.push_back({id, 0, r.id, r.carrier, e.amt, e.net, e.vat, e.total, e.currency, d,
                                         r.status == 2, d, r.freight.currency != 0});
        }
    }

    // --- Issued, foreign, carrier and expense invoices ------------------------
    void invoices(db::Attachment &att, db::Transaction &tr)
    {
        Inserter inv(att, tr, "INVOICES",
                     {"ID", "NUMBER", "IDATE", "SELL_DATE", "PUBLISHED", "PLACE", "CLIENT_ID", "COMPANY", "ADDRESS",
                      "CITY", "MOL", "BULSTAT", "DANNUM", "INVOICE_CREATOR", "CREATOR_ID", "RFQ_ID", "VAT_INVOICE",
                      "IS_WAITING", "NOTIFICATION", "WITH_BANKS", "PAYSUM", "NOTES", "RFQ_ADDRESS_ID"});
        Inserter det(att, tr, "INVOICE_DETAILS",
                     {"DETAIL_ID", "INVOICE_ID", "ROWNUM", "DETAIL_TEXT", "DETAIL_MEAS", "DETAIL_QTY", "DETAIL_PRICE"});
        Inserter ipay(att, tr, "INVOICE_PAYMENTS", {"ID", "INVOICE_ID", "PAY_DATE", "PRICE"});
        Inserter intInv(att, tr, "INT_INVOICE",
                        {"ID", "INUMBER", "IDATE", "CUSTOMER_ID", "RFQ_ID", "RFQ_ADDRESS_ID", "CURRENCY_TYPE", "CURRENCY_RATE",
                         "CURRENCY_VALUE", "BGN_PRICE", "ACTUAL_PRICE", "TERMS_OF_PMT", "ARRIVAL_DATE", "OUR_REF_NO",
                         "OUR_REF_DATE", "TRUCK_NUM", "LOAD_PLACE", "UNLOAD_PLACE", "NOTES"});
        Inserter intPay(att, tr, "INT_INVOICE_PMTS", {"ID", "INT_INVOICE_ID", "PDATE", "PRICE"});
        Inserter kvInv(att, tr, "KARVONEL_INVOICES",
                       {"ID", "KARVONEL_ID", "RFQ_ID", "INVOICE_NO", "INVOICE_DATE", "RECEIVE_DATE", "TERM_DAYS",
                        "TERM_DAYS_TYPE", "TERMDATE", "CHARGE_PRICE", "ACTUAL_PRICE", "CURRENCY_TYPE",
                        "CURRENCY_VALUE", "CURRENCY_CHARGE_PRICE", "NO_VAT", "NOTES"});
        Inserter kvPay(att, tr, "KARVONEL_INVOICE_DETAILS", {"ID", "KARVONEL_INVOICE_ID", "INVOICE_DATE", "PAY_PRICE"});
        Inserter chInv(att, tr, "CHARGE_INVOICES", {"ID", "INVOICE_NO", "INVOICE_DATE", "PAY_DUE", "PRICE"});
        Inserter chDet(att, tr, "CRGINV_DETAILS",
                       {"ID", "CRGINV_ID", "RFQ_ID", "RFQ_ADDRESS_ID", "RFQ_LOAD_ID", "CHARGE_DATE", "CHARGE_PRICE"});
        Inserter lc(att, tr, "LOAD_CHARGES",
                    {"ID", "RFQ_ID", "RFQ_ADDRESS_ID", "RFQ_LOAD_ID", "CHARGE_TYPE", "FK", "MO", "TPO", "VT", "STORAGE",
                     "OTHER"});
        QSet<int> chargedLoads;  // a load is on one expense line at most
        Inserter chPay(att, tr, "CRGINV_PMTS", {"ID", "CRGINV_ID", "PDATE", "PRICE"});

        QMap<int, const Partner *> clientById, carrierById;
        for (const Partner &p : clients) clientById.insert(p.id, &p);
        for (const Partner &p : carriers) carrierById.insert(p.id, &p);

        // The deals each kind of invoice is made for, spread evenly over the
        // whole period (the newest months have their invoices too); the
        // invoices beyond the deals are services invoiced on their own.
        std::vector<const Posted *> bulgarianDeals, foreignDeals, carrierDeals;
        // Client entries are split by their client's nationality: Bulgarian clients get issued
        // invoices, foreign ones the foreign-currency invoices.
        for (const Posted &p : postedClient)
            (clientById.value(p.client)->bulgarian ? bulgarianDeals : foreignDeals).push_back(&p);
        for (const Posted &p : postedCarrier)
            carrierDeals.push_back(&p);
        const auto dealOf = [](const std::vector<const Posted *> &deals, int invoice, int invoices) -> const Posted * {
            const qint64 n = qint64(deals.size());
            // With at least as many deals as invoices, invoice i takes deal i·n/invoices, so the
            // chosen deals span the whole list: 10 deals for 4 invoices give deals 0, 2, 5 and 7.
            if (n >= invoices)
                return deals[size_t(invoice * n / invoices)];
            // With fewer deals, the first invoices take them in order and the rest get none.
            return invoice < n ? deals[size_t(invoice)] : nullptr;
        };

        // Issued invoices in the national currency of their date.
        int number = 0;
        for (int i = 0; i < counts.issuedInvoices; ++i) {
            const Posted *deal = dealOf(bulgarianDeals, i, counts.issuedInvoices);
            // Without a deal, a random client is drawn and the date is spread evenly over the
            // period.
            const Partner &c = deal ? *clientById.value(deal->client) : clients[size_t(rnd.below(int(clients.size())))];
            const QDate d = deal ? deal->date : from.addDays(qint64(i) * o.PeriodDays() / counts.issuedInvoices);
            const int id = key(22);
            // Lines in the national currency of the invoice's date: the
            // freight (converted when its document lies on the other side of
            // the day), sometimes a second service.
            std::vector<std::pair<QString, double>> lines;
            // A deal's line is its posted net, converted from the date of its amounts. Here both
            // dates are the same, because closure stores the invoice date in both.
            lines.push_back({S("Транспортна услуга"),
                             deal ? ToNational(deal->net, deal->amountsDate, d) : national(rnd.between(200, 3000), d)});
            if (!deal && rnd.chance(0.5))
                lines.push_back({S("Спедиторска услуга"), national(rnd.between(50, 400), d)});
            // A deal's invoice has VAT when its entry has any; invoices without a deal always have
            // VAT.
            const bool vat = deal ? deal->vat != 0 : true;
            double sum = 0;
            for (const auto &l : lines) sum += l.second;
            const MoneyTotals t = ComputeMoneyTotals(sum, vat ? 0.2 : 0.0);
            // A deal's invoice is paid when its entry is; the others are paid once older than 30
            // days.
            const bool paid = deal ? deal->paid : d.daysTo(until) > 30;
            const QString mol = personName();
            // BULSTAT drops the VAT number's first two characters, which for Bulgarian clients is
            // the BG prefix. A deal's row points to its request and loader row, and to 0 when the
            // load has no loader.
            inv.row({id, ++number, d, d, d, S("София"), c.id, c.name.left(40), c.address.left(40),
                     cityName.value(c.city), mol, c.vatNo.mid(2), c.vatNo, S("Администратор"), Admin,
                     deal ? QVariant(deal->request) : QVariant(), vat ? 1 : 0, 0, 0, 1, paid ? t.total : 0.0,
                     QVariant(), deal ? loaderOfLoad.value(deal->load, 0) : QVariant()});
            // The texts are recorded in save order for recentTexts.
            issued.push_back({S("София"), c.name.left(40), c.address.left(40), mol});
            int rownum = 0;
            for (const auto &l : lines)
                det.row({key(23), id, ++rownum, l.first, S("бр."), 1.0, l.second});
            if (paid)
                ipay.row({key(24), id, d.addDays(20), t.total});
        }
        // Foreign-currency invoices: deals to foreign clients, then others.
        for (int i = 0; i < counts.foreignInvoices; ++i) {
            const Posted *deal = dealOf(foreignDeals, i, counts.foreignInvoices);
            const Partner *c = deal ? clientById.value(deal->client) : nullptr;
            // Without a deal, a client is redrawn while it is Bulgarian, apart from a 5% chance of
            // keeping it, so most of these invoices go to foreign clients.
            if (!c) {
                do c = &clients[size_t(rnd.below(int(clients.size())))]; while (c->bulgarian && rnd.chance(0.95));
            }
            const QDate d = deal ? deal->date : from.addDays(qint64(i) * o.PeriodDays() / counts.foreignInvoices);
            // The currency of the deal (euro otherwise) at its rate on the
            // invoice's date: a euro invoice from the day is a national one,
            // at rate 1.
            const int cur = deal && deal->foreign ? deal->currency : keyEUR;
            // The rate is that of the invoice's date, so a euro invoice on the euro side has rate
            // 1 and its national price equals its value.
            const double rate = rateOn(cur, d);
            const double value = deal ? deal->amt : roundx2(rnd.between(300, 2500));
            const double nationalPrice = roundx2(value * rate);
            const bool paid = deal ? deal->paid : d.daysTo(until) > 30;
            const int id = key(32);
            intInv.row({id, i + 1, d, c->id, deal ? QVariant(deal->request) : QVariant(),
                        deal ? loaderOfLoad.value(deal->load, 0) : QVariant(), cur, rate, value, nationalPrice,
                        paid ? nationalPrice : 0.0, 30, d.addDays(3), deal ? QVariant(deal->request) : QVariant(), d,
                        plate(), cityName.value(rnd.pick(bgCities)), cityName.value(c->city), QVariant()});
            if (paid)
                intPay.row({key(33), id, d.addDays(25), nationalPrice});
        }
        // Carrier invoices: the carrier side of deals, then others; the
        // amount due in the national currency of the invoice's date.
        QHash<int, const Request *> requestById;
        for (const Request &r : requests)
            requestById.insert(r.id, &r);
        for (int i = 0; i < counts.carrierInvoices; ++i) {
            const Posted *deal = dealOf(carrierDeals, i, counts.carrierInvoices);
            const Request &r = deal ? *requestById.value(deal->request)
                                    : requests[size_t(rnd.below(int(requests.size())))];
            // Without a deal, a random request is taken and its invoice is dated five days after
            // it.
            const QDate d = deal ? deal->date : r.date.addDays(5);
            const double due = deal ? ToNational(deal->total, deal->amountsDate, d) : national(rnd.between(300, 3000), d);
            // Invoices without a deal count as paid once older than 40 days.
            const bool paid = deal ? deal->paid : d.daysTo(until) > 40;
            const int id = key(20);
            // Only a deal whose document was in euro keeps the euro; everything else is entered in
            // the national currency at rate 1, with the due amount as its value.
            const bool euro = deal && deal->foreign && deal->currency == keyEUR;
            kvInv.row({id, r.carrier, r.id, QStringLiteral("%1").arg(rnd.between(1000, 999999)), d, d.addDays(2), 30,
                       1, d.addDays(30), due, paid ? due : 0.0, euro ? keyEUR : nationalKey(d),
                       euro ? rateOn(keyEUR, d) : 1.0, euro ? deal->amt : due, deal && deal->vat == 0 ? 1 : 0,
                       QVariant()});
            if (paid)
                kvPay.row({key(21), id, d.addDays(30), due});
        }
        // Expense invoices: customs, tolls and ferries spread over deals.
        for (int i = 0; i < counts.expenseInvoices; ++i) {
            // Requests are picked at random, so one request can receive several expense invoices.
            const Request &r = requests[size_t(rnd.below(int(requests.size())))];
            const int id = key(18);
            const int lines = rnd.between(1, 3);
            double sum = 0;
            std::vector<double> amounts;
            for (int k = 0; k < lines; ++k) {
                amounts.push_back(national(rnd.between(30, 600), r.date.addDays(2)));
                sum += amounts.back();
            }
            const MoneyTotals t = ComputeMoneyTotals(sum, 0.2);
            // Paid when the request is more than 20 days old.
            const bool paid = r.date.daysTo(until) > 20;
            chInv.row({id, QStringLiteral("%1").arg(rnd.between(100000, 9999999)), r.date.addDays(2), t.total,
                       paid ? t.total : 0.0});
            for (double a : amounts) {
                // A line names a load of the deal whose charges it pays: the
                // line's amount is the sum of that load's charges.
                const Load *load = nullptr;
                // Each line takes the first load of the request that is not yet on an expense
                // line; once all are taken, further lines have no load and no charges.
                for (const Load &l : r.loads)
                    if (!chargedLoads.contains(l.id)) {
                        load = &l;
                        break;
                    }
                QVariant loadId, loaderId;
                if (load) {
                    chargedLoads.insert(load->id);
                    loadId = load->id;
                    loaderId = loaderOfLoad.contains(load->id) ? QVariant(loaderOfLoad.value(load->id)) : QVariant();
                    const qint64 c = MoneyCents(a);
                    // The split is done in whole cents so the parts add up exactly: 123.45 is
                    // 12345 cents, 40% is 4938, 25% is 3086 and the rest is 4321.
                    const qint64 customs = c * 40 / 100, storage = c * 25 / 100;
                    lc.row({key(30), r.id, loaderId, loadId, 1, 0.0, customs / 100.0, 0.0, 0.0, storage / 100.0,
                            (c - customs - storage) / 100.0});
                }
                chDet.row({key(19), id, r.id, loaderId, loadId, r.date.addDays(2), a});
            }
            if (paid)
                chPay.row({key(34), id, r.date.addDays(15), t.total});
        }
    }

    // --- Transport and cargo offers ----------------------------------------
    void offers(db::Attachment &att, db::Transaction &tr)
    {
        Inserter tp(att, tr, "TRANSPORT",
                    {"ID", "KARVONEL_ID", "COUNTRY", "CITY", "CODE", "COUNTRY_TO", "CITY_TO", "CODE_TO", "ACTIVE_FROM",
                     "ACTIVE_TO", "DESCRIPTION", "OUR_PRICE", "KARVONEL_PRICE", "IS_ACTIVE", "CREATOR_ID"});
        Inserter tt(att, tr, "TRANSPORT_TRUCKS",
                    {"ID", "TRANSPORT_ID", "TRUCK_TYPE", "TRUCK_COUNT", "TRUCK_STATE", "PRIMARY_L", "PRIMARY_W",
                     "PRIMARY_H", "STANDARD", "CEMT"});
        Inserter cg(att, tr, "CARGO",
                    {"ID", "CLIENT_ID", "POST_DATE", "LOAD_COUNTRY", "LOAD_CITY", "LOAD_CODE", "LOAD_ADDRESS",
                     "UNLOAD_COUNTRY", "UNLOAD_CITY", "UNLOAD_CODE", "LOADING_DATE", "DEADLINE",
                     "CARGO_DESCRIPTION", "WEIGHT", "VOLUME", "EU_PALETTE", "IS_ACTIVE", "CREATOR_ID"});
        for (int i = 0; i < counts.transportOffers; ++i) {
            const Partner &k = carriers[size_t(rnd.below(int(carriers.size())))];
            const QDate d = from.addDays(qint64(i) * o.PeriodDays() / counts.transportOffers);
            // A transport offer runs from a foreign city back to a Bulgarian one.
            const int a = rnd.pick(foreignCities), b = rnd.pick(bgCities);
            const int id = key(11);
            const double kvPrice = national(rnd.between(800, 3000), d);
            // Our price is the carrier's price plus 12%. An offer is active only when dated within
            // the last 7 days of the period.
            tp.row({id, k.id, cityCountry.value(a), a, countryCode.value(cityCountry.value(a)), cityCountry.value(b), b,
                    QStringLiteral("BG"), d, d.addDays(7), S("Свободен камион за обратен курс"),
                    roundx2(kvPrice * 1.12), kvPrice, d.daysTo(until) < 7 ? 1 : 0, Admin});
            const TruckTypeRow &t = TruckTypes()[size_t(rnd.below(truckTypes))];
            tt.row({key(12), id, 1 + int(&t - &TruckTypes()[0]), 1, 0, t.l, t.w, t.h, 1, 0});
        }
        // Cargo offers run the other way, from Bulgaria to a foreign city; their ids share counter
        // 11 with the transport offers.
        for (int i = 0; i < counts.cargoOffers; ++i) {
            const Partner &c = clients[size_t(rnd.below(int(clients.size())))];
            const QDate d = from.addDays(qint64(i) * o.PeriodDays() / counts.cargoOffers);
            const int a = rnd.pick(bgCities), b = rnd.pick(foreignCities);
            cg.row({key(11), c.id, d, cityCountry.value(a), a, QStringLiteral("BG"), S("Складова база"),
                    cityCountry.value(b), b, countryCode.value(cityCountry.value(b)), d.addDays(3), d.addDays(7),
                    S("Палетизиран товар"), double(rnd.between(2, 24)) * 1000, double(rnd.between(10, 90)),
                    rnd.between(1, 33), d.daysTo(until) < 7 ? 1 : 0, Admin});
        }
    }
};

int Scaled(double perFiveYears, const Options &o)
{
    // Scales a figure given per five years at scale 1 to the period and scale: 10000 over 365 days
    // at scale 1 is 10000·365/1825 = 2000.
    return int(std::lround(perFiveYears * o.scale * o.PeriodDays() / (5 * 365.0)));
}

}  // namespace

Counts ExpectedCounts(const Options &o)
{
    Counts c;
    // Clients and carriers depend only on the scale, not on the years.
    c.clients = 2000 * o.scale;
    c.carriers = 1000 * o.scale;
    c.requests = std::max(2, Scaled(10000, o)) / 2 * 2;  // an even count: loads come in pairs of requests
    c.loads = 2 * c.requests;
    // Integer percentages round down and the expense invoices take whatever is left, so the four
    // kinds always add up to the total; 3000 gives 1200, 600, 900 and 300.
    const int invoices = std::max(4, Scaled(15000, o));
    c.issuedInvoices = invoices * 40 / 100;
    c.foreignInvoices = invoices * 20 / 100;
    c.carrierInvoices = invoices * 30 / 100;
    c.expenseInvoices = invoices - c.issuedInvoices - c.foreignInvoices - c.carrierInvoices;
    c.transportOffers = std::max(1, Scaled(3000, o));
    c.cargoOffers = std::max(1, Scaled(3000, o));
    return c;
}

QString MakeIban(const QString &country, const QString &bban)
{
    // The country and 00 in place of the check digits move behind the account part; 98 minus the
    // remainder mod 97 makes the finished IBAN's remainder 1.
    const QString rearranged = bban + country + QStringLiteral("00");
    int mod = 0;
    for (QChar ch : rearranged) {
        const int v = ch.isDigit() ? ch.unicode() - u'0' : ch.toUpper().unicode() - u'A' + 10;
        // Letters count as two digits (A is 10), and the remainder mod 97 is carried step by step,
        // so the long number never overflows an int.
        mod = (v >= 10 ? mod * 100 + v : mod * 10 + v) % 97;
    }
    // 98 - mod lies between 1 and 98 and is padded to two digits: a remainder of 95 gives 03.
    return country + IntToStrPad(98 - mod, 2, u'0') + bban;
}

bool IsValidIban(const QString &text)
{
    // Spaces are dropped and letters upper-cased before any check.
    const QString iban = QString(text).remove(u' ').toUpper();
    if (iban.size() < 15 || iban.size() > 34)
        return false;
    for (QChar ch : iban)
        if (!(ch.isDigit() || (ch >= u'A' && ch <= u'Z')))
            return false;
    // The text must start with two letters followed by two digits.
    if (!iban.at(0).isLetter() || !iban.at(1).isLetter() || !iban.at(2).isDigit() || !iban.at(3).isDigit())
        return false;
    // The first four characters move to the end; a valid IBAN leaves a remainder of 1.
    const QString rearranged = iban.mid(4) + iban.left(4);
    int mod = 0;
    for (QChar ch : rearranged) {
        const int v = ch.isDigit() ? ch.unicode() - u'0' : ch.unicode() - u'A' + 10;
        mod = (v >= 10 ? mod * 100 + v : mod * 10 + v) % 97;
    }
    return mod == 1;
}

QList<QDate> BulgarianHolidays(int year)
{
    QList<QDate> days;
    // Ten fixed days in every year.
    const int fixed[][2] = {{1, 1}, {3, 3}, {5, 1}, {5, 6}, {5, 24}, {9, 6}, {9, 22}, {12, 24}, {12, 25}, {12, 26}};
    for (const auto &f : fixed)
        days << QDate(year, f[0], f[1]);
    const QDate easter = OrthodoxEaster(year);
    // The four days from two days before Easter to the day after, each added only if no fixed day
    // already falls on it.
    for (int d = -2; d <= 1; ++d)
        if (!days.contains(easter.addDays(d)))
            days << easter.addDays(d);
    // Sorted, because Easter can fall between the fixed days.
    std::sort(days.begin(), days.end());
    return days;
}

void Generate(const QString &path, const Options &options, const std::function<void(const QString &)> &progress)
{
    const auto say = [&](const QString &s) {
        if (progress)
            progress(s);
    };
    // An existing file is never overwritten.
    if (QFileInfo::exists(path))
        throw std::runtime_error("the file exists: " + path.toStdString());
    say(QStringLiteral("schema, updates and initial data"));
    schema::BuildDatabase(path, {schema::TargetDatabaseVersion, true, false});
    try {
        TBaseDM dm;
        dm.IBDatabase.Params.database = path;
        dm.ConnectPauseMs = 0;
        if (!dm.Connect())
            throw std::runtime_error("cannot open " + path.toStdString());
        // The delivered administrator's password in its stored form.
        dm.ExecSQL(QStringLiteral("update USERS set PASS = :PASS where USER_TYPE = 1 and PASS = :CLEAR"),
                   {{QStringLiteral("PASS"), users::EncodePassword(users::DefaultUserPassword)},
                    {QStringLiteral("CLEAR"), users::DefaultUserPassword}});
        Generator g(dm, options);
        g.run(say);
        // The connection is closed before the sweep, which opens its own.
        dm.Disconnect();
        say(QStringLiteral("sweep"));
        Sweep(path);
        // Forced writes are switched on last, after the bulk writes and the sweep have run without
        // them.
        schema::SetForcedWrites(path, true);
    } catch (...) {
        // Any failure after the schema was built removes the half-made file and rethrows.
        QFile::remove(path);
        throw;
    }
}

int RunCommandLine(const QStringList &arguments, const std::function<void(const QString &)> &out,
                   const std::function<void(const QString &)> &err)
{
    const QString usage = QStringLiteral("usage: karvonel-gen [--years N] [--scale K] [--seed S] OUT.fdb");
    Options o;
    QString target;
    // Accepts only 1 to 1000 written as plain digits; a value with surrounding spaces or a leading
    // + is refused.
    const auto wholePositive = [&](const QString &name, const QString &text, int &value) {
        bool ok = false;
        const long long v = text.toLongLong(&ok);
        if (!ok || v <= 0 || v > 1000 || text.trimmed() != text || text.startsWith(u'+')) {
            err(QStringLiteral("karvonel-gen: %1 must be a positive whole number (up to 1000), not \"%2\"")
                    .arg(name, text));
            return false;
        }
        value = int(v);
        return true;
    };
    // A value option consumes the next argument. The single argument not starting with -- is the
    // target, and a second such argument is a usage error.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--years") || a == QLatin1String("--scale") || a == QLatin1String("--seed")) {
            if (i + 1 >= arguments.size()) {
                err(QStringLiteral("karvonel-gen: %1 needs a value\n").arg(a) + usage);
                // Exit status 2 marks usage errors; 1 marks bad values and failures.
                return 2;
            }
            const QString v = arguments.at(++i);
            if (a == QLatin1String("--seed")) {
                bool ok = false;
                // Any unsigned value is a valid seed, zero included.
                const uint s = v.toUInt(&ok);
                if (!ok) {
                    err(QStringLiteral("karvonel-gen: --seed must be a whole number, not \"%1\"").arg(v));
                    return 1;
                }
                o.seed = s;
            } else if (!wholePositive(a, v, a == QLatin1String("--years") ? o.years : o.scale)) {
                return 1;
            }
        } else if (a.startsWith(QLatin1String("--")) || !target.isEmpty()) {
            err(usage);
            return 2;
        } else {
            target = a;
        }
    }
    if (target.isEmpty()) {
        err(usage);
        return 2;
    }
    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    if (info.exists()) {
        err(QStringLiteral("karvonel-gen: %1 exists already; choose another name or remove it").arg(path));
        return 1;
    }
    const QFileInfo folder(info.absolutePath());
    // The database is written to a hidden .NAME.part file beside the target and renamed at the
    // end, so the target name appears only for a complete database.
    const QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    {
        // Creating and removing the temporary file checks that the folder is writable before any
        // work begins.
        QFile probe(temp);
        if (!folder.isDir() || !probe.open(QIODevice::WriteOnly)) {
            err(QStringLiteral("karvonel-gen: cannot write in the folder %1").arg(info.absolutePath()));
            return 1;
        }
        probe.close();
        probe.remove();
    }
    try {
        const Counts c = ExpectedCounts(o);
        out(QStringLiteral("karvonel-gen: %1 years, scale %2, seed %3: %4 clients, %5 carriers, %6 requests, "
                           "%7 loads, %8 invoices")
                .arg(o.years).arg(o.scale).arg(o.seed).arg(c.clients).arg(c.carriers).arg(c.requests)
                .arg(c.loads).arg(c.Invoices()));
        Generate(temp, o, [&](const QString &stage) { out(QStringLiteral("  ") + stage); });
    } catch (const db::DbError &e) {
        QFile::remove(temp);
        err(QStringLiteral("karvonel-gen: ") + e.message());
        return 1;
    } catch (const std::exception &e) {
        QFile::remove(temp);
        err(QStringLiteral("karvonel-gen: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
    // A target that appeared during the run is not overwritten; the finished database is removed
    // instead.
    if (QFileInfo::exists(path) || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        err(QStringLiteral("karvonel-gen: cannot rename the finished database to %1").arg(path));
        return 1;
    }
    out(QStringLiteral("karvonel-gen: wrote %1").arg(path));
    return 0;
}

}  // namespace gen
