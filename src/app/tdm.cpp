/*
 * Sets up the program's main data module. The constructor installs the fonts and connects the
 * startup, lookup and user dialogs. Startup fills in three routines and then runs the base
 * sequence, which calls them on its open connection. AdjustCounters and ClearData add the
 * program's own tables to the base work. The routines capture this and read IBDatabase and
 * IBTransaction only when they are called, so they depend on the connection that the base Startup
 * opens.
 */
#include "app/tdm.h"

#include "app/schema/schema_updates.h"
#include "app/startup_dialogs.h"
#include "app/tdm_counters.h"
#include "app/tdm_lookups.h"
#include "framework/data/startup.h"
#include "framework/security/user_dialogs.h"

// The build fails if the version compiled into Tdm and the version the schema scripts target
// differ, so raising only one of them is caught at compile time.
static_assert(Tdm::DatabaseVersion == schema::TargetDatabaseVersion,
              "the program and its schema scripts must agree on the version");

Tdm::Tdm(QObject *parent) : TMasterDataDM(parent)
{
    setObjectName(QStringLiteral("dm"));
    FFonts.InstallFonts(ProgramFolder());
    ConnectStartupDialogs(*this);
    ConnectLookupRules(*this);
    InstallUserDialogs(*this, &qUsers);
}

Tdm::~Tdm()
{
    Shutdown();
    FFonts.RemoveFonts();
}

bool Tdm::Startup()
{
    TargetDatabaseVersion = DatabaseVersion;
    // Gets the stored and target versions and runs the update scripts between them on the
    // attachment and transaction current at the time of the call.
    SchemaUpdateRoutine = [this](int stored, int target, QString *error) {
        return schema::RunSchemaUpdates(IBDatabase.Attachment(), IBTransaction.Handle(), stored,
                                        target, error);
    };
    CurrentSchemaRoutine = [this](QString *error) {
        if (schema::RunCurrentScripts(IBDatabase.Attachment(), IBTransaction.Handle(), error))
            return true;
        // On the owner account a failed script stops the start by answering false. Only for other
        // accounts is the error logged and then passed over.
        if (schema::IsSchemaOwnerAccount(IBDatabase.Params.user))
            return false;
        // Another server user may not alter the owner's procedures: the
        // program works on with the older bodies until a SYSDBA start.
        startup::LogError(*error);
        return true;
    };
    TableRightsRoutine = [this](QString *error) {
        // Only the schema owner grants table rights. Any other account skips the grants and
        // reports success.
        if (!schema::IsSchemaOwnerAccount(IBDatabase.Params.user))
            return true;
        return schema::GrantTableRights(IBDatabase.Attachment(), IBTransaction.Handle(),
                                        QStringLiteral("SYSDBA"), error);
    };
    return TBaseDM::Startup();
}

void Tdm::AdjustCounters()
{
    // The base counters are adjusted first, then the program's tables. Commit-retaining makes the
    // new values durable and keeps the transaction open for the work that follows.
    TMasterDataDM::AdjustCounters();
    AdjustCountersForTables(*this);
    IBTransaction.CommitRetaining();
}

void Tdm::ClearData()
{
    ClearTdmData(*this);
}
