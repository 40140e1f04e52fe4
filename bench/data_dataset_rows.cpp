// How a dataset of many rows opens and moves.
//
//   bench_dataset_rows [--rows N]
//
// Makes a database in a temporary folder (embedded engine) with a table of N
// rows (100 000 by default) of a dozen columns, and times beside the raw fetch
// of its rows: the db layer's fetch of them (each row's values made, row by
// row; then the same with every row kept), and on a TDataSet over it: the open (every row fetched, a calculated field computed per row), a
// walk through every row with Next, row numbers set at random, Locate by key
// and by text, the values a grid reads (every row and column, a lookup field
// included), edits posted (each re-reads its row with the lock first), and
// the refresh.

#include "framework/data/basedm.h"

#include "db/attachment.h"
#include "db/statement.h"
#include "db/transaction.h"

#include "bench_support.h"
#include "raw_fetch.h"
#include "framework/text/formats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::Timer;

// The raw fetch of the table's rows in this run; every figure is set beside it.
double g_rawMs = 0;
double g_rawCpuMs = 0;

void report(const char *what, double ms, long long count = 0)
{
    if (count > 0)
        std::printf("%-44s %10.1f ms  (%.3f us each)", what, ms, ms * 1000.0 / double(count));
    else
        std::printf("%-44s %10.1f ms                    ", what, ms);
    if (g_rawMs > 0)
        std::printf("   raw fetch %7.1f ms  %6.2f x", g_rawMs, ms / g_rawMs);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ApplyProcessFormats(); // as the program starts: C number formats, the time zone named once
    const int rows = bench::RowsArgument(app.arguments());

    QTemporaryDir dir;
    db::ConnectionParams params;
    params.database = dir.filePath(QStringLiteral("rows.fdb"));
    params.password = QStringLiteral("masterkey");
    {
        db::Attachment att;
        att.create(params);
        db::Transaction tr(att);
        att.executeImmediate(tr, QStringLiteral(
            "create table T (ID integer not null primary key, GRP integer, NAME varchar(80), CITY varchar(40), "
            "CODE varchar(20), AMT double precision, QTY integer, PRICE numeric(15,2), D date, TS timestamp, "
            "NOTES varchar(200), FLAG smallint)"));
        att.executeImmediate(tr, QStringLiteral("create table G (ID integer not null primary key, NAME varchar(40))"));
        tr.commit();
        Timer fill;
        att.executeImmediate(tr, QStringLiteral(
            "execute block as declare i integer = 1; begin "
            "while (i <= %1) do begin "
            "insert into T values (:i, mod(:i, 50), 'Клиент ' || :i, 'Град ' || mod(:i, 300), 'K-' || :i, "
            ":i * 1.25, mod(:i, 17), :i / 3.0, dateadd(mod(:i, 3000) day to date '2001-01-01'), "
            "current_timestamp, 'Бележка към запис ' || :i, mod(:i, 2)); i = i + 1; end "
            "i = 0; while (i < 50) do begin insert into G values (:i, 'Група ' || :i); i = i + 1; end end")
                                     .arg(rows));
        tr.commit();
        report("fill the table (server side)", fill.ms());
    }

    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params = params;
    dm.IBDatabase.Open();
    dm.IBTransaction.StartTransaction();

    TDataSet groups;
    groups.SetTransaction(&dm.IBTransaction);
    groups.SetSelectSQL(QStringLiteral("select * from G"));
    groups.Open();

    TDataSet q;
    q.SetTransaction(&dm.IBTransaction);
    q.SetSelectSQL(QStringLiteral("select * from T order by ID"));
    // Every column written, as the screens' modify statements do; the post
    // first re-reads them with the row lock and compares.
    q.SetModifySQL(QStringLiteral(
        "update T set GRP = :GRP, NAME = :NAME, CITY = :CITY, CODE = :CODE, AMT = :AMT, QTY = :QTY, "
        "PRICE = :PRICE, D = :D, TS = :TS, NOTES = :NOTES, FLAG = :FLAG where ID = :OLD_ID"));
    q.SetRefreshSQL(QStringLiteral("select * from T where ID = :ID"));
    q.AddCalcField(QStringLiteral("TOTAL"), TFieldType::Float);
    q.AddLookupField(QStringLiteral("GRP_D"), TFieldType::String, QStringLiteral("GRP"), &groups,
                     QStringLiteral("ID"), QStringLiteral("NAME"));
    q.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName(QStringLiteral("TOTAL"))
            .SetAsFloat(ds.FieldByName(QStringLiteral("QTY")).AsFloat() * ds.FieldByName(QStringLiteral("PRICE")).AsFloat());
    };

    const QString select = QStringLiteral("select * from T order by ID");
    {
        const bench::RawFetchResult raw =
            bench::BestRawFetch(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), select);
        report("raw fetch: OO API into the message buffer", raw.ms, raw.rows);
        g_rawMs = raw.ms;
        g_rawCpuMs = raw.cpuMs;
    }
    // The db layer's fetch: each row's values made from the message as a
    // reader of a statement gets them, row after row. Then the same with
    // every row kept (fetchAll), which adds the memory of 100 000 rows of
    // values: the part of holding rows that the dataset's open does its own way.
    double layerCpu = 0, keptCpu = 0, openCpu = 0;
    {
        double best = 0;
        long long n = 0;
        for (int run = 0; run < 3; ++run) {
            Timer t;
            bench::CpuTimer cpu;
            db::Statement st(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), select);
            db::Cursor c = st.open();
            long long rowsRead = 0;
            qsizetype values = 0;
            while (c.fetch()) {
                ++rowsRead;
                values += c.row().size();
            }
            best = run == 0 ? t.ms() : std::min(best, t.ms());
            layerCpu = run == 0 ? cpu.ms() : std::min(layerCpu, cpu.ms());
            n = rowsRead;
            if (values != rowsRead * 12)
                std::printf("unexpected: %lld values\n", (long long)values);
        }
        report("the same select fetched by the db layer alone", best, n);
    }
    {
        double best = 0;
        long long n = 0;
        for (int run = 0; run < 3; ++run) {
            Timer t;
            bench::CpuTimer cpu;
            db::Statement st(dm.IBDatabase.Attachment(), dm.IBTransaction.Handle(), select);
            db::Cursor c = st.open();
            const auto all = c.fetchAll();
            best = run == 0 ? t.ms() : std::min(best, t.ms());
            keptCpu = run == 0 ? cpu.ms() : std::min(keptCpu, cpu.ms());
            n = (long long)all.size();
        }
        report("  the same, every row kept (fetchAll)", best, n);
    }
    {
        double best = 0;
        for (int run = 0; run < 3; ++run) {
            if (run > 0)
                q.Close();
            Timer t;
            bench::CpuTimer cpu;
            q.Open();
            best = run == 0 ? t.ms() : std::min(best, t.ms());
            openCpu = run == 0 ? cpu.ms() : std::min(openCpu, cpu.ms());
        }
        report("open: fetch every row, calculate each", best, q.RecordCount());
    }
    // The same three by the processor time of this thread, which the other
    // processes of a shared machine disturb less than the clock.
    std::printf("  processor time: raw fetch %.1f ms, db layer %.1f ms (%.2f x), every row kept %.1f ms (%.2f x), "
                "open %.1f ms (%.2f x)\n",
                g_rawCpuMs, layerCpu, layerCpu / g_rawCpuMs, keptCpu, keptCpu / g_rawCpuMs, openCpu, openCpu / g_rawCpuMs);
    {
        Timer t;
        long long n = 0;
        for (q.First(); !q.Eof(); q.Next())
            ++n;
        report("walk every row with Next", t.ms(), n);
    }
    {
        Timer t;
        auto *rng = QRandomGenerator::global();
        for (int i = 0; i < 100000; ++i)
            q.SetRecNo(int(rng->bounded(rows)) + 1);
        report("set a random row number (100 000 times)", t.ms(), 100000);
    }
    {
        Timer t;
        q.Locate(QStringLiteral("ID"), rows / 2);
        report("first Locate by key (builds its index)", t.ms());
        Timer t2;
        for (int i = 0; i < 10000; ++i)
            q.Locate(QStringLiteral("ID"), int(QRandomGenerator::global()->bounded(rows)) + 1);
        report("Locate by key (10 000 times)", t2.ms(), 10000);
        Timer t3;
        q.Locate(QStringLiteral("NAME"), QStringLiteral("клиент %1").arg(rows - 1), loCaseInsensitive);
        report("Locate by text, case-insensitive, near the end", t3.ms());
    }
    {
        Timer t;
        long long cells = 0;
        qsizetype chars = 0;
        for (int r = 0; r < q.RecordCount(); ++r)
            for (int f = 0; f < q.FieldCount(); ++f) {
                chars += q.Fields(f).DisplayTextAt(r).size();
                ++cells;
            }
        report("display text of every cell (lookup included)", t.ms(), cells);
    }
    {
        Timer t;
        q.SetRecNo(rows / 3);
        q.Edit();
        q.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Променен"));
        q.Post();
        report("edit and post one row (with its refresh)", t.ms());
        Timer t2;
        constexpr int posts = 200;
        for (int i = 0; i < posts; ++i) {
            q.SetRecNo(rows / 4 + i);
            q.Edit();
            q.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Променен %1").arg(i));
            q.Post();
        }
        report("edit and post one row, 200 rows in turn", t2.ms(), posts);
    }
    {
        Timer t;
        dm.RefreshDataSet(q, QStringLiteral("ID"));
        report("RefreshDataSet keeping the row", t.ms(), q.RecordCount());
    }
    dm.IBTransaction.Commit();
    dm.IBDatabase.Close();
    return 0;
}
