// The management reports on a generated database.
//
//   bench_reports [--db FILE] [--years N] [--scale K]   (QT_QPA_PLATFORM=offscreen)
//
// The database is a copy of FILE or one made by the data generator (five
// years at scale 1 by default), with its index statistics as made (never
// recomputed, as in a company's database grown from the delivered one); the
// procedure bodies of the program's version are put in as the start-up does.
// Every report window is shown once, then refreshed for the last full year
// and for the whole period of the data: from actnRefresh to the rows, the
// computed columns, the footers and the first paint. Beside each: the raw
// fetch of the same statement with the same values (bench/raw_dataset.h) and
// the number of statements the refresh ran. Targets: 1 s for a year, 3 s for
// the whole period, and a number of statements that does not grow with the rows.

#include "app/gen/generator.h"
#include "app/schema/schema_updates.h"
#include "db/statement.h"
#include "framework/forms/application.h"
#include "framework/lists/date_edit.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"
#include "masterdata/masterdata_dm.h"
#include "reports/deal_reports.h"
#include "reports/detailed_report.h"
#include "reports/expenses_report.h"
#include "reports/payment_registers.h"
#include "reports/prizes_report.h"

#include "bench_support.h"
#include "raw_dataset.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using bench::Timer;

QString argument(const QStringList &args, const QString &name, const QString &byDefault)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : byDefault;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
}

struct Figures
{
    long long rows = 0;
    double refresh = 0, paint = 0, raw = -1;
    long long rawRows = -1;
    std::uint64_t statements = 0;
};

Figures measure(TfrmBaseGridReport &f, TApplication &app, TMasterDataDM &dm, const QDate &from, const QDate &to)
{
    Figures r;
    f.eDatefrom->SetDate(from);
    f.eDateto->SetDate(to);
    app.processEvents();
    const auto before = db::executedStatementCount();
    Timer t;
    f.actnRefresh->trigger();
    r.refresh = t.ms();
    r.statements = db::executedStatementCount() - before;
    Timer paint;
    f.repaint();
    app.processEvents();
    r.paint = paint.ms();
    TDataSet *ds = f.ReportDataSet();
    r.rows = ds && ds->Active() ? ds->RecordCount() : 0;
    if (ds) {
        try {
            const bench::RawFetchResult raw = bench::RawFetchOf(*ds, 2);
            r.raw = raw.ms;
            r.rawRows = raw.rows;
        } catch (const std::exception &) {
        }
    }
    return r;
}

}  // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    ApplyProcessFormats();
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("bench.xdb")));
    const QString database = dir.filePath(QStringLiteral("karvonel.fdb"));
    const QString given = argument(args, QStringLiteral("--db"), QString());
    if (!given.isEmpty()) {
        if (!QFile::copy(given, database)) {
            std::fprintf(stderr, "cannot copy %s\n", given.toLocal8Bit().constData());
            return 1;
        }
        std::printf("database: a copy of %s\n", given.toLocal8Bit().constData());
    } else {
        gen::Options o;
        o.years = argument(args, QStringLiteral("--years"), QStringLiteral("5")).toInt();
        o.scale = argument(args, QStringLiteral("--scale"), QStringLiteral("1")).toInt();
        Timer t;
        gen::Generate(database, o);
        std::printf("database: generated, %d years at scale %d, in %.1f s\n", o.years, o.scale, t.ms() / 1000);
    }

    TMasterDataDM dm;
    dm.ConnectPauseMs = 0;
    dm.IBDatabase.Params.database = database;
    dm.IsAdmin = true;
    dm.CurrentUserId = 1;
    if (!dm.Connect()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    {
        QString error;
        db::Transaction tr(dm.IBDatabase.Attachment());
        if (!schema::RunCurrentScripts(dm.IBDatabase.Attachment(), tr, &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        if (tr.isActive())
            tr.commit();
    }
    if (!dm.OpenLookups()) {
        std::fprintf(stderr, "cannot open the lookups\n");
        return 1;
    }
    const QDate first = dm.QueryValue(QStringLiteral("select min(RFQ_DATE) from RFQ")).toDate();
    const QDate last = dm.QueryValue(QStringLiteral("select max(RFQ_DATE) from RFQ")).toDate();
    const int year = last.month() == 12 && last.day() == 31 ? last.year() : last.year() - 1;
    std::printf("data: %d requests, %d loads, %d register rows, %d payments, %d expenses, %s .. %s\n",
                dm.QueryInteger(QStringLiteral("select count(*) from RFQ")),
                dm.QueryInteger(QStringLiteral("select count(*) from RFQ_LOADS")),
                dm.QueryInteger(QStringLiteral("select count(*) from RFQ_INVOICES")),
                dm.QueryInteger(QStringLiteral("select count(*) from RFQ_PAYMENTS")),
                dm.QueryInteger(QStringLiteral("select count(*) from RFQ_EXPENSES")),
                first.toString(Qt::ISODate).toLatin1().constData(), last.toString(Qt::ISODate).toLatin1().constData());
    std::printf("cores: %d, load average at the start: %.2f\n", QThread::idealThreadCount(), loadAverage());

    const std::vector<std::pair<const char *, std::function<TfrmBaseGridReport *()>>> reports = {
        {"balance", [&] { return new TfrmPaymentsReport(nullptr, dm); }},
        {"unpaid clients BGN", [&] { return new TfrmClientPaymentsReportBGN(nullptr, dm); }},
        {"unpaid clients EUR", [&] { return new TfrmClientPaymentsReportEUR(nullptr, dm); }},
        {"unpaid carriers BGN", [&] { return new TfrmTransPaymentsReportBGN(nullptr, dm); }},
        {"unpaid carriers EUR", [&] { return new TfrmTransPaymentsReportEUR(nullptr, dm); }},
        {"payments clients", [&] { return new TfrmPaymentsReportClient(nullptr, dm); }},
        {"payments carriers", [&] { return new TfrmPaymentsReportTrans(nullptr, dm); }},
        {"commission", [&] { return new TfrmPrizesReport(nullptr, dm); }},
        {"expenses", [&] { return new TfrmExpensesReport(nullptr, dm); }},
        {"detailed", [&] { return new TfrmDetailedReport(nullptr, dm); }},
    };
    std::printf("\n%-22s %-6s %7s %10s %9s %10s %10s %8s %6s   %s\n", "report", "period", "rows", "refresh ms",
                "paint ms", "total ms", "raw ms", "raw rows", "stmts", "target");
    bool allMet = true;
    for (const auto &[name, make] : reports) {
        std::unique_ptr<TfrmBaseGridReport> f(make());
        f->resize(1280, 700);
        f->show();  // refreshed when shown, over its default period
        app.processEvents();
        const struct
        {
            const char *label;
            QDate from, to;
            double target;
        } periods[] = {{"year", QDate(year, 1, 1), QDate(year, 12, 31), 1000}, {"all", first, last, 3000}};
        std::uint64_t statements[2] = {};
        for (int p = 0; p < 2; ++p) {
            const auto &period = periods[p];
            const Figures r = measure(*f, app, dm, period.from, period.to);
            statements[p] = r.statements;
            const double total = r.refresh + r.paint;
            const bool met = total <= period.target;
            allMet = allMet && met;
            std::printf("%-22s %-6s %7lld %10.1f %9.1f %10.1f %10.1f %8lld %6llu   %s %.0f ms\n", name, period.label,
                        r.rows, r.refresh, r.paint, total, r.raw, r.rawRows, (unsigned long long)r.statements,
                        met ? "met" : "MISSED", period.target);
        }
        if (statements[0] != statements[1]) {
            allMet = false;
            std::printf("%-22s the statements grow with the rows: %llu and %llu\n", name,
                        (unsigned long long)statements[0], (unsigned long long)statements[1]);
        }
        f->close();
    }
    std::printf("\nload average at the end: %.2f\n", loadAverage());
    dm.Disconnect();
    DestroyAppSettings();
    return allMet ? 0 : 3;
}
