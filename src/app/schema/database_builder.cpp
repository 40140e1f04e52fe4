/*
 * Builds a database file from the schema scripts the program carries. BuildDatabase creates the
 * file and detaches. It then has SetForcedWrites switch writes off through a short attachment of
 * its own, attaches again and runs the base scripts, the due updates, the current procedure
 * scripts for the target version and the initial data in one transaction. It stores the version,
 * commits and detaches, and only then sets the final write mode. Any exception drops the half-made
 * database and is rethrown.
 */
#include "app/schema/database_builder.h"

#include "app/schema/schema_scripts.h"
#include "db/attachment.h"
#include "db/client.h"
#include "db/db_error.h"
#include "db/script.h"
#include "db/transaction.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <stdexcept>

namespace schema {

namespace {

// Stops at the first failing script. Its error is thrown again with the script's path in front of
// the message, keeping the SQL code, SQL state and GDS codes, so the caller can tell which file
// failed.
void runAll(db::Attachment& att, db::Transaction& tr, const QStringList& scripts)
{
    for (const QString& path : scripts) {
        try {
            db::runScript(att, tr, ScriptText(path));
        } catch (const db::DbError& e) {
            throw db::DbError(path + QStringLiteral(": ") + e.message(), e.sqlCode(), e.sqlState(),
                              e.gdsCodes());
        }
    }
}

}  // namespace

// The write mode is a tag of the attach parameters, so setting it means attaching with that tag
// and detaching at once. Each call runs only while the status holds no error, so later calls are
// skipped after a failure.
void SetForcedWrites(const QString& path, bool on)
{
    Firebird::IStatus* raw = db::master()->getStatus();
    Firebird::CheckStatusWrapper st(raw);
    Firebird::IXpbBuilder* dpb = nullptr;
    Firebird::IAttachment* att = nullptr;
    const QByteArray file = path.toUtf8();
    auto failed = [&st] { return (st.getState() & Firebird::IStatus::STATE_ERRORS) != 0; };
    dpb = db::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    if (!failed()) {
        dpb->insertTag(&st, isc_dpb_version1);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
    }
    if (!failed())
        att = db::provider()->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st),
                                             dpb->getBuffer(&st));
    // Detaches only when the attach returned an attachment and nothing has failed so far.
    if (att && !failed())
        att->detach(&st);
    const bool bad = failed();
    // The error is read from the status before the builder and the status are disposed, and it is
    // thrown only after both are released.
    const db::DbError error = bad ? db::DbError::fromStatus(&st) : db::DbError(QString());
    if (dpb)
        dpb->dispose();
    raw->dispose();
    if (bad)
        throw error;
}

void CreateBaseSchema(db::Attachment& att, db::Transaction& tr)
{
    runAll(att, tr, BaseScripts());
}

void LoadInitialData(db::Attachment& att, db::Transaction& tr)
{
    runAll(att, tr, DataScripts());
}

void BuildDatabase(const QString& path, const BuildOptions& options)
{
    db::ConnectionParams params;
    params.database = path;
    db::Attachment att;
    // The empty file is detached right away because SetForcedWrites needs the file with no other
    // attachment.
    att.create(params);
    att.detach();
    try {
        SetForcedWrites(path, false);
        att.attach(params);
        db::Transaction tr(att);
        CreateBaseSchema(att, tr);
        // For example, version 30068 runs the update steps with thresholds above 10000 and up to
        // 30068, skips RunCurrentScripts and stores 30068. BaseDatabaseVersion runs neither and
        // stores no version.
        if (options.version != BaseDatabaseVersion) {
            QString error;
            if (!RunSchemaUpdates(att, tr, BaseDatabaseVersion, options.version, &error))
                throw std::runtime_error("schema update failed: " + error.toStdString());
            if (options.version == TargetDatabaseVersion && !RunCurrentScripts(att, tr, &error))
                throw std::runtime_error("schema update failed: " + error.toStdString());
        }
        if (options.initialData)
            LoadInitialData(att, tr);
        if (options.version != BaseDatabaseVersion)
            StoreDatabaseVersion(att, tr, options.version);
        if (tr.isActive())
            tr.commit();
        // Detached first, since SetForcedWrites must hold the file alone.
        att.detach();
        if (options.forcedWrites)
            SetForcedWrites(path, true);
    } catch (...) {
        // Reattaches when needed so the file can be dropped. A failure while dropping is
        // swallowed, so the original exception is the one rethrown.
        try {
            if (!att.isAttached())
                att.attach(params);
            att.dropDatabase();
        } catch (...) {
        }
        throw;
    }
}

}  // namespace schema
