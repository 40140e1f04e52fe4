/*
 * Tests db::Statement and its Cursor against a fresh temporary database, one per test through the
 * fixture, which also holds a single Transaction on that database's attachment. Each test creates
 * its tables with exec(), then prepares statements, binds named parameters, and either runs them
 * with execute() and reads output(), or opens a Cursor and fetches rows. The checks cover every
 * column kind both ways, dates and times across the server's whole range, reuse of one statement
 * over thousands of rows, aliases, repeated and unknown parameter names, and Windows-1251 text
 * with its refused characters. The transaction is committed and then used again, so the tests rely
 * on commit() leaving it usable for later statements.
 */
#include "db/db_error.h"
#include "db/script.h"
#include "db/statement.h"
#include "temp_database.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>
#include <QStringList>
#include <QTime>

using namespace db;

namespace {

// Fixture giving each test its own database and a transaction on it.
class StatementTest : public ::testing::Test {
protected:
    // Declared before tr on purpose: members are built in declaration order, so db.att exists when
    // tr is constructed from it.
    dbtest::TempDatabase db;
    Transaction tr{db.att};

    // Runs DDL or a setup script and commits straight away, so the new tables are visible to the
    // statements the test prepares next in the same transaction.
    void exec(const QString& sql)
    {
        db.att.executeImmediate(tr, sql);
        tr.commit();
    }
};

// Writes one row holding every supported column type and one row of NULLs, reads both back, then
// checks the result metadata.
TEST_F(StatementTest, EveryValueKindRoundTrips)
{
    exec(QStringLiteral(
        "create table T (ID integer not null, S smallint, I integer, B bigint, "
        "N numeric(15,2), D decimal(18,4), F float, DP double precision, "
        "C char(5), V varchar(40), DT date, TM time, TS timestamp, "
        "TB blob sub_type text, BB blob sub_type 0, BL boolean)"));

    Statement ins(db.att, tr,
                  QStringLiteral("insert into T values (:ID, :S, :I, :B, :N, :D, :F, :DP, :C, :V, :DT, :TM, :TS, "
                                 ":TB, :BB, :BL)"));
    // 70000 copies of a Cyrillic letter plus four more letters: 70004 characters of non-ASCII text
    // for the text blob.
    const QString longText = QString(70000, QChar(u'ж')) + QStringLiteral("край");
    // The explicit length of 10 keeps the leading zero byte; without it the QByteArray would stop
    // at the first \x00 and hold nothing.
    const QByteArray bytes("\x00\x01\xff binary", 10);
    // Lower-case "id" binds :ID, so parameter names match without regard to case.
    ins.setParam(QStringLiteral("id"), 1);
    ins.setParam(QStringLiteral("S"), -12);
    ins.setParam(QStringLiteral("I"), 2147483647);
    // 2^53 + 1, which no double can hold exactly, so the check on read fails if the bigint passes
    // through a double on either side.
    ins.setParam(QStringLiteral("B"), qlonglong(9007199254740993LL));
    ins.setParam(QStringLiteral("N"), 1234.56);
    // Four decimals fit decimal(18,4) exactly, as -5 units of its scale.
    ins.setParam(QStringLiteral("D"), -0.0005);
    ins.setParam(QStringLiteral("F"), 1.5);
    ins.setParam(QStringLiteral("DP"), 0.1);
    // Stored in char(5) as "ab" plus padding; the read-back check expects plain "ab", so trailing
    // padding is dropped on read.
    ins.setParam(QStringLiteral("C"), QStringLiteral("ab"));
    ins.setParam(QStringLiteral("V"), QStringLiteral("Пловдив 'кв. Тракия'"));
    ins.setParam(QStringLiteral("DT"), QDate(2009, 3, 5));
    ins.setParam(QStringLiteral("TM"), QTime(23, 59, 58, 123));
    ins.setParam(QStringLiteral("TS"), QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1, 500)));
    ins.setParam(QStringLiteral("TB"), longText);
    ins.setParam(QStringLiteral("BB"), bytes);
    ins.setParam(QStringLiteral("BL"), true);
    // execute() returns the number of rows affected.
    EXPECT_EQ(ins.execute(), 1u);

    // The same statement again, every value NULL but the key.
    ins.clearParams();
    // After clearParams() every parameter not set again goes in as NULL.
    ins.setParam(QStringLiteral("ID"), 2);
    EXPECT_EQ(ins.execute(), 1u);
    tr.commit();

    Statement sel(db.att, tr, QStringLiteral("select * from T order by ID"));
    // A select has a cursor, so it is read through open() rather than execute().
    ASSERT_TRUE(sel.hasCursor());
    Cursor c = sel.open();
    ASSERT_TRUE(c.fetch());
    EXPECT_EQ(c.value(QStringLiteral("S")), QVariant(-12));
    // smallint is read as an Int variant, not as a short.
    EXPECT_EQ(c.value(QStringLiteral("S")).typeId(), QMetaType::Int);
    EXPECT_EQ(c.value(QStringLiteral("I")).toInt(), 2147483647);
    EXPECT_EQ(c.value(QStringLiteral("B")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(c.value(QStringLiteral("B")).toLongLong(), 9007199254740993LL);
    // numeric columns are read as Double.
    EXPECT_EQ(c.value(QStringLiteral("N")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("N")).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("D")).toDouble(), -0.0005);
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("F")).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(c.value(QStringLiteral("DP")).toDouble(), 0.1);
    EXPECT_EQ(c.value(QStringLiteral("C")).toString(), QStringLiteral("ab"));
    EXPECT_EQ(c.value(QStringLiteral("V")).toString(), QStringLiteral("Пловдив 'кв. Тракия'"));
    EXPECT_EQ(c.value(QStringLiteral("DT")).toDate(), QDate(2009, 3, 5));
    EXPECT_EQ(c.value(QStringLiteral("TM")).toTime(), QTime(23, 59, 58, 123));
    EXPECT_EQ(c.value(QStringLiteral("TS")).toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1, 500)));
    EXPECT_EQ(c.value(QStringLiteral("TB")).toString(), longText);
    EXPECT_EQ(c.value(QStringLiteral("BB")).toByteArray(), bytes);
    EXPECT_EQ(c.value(QStringLiteral("BL")), QVariant(true));

    ASSERT_TRUE(c.fetch());
    // Starts at 1 to skip ID, the only non-null column of the second row.
    for (int i = 1; i < c.row().size(); ++i)
        EXPECT_TRUE(isNull(c.value(i))) << i;
    // Fetching past the last row returns false and closes the cursor.
    EXPECT_FALSE(c.fetch());
    EXPECT_FALSE(c.isOpen());

    // Metadata of the result.
    const auto& cols = sel.columns();
    // One column descriptor per table column, in table order.
    ASSERT_EQ(cols.size(), 16u);
    EXPECT_EQ(cols[4].type, DbType::Numeric);
    // numeric(15,2) reports a scale of -2, the sign the server uses for decimal places.
    EXPECT_EQ(cols[4].scale, -2);
    EXPECT_EQ(cols[8].type, DbType::Char);
    // charLength counts characters of char(5), not bytes.
    EXPECT_EQ(cols[8].charLength, 5u);
    EXPECT_EQ(cols[9].type, DbType::VarChar);
    EXPECT_EQ(cols[9].charLength, 40u);
    EXPECT_EQ(cols[13].type, DbType::TextBlob);
    EXPECT_FALSE(cols[0].nullable);
    EXPECT_TRUE(cols[1].nullable);
    EXPECT_EQ(cols[0].relation, QStringLiteral("T"));
}

// Dates and times are read from the message directly; the server's own
// reading of date and time literals is the reference, across the whole range.
TEST_F(StatementTest, DatesAndTimesReadAsTheServerWritesThem)
{
    // Each case pairs a date and time literal with the QDate and QTime the reader must produce
    // from the server's stored value.
    struct Case { const char* date; QDate wantDate; const char* time; QTime wantTime; };
    // Dates run from year 1 to 9999 and straddle 1858-11-17, the server's day zero; times carry a
    // fourth decimal that QTime cannot hold, so .0009 reads as 0 ms and .1239 as 123 ms: the extra
    // digit is cut, not rounded.
    const Case cases[] = {
        {"0001-01-01", QDate(1, 1, 1), "00:00:00.0000", QTime(0, 0)},
        {"1858-11-16", QDate(1858, 11, 16), "00:00:00.0009", QTime(0, 0)},
        {"1858-11-17", QDate(1858, 11, 17), "12:30:15.0010", QTime(12, 30, 15, 1)},
        {"1900-03-01", QDate(1900, 3, 1), "06:07:08.1239", QTime(6, 7, 8, 123)},
        {"2024-02-29", QDate(2024, 2, 29), "23:59:59.9999", QTime(23, 59, 59, 999)},
        {"9999-12-31", QDate(9999, 12, 31), "13:00:00.5000", QTime(13, 0, 0, 500)},
    };
    for (const Case& c : cases) {
        // %1 appears twice, so arg() fills the date into both the date cast and the timestamp
        // cast.
        Statement st(db.att, tr,
                     QStringLiteral("select cast('%1' as date), cast('%2' as time), cast('%1 %2' as timestamp) "
                                    "from RDB$DATABASE")
                         .arg(QLatin1String(c.date), QLatin1String(c.time)));
        Cursor cur = st.open();
        ASSERT_TRUE(cur.fetch());
        EXPECT_EQ(cur.value(0).toDate(), c.wantDate) << c.date;
        EXPECT_EQ(cur.value(1).toTime(), c.wantTime) << c.time;
        EXPECT_EQ(cur.value(2).toDateTime(), QDateTime(c.wantDate, c.wantTime)) << c.date << ' ' << c.time;
    }
}

// One statement reads thousands of timestamps, repeated and distinct, and
// reads them again on a second open: each is the value stored in its row,
// whatever the statement read before it.
TEST_F(StatementTest, ManyTimestampsOfOneStatementReadAsStored)
{
    // Only ID and one timestamp column, so the check is on the timestamp alone.
    exec(QStringLiteral("create table TT (ID integer not null, TS timestamp)"));
    // Fills 4000 rows; IDs divisible by 3 get one of seven midnight values, repeated many times,
    // and the rest get distinct values 37 minutes apart, each 1.5 s past the minute.
    exec(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 4000) do begin "
        "insert into TT values (:i, iif(mod(:i, 3) = 0, dateadd(mod(:i, 7) day to timestamp '2021-03-25 00:00'), "
        "dateadd(:i * 37 minute to timestamp '2021-03-20 00:00:01.5'))); i = i + 1; end end"));
    // Mirrors the block above. For ID 40: 1480 minutes is one day and 40 minutes, giving
    // 2021-03-21 00:40:01.500; for ID 3: 2021-03-25 plus 3 days at midnight.
    const auto expected = [](int i) {
        if (i % 3 == 0)
            return QDateTime(QDate(2021, 3, 25).addDays(i % 7), QTime(0, 0));
        const int minutes = i * 37;
        return QDateTime(QDate(2021, 3, 20).addDays(minutes / 1440),
                         QTime::fromMSecsSinceStartOfDay((minutes % 1440) * 60000 + 1500));
    };
    Statement st(db.att, tr, QStringLiteral("select ID, TS from TT order by ID"));
    // The second run reopens the same prepared statement, so values read in the first run must not
    // affect the second.
    for (int run = 0; run < 2; ++run) {
        Cursor cur = st.open();
        int rows = 0, wrong = 0;
        while (cur.fetch()) {
            const int id = cur.value(0).toInt();
            // wrong++ runs only on a mismatch, so every mismatch is counted but just the first
            // five are reported.
            if (cur.value(1).toDateTime() != expected(id) && wrong++ < 5)
                ADD_FAILURE() << "row " << id << ": " << cur.value(1).toDateTime().toString(Qt::ISODateWithMs).toStdString();
            ++rows;
        }
        EXPECT_EQ(rows, 4000);
        EXPECT_EQ(wrong, 0) << "run " << run;
    }
}

TEST_F(StatementTest, AliasesOutputsAndRepeatedNames)
{
    exec(QStringLiteral("create table P (ID integer, NAME varchar(20))"));
    // The placeholders :id and :Name are bound below as ID and NAME; RETURNING fills output() on
    // each execute().
    Statement ins(db.att, tr, QStringLiteral("insert into P (ID, NAME) values (:id, :Name) returning ID * 2 as TWICE"));
    for (int i = 1; i <= 3; ++i) {
        ins.setParam(QStringLiteral("ID"), i);
        ins.setParam(QStringLiteral("NAME"), QStringLiteral("n%1").arg(i));
        ins.execute();
        // The output alias TWICE is found by its lower-case name.
        EXPECT_EQ(ins.output(QStringLiteral("twice")).toInt(), 2 * i);
    }

    // One name in several places; a select run with execute() gives its first row.
    Statement sel(db.att, tr,
                  QStringLiteral("select count(*) as CNT, max(NAME) as M from P where ID >= :X and ID - :X < 2"));
    // :X appears twice: paramNames() lists it once, while paramCount() counts both places.
    EXPECT_EQ(sel.paramNames(), QStringList{QStringLiteral("X")});
    EXPECT_EQ(sel.paramCount(), 2);
    // One setParam fills both places of :X.
    sel.setParam(QStringLiteral("x"), 2);
    sel.execute();
    // count(*) is a bigint; IDs 2 and 3 satisfy both conditions for X = 2, so the count is 2 and
    // the largest name is n3.
    EXPECT_EQ(sel.output(QStringLiteral("CNT")).toLongLong(), 2);
    EXPECT_EQ(sel.output(QStringLiteral("M")).toString(), QStringLiteral("n3"));

    // EXECUTE BLOCK: the input list takes parameters, the body keeps its variables.
    Statement block(db.att, tr,
                    QStringLiteral("execute block (P integer = :P) returns (R integer) as "
                                   "begin R = :P * 3; suspend; R = :P * 4; suspend; end"));
    block.setParam(QStringLiteral("p"), 7);
    Cursor rows = block.open();
    const auto all = rows.fetchAll();
    ASSERT_EQ(all.size(), 2u);
    // Two suspends give two rows: 7 * 3 and 7 * 4.
    EXPECT_EQ(all[0][0].toInt(), 21);
    EXPECT_EQ(all[1][0].toInt(), 28);

    // Setting an unknown name throws rather than being ignored.
    EXPECT_THROW(sel.setParam(QStringLiteral("Y"), 1), DbError);
    EXPECT_FALSE(sel.hasParam(QStringLiteral("Y")));
    EXPECT_TRUE(sel.hasParam(QStringLiteral("x")));
}

// Every character of Windows-1251 comes back as it was stored, alone and
// among others (the text decoder has a one-pass path for one- and two-byte
// UTF-8 and leaves the rest to Qt).
TEST_F(StatementTest, EveryWin1251CharacterReadsBack)
{
    exec(QStringLiteral("create table WX (ID integer, V varchar(300))"));
    // Bytes 0x20 to 0xFF without 0x98: 223 bytes, decoded below as one string.
    const QByteArray all = [] {
        QByteArray b;
        for (int c = 0x20; c <= 0xFF; ++c)
            if (c != 0x98)  // the one unused byte
                b.append(char(c));
        return b;
    }();
    // Starts with an empty string, then ASCII, Cyrillic, typographic signs and an apostrophe.
    QStringList texts = {QString(), QStringLiteral("plain ASCII"), QStringLiteral("Кирилица и латиница"),
                         QStringLiteral("€ 100 „цитат“ — тире"), QStringLiteral("L'Aquila")};
    QStringDecoder cp1251("windows-1251");
    texts << cp1251(all);
    // Each high byte also alone, followed by an ASCII letter.
    for (int c = 0x80; c <= 0xFF; ++c)
        if (c != 0x98)
            texts << cp1251(QByteArray(1, char(c))) + QStringLiteral("x");
    Statement ins(db.att, tr, QStringLiteral("insert into WX (ID, V) values (:ID, :V)"));
    // The row ID is the index in texts, which the read-back uses to find the expected string.
    for (int i = 0; i < texts.size(); ++i) {
        ins.setParam(QStringLiteral("ID"), i);
        ins.setParam(QStringLiteral("V"), texts[i]);
        ins.execute();
    }
    Statement sel(db.att, tr, QStringLiteral("select ID, V from WX order by ID"));
    Cursor c = sel.open();
    int n = 0;
    while (c.fetch()) {
        const int i = c.value(0).toInt();
        // Rows are matched by ID, so a missing row shows only in the final count.
        EXPECT_EQ(c.value(1).toString(), texts[i]) << i;
        ++n;
    }
    EXPECT_EQ(n, texts.size());
}

TEST_F(StatementTest, CyrillicThroughWin1251AndRefusedCharacters)
{
    exec(QStringLiteral("create table W (V varchar(10), B blob sub_type text)"));
    Statement ins(db.att, tr, QStringLiteral("insert into W (V, B) values (:V, :B)"));
    // Nine characters, each one byte in Windows-1251.
    const QString bg = QStringLiteral("Щъркел €№");  // all in Windows-1251
    ins.setParam(QStringLiteral("V"), bg);
    ins.setParam(QStringLiteral("B"), bg);
    ins.execute();

    // Stored one byte per character: the column holds exactly 10 characters.
    Statement len(db.att, tr, QStringLiteral("select octet_length(V), octet_length(B), V, B from W"));
    len.execute();
    // An octet length equal to the character count shows one byte per character in both the
    // varchar and the text blob.
    EXPECT_EQ(len.output()[0].toInt(), bg.size());
    EXPECT_EQ(len.output()[1].toInt(), bg.size());
    EXPECT_EQ(len.output()[2].toString(), bg);
    EXPECT_EQ(len.output()[3].toString(), bg);

    // Characters outside Windows-1251 must be refused for both column kinds.
    for (const QString& bad : {QStringLiteral("日本"), QStringLiteral("Ω")}) {
        for (const char* column : {"V", "B"}) {
            // Clears the previous bind so only the one column under test gets the bad value and
            // the other goes in as NULL.
            ins.clearParams();
            ins.setParam(QString::fromLatin1(column), bad);
            try {
                ins.execute();
                ADD_FAILURE() << "stored " << column;
            } catch (const DbError& e) {
                // The error must be classified as a transliteration failure and not as a lock
                // conflict.
                EXPECT_TRUE(e.isTransliteration()) << column << " " << e.what() << " " << e.sqlState().toStdString();
                EXPECT_FALSE(e.isLockConflict());
            }
        }
    }
    // After the refused inserts only the first row exists, so none of them stored anything.
    tr.commit();
    Statement count(db.att, tr, QStringLiteral("select count(*) from W"));
    count.execute();
    EXPECT_EQ(count.output()[0].toInt(), 1);
}

}  // namespace
