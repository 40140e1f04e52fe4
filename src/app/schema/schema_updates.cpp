/*
 * Brings a database's schema to the program's version and keeps its procedures and rights up to
 * date. UpdateSteps is a fixed table of steps, each with a threshold and its scripts. DueSteps
 * picks the steps a stored version lacks, and RunSchemaUpdates runs their scripts through
 * RunScript, skipping any script whose object IsPresent finds. RunCurrentScripts compares each
 * current procedure script with the stored source and runs only those that differ. The version is
 * read and written as decimal text under key VersionKeyId.
 */
#include "app/schema/schema_updates.h"

#include "app/schema/schema_scripts.h"
#include "db/attachment.h"
#include "db/db_error.h"
#include "db/script.h"
#include "db/statement.h"
#include "db/transaction.h"

#include <QRegularExpression>

#include <exception>

namespace schema {

namespace {

using Kind = Presence::Kind;

// An empty Presence has Kind::None, which IsPresent answers false, so the script runs every time
// its step is due.
UpdateScript always(const char* path)
{
    return {QString::fromLatin1(path), {}};
}

UpdateScript unless(const char* path, Kind kind, const char* object, const char* column = "")
{
    return {QString::fromLatin1(path), {kind, QString::fromLatin1(object), QString::fromLatin1(column)}};
}

// Writes the text only when the caller asked for it; a null pointer drops the message.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

}  // namespace

// Steps are chosen by threshold, not by position, so the order here is the running order even
// where thresholds drop, as with 30064 before 30062.
const std::vector<UpdateStep>& UpdateSteps()
{
    static const std::vector<UpdateStep> steps = {
        {30064, {always("updates/01_app_config_key_value.sql")}},
        {30062,
         {unless("updates/02a_domain_str2k.sql", Kind::Domain, "STR2K"),
          always("updates/02b_report_clauses_item_text.sql")}},
        {30066, {always("updates/03_calc_rfq_prizes.sql")}},
        {30067,
         {unless("updates/04a_rfq_loads_deal_no_i.sql", Kind::Column, "RFQ_LOADS", "DEAL_NO_I"),
          always("updates/04b_str_value.sql"),
          always("updates/04c_rfq_loads_biu0.sql"),
          unless("updates/04d_rfq_loads_idx8.sql", Kind::Index, "RFQ_LOADS_IDX8"),
          always("updates/04e_rfq_loads_fill_deal_no_i.sql")}},
        {30068,
         {unless("updates/05a_rfq_loads_invoiced.sql", Kind::Column, "RFQ_LOADS", "INVOICED"),
          unless("updates/05b_rfq_invoiced.sql", Kind::Column, "RFQ", "INVOICED")}},
        {30070,
         {unless("updates/06a_event_log.sql", Kind::Table, "EVENT_LOG"),
          unless("updates/06b_event_log_pk.sql", Kind::Constraint, "PK_EVENT_LOG")}},
        {30071, {always("updates/07_rfq_invoices_pdate.sql")}},
        {30072,
         {unless("updates/08a_rfq_loads_invoice_notes.sql", Kind::Column, "RFQ_LOADS", "INVOICE_NOTES"),
          unless("updates/08b_rfq_invoice_notes.sql", Kind::Column, "RFQ", "INVOICE_NOTES")}},
        {30073,
         {unless("updates/09a_rfq_loads_invoiced_by.sql", Kind::Column, "RFQ_LOADS", "INVOICED_BY"),
          unless("updates/09b_rfq_invoiced_by.sql", Kind::Column, "RFQ", "INVOICED_BY")}},
        // The same text as step 3.
        {30078, {always("updates/03_calc_rfq_prizes.sql")}},
        {30079, {always("updates/11_get_deal_invoice_info.sql")}},
    };
    return steps;
}

// Answers 1-based positions in the table. Stored 30063, target 30079: step 1 (30064) is due, step
// 2 (30062) is not, and steps 3 to 11 are due. Stored equal to target gives an empty list.
std::vector<int> DueSteps(int stored, int target)
{
    std::vector<int> due;
    const std::vector<UpdateStep>& steps = UpdateSteps();
    for (int i = 0; i < int(steps.size()); ++i)
        if (stored < steps[i].threshold && steps[i].threshold <= target)
            due.push_back(i + 1);
    return due;
}

// Turns either kind of exception into false plus a message, so callers can test a result instead
// of catching.
bool RunScript(db::Attachment& att, db::Transaction& tr, const QString& script, QString* error)
{
    try {
        db::runScript(att, tr, script);
        return true;
    } catch (const db::DbError& e) {
        setError(error, e.message());
    } catch (const std::exception& e) {
        setError(error, QString::fromUtf8(e.what()));
    }
    return false;
}

// Kind::None answers false without a query. Every other kind looks up the name in the system table
// for that kind of object and counts any fetched row as present.
bool IsPresent(db::Attachment& att, db::Transaction& tr, const Presence& what)
{
    QString sql;
    switch (what.kind) {
    case Kind::None:
        return false;
    case Kind::Table:
        sql = QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :OBJECT_NAME");
        break;
    case Kind::Column:
        sql = QStringLiteral(
            "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :OBJECT_NAME"
            " and RDB$FIELD_NAME = :COLUMN_NAME");
        break;
    case Kind::Domain:
        sql = QStringLiteral("select 1 from RDB$FIELDS where RDB$FIELD_NAME = :OBJECT_NAME");
        break;
    case Kind::Index:
        sql = QStringLiteral("select 1 from RDB$INDICES where RDB$INDEX_NAME = :OBJECT_NAME");
        break;
    case Kind::Constraint:
        sql = QStringLiteral(
            "select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :OBJECT_NAME");
        break;
    }
    db::Statement st(att, tr, sql);
    st.setParam(QStringLiteral("OBJECT_NAME"), what.object);
    // Only the column query has a COLUMN_NAME parameter, so it is bound only for that kind.
    if (what.kind == Kind::Column)
        st.setParam(QStringLiteral("COLUMN_NAME"), what.column);
    db::Cursor c = st.open();
    return c.fetch();
}

bool RunSchemaUpdates(db::Attachment& att, db::Transaction& tr, int stored, int target,
                      QString* error)
{
    // A script that is skipped or runs cleanly moves on to the next. Anything else, including a
    // throw from IsPresent or ScriptText, falls through to the error. The error names the script
    // and ends the whole run, leaving the work already done in place.
    for (int number : DueSteps(stored, target)) {
        for (const UpdateScript& script : UpdateSteps()[number - 1].scripts) {
            QString why;
            try {
                if (IsPresent(att, tr, script.skipWhen))
                    continue;
                if (RunScript(att, tr, ScriptText(script.path), &why))
                    continue;
            } catch (const db::DbError& e) {
                why = e.message();
            } catch (const std::exception& e) {
                why = QString::fromUtf8(e.what());
            }
            setError(error, script.path + QStringLiteral(": ") + why);
            return false;
        }
    }
    return true;
}

bool ScriptIsCurrent(db::Attachment& att, db::Transaction& tr, const QString& script)
{
    // Allows leading "--" comment lines, captures the procedure name, and takes everything after
    // the first standalone AS as the body. The lazy match stops at the first AS, so a "RETURNS
    // (...) AS" header leaves only the body.
    static const QRegularExpression procedure(
        QStringLiteral("^(?:\\s*--[^\\n]*\\n)*\\s*CREATE\\s+OR\\s+ALTER\\s+PROCEDURE\\s+([A-Z0-9_$]+)\\b.*?\\bAS\\b(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const std::vector<db::ScriptStatement> statements = db::splitScript(script);
    // A script with no statements counts as not current, so it is handed to RunScript.
    if (statements.empty())
        return false;
    for (const db::ScriptStatement& s : statements) {
        const QRegularExpressionMatch m = procedure.match(s.text);
        if (!m.hasMatch())
            return false;
        db::Statement st(att, tr,
                         QStringLiteral("select RDB$PROCEDURE_SOURCE from RDB$PROCEDURES"
                                        " where RDB$PROCEDURE_NAME = :NAME"));
        // Uppercased because the match ignores case and the name is looked up as stored.
        st.setParam(QStringLiteral("NAME"), m.captured(1).toUpper());
        db::Cursor c = st.open();
        // A missing procedure or a differing body makes the script not current. simplified()
        // collapses runs of blanks and line breaks, so "BEGIN\n  SUSPEND;\nEND" equals "BEGIN
        // SUSPEND; END".
        if (!c.fetch() || c.value(0).toString().simplified() != m.captured(2).simplified())
            return false;
    }
    return true;
}

bool RunCurrentScripts(db::Attachment& att, db::Transaction& tr, QString* error)
{
    for (const QString& path : CurrentScripts()) {
        QString why;
        try {
            const QString text = ScriptText(path);
            // RunScript is reached only for a script that is not current, so a database already up
            // to date is only read.
            if (ScriptIsCurrent(att, tr, text) || RunScript(att, tr, text, &why))
                continue;
        } catch (const db::DbError& e) {
            why = e.message();
        } catch (const std::exception& e) {
            why = QString::fromUtf8(e.what());
        }
        setError(error, path + QStringLiteral(": ") + why);
        return false;
    }
    return true;
}

const QStringList& GrantedTables()
{
    static const QStringList tables = {
        QStringLiteral("ACTION_STATUS"),          QStringLiteral("ACTIVITIES"),
        QStringLiteral("ACTIVITY_TYPES"),         QStringLiteral("APP_CONFIG"),
        QStringLiteral("APP_CONFIG_KEYS"),        QStringLiteral("BANK_ACCOUNTS"),
        QStringLiteral("CARGO"),                  QStringLiteral("CHARGE_INVOICES"),
        QStringLiteral("CITIES"),                 QStringLiteral("CLIENTS"),
        QStringLiteral("CONTACTINFO"),            QStringLiteral("CONTACTINFO_TYPES"),
        QStringLiteral("COUNTERS"),               QStringLiteral("COUNTRIES"),
        QStringLiteral("COUNTRY_NEIGHBOURING"),   QStringLiteral("CRGINV_DETAILS"),
        QStringLiteral("CURRENCIES"),             QStringLiteral("DOUANES"),
        QStringLiteral("INVOICES"),               QStringLiteral("INVOICE_DETAILS"),
        QStringLiteral("INVOICE_PAYMENTS"),       QStringLiteral("LOAD_CHARGES"),
        QStringLiteral("MRU_ITEMS"),              QStringLiteral("MRU_NAMES"),
        QStringLiteral("RFQ"),                    QStringLiteral("RFQ_ADDRESSES"),
        QStringLiteral("RFQ_TRUCKS"),             QStringLiteral("KARVONELS"),
        QStringLiteral("KARVONEL_ACCOUNTS"),      QStringLiteral("KARVONEL_DESTINATIONS"),
        QStringLiteral("KARVONEL_INVOICES"),      QStringLiteral("KARVONEL_INVOICE_DETAILS"),
        QStringLiteral("KARVONEL_TRUCKS"),        QStringLiteral("TRANSPORT"),
        QStringLiteral("TRANSPORT_TRUCKS"),       QStringLiteral("TRUCK_TYPES"),
        QStringLiteral("UR_TEMPLATES"),           QStringLiteral("UR_TEMPLATE_ITEMS"),
        QStringLiteral("USERS"),                  QStringLiteral("USER_RIGHTS"),
        QStringLiteral("USER_RIGHT_ITEMS"),
    };
    return tables;
}

// Surrounding blanks and letter case are ignored, so " sysdba " matches.
bool IsSchemaOwnerAccount(const QString& connectionUser)
{
    return connectionUser.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

bool GrantTableRights(db::Attachment& att, db::Transaction& tr, const QString& user, QString* error)
{
    // The name is pasted into the GRANT text rather than bound as a parameter, so it must start
    // with a letter and hold only letters, digits, "_" and "$". For example, "app_user" passes and
    // "a b" is refused.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(user).hasMatch()) {
        setError(error, QStringLiteral("Невалидно име на потребител: ") + user);
        return false;
    }
    // Every grant in the one transaction and one commit: with forced writes
    // each commit waits for the disk, and this runs at every start.
    try {
        if (!tr.isActive())
            tr.start();
        for (const QString& table : GrantedTables())
            att.executeImmediate(tr, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON %1 TO %2")
                                         .arg(table, user));
        // The transaction starts again after the commit so the caller still holds an active one.
        tr.commit();
        tr.start();
        return true;
    } catch (const db::DbError& e) {
        setError(error, e.message());
    } catch (const std::exception& e) {
        setError(error, QString::fromUtf8(e.what()));
    }
    // On failure the grants made so far are rolled back, and a fresh transaction is started for
    // the caller.
    if (tr.isActive())
        tr.rollback();
    tr.start();
    return false;
}

int StoredDatabaseVersion(db::Attachment& att, db::Transaction& tr)
{
    db::Statement st(att, tr, QStringLiteral("select KEY_VALUE from APP_CONFIG where KEY_ID = :KEY_ID"));
    st.setParam(QStringLiteral("KEY_ID"), VersionKeyId);
    db::Cursor c = st.open();
    // No row, or a value that is not an integer after trimming, falls back to BaseDatabaseVersion.
    // For example, "30079 " gives 30079 and "abc" gives 10000.
    if (!c.fetch())
        return BaseDatabaseVersion;
    bool ok = false;
    const int version = c.value(0).toString().trimmed().toInt(&ok);
    return ok ? version : BaseDatabaseVersion;
}

void StoreDatabaseVersion(db::Attachment& att, db::Transaction& tr, int version)
{
    // "Update or insert ... matching (KEY_ID)" keeps one row for the key whether or not it
    // existed. The value is written as decimal text, the form StoredDatabaseVersion reads back.
    db::Statement st(att, tr,
                     QStringLiteral("update or insert into APP_CONFIG (KEY_ID, KEY_VALUE)"
                                    " values (:KEY_ID, :KEY_VALUE) matching (KEY_ID)"));
    st.setParam(QStringLiteral("KEY_ID"), VersionKeyId);
    st.setParam(QStringLiteral("KEY_VALUE"), QString::number(version));
    st.execute();
}

}  // namespace schema
