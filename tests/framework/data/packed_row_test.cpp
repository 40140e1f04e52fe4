// Packed rows give back every value exactly as it was stored, and a dataset's
// rows read the same values as the db layer's fetch of its select.

#include "data_fixture.h"

#include "framework/data/packed_row.h"

#include "db/attachment.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <memory>

namespace {

// The same value: the same type, null-ness and contents.
void expectSame(const QVariant &want, const QVariant &got, const QString &what)
{
    SCOPED_TRACE(what.toStdString());
    // An invalid QVariant stands for NULL here, so validity must match before the contents are
    // compared.
    EXPECT_EQ(want.isValid(), got.isValid());
    EXPECT_EQ(want.typeId(), got.typeId());
    EXPECT_EQ(want, got);
    // A null QString and an empty one compare equal through QVariant, so null-ness is checked on
    // its own; the same holds for QByteArray below.
    if (want.typeId() == QMetaType::QString) {
        EXPECT_EQ(want.toString().isNull(), got.toString().isNull());
    }
    if (want.typeId() == QMetaType::QByteArray) {
        EXPECT_EQ(want.toByteArray().isNull(), got.toByteArray().isNull());
    }
    // QDateTime equality compares the moment, so a value read back in another time spec could
    // still pass ==; the spec, the date and the time are compared one by one.
    if (want.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(want.toDateTime().timeSpec(), got.toDateTime().timeSpec());
        EXPECT_EQ(want.toDateTime().date(), got.toDateTime().date());
        EXPECT_EQ(want.toDateTime().time(), got.toDateTime().time());
    }
    // -0.0 == 0.0 is true, so only the sign bit tells the two apart.
    if (want.typeId() == QMetaType::Double) {
        EXPECT_EQ(std::signbit(want.toDouble()), std::signbit(got.toDouble()));
    }
}

TEST(PackedRow, GivesBackEveryKindOfValueExactly)
{
    // The list covers NULL, integers at their edges, doubles including negative zero, booleans,
    // dates and times at their ends, null, empty and non-ASCII texts, and null, empty and raw byte
    // arrays.
    const QList<QVariant> values{
        QVariant(),
        QVariant(0),
        QVariant(-2147483647 - 1),
        QVariant(qlonglong(9007199254740993LL)),
        QVariant(1234.56),
        QVariant(-0.0),
        QVariant(true),
        QVariant(false),
        QVariant(QDate(2026, 12, 13)),
        QVariant(QDate(1, 1, 1)),
        QVariant(QTime(0, 0)),
        QVariant(QTime(23, 59, 59, 999)),
        QVariant(QDateTime(QDate(2025, 3, 30), QTime(12, 30, 15, 250))),
        QVariant(QDateTime(QDate(2025, 3, 30), QTime(0, 0))),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("Товарителница № 17 «Експрес» — 1 250,00 €")),
        QVariant(QStringLiteral("ASCII only")),
        QVariant(QStringLiteral("Ő is not in the code page")),
        QVariant(QString(QChar(0x98))),                       // the unused byte's character
        QVariant(QStringLiteral("emoji \U0001F69A truck")),   // a surrogate pair
        QVariant(QByteArray()),
        QVariant(QByteArray("")),
        QVariant(QByteArray("\x00\xFF\x98 bytes", 9)),
    };
    // Every value here is expected to pack, so the row must report itself packed and give each
    // value back both by index and as a whole list.
    const TPackedRow row(values);
    EXPECT_TRUE(row.IsPacked());
    ASSERT_EQ(row.size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        expectSame(values[i], row.value(i), QStringLiteral("value %1").arg(i));
    const QList<QVariant> back = row.values();
    ASSERT_EQ(back.size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        expectSame(values[i], back[i], QStringLiteral("values()[%1]").arg(i));
    // Out of range reads NULL, as a short row did.
    EXPECT_FALSE(row.value(-1).isValid());
    // size() is the first index past the end, so it must read NULL just as -1 does.
    EXPECT_FALSE(row.value(int(values.size())).isValid());
}

TEST(PackedRow, KeepsWhatItCannotPackAsItIs)
{
    struct Case {
        const char *what;
        QVariant odd;
    };
    const Case cases[] = {
        {"a type of its own", QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})},
        {"an unsigned number", QVariant(7u)},
        {"an invalid date", QVariant(QDate())},
        {"an invalid time", QVariant(QTime())},
        {"a time in UTC", QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC))},
        {"a text beyond the block", QVariant(QString(70000, QChar(u'Ж')))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each odd value sits between two ordinary ones, so the check covers the neighbours as
        // well as the odd value.
        const QList<QVariant> values{QVariant(1), c.odd, QVariant(QStringLiteral("край"))};
        const TPackedRow row(values);
        // One value that cannot be packed leaves the whole row unpacked.
        EXPECT_FALSE(row.IsPacked());
        ASSERT_EQ(row.size(), 3);
        for (int i = 0; i < 3; ++i)
            expectSame(values[i], row.value(i), QStringLiteral("value %1").arg(i));
    }
}

TEST(PackedRow, CopiesShareTheBlockAndOutliveTheOriginal)
{
    // The original is copied, assigned from and moved from, then destroyed; all three holders must
    // still read its values afterwards.
    auto original = std::make_unique<TPackedRow>(QList<QVariant>{QVariant(QStringLiteral("София")), QVariant(5)});
    TPackedRow copy(*original);
    TPackedRow assigned;
    assigned = copy;
    TPackedRow moved(std::move(*original));
    original.reset();
    EXPECT_EQ(copy.value(0).toString(), QStringLiteral("София"));
    EXPECT_EQ(assigned.value(1), QVariant(5));
    EXPECT_EQ(moved.value(0).toString(), QStringLiteral("София"));
    // Emptying one holder leaves the others untouched: copy still has both values.
    assigned = TPackedRow();
    EXPECT_EQ(assigned.size(), 0);
    EXPECT_EQ(copy.size(), 2);
}

// A select of every column type read by a dataset gives what the db layer
// gives; an edited and posted row, and a snapshot put back, keep reading so.
class PackedDatasetTest : public datatest::DataTest
{
};

TEST_F(PackedDatasetTest, ReadsWhatTheDatabaseHolds)
{
    {
        // The table and its rows are set up through the db layer and committed before any dataset
        // reads them.
        db::Attachment &att = dm->IBDatabase.Attachment();
        db::Transaction tr(att);
        att.executeImmediate(tr, QStringLiteral(
            "create table PACKED (ID integer not null primary key, S smallint, B bigint, N numeric(15,2), "
            "F float, DP double precision, C char(6), V varchar(40), O varchar(8) character set octets, "
            "D date, T time, TS timestamp, M blob sub_type text, BL blob, BO boolean, NN varchar(10) character set none)"));
        // The create is committed before the inserts use the new table; the same transaction
        // object then carries the inserts and their commit.
        tr.commit();
        att.executeImmediate(tr, QStringLiteral(
            "insert into PACKED values (1, -3, 9000000000, 12.34, 1.5, -0.25, 'аб', 'Пловдив № 4 €', "
            "x'00FF', date '2026-12-13', time '13:45:06.789', timestamp '2026-12-13 23:59:59.999', "
            "'бележка', x'DEADBEEF', true, 'abc')"));
        // The second row has NULL in every nullable column except V and the boolean, and empty
        // texts in C and NN, so NULLs and empties of each type are read back too.
        att.executeImmediate(tr, QStringLiteral(
            "insert into PACKED values (2, null, null, null, null, null, '', 'Варна', null, null, null, null, "
            "null, null, false, '')"));
        tr.commit();
    }
    const QString select = QStringLiteral("select * from PACKED order by ID");
    // Anything open on the dataset's transaction is committed before its handle is used for the
    // reference read.
    if (dm->IBTransaction.Active())
        dm->IBTransaction.Commit();
    // The rows and column aliases fetched here straight from the db layer are the values the
    // dataset must match.
    std::vector<db::Row> want;
    QStringList names;
    {
        db::Statement st(dm->IBDatabase.Attachment(), dm->IBTransaction.Handle(), select);
        for (const db::ColumnInfo &c : st.columns())
            names << c.alias;
        db::Cursor c = st.open();
        want = c.fetchAll();
    }
    // 16 columns as created above, in table order, and the two inserted rows.
    ASSERT_EQ(names.size(), 16);
    ASSERT_EQ(want.size(), 2u);

    TDataSet q;
    q.SetTransaction(&dm->IBTransaction);
    q.SetSelectSQL(select);
    // The modify statement writes only V, which is the field edited below.
    q.SetModifySQL(QStringLiteral("update PACKED set V = :V where ID = :OLD_ID"));
    q.SetRefreshSQL(QStringLiteral("select * from PACKED where ID = :ID"));
    q.AddCalcField(QStringLiteral("LABEL"), TFieldType::String, 60);
    q.AddCalcField(QStringLiteral("SHOUT"), TFieldType::String, 60);
    q.OnCalcFields = [](TDataSet &ds) {
        // The second value is made from the first, set a moment before.
        ds.FieldByName(QStringLiteral("LABEL")).SetAsString(ds.FieldByName(QStringLiteral("V")).AsString() + u'!');
        ds.FieldByName(QStringLiteral("SHOUT")).SetAsString(ds.FieldByName(QStringLiteral("LABEL")).AsString().toUpper());
    };
    q.Open();
    // Compares every column of both rows by alias, then the two calculated fields derived from V.
    const auto expectRows = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(q.RecordCount(), 2);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < int(want[r].size()); ++c)
                expectSame(want[r][c], q.FieldByName(names[c]).ValueAt(r), QStringLiteral("row %1 %2").arg(r).arg(names[c]));
            // V is column 7, after ID, S, B, N, F, DP and C; for row 1, V 'Варна' gives LABEL
            // 'Варна!' and SHOUT 'ВАРНА!'.
            const QString label = want[r][7].toString() + u'!';
            expectSame(QVariant(label), q.FieldByName(QStringLiteral("LABEL")).ValueAt(r),
                       QStringLiteral("row %1 LABEL").arg(r));
            expectSame(QVariant(label.toUpper()), q.FieldByName(QStringLiteral("SHOUT")).ValueAt(r),
                       QStringLiteral("row %1 SHOUT").arg(r));
        }
    };
    expectRows("opened");

    // The snapshot is taken before the edit, so it holds the original V.
    const auto snapshot = q.TakeSnapshot();
    q.First();
    q.Edit();
    q.FieldByName(QStringLiteral("V")).SetAsString(QStringLiteral("Русе"));
    q.Post();
    // The expected rows follow the posted value.
    want[0][7] = QVariant(QStringLiteral("Русе"));
    expectRows("posted");

    // Back to the value the snapshot holds, which the dataset's rows must read once the snapshot
    // is put back.
    want[0][7] = QVariant(QStringLiteral("Пловдив № 4 €"));
    q.RestoreSnapshot(*snapshot);
    expectRows("snapshot put back");
}

}  // namespace
