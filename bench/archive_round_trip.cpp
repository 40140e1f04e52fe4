// A backup and a restore of a large database through the program, beside
// the server's own gbak on the same file.
//
//   bench_archive_round_trip [--rows N]
//
// Makes the program's database in a temporary folder (embedded engine) with
// N requests (100 000 by default), each with a load and a payment, then
// times TBaseDM::BackupDatabase and TBaseDM::RestoreDatabase (restore into a
// temporary file, every index activated, the swap) and "gbak -b -se" and
// "gbak -c -se" on the same database (after the program let it go), and the process's peak memory after
// each step (the archive is streamed, never held whole).

#include "app/schema/restore_indexes.h"
#include "framework/data/basedm.h"
#include "support/db/test_database.h"

#include "db/attachment.h"
#include "db/transaction.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void Report(const char *what, double ms, qint64 bytes = 0)
{
    std::printf("%-40s %10.1f ms  %8.1f MB file  peak %ld kB\n", what, ms, double(bytes) / 1048576.0, PeakKb());
    std::fflush(stdout);
}

bool Gbak(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("gbak"), args);
    const bool finished = p.waitForFinished(-1);
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("gbak ended with %d (%s)\n", p.exitCode(), qPrintable(p.errorString()));
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = bench::RowsArgument(app.arguments());
    QTemporaryDir dir;
    qputenv("KARVONEL_TEST_DIR", dir.path().toLocal8Bit());
    const QString database = dir.filePath(QStringLiteral("karvonel.fdb"));
    QFile::copy(testsupport::TemplateDatabase(testsupport::TestDatabase::Version::Current,
                                              testsupport::TestDatabase::Content::SampleRows),
                database);
    QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);

    {
        bench::Timer t;
        db::ConnectionParams p;
        p.database = database;
        db::Attachment att;
        att.attach(p);
        db::Transaction tr(att);
        att.executeImmediate(tr, QStringLiteral(
            "execute block as declare i integer = 1000; begin while (i < 1000 + %1) do begin "
            "insert into RFQ (ID, RFQ_NO, RFQ_NO_D, STATUS, KARVONEL_ID, OWNER_CLIENT_ID, RECV_CLIENT_ID, NOTES) "
            "values (:i, :i, :i || '/2024', 1, 1, 1, 1, 'Заявка за превоз ' || :i); "
            "insert into RFQ_LOADS (ID, RFQ_ID, RFQ_ADDRESS_ID, STATUS) values (:i, :i, 0, 1); "
            "insert into RFQ_PAYMENTS (ID, RFQ_ID, PAY_DATE, AMT, AMT_BG, NOTES) "
            "values (:i, :i, dateadd(mod(:i, 1800) day to date '2020-01-01'), :i * 1.25, :i * 2.45, 'Плащане'); "
            "i = i + 1; end end").arg(rows));
        tr.commit();
        Report("fill (requests, loads, payments)", t.ms(), QFileInfo(database).size());
    }

    TBaseDM dm;
    dm.ConnectPauseMs = 0;
    dm.ArchivePauseMs = 0;
    dm.EmbeddedServer = true;
    dm.DatabaseFile = database;
    dm.ApplyConnectionParams();
    dm.TargetDatabaseVersion = int(testsupport::TestDatabase::Version::Current);
    dm.RestoreIndexNames = schema::RestoreIndexNames();
    if (!dm.Connect())
        return 1;
    Report("connected", 0);

    const QString ours = dir.filePath(QStringLiteral("ours.DBbackup"));
    const QString theirs = dir.filePath(QStringLiteral("gbak.fbk"));
    QString error;
    double oursBackup = 0, oursRestore = 0, gbakBackup = 0, gbakRestore = 0;
    {
        bench::Timer t;
        if (!dm.BackupDatabase(ours, &error)) {
            std::printf("backup failed: %s\n", qPrintable(error));
            return 1;
        }
        oursBackup = t.ms();
        Report("BackupDatabase", oursBackup, QFileInfo(ours).size());
    }
    {
        bench::Timer t;
        if (!dm.RestoreDatabase(ours, &error)) {
            std::printf("restore failed: %s\n", qPrintable(error));
            return 1;
        }
        oursRestore = t.ms();
        Report("RestoreDatabase (with indexes, swap)", oursRestore, QFileInfo(database).size());
    }
    // gbak runs in a process of its own: the embedded engine of this one
    // lets the file go first.
    dm.Disconnect();
    {
        bench::Timer t;
        if (!Gbak({QStringLiteral("-b"), QStringLiteral("-se"), QStringLiteral("service_mgr"), database, theirs}))
            std::printf("gbak -b failed\n");
        gbakBackup = t.ms();
        Report("gbak -b -se", gbakBackup, QFileInfo(theirs).size());
    }
    {
        const QString target = dir.filePath(QStringLiteral("gbak_restored.fdb"));
        bench::Timer t;
        if (!Gbak({QStringLiteral("-c"), QStringLiteral("-se"), QStringLiteral("service_mgr"), theirs, target}))
            std::printf("gbak -c failed\n");
        gbakRestore = t.ms();
        Report("gbak -c -se", gbakRestore, QFileInfo(target).size());
    }
    std::printf("ratio backup %.2f, restore %.2f (target at most 1.5)\n", oursBackup / gbakBackup,
                oursRestore / gbakRestore);
    std::printf("measured: the whole database streamed out and back through the server's services; no select's "
                "rows reach the program, so the limit beside it is gbak on the same file, not a raw fetch\n");
    return 0;
}
