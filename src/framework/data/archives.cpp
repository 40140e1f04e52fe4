// Backup and restore of the database through the server's services.
//
// The archive travels through the program (the service streams it), so the
// files land where the program writes, whichever user the server runs as.
// A restore never leaves the installation without a working database: the
// archive is restored into a temporary file, which replaces the database
// only once its indexes are active and it is known to be the program's.

#include "framework/data/basedm.h"
#include "framework/data/startup.h"
#include "framework/text/clock.h"
#include "framework/text/format.h"

#include "db/attachment.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

// The mask matches the names MakeBackupFileName makes: eight date characters, an underscore, four
// time characters, then ".DBbackup".
const QString TBaseDM::BackupFileMask = QStringLiteral("????????_????.DBbackup");
const QString TBaseDM::DatabaseInUseText = QStringLiteral("Базата се използва в момента и не може да бъде възстановена!");
// OwnVersionOf throws this text, so a restore returns it as its error when the archive's database
// is not the program's or is newer than the program.
const QString TBaseDM::ForeignArchiveText = QStringLiteral("Архивът не съдържа база данни на програмата!");

namespace {

// Fail stores its text as UTF-8 through toStdString, and this reads it back as UTF-8, so messages
// keep their Cyrillic letters on the way to the caller's error text.
QString TextOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Every failure in this file travels as std::runtime_error, so the std::exception handlers in
// BackupDatabase and RestoreDatabase catch it and turn it back into text with TextOf.
[[noreturn]] void Fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

}  // namespace

QString TBaseDM::MakeBackupFileName(const QDateTime &moment) const
{
    // An invalid moment, such as a default-built QDateTime, stands for the current time. The name
    // is precise only to the minute, so a second backup in the same minute gets the same name and
    // replaces the first.
    const QDateTime at = moment.isValid() ? moment : Clock::now();
    return BackupFolder + u'/' + at.toString(QStringLiteral("yyyyMMdd_hhmm")) + QStringLiteral(".DBbackup");
}

// completeBaseName drops only the last suffix, so "X.DBbackup" in a folder gives "X.txt" in the
// same folder.
QString TBaseDM::NotesFileName(const QString &backupFile)
{
    const QFileInfo fi(backupFile);
    return fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".txt");
}

// ---------------------------------------------------------------------------
// What the archive work needs of the connection state.

namespace {

// The service and connection parameters for archive work, built from the data module's connection
// state by TargetOf.
struct ArchiveTarget {
    db::ServiceParams service;
    db::ConnectionParams connection;  // database filled per file
    QString host;                     // empty: the local engine
};

}  // namespace

// With the embedded server the host stays empty, so both the services and the attachments go to
// the local engine. Otherwise an empty ServerHost falls back to "localhost". The services and the
// attachments use the same user and password.
static ArchiveTarget TargetOf(const TBaseDM &dm)
{
    ArchiveTarget t;
    if (!dm.EmbeddedServer)
        t.host = dm.ServerHost.isEmpty() ? QStringLiteral("localhost") : dm.ServerHost;
    t.service.host = t.host;
    t.service.user = dm.DatabaseUser;
    t.service.password = dm.DatabasePassword;
    t.connection.user = dm.DatabaseUser;
    t.connection.password = dm.DatabasePassword;
    return t;
}

static db::ConnectionParams ConnectionTo(const ArchiveTarget &t, const QString &file)
{
    db::ConnectionParams p = t.connection;
    // With a host the database is addressed as "host:file", as ApplyConnectionParams does. Without
    // one the bare path goes to the local engine.
    p.database = t.host.isEmpty() ? file : t.host + u':' + file;
    return p;
}

// The schema version an archive's database carries; throws the foreign
// archive text when it is not the program's (no key 101, not a number, or
// newer than the program).
static int OwnVersionOf(const db::ConnectionParams &params, int targetVersion)
{
    QString text;
    bool found = false;
    // Any database error here becomes the foreign-archive text, whether it comes from the attach,
    // a missing APP_CONFIG table or the read itself.
    try {
        db::Attachment att;
        att.attach(params);
        db::Transaction tr(att);
        db::Statement q(att, tr,
                        QStringLiteral("select KEY_VALUE from APP_CONFIG where KEY_ID = %1").arg(startup::VersionKeyId));
        db::Cursor c = q.open();
        if (c.fetch()) {
            found = true;
            text = c.row().value(0).toString();
        }
        c.close();
        tr.commit();
    } catch (const db::DbError &) {
        Fail(TBaseDM::ForeignArchiveText);  // no such table: another program's database
    }
    bool numeric = false;
    const int version = text.trimmed().toInt(&numeric);
    // A targetVersion of 0 or less turns off the upper bound. With target 12, an archive at 13 is
    // refused, while one at 9 passes and returns 9, which RestoreDatabase then updates.
    if (!found || !numeric || version <= 0 || (targetVersion > 0 && version > targetVersion))
        Fail(TBaseDM::ForeignArchiveText);
    return version;
}

// ---------------------------------------------------------------------------

void TBaseDM::ActivateIndexes(const QStringList &names, const QString &database, const ArchiveProgressFn &progress)
{
    const ArchiveTarget target = TargetOf(*this);
    db::Attachment att;
    // The attachment goes through the same host as the services, so a temporary file restored on
    // the server is reachable here. An empty database means the live DatabaseFile.
    att.attach(ConnectionTo(target, database.isEmpty() ? DatabaseFile : database));
    db::Transaction tr(att);

    // A restore with deactivated indexes switches off the primary keys too:
    // every inactive user index follows the named ones.
    QStringList all = names;
    {
        db::Statement q(att, tr,
                        QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES "
                                       "where RDB$INDEX_INACTIVE = 1 and coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
                                       "order by RDB$INDEX_NAME"));
        db::Cursor c = q.open();
        while (c.fetch()) {
            const QString name = c.row().value(0).toString();
            // The comparison ignores case, so an index the caller already named in another case is
            // not activated twice.
            if (!all.contains(name, Qt::CaseInsensitive))
                all << name;
        }
        c.close();
    }
    tr.commit();

    TArchiveProgress p;
    p.phase = TArchiveProgress::Indexes;
    p.indexCount = int(all.size());
    // Progress is reported before each activation, with indexNo counting from 1, so the reporter
    // can show which index is being worked on while it runs.
    for (int i = 0; i < all.size(); ++i) {
        p.index = all.at(i);
        p.indexNo = i + 1;
        if (progress)
            progress(p);
        try {
            // Double quotes are doubled and the name is quoted, so a name with quotes or
            // lower-case letters is used exactly as the system table holds it.
            QString quoted = all.at(i);
            quoted.replace(u'"', QStringLiteral("\"\""));
            att.executeImmediate(tr, QStringLiteral("alter index \"%1\" active").arg(quoted));
            // Each index is committed on its own. A failure therefore names exactly that index,
            // and the indexes activated before it stay active.
            tr.commit();  // a duplicate key fails here
        } catch (const std::exception &e) {
            try {
                // Any rollback error is swallowed so that the activation error is the one
                // reported.
                if (tr.isActive())
                    tr.rollback();
            } catch (...) {
            }
            Fail(QStringLiteral("Could not activate index \"%1\"\n%2").arg(all.at(i), TextOf(e)));
        }
    }
}

// ---------------------------------------------------------------------------

namespace {

using Step = std::function<void(const TBaseDM::ArchiveProgressFn &)>;

}  // namespace

static void RunStep(TBaseDM &dm, const Step &step)
{
    // When ArchiveRunner is set, it receives the step and decides how to run it and which reporter
    // it passes. Otherwise the step runs here with an empty reporter, and every report call inside
    // is skipped by its null check.
    if (dm.ArchiveRunner)
        dm.ArchiveRunner(step);
    else
        step({});
}

bool TBaseDM::BackupDatabase(const QString &file, QString *error)
{
    // The target and the database path are captured before the step runs, so the step does not
    // read the data module's fields while it works.
    const ArchiveTarget target = TargetOf(*this);
    const QString database = DatabaseFile;
    try {
        RunStep(*this, [&](const ArchiveProgressFn &report) {
            // Written beside the target and given its name only at the end:
            // a failed backup leaves no file and an older one of the name stays.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                Fail(QStringLiteral("Файлът %1 не може да бъде създаден: %2")
                         .arg(QDir::toNativeSeparators(file), out.errorString()));
            TArchiveProgress p;
            p.phase = TArchiveProgress::Backup;
            db::ServiceManager svc(target.service);
            svc.backup(database, out, [&](qint64 bytes) {
                // The service reports the bytes written so far. Only the bytes field changes
                // between reports.
                p.bytes = bytes;
                if (report)
                    report(p);
            });
            if (!out.commit())
                Fail(QStringLiteral("Файлът %1 не може да бъде записан: %2")
                         .arg(QDir::toNativeSeparators(file), out.errorString()));
        });
        // Any std::exception, from the file or from the service, ends as false with its text in
        // error when error is given.
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = TextOf(e);
        return false;
    }
}

bool TBaseDM::RestoreDatabase(const QString &file, QString *error)
{
    const ArchiveTarget target = TargetOf(*this);
    const QString database = DatabaseFile;
    // For a database "app.fdb" the restore goes to "app.fdb.restoring", and the old database is
    // kept as "app.oldFDB" in the same folder.
    const QString temporary = database + QStringLiteral(".restoring");
    const QFileInfo dbInfo(database);
    const QString previous = dbInfo.path() + u'/' + dbInfo.completeBaseName() + QStringLiteral(".oldFDB");
    const bool wasOpen = IsConnected();
    QString failure;

    // The connection closes, then the method waits ArchivePauseMs and handles pending events
    // before the exclusive shutdown is asked for.
    auto takeDown = [&] {
        Disconnect();
        Pause(ArchivePauseMs);
        QCoreApplication::processEvents();
    };
    // The connection reopens after waiting three times ArchivePauseMs in all, with events handled
    // in between. The result is Connect's.
    auto bringUp = [&]() -> bool {
        QCoreApplication::processEvents();
        Pause(ArchivePauseMs);
        QCoreApplication::processEvents();
        Pause(2 * ArchivePauseMs);
        return Connect();
    };
    auto online = [&](const QString &path) {
        // A failure to bring the database online is ignored.
        try {
            db::ServiceManager svc(target.service);
            svc.bringOnline(path);
        } catch (const std::exception &) {
            // Already online.
        }
    };
    auto done = [&](bool ok) {
        // On success failure is still empty, so error is cleared.
        if (error)
            *error = failure;
        return ok;
    };

    if (wasOpen) {
        try {
            takeDown();
        } catch (const std::exception &e) {
            failure = TextOf(e);
            // If the disconnect threw but the connection is still open, nothing is reopened.
            if (!IsConnected())
                bringUp();
            return done(false);
        }
    }

    // Anyone else attached refuses the shutdown: nothing is touched.
    try {
        db::ServiceManager svc(target.service);
        try {
            // With a wait of 0 the shutdown fails at once when another attachment exists. The
            // database is left as it was and the in-use text is returned.
            svc.shutdown(database, db::ShutdownMethod::DenyAttachments, 0);
        } catch (const std::exception &) {
            failure = DatabaseInUseText;
        }
    } catch (const std::exception &e) {
        failure = TextOf(e);  // the services cannot be reached
    }
    if (!failure.isEmpty()) {
        if (wasOpen)
            bringUp();
        return done(false);
    }

    int restoredVersion = 0;
    try {
        // A leftover temporary file from an earlier failed restore is removed first.
        QFile::remove(temporary);
        RunStep(*this, [&](const ArchiveProgressFn &report) {
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                Fail(QStringLiteral("Файлът %1 не може да бъде прочетен: %2")
                         .arg(QDir::toNativeSeparators(file), in.errorString()));
            TArchiveProgress p;
            p.phase = TArchiveProgress::Restore;
            p.total = in.size();
            db::RestoreOptions options;
            options.replace = true;
            // The restored file comes back with inactive indexes. ActivateIndexes then switches
            // each one on by name and reports its progress.
            options.deactivateIndexes = true;
            db::ServiceManager svc(target.service);
            svc.restore(in, temporary, options, [&](qint64 bytes) {
                p.bytes = bytes;
                if (report)
                    report(p);
            });
        });
        // The version is checked before the indexes are activated, so a foreign archive is refused
        // before that longer step.
        restoredVersion = OwnVersionOf(ConnectionTo(target, temporary), TargetDatabaseVersion);
        const QStringList names = RestoreIndexNames;
        RunStep(*this, [&](const ArchiveProgressFn &report) { ActivateIndexes(names, temporary, report); });
    } catch (const std::exception &e) {
        failure = TextOf(e);
        // On any failure the temporary file is removed, and the live database, which was shut
        // down, is brought online and reconnected. It was never renamed.
        QFile::remove(temporary);
        online(database);
        if (wasOpen)
            bringUp();
        return done(false);
    }

    // The swap: the database becomes the ".oldFDB" file (online again, for
    // whoever wants to look at it) and the restored file takes its place.
    QFile::remove(previous);
    // If the live file cannot be renamed, nothing has been swapped yet, so the undo matches the
    // one above.
    if (!QFile::rename(database, previous)) {
        failure = QStringLiteral("Файлът %1 не може да бъде преименуван.").arg(QDir::toNativeSeparators(database));
        QFile::remove(temporary);
        online(database);
        if (wasOpen)
            bringUp();
        return done(false);
    }
    if (!QFile::rename(temporary, database)) {
        failure = QStringLiteral("Файлът %1 не може да бъде преименуван.").arg(QDir::toNativeSeparators(temporary));
        QFile::remove(temporary);
        // The second rename failed after the first succeeded, so the old database is renamed back
        // before it is brought online.
        QFile::rename(previous, database);
        online(database);
        if (wasOpen)
            bringUp();
        return done(false);
    }
    online(previous);

    // The restored database is dropped and the ".oldFDB" file takes its name again. That file was
    // already brought online above.
    auto putBack = [&](const QString &why) {
        failure = why;
        try {
            Disconnect();
        } catch (...) {
        }
        QFile::remove(database);
        QFile::rename(previous, database);
        if (wasOpen)
            bringUp();
        return done(false);
    };

    // With target 12 and a restored version of 9 an update is needed. A target of 0 or less never
    // asks for one.
    const bool needsUpdate = TargetDatabaseVersion > 0 && restoredVersion < TargetDatabaseVersion;
    // The connection was closed before and nothing needs updating, so the restore ends without
    // opening the new database.
    if (!wasOpen && !needsUpdate)
        return done(true);
    if (!bringUp())
        return putBack(QStringLiteral("Възстановената база данни не може да бъде отворена."));
    if (needsUpdate) {
        QString why;
        // With no SchemaUpdateRoutine the update counts as done, and only the counters, the
        // version key and CurrentSchemaRoutine follow.
        bool ok = !SchemaUpdateRoutine;
        try {
            if (SchemaUpdateRoutine)
                ok = SchemaUpdateRoutine(restoredVersion, TargetDatabaseVersion, &why);
            if (ok) {
                // The update's work is committed before the counters are adjusted and the version
                // key is raised to the target. The version is written only after
                // SchemaUpdateRoutine succeeds.
                IBTransaction.CommitRetaining();
                AdjustCounters();
                SetConfigValueById(startup::VersionKeyId, QString::number(TargetDatabaseVersion));
                if (CurrentSchemaRoutine)
                    ok = CurrentSchemaRoutine(&why);
                IBTransaction.CommitRetaining();
            }
        } catch (const std::exception &e) {
            ok = false;
            why = TextOf(e);
        }
        if (!ok) {
            try {
                IBTransaction.Rollback();
            } catch (...) {
            }
            return putBack(why);
        }
        // The connection was opened only for the update, so it is closed again to match the state
        // before the restore.
        if (!wasOpen)
            Disconnect();
    }
    return done(true);
}

void TBaseDM::OpenDatabase()
{
    try {
        // Only in LocalMode, and only for the database-shutdown error, is the database brought
        // online and opened once more. If bringing it online fails, the original open error is
        // rethrown. Any other error propagates unchanged.
        IBDatabase.Open();
    } catch (const db::DbError &e) {
        constexpr std::intptr_t databaseShutdown = 335544528;  // isc_shutdown
        if (!LocalMode || !e.hasGds(databaseShutdown))
            throw;
        try {
            db::ServiceManager svc(TargetOf(*this).service);
            svc.bringOnline(DatabaseFile);
        } catch (const std::exception &) {
            throw e;
        }
        IBDatabase.Open();
    }
}
