// The start-up sequence and the shutdown of the data module.

#include "framework/data/startup.h"

#include "framework/data/basedm.h"
#include "framework/settings/settings.h"
#include "framework/text/format.h"

#include "db/db_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <random>

namespace startup {

// Returns the question shown when the start and shutdown seeds differ at start-up; a yes answer
// asks for SessionAutoRestore.
QString UncleanExitQuestion()
{
    return QStringLiteral(
        "Работата в последната сесия на програмата не е приключила чисто!\r\n"
        "Това може да доведе до наличие на некоректни данни!\r\n"
        "Желаете ли да възстановите базата от автоматичен архив на предходната сесия?\r\n"
        "Забележка: Така ще загубите данните от последната сесия!!!");
}

QString NoSessionBackupText()
{
    return QStringLiteral(
        "Няма автоматичен архив на предходната сесия.\r\n"
        "Базата данни не е възстановена.");
}

QString UpdateFailedText()
{
    return QStringLiteral(
        "Неуспешно обновяване на базата данни.\n\r"
        "Потърсете помощ от дистрибутора на програмата! ");
}

// Falls back to BaseVersion when the stored text is not a whole number after trimming: " 12 "
// gives 12, while "" or "abc" gives BaseVersion.
int ParseStoredVersion(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : BaseVersion;
}

// Draws the new start-up seed from a generator seeded with the old one, in [0, MaxSeed], drawing
// again while it equals the shutdown seed. So right after a start the two seeds always differ, and
// only Shutdown, copying the start-up seed over the shutdown seed, makes them equal again. With
// both at 5, the new seed is anything but 5; a run that dies before Shutdown leaves, say, 731 and
// 5, and the next start asks the unclean-exit question.
int NextStartupSeed(int startupSeed, int shutdownSeed)
{
    std::mt19937 generator(static_cast<std::uint32_t>(startupSeed));
    std::uniform_int_distribution<int> draw(0, MaxSeed);
    int value = draw(generator);
    while (value == shutdownSeed)
        value = draw(generator);
    return value;
}

// The copy goes to target + ".part" first and the target is touched only by the final rename, so a
// failed copy leaves an existing target as it was. Any ".part" left from before is removed first,
// and again on each failure path.
bool ReplaceFileCopy(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return false;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part)) {
        QFile::remove(part);
        return false;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Writes UTF-8 with a newline and flushes at once, so the text reaches standard error even if the
// process ends right after.
void LogError(const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace startup

using startup::LogError;

namespace {

// Closes the connection (rolling back what is open) when a step of the
// start-up fails half-way, so nothing of a failed step is committed later.
class TOpenGuard
{
public:
    // Armed from construction until Release; a return from Startup while still armed closes the
    // open connection.
    explicit TOpenGuard(TDBDatabase &database) : FDatabase(database) {}
    ~TOpenGuard()
    {
        // A destructor must not throw, so an error from Close is only logged.
        if (FArmed && FDatabase.Connected()) {
            try {
                FDatabase.Close();
            } catch (const std::exception &e) {
                LogError(QString::fromUtf8(e.what()));
            }
        }
    }
    void Release() { FArmed = false; }

private:
    TDBDatabase &FDatabase;
    bool FArmed = true;
};

}  // namespace

bool TBaseDM::Startup()
{
    // 1. A connection left open (a design-time state) ends the start.
    if (IsConnected()) {
        IBDatabase.Close();
        LogError(QStringLiteral("Make sure that db is closed design time!!!"));
        return false;
    }

    // 2. Where the database is.
    ReadConnectionSettings();

    // 3. The clean-exit guard.
    TSettings &settings = Settings();
    // The guard works only where the automatic backup is switched on; a missing key counts as off
    // here.
    if (settings.ReadBool(QLatin1String(startup::AutoBackupKey), false)) {
        const int s1 = settings.ReadInteger(QLatin1String(startup::StartupSeedKey), 0);
        const int s2 = settings.ReadInteger(QLatin1String(startup::ShutdownSeedKey), 0);
        // Differing seeds mean the previous run never reached the seed write in Shutdown.
        if (s1 != s2) {
            const bool restore = ConfirmBox ? ConfirmBox(startup::UncleanExitQuestion()) : false;
            // SessionAutoRestore as shown below always returns false, so a yes answer always ends
            // in the no-backup text.
            if (restore && !SessionAutoRestore()) {
                if (InformBox)
                    InformBox(startup::NoSessionBackupText());
                else
                    LogError(startup::NoSessionBackupText());
            }
        }
        // On disk at once: a crash later in the run leaves the seeds different.
        settings.WriteInteger(QLatin1String(startup::StartupSeedKey), startup::NextStartupSeed(s1, s2));
        settings.Flush();
    }

    // 4., 5. The connection's parameters; the server's user.
    ApplyConnectionParams();
    // A failure to set up the server user is only logged; the start goes on.
    if (!EmbeddedServer) {
        try {
            EnsureServerUser();
        } catch (const std::exception &e) {
            LogError(QString::fromUtf8(e.what()));
        }
    }

    // 6. A plain copy of the database from this start.
    if (LocalMode && !CopyDatabaseFile(DatabaseFile + QStringLiteral(".copy"))) {
        // The start ends here, before anything is opened.
        LogError(QStringLiteral("Cannot copy the database file ") + DatabaseFile);
        return false;
    }

    // 7. The plain open.
    try {
        IBDatabase.Open();
    } catch (const std::exception &e) {
        LogError(QString::fromUtf8(e.what()));
        ShowErrorBox(startup::ServerNotFoundCaption, Format(ServerNotFoundText, ServerHost, DatabaseFile));
        return false;
    }
    // Made only after a successful open, so an early return before this point has nothing to
    // close.
    TOpenGuard guard(IBDatabase);

    // 8.
    IBTransaction.StartTransaction();
    Pause(StartupPauseMs);

    // 9., 10. The schema version and the updates that are due.
    const int stored = startup::ParseStoredVersion(GetConfigValueById(startup::VersionKeyId));
    // Example: stored 12 and target 14 in local mode first keeps the start's copy as DatabaseFile
    // + ".12", unless that file already exists. AdjustCounters and the version write run whenever
    // the stored version is lower, with or without SchemaUpdateRoutine.
    if (stored < TargetDatabaseVersion) {
        if (LocalMode) {
            // The file as it was before the update; an existing copy stays.
            const QString versionCopy = DatabaseFile + QLatin1Char('.') + QString::number(stored);
            if (!QFileInfo::exists(versionCopy))
                QFile::copy(DatabaseFile + QStringLiteral(".copy"), versionCopy);
        }
        if (SchemaUpdateRoutine) {
            QString error;
            bool ok = false;
            try {
                // An exception from the routine becomes the error text, so throwing and returning
                // false end the start the same way.
                ok = SchemaUpdateRoutine(stored, TargetDatabaseVersion, &error);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            if (!ok) {
                LogError(error);
                ShowErrorBox(startup::UpdateFailedCaption, startup::UpdateFailedText());
                return false;  // the guard rolls back: the version stays as it was
            }
            // CommitRetaining keeps the transaction open for the steps that follow.
            IBTransaction.CommitRetaining();
        }
        AdjustCounters();
        SetConfigValueById(startup::VersionKeyId, QString::number(TargetDatabaseVersion));
    }
    // A database newer than the target (stored 15, target 14) skips this routine as well as the
    // updates.
    if (CurrentSchemaRoutine && stored <= TargetDatabaseVersion) {
        QString error;
        bool ok = false;
        try {
            ok = CurrentSchemaRoutine(&error);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!ok) {
            LogError(error);
            ShowErrorBox(startup::UpdateFailedCaption, startup::UpdateFailedText());
            return false;
        }
        IBTransaction.CommitRetaining();
    }

    // 11. The table rights, at every start.
    if (TableRightsRoutine) {
        QString error;
        bool ok = false;
        try {
            ok = TableRightsRoutine(&error);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!ok) {
            LogError(error);
            ShowErrorBox(startup::RightsFailedCaption, startup::UpdateFailedText());
            return false;
        }
    }

    // 12.
    IBTransaction.Commit();
    IBDatabase.Close();
    guard.Release();

    // 13. The connection for the run.
    ApplyConnectionParams();
    // The run's connection is made afresh after the parameters are applied again.
    if (!Connect())
        return false;

    // 14. Nobody is logged in yet.
    CurrentUserId = 0;
    IsAdmin = false;
    CurrentUserName = QStringLiteral("Default");
    EndElevation();
    UserBasedRights = GetConfigValue(QStringLiteral("AUTH_MODE")) == QLatin1String("1");

    // 15.
    return Login();
}

void TBaseDM::Shutdown()
{
    // Runs at most once per object, whatever calls it again.
    if (m_shutdownDone)
        return;
    m_shutdownDone = true;
    try {
        // A failed disconnect is logged and the backup and seed write still happen.
        Disconnect();
    } catch (const std::exception &e) {
        LogError(QString::fromUtf8(e.what()));
    }
    try {
        TSettings &settings = Settings();
        // Here a missing key counts as on, unlike in Startup.
        if (settings.ReadBool(QLatin1String(startup::AutoBackupKey), true)) {
            SessionAutoBackup();
            // Copying the start-up seed makes both seeds equal, which the next Startup reads as a
            // clean exit.
            settings.WriteInteger(QLatin1String(startup::ShutdownSeedKey),
                                  settings.ReadInteger(QLatin1String(startup::StartupSeedKey), 0));
            settings.Flush();
        }
    } catch (const std::exception &e) {
        LogError(QString::fromUtf8(e.what()));
    }
}

bool TBaseDM::CopyDatabaseFile(const QString &target)
{
    // When connected, the connection is closed for the copy and opened again afterwards, with
    // pauses and event processing on both sides. The return value tells only whether the copy
    // succeeded.
    const bool wasOpen = IsConnected();
    if (wasOpen) {
        Disconnect();
        Pause(500);
        QCoreApplication::processEvents();
    }
    const bool copied = startup::ReplaceFileCopy(DatabaseFile, target);
    if (wasOpen) {
        QCoreApplication::processEvents();
        Pause(500);
        QCoreApplication::processEvents();
        Pause(1000);
        Connect();
    }
    return copied;
}

void TBaseDM::SessionAutoBackup()
{
    // No automatic session backup in this system.
}

bool TBaseDM::SessionAutoRestore()
{
    // No automatic session backup exists to restore from.
    return false;
}
