// Every list window of the main window's commands, and the start-up, on a
// generated database.
//
//   bench_lists_all [--db FILE] [--years N] [--scale K] [--only TEXT]
//                                        (QT_QPA_PLATFORM=offscreen is fine)
//
// --only measures the commands whose text contains TEXT and no other (one
// list's memory on a large database without the others' before it).
//
// The database is FILE (copied first, the file itself is not touched) or one
// made by the data generator (one year at scale 1 by default). The program's
// data module starts on it as the program does (embedded engine, its pauses
// included) and the log-in dialog is answered with the delivered
// administrator; then every enabled command of the main window is run in
// turn. A command that opens a list window (a grid form over a dataset) is
// measured: open (from the command to the window shown, rows fetched), first
// paint, a search that scans every row, F5, and the raw fetch of its select
// (bench/raw_dataset.h: the select with the values it opened with); any
// other window the command opens is closed unmeasured. Lists that join the
// main window later are measured without a change here.

#include "app/gen/generator.h"
#include "app/main_form.h"
#include "app/tdm.h"
#include "framework/lists/list_form.h"
#include "framework/security/password_dialogs.h"
#include "framework/settings/settings.h"
#include "framework/text/formats.h"

#include "bench_support.h"
#include "raw_dataset.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using bench::Timer;

long maxRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

QString argument(const QStringList &args, const QString &name, const QString &byDefault)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : byDefault;
}

// The list form inside a window a command opened (the window itself or a child).
TfrmBaseGridForm *listIn(QWidget *w)
{
    if (!w)
        return nullptr;
    if (auto *l = qobject_cast<TfrmBaseGridForm *>(w))
        return l;
    return w->findChild<TfrmBaseGridForm *>();
}

// The resident size now (not the largest so far), in MB.
long residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? long(parts[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) / 1024) : -1;
}

struct ListFigures
{
    QString command, caption;
    long long rows = 0;
    double open = 0, paint = 0, search = 0, refresh = 0, raw = -1;
    // The same by the processor time of the program's thread (the embedded
    // engine works in it): what a busy shared machine disturbs least.
    double openCpu = 0, refreshCpu = 0, rawCpu = -1;
    long long rawRows = -1;
    long residentMb = -1;
    // The list shows a dataset of the data module that was open before its
    // command (its rows were fetched at the start): its open fetches
    // nothing, and F5 is the figure set against the raw fetch.
    bool fetchedBefore = false;
};

// Measures the list in window w (opened at the moment opened, by the clock).
ListFigures measure(QWidget *w, TfrmBaseGridForm *list, const Timer &clock, double started,
                    const bench::CpuTimer &cpuClock, double cpuStarted, Tdm &dm, const QList<TDataSet *> &openBefore)
{
    ListFigures f;
    f.caption = w->windowTitle();
    f.open = clock.ms() - started;
    f.openCpu = cpuClock.ms() - cpuStarted;
    Timer paint;
    w->repaint();
    QCoreApplication::processEvents();
    f.paint = paint.ms();
    f.residentMb = residentMb();
    TDataSet *ds = list->DataSet();
    f.rows = list->RecordCount();
    f.fetchedBefore = ds && openBefore.contains(ds);
    if (ds && ds->Active()) {
        if (list->SearchFields.isEmpty())
            for (int i = 0; i < ds->FieldCount(); ++i)
                if (ds->Fields(i).DataType() == TFieldType::String)
                    list->SearchFields << ds->Fields(i).FieldName();
        list->SearchText = QStringLiteral("няма такъв текст никъде");
        Timer search;
        list->Search(false);
        f.search = search.ms();
        Timer refresh;
        bench::CpuTimer refreshCpu;
        list->RefreshList();
        w->repaint();
        f.refresh = refresh.ms();
        f.refreshCpu = refreshCpu.ms();
        // A select with parameters is fetched raw with the values the list opened with.
        try {
            const bench::RawFetchResult raw = bench::RawFetchOf(*ds, 3);
            f.raw = raw.ms;
            f.rawCpu = raw.cpuMs;
            f.rawRows = raw.rows;
        } catch (const std::exception &) {
            f.raw = -1;
        }
    }
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ApplyProcessFormats();
    const QStringList args = app.arguments();
    QTemporaryDir dir;
    CreateAppSettings(dir.filePath(QStringLiteral("karvonel.xdb")));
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
        o.years = argument(args, QStringLiteral("--years"), QStringLiteral("1")).toInt();
        o.scale = argument(args, QStringLiteral("--scale"), QStringLiteral("1")).toInt();
        Timer t;
        gen::Generate(database, o);
        std::printf("database: generated, %d years at scale %d, in %.1f s\n", o.years, o.scale, t.ms() / 1000);
    }
    QFile::copy(QStringLiteral(KARVONEL_SOURCE_DIR "/schema/firebird.conf"), dir.filePath(QStringLiteral("firebird.conf")));

    // --- Start-up and log-in ------------------------------------------------
    Timer clock;
    bench::CpuTimer cpuClock;
    double loginShown = -1, loginAnswered = -1;
    auto dm = std::make_unique<Tdm>();
    dm->SetProgramPath(dir.filePath(QStringLiteral("karvonel")));
    const auto loginPrompt = dm->UserPrompts.Login;
    dm->UserPrompts.Login = [&](QString &login, QString &password) {
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
            if (!d)
                return;
            loginShown = clock.ms();
            d->eLogin->setText(QStringLiteral("admin"));
            d->ePass->setText(QStringLiteral("hwolbin"));
            d->btnOk->click();
        });
        const bool ok = loginPrompt(login, password);
        loginAnswered = clock.ms();
        return ok;
    };
    if (!dm->Startup()) {
        std::fprintf(stderr, "the start-up failed\n");
        return 1;
    }
    auto form = std::make_unique<TfrmMain>(dm.get());
    form->show();
    form->repaint();
    QCoreApplication::processEvents();
    const double mainShown = clock.ms();
    std::printf("%-52s %10.1f ms\n", "start-up to the log-in dialog", loginShown);
    std::printf("%-52s %10.1f ms\n", "log-in to the main window (lookups open, painted)", mainShown - loginAnswered);
    std::printf("%-52s %10ld MB\n", "memory (largest resident size) so far", maxRssMb());

    // --- Every command --------------------------------------------------------
    // Each list window once: a second command that opens a window of a class
    // already measured over the same select (the same list reached another
    // way) is named and skipped.
    std::vector<ListFigures> figures;
    QStringList measuredLists;
    QList<QAction *> commands = form->ActionList;
    if (form->actnDocClauses && !commands.contains(form->actnDocClauses))
        commands << form->actnDocClauses;
    const QString only = argument(args, QStringLiteral("--only"), QString());
    for (QAction *a : commands) {
        if (!a->isEnabled() || a->text().isEmpty())
            continue;
        if (!only.isEmpty() && !a->text().contains(only, Qt::CaseInsensitive))
            continue;
        // "Нова фактура" and the like open their list and a new record's
        // editor: the list is measured by its own command.
        if (a->text().startsWith(QStringLiteral("Нов"))) {
            std::printf("(a new record) %s\n", a->text().toLocal8Bit().constData());
            continue;
        }
        // The data module's datasets open before the command: a list over
        // one of them fetched its rows at the start.
        // One the window opens or refreshes on its way up is fetched by the
        // open after all.
        auto openBefore = std::make_shared<QList<TDataSet *>>();
        QList<QMetaObject::Connection> watches;
        for (TDataSet *ds : dm->Lookups()) {
            if (!ds->Active())
                continue;
            *openBefore << ds;
            for (auto signal : {&TDataSet::opened, &TDataSet::refreshed})
                watches << QObject::connect(ds, signal, [openBefore, ds] { openBefore->removeAll(ds); });
        }
        const QWidgetList before = QApplication::topLevelWidgets();
        // The state of one command, shared with the checks it schedules: a
        // check still queued when the command is over finds it done.
        struct CommandState
        {
            bool measured = false, done = false, duplicate = false;
            double started = 0, cpuStarted = 0;
        };
        auto state = std::make_shared<CommandState>();
        state->started = clock.ms();
        state->cpuStarted = cpuClock.ms();
        const QString command = a->text();
        const auto take = [&, state, command](QWidget *w, TfrmBaseGridForm *list) {
            if (state->measured)
                return;
            state->measured = true;
            const QString key = QString::fromLatin1(w->metaObject()->className()) + u'|'
                                + (list->DataSet() ? list->DataSet()->SelectSQL() : QString());
            if (measuredLists.contains(key)) {
                state->duplicate = true;
                return;
            }
            measuredLists << key;
            const QList<TDataSet *> fetchedBefore = *openBefore;
            for (const QMetaObject::Connection &c : watches)
                QObject::disconnect(c);
            figures.push_back(measure(w, list, clock, state->started, cpuClock, state->cpuStarted, *dm, fetchedBefore));
            figures.back().command = command;
        };
        // A modal window: measured and closed from inside its own loop; the
        // check repeats, for a command may open its modal window after events
        // of its own (a list that opens a new record's editor).
        // Each check schedules the next one first: a window closed here may
        // ask a question in a loop of its own, which the next check answers.
        auto check = std::make_shared<std::function<void()>>();
        const std::weak_ptr<std::function<void()>> next = check;
        *check = [&, state, next, take] {
            if (state->done)
                return;
            if (const auto again = next.lock())
                QTimer::singleShot(20, *again);
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == form.get())
                return;
            if (TfrmBaseGridForm *list = listIn(w))
                take(w, list);
            // A question (save the new record?) is answered "Не".
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text().remove(u'&') == QStringLiteral("Не")) {
                    b->click();
                    return;
                }
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        };
        QTimer::singleShot(0, *check);
        a->trigger();
        state->done = true;
        QCoreApplication::processEvents();
        // A modeless window: found among the new top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || w == form.get())
                continue;
            if (TfrmBaseGridForm *list = listIn(w))
                take(w, list);
            w->close();
        }
        QCoreApplication::processEvents();
        for (const QMetaObject::Connection &c : watches)
            QObject::disconnect(c);
        if (state->duplicate)
            std::printf("(a list measured already) %s\n", command.toLocal8Bit().constData());
        else if (!state->measured)
            std::printf("(not a list) %s\n", command.toLocal8Bit().constData());
    }
    std::printf("\n%-34s %8s %9s %9s %9s %9s %10s %7s %7s %6s\n", "list", "rows", "open ms", "paint ms",
                "search ms", "F5 ms", "raw ms", "open/raw", "F5/raw", "MB");
    const auto padded = [](const QString &text, int width) {
        return (text.left(width) + QString(std::max<qsizetype>(0, width - text.size()), u' ')).toUtf8();
    };
    for (const ListFigures &f : figures) {
        const QByteArray name = padded(f.caption, 34);
        if (f.raw > 0)
            std::printf("%s %8lld %9.1f %9.1f %9.1f %9.1f %10.1f %6.2fx %6.2fx %6ld%s%s\n", name.constData(), f.rows,
                        f.open, f.paint, f.search, f.refresh, f.raw, f.open / f.raw, f.refresh / f.raw, f.residentMb,
                        f.fetchedBefore ? "  (rows fetched at the start: F5 against raw)" : "",
                        f.rawRows == f.rows ? "" : "  (raw fetch: other row count)");
        else
            std::printf("%s %8lld %9.1f %9.1f %9.1f %9.1f %10s %7s %7s %6ld\n", name.constData(), f.rows, f.open,
                        f.paint, f.search, f.refresh, "(failed)", "-", "-", f.residentMb);
    }
    // "window": the open less F5 (which fetches the same rows again in the
    // window already built): what building and showing the window costs
    // beside its fetch.
    std::printf("\nby processor time (the program's thread):\n%-34s %8s %9s %9s %10s %7s %7s %10s\n", "list", "rows",
                "open ms", "F5 ms", "raw ms", "open/raw", "F5/raw", "window ms");
    for (const ListFigures &f : figures) {
        const QByteArray name = padded(f.caption, 34);
        if (f.rawCpu > 0)
            std::printf("%s %8lld %9.1f %9.1f %10.1f %6.2fx %6.2fx %10.1f\n", name.constData(), f.rows, f.openCpu,
                        f.refreshCpu, f.rawCpu, f.openCpu / f.rawCpu, f.refreshCpu / f.rawCpu,
                        f.openCpu - f.refreshCpu);
        else
            std::printf("%s %8lld %9.1f %9.1f %10s %7s %7s %10.1f\n", name.constData(), f.rows, f.openCpu,
                        f.refreshCpu, "-", "-", "-", f.openCpu - f.refreshCpu);
    }
    std::printf("\nthe commands: ");
    for (const ListFigures &f : figures)
        std::printf("%s%s", &f == &figures.front() ? "" : ", ", f.command.toUtf8().constData());
    std::printf("\n");
    std::printf("%-52s %10ld MB\n", "memory (largest resident size)", maxRssMb());
    form.reset();
    dm.reset();
    DestroyAppSettings();
    return 0;
}
