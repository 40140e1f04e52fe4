/*
 * Keeps the program's connection to its database, along with the statements, datasets,
 * configuration keys and counters that run over it. The executable path gives the default database
 * file and backup folder, and ReadConnectionSettings may replace both the file and the credentials
 * for network mode. Connect opens the database, starts the main transaction for the program's work
 * and the system transaction for counters, runs AfterConnect and then OpenDatasets. Disconnect
 * reverses this and reports the first error. Statements go through RunOnMain, which refuses text
 * outside Windows-1251 and binds named parameters strictly. Counters and units of work are retried
 * a limited number of times on lock or update conflicts.
 */
#include "framework/data/basedm.h"

#include "db/attachment.h"
#include "db/db_error.h"
#include "db/services.h"
#include "db/statement.h"
#include "framework/settings/settings.h"
#include "framework/text/format.h"
#include "framework/text/formats.h"
#include "framework/text/win1251.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>

const QString TBaseDM::DefaultServerPassword = QStringLiteral("qopwilten");
// Connect fills the two %s slots with the server host and the database file.
const QString TBaseDM::ServerNotFoundText = QStringLiteral(
    "[%s:%s]\n\rСървъра на базата данни не е открит! Моля, рестартирайте компютъра.\n\r"
    "Ако грешката се повтори, потърсете помощ от дистрибутора на програмата! ");
const QString TBaseDM::UserMissingText = QStringLiteral("User missing %s.");

namespace {

// Without a QCoreApplication the path comes from the /proc/self/exe link. Where that link does not
// exist, the result is empty.
QString runningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// A counter drawn by another station at the same moment: worth trying again.
bool isContention(const db::DbError &e) { return e.isLockConflict() || e.isUpdateConflict(); }

void contentionPause()
{
    // The wait is a random 5 to 39 ms, since the upper bound is exclusive, so stations retrying at
    // the same moment drift apart.
    QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 40)));
}

}  // namespace

// The main transaction commits retaining when idle, and the system transaction commits outright.
// The program path is set at once, so DatabaseFile and BackupFolder are filled before any settings
// are read.
TBaseDM::TBaseDM(QObject *parent)
    : QObject(parent),
      IBTransaction(IBDatabase, db::TransactionOptions::readCommitted(),
                    TDBTransaction::TIdleAction::CommitRetaining),
      IBSysTransaction(IBDatabase, db::TransactionOptions::readCommitted(), TDBTransaction::TIdleAction::Commit)
{
    SetProgramPath(runningExecutable());
}

TBaseDM::~TBaseDM()
{
    // Disconnect rethrows the first error it met, and that error is dropped here so the destructor
    // never throws.
    try {
        Disconnect();
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// Program path and settings

void TBaseDM::SetProgramPath(const QString &path)
{
    m_programPath = path;
    m_programFolder = QFileInfo(path).absolutePath();
    // This overwrites DatabaseFile, so a path set after ReadConnectionSettings would discard a
    // network database file.
    DatabaseFile = DefaultDatabaseFile();
    BackupFolder = m_programFolder + QStringLiteral("/Backup");
}

QString TBaseDM::DefaultDatabaseFile() const
{
    // Only the last suffix is replaced. "prog.exe" gives "prog.fdb", and a path with no suffix
    // just gets ".fdb" appended.
    const QFileInfo fi(m_programPath);
    const QString suffix = fi.suffix();
    QString base = m_programPath;
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".fdb");
}

TSettings &TBaseDM::Settings() const
{
    // Settings set on the data module take precedence over the application-wide ones.
    if (m_settings)
        return *m_settings;
    return AppSettings();
}

// ---------------------------------------------------------------------------
// Connection

void TBaseDM::ReadConnectionSettings()
{
    // A firebird.conf beside the program selects the embedded server. Host and credentials are
    // then not read, and ApplyConnectionParams uses the bare file path.
    EmbeddedServer = QFile::exists(m_programFolder + QStringLiteral("/firebird.conf"));
    TSettings &s = Settings();
    // Network mode needs the value to be exactly "1". A missing key or any other value means local
    // mode.
    LocalMode = s.ReadString(QStringLiteral("db_server\\network"), QStringLiteral("0")) != QStringLiteral("1");
    // In local or embedded mode the host, user, password and database file keep the values they
    // already had.
    if (!LocalMode && !EmbeddedServer) {
        ServerHost = s.ReadString(QStringLiteral("db_server\\host"), QStringLiteral("localhost"));
        DatabaseUser = s.ReadString(QStringLiteral("db_server\\user"), QStringLiteral("SYSDBA"));
        DatabasePassword = s.ReadString(QStringLiteral("db_server\\pass"), DefaultServerPassword);
        DatabaseFile = s.ReadString(QStringLiteral("db_server\\database"), DefaultDatabaseFile());
    }
}

void TBaseDM::ApplyConnectionParams()
{
    // The "host:" prefix is added only when not embedded and a host is set, the same rule
    // ConnectionTo applies in archives.cpp.
    if (EmbeddedServer || ServerHost.isEmpty())
        IBDatabase.Params.database = DatabaseFile;
    else
        IBDatabase.Params.database = ServerHost + u':' + DatabaseFile;
    IBDatabase.Params.user = DatabaseUser;
    IBDatabase.Params.password = DatabasePassword;
}

void TBaseDM::Pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void TBaseDM::ShowErrorBox(const QString &caption, const QString &text)
{
    if (ErrorBox)
        ErrorBox(caption, text);
}

bool TBaseDM::Connect()
{
    // A failure to open is shown as error 001 through ErrorBox and returns false instead of
    // throwing. Exceptions from AfterConnect still propagate.
    Pause(ConnectPauseMs);
    try {
        OpenDatabase();
    } catch (const std::exception &) {
        ShowErrorBox(QStringLiteral("Грешка: 001"), Format(ServerNotFoundText, ServerHost, DatabaseFile));
        return false;
    }
    // Each transaction starts only if it is not already running, so calling Connect again on an
    // open connection does not throw here.
    if (!IBTransaction.Active())
        IBTransaction.StartTransaction();
    if (!IBSysTransaction.Active())
        IBSysTransaction.StartTransaction();
    Pause(ConnectPauseMs);
    AfterConnect();
    // OpenDatasets commits and restarts the main transaction, so the counter work done in
    // AfterConnect is committed before the datasets open.
    return OpenDatasets();
}

void TBaseDM::AfterConnect() { AdjustCounters(); }

void TBaseDM::Disconnect()
{
    // Disconnecting when not connected does nothing.
    if (!IBDatabase.Connected())
        return;
    // Only the first error is kept. The datasets close and the database closes even after a failed
    // commit, and the error is rethrown at the end.
    std::exception_ptr error;
    try {
        if (IBTransaction.Active())
            IBTransaction.Commit();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        CloseDatasets();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    try {
        // The main transaction is still active only if its commit failed, so its work is rolled
        // back before the close.
        if (IBTransaction.Active())
            IBTransaction.Rollback();
    } catch (...) {
    }
    IBDatabase.Close();
    if (error)
        std::rethrow_exception(error);
}

bool TBaseDM::OpenDatasets()
{
    if (IBTransaction.Active())
        IBTransaction.Commit();
    // A fresh main transaction is started after each connect or reopen.
    IBTransaction.StartTransaction();
    return true;
}

void TBaseDM::CloseDatasets() {}

bool TBaseDM::EnsureServerUser()
{
    // The connection is closed while the user is checked and the rights are granted, and it is
    // reopened at the end if it was open before.
    const bool wasOpen = IsConnected();
    bool ok = true;
    try {
        if (wasOpen)
            Disconnect();
        db::ServiceParams sp;
        // The service work runs as SYSDBA with the default server password, not with the
        // configured credentials.
        sp.host = ServerHost.isEmpty() ? QStringLiteral("localhost") : ServerHost;
        sp.user = QStringLiteral("SYSDBA");
        sp.password = DefaultServerPassword;
        {
            db::ServiceManager svc(sp);
            if (!svc.hasUser(DatabaseUser)) {
                svc.addUser(DatabaseUser, DatabasePassword);
                // The user is checked again after it is added, so a silent failure to add shows
                // error 003 instead of passing.
                if (!svc.hasUser(DatabaseUser)) {
                    ShowErrorBox(QStringLiteral("Грешка: 003"), Format(UserMissingText, DatabaseUser));
                    ok = false;
                }
            }
        }
        // SYSDBA needs no grants, so that step is skipped for it in any letter case.
        if (ok && DatabaseUser.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) != 0) {
            // The configured user must be able to work at all: rights on
            // every table, procedure, exception and sequence, given as SYSDBA.
            db::ConnectionParams cp = IBDatabase.Params;
            // Params are empty before ApplyConnectionParams has run, so the address is built here
            // by the same host rule, without the embedded case.
            if (cp.database.isEmpty())
                cp.database = ServerHost.isEmpty() ? DatabaseFile : ServerHost + u':' + DatabaseFile;
            cp.user = QStringLiteral("SYSDBA");
            cp.password = DefaultServerPassword;
            db::Attachment att;
            att.attach(cp);
            db::Transaction tr(att);
            QStringList grants;
            // The user name is upper-cased before quoting, so the quoted, case-sensitive
            // identifier matches the upper-case form.
            const QString grantee = u'"' + DatabaseUser.toUpper().replace(u'"', QStringLiteral("\"\"")) + u'"';
            const auto objects = [&](const QString &sql, const QString &pattern) {
                db::Statement st(att, tr, sql);
                db::Cursor c = st.open();
                while (c.fetch()) {
                    const QString name = c.value(0).toString().trimmed();
                    grants << Format(pattern, u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"',
                                     grantee);
                }
            };
            objects(QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                   "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                    QStringLiteral("GRANT ALL ON %s TO USER %s"));
            objects(QStringLiteral("select RDB$PROCEDURE_NAME from RDB$PROCEDURES "
                                   "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                    QStringLiteral("GRANT EXECUTE ON PROCEDURE %s TO USER %s"));
            // What the procedures raise and draw needs its own right since
            // Firebird 3.
            objects(QStringLiteral("select RDB$EXCEPTION_NAME from RDB$EXCEPTIONS "
                                   "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                    QStringLiteral("GRANT USAGE ON EXCEPTION %s TO USER %s"));
            objects(QStringLiteral("select RDB$GENERATOR_NAME from RDB$GENERATORS "
                                   "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                    QStringLiteral("GRANT USAGE ON SEQUENCE %s TO USER %s"));
            // All grant statements are gathered before any is run, and they are committed together
            // once. Any failure ends the method with false through the catch below.
            for (const QString &g : grants)
                att.executeImmediate(tr, g);
            tr.commit();
            att.detach();
        }
    } catch (...) {
        ok = false;
    }
    if (wasOpen) {
        try {
            Connect();
        } catch (...) {
            ok = false;
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------
// Statements

namespace {

// Three checks run in order. Every string value must be Windows-1251 text, every statement
// parameter must have a map key matching it without regard to case, and every map key must name a
// parameter. A map {"name": "X"} binds to :NAME, while an extra key "ID" with no :ID in the
// statement throws.
void bindMap(db::Statement &st, const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it.value().typeId() == QMetaType::QString && !IsWin1251Text(it.value().toString()))
            throw ENotWin1251(it.value().toString());
    }
    for (const QString &name : st.paramNames()) {
        bool found = false;
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                const int limit = st.paramCharLength(name);
                // A limit of 0 or less means the length is not checked. Only string values are
                // measured against it.
                if (it.value().typeId() == QMetaType::QString && limit > 0 && it.value().toString().size() > limit)
                    throw ETextTooLong(QString(), limit, it.value().toString().size());
                st.setParam(name, it.value());
                found = true;
                break;
            }
        }
        if (!found)
            throw EDataSetError(Format("Parameter \"%s\" has no value", name));
    }
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (!st.hasParam(it.key()))
            throw EDataSetError(Format("The statement has no parameter \"%s\"", it.key()));
    }
}

}  // namespace

template <typename Fn>
auto TBaseDM::RunOnMain(const QString &sql, const QVariantMap &params, Fn fn)
{
    if (!IBDatabase.Connected())
        throw EDataSetError(QStringLiteral("The database is not connected"));
    // Typed text pasted into the statement that the database cannot hold:
    // refused here with the clear message instead of the server's.
    if (!IsWin1251Text(sql))
        throw ENotWin1251(sql);
    db::Statement st(IBDatabase.Attachment(), IBTransaction.Handle(), sql);
    bindMap(st, params);
    struct Done {
        TDBTransaction &tr;
        ~Done() { tr.StatementDone(); }
    } done{IBTransaction};
    return fn(st);
}

qint64 TBaseDM::ExecSQL(const QString &sql, const QVariantMap &params)
{
    // The result is the affected row count. A statement with a cursor is opened and closed at once
    // and counts as 0.
    return RunOnMain(sql, params, [](db::Statement &st) -> qint64 {
        if (st.hasCursor()) {
            db::Cursor c = st.open();
            c.close();
            return 0;
        }
        return static_cast<qint64>(st.execute());
    });
}

QVariant TBaseDM::QueryValue(const QString &sql, const QString &field, const QVariantMap &params)
{
    return RunOnMain(sql, params, [&](db::Statement &st) -> QVariant {
        int column = 0;
        if (!field.isEmpty()) {
            // Without a field name the first column is used. An unknown name throws rather than
            // falling back to the first column.
            column = st.columnIndex(field);
            if (column < 0)
                throw EDataSetError(Format("Field \"%s\" not found", field));
        }
        // A statement without a cursor, such as an executed procedure, returns its output row. A
        // column past that row gives an invalid QVariant.
        if (!st.hasCursor()) {
            st.execute();
            return column < st.output().size() ? st.output().at(column) : QVariant();
        }
        db::Cursor c = st.open();
        if (!c.fetch())
            return QVariant();
        QVariant v = c.value(column);
        c.close();
        // Only the first row is read, and a null value becomes an invalid QVariant, so callers
        // test for it with db::isNull.
        return db::isNull(v) ? QVariant() : v;
    });
}

bool TBaseDM::QueryHasRows(const QString &sql, const QVariantMap &params)
{
    return RunOnMain(sql, params, [](db::Statement &st) -> bool {
        if (!st.hasCursor()) {
            st.execute();
            // Without a cursor, a non-empty output row counts as a row.
            return !st.output().isEmpty();
        }
        db::Cursor c = st.open();
        const bool any = c.fetch();
        c.close();
        return any;
    });
}

int TBaseDM::QueryInteger(const QString &sql, const QString &field, const QVariantMap &params)
{
    const QVariant v = QueryValue(sql, field, params);
    // A null value, or no row at all, gives 0.
    if (db::isNull(v))
        return 0;
    if (v.typeId() == QMetaType::Double)
        return static_cast<int>(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString) {
        // Text must parse through ParseNumber, and anything that does not parse throws instead of
        // becoming 0.
        const auto d = ParseNumber(v.toString());
        if (!d)
            throw EDataSetError(Format("\"%s\" is not a number", v.toString()));
        return static_cast<int>(std::llround(*d));
    }
    return v.toInt();
}

double TBaseDM::QueryFloat(const QString &sql, const QString &field, const QVariantMap &params)
{
    const QVariant v = QueryValue(sql, field, params);
    if (db::isNull(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = ParseNumber(v.toString());
        if (!d)
            throw EDataSetError(Format("\"%s\" is not a number", v.toString()));
        return *d;
    }
    return v.toDouble();
}

// ---------------------------------------------------------------------------
// Datasets

namespace {

class ControlsDisabled
{
public:
    // Controls are disabled for the object's lifetime and re-enabled when it goes away, including
    // when an exception unwinds the scope.
    explicit ControlsDisabled(TDataSet &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlsDisabled() { m_ds.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    TDataSet &m_ds;
};

}  // namespace

void TBaseDM::RefreshDataSet(TDataSet &dataSet, const QString &keyField)
{
    ControlsDisabled off(dataSet);
    QVariant key;
    // The key is remembered only when a key field is named and the open dataset has a current row.
    if (!keyField.isEmpty() && dataSet.Active() && !dataSet.IsEmpty())
        key = dataSet.FieldByName(keyField).Value();
    dataSet.Close();
    dataSet.Open();
    // Moving to the last row and back to the first leaves the dataset on its first row before any
    // locate.
    dataSet.Last();
    dataSet.First();
    // A row without a key (an empty dataset before) has nothing to find:
    // the dataset stays on its first row.
    if (!keyField.isEmpty() && !db::isNull(key))
        LocateByKey(dataSet, keyField, QVariantList{key});
}

bool TBaseDM::LocateByKey(TDataSet &dataSet, const QString &keyFields, const QVariantList &values)
{
    // The scroll handlers run once around the whole search. They are detached during it, so the
    // moves made by First, SetRecNo and Last do not call them.
    if (dataSet.BeforeScroll)
        dataSet.BeforeScroll(dataSet);
    struct Detached {
        TDataSet &ds;
        TDataSet::TDataSetNotifyEvent before, after;
        explicit Detached(TDataSet &d) : ds(d), before(std::move(d.BeforeScroll)), after(std::move(d.AfterScroll))
        {
            ds.BeforeScroll = nullptr;
            ds.AfterScroll = nullptr;
        }
        ~Detached()
        {
            ds.BeforeScroll = std::move(before);
            ds.AfterScroll = std::move(after);
        }
    };
    bool found = false;
    {
        Detached detached(dataSet);
        ControlsDisabled off(dataSet);
        dataSet.First();
        // FindRow counts rows from 0 while SetRecNo counts from 1, so row 0 becomes record 1. When
        // nothing is found the dataset is left on its last row.
        const int row = dataSet.FindRow(keyFields, values);
        if (row >= 0) {
            dataSet.SetRecNo(row + 1);
            found = true;
        } else {
            dataSet.Last();
        }
    }
    if (dataSet.AfterScroll)
        dataSet.AfterScroll(dataSet);
    return found;
}

void TBaseDM::SetParamAndReopen(TDataSet &dataSet, const QString &param, const QVariant &value,
                                const QString &keyField)
{
    dataSet.ParamByName(param).Value = value;
    // An open dataset is refreshed with its key kept. A closed one is simply opened with the new
    // parameter.
    if (dataSet.Active())
        RefreshDataSet(dataSet, keyField);
    else
        dataSet.Open();
}

void TBaseDM::AppendCopy(TDataSet &dataSet, const QVariant &newId) { AppendCopy(dataSet, dataSet, newId); }

void TBaseDM::AppendCopy(TDataSet &source, TDataSet &target, const QVariant &newId)
{
    // The values are read before Append, so when the source and the target are the same dataset
    // they come from the current row and not from the new one.
    QList<QPair<QString, QVariant>> values;
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TField &f = source.Fields(i);
        if (f.FieldKind() == TFieldKind::Data)
            values.append({f.FieldName(), f.Value()});
    }
    target.Append();
    for (const auto &[name, value] : values) {
        TField *f = target.FindField(name);
        // Only data fields that exist in the target and are not read-only receive values.
        // Calculated and lookup fields are left alone.
        if (f && f->FieldKind() == TFieldKind::Data && !f->ReadOnly)
            f->SetValue(value);
    }
    // The ID is set after the copy, so it replaces the source's ID whenever the target has an ID
    // field.
    if (TField *id = target.FindField(QStringLiteral("ID")))
        id->SetValue(newId);
}

// ---------------------------------------------------------------------------
// Configuration keys

QString TBaseDM::GetConfigValueById(int keyId)
{
    // The key number is written into the text. A missing row and a null value both give an empty
    // string.
    const QVariant v = QueryValue(QStringLiteral("select KEY_VALUE from APP_CONFIG where KEY_ID = ")
                                  + QString::number(keyId));
    return db::isNull(v) ? QString() : v.toString();
}

QString TBaseDM::GetConfigValue(const QString &name, const QString &defaultValue)
{
    const QVariant id = QueryValue(QStringLiteral("select KEY_ID from APP_CONFIG_KEYS where NAME = :NAME"),
                                   QString(), {{QStringLiteral("NAME"), name}});
    // Only an unknown name returns the default. A known name whose value row is missing returns an
    // empty string.
    if (db::isNull(id))
        return defaultValue;
    return GetConfigValueById(id.toInt());
}

void TBaseDM::SetConfigValueById(int keyId, const QString &value)
{
    const QVariantMap params{{QStringLiteral("KEY_VALUE"), value}};
    // The update runs first, and only when it touches 0 rows is the value inserted.
    if (ExecSQL(QStringLiteral("update APP_CONFIG set KEY_VALUE = :KEY_VALUE where KEY_ID = %1").arg(keyId), params)
        == 0)
        ExecSQL(QStringLiteral("insert into  APP_CONFIG (KEY_VALUE,KEY_ID) values(:KEY_VALUE, %1)").arg(keyId),
                params);
}

void TBaseDM::SetConfigValue(const QString &name, const QString &value)
{
    if (!IsWin1251Text(name))
        throw ENotWin1251(name);
    if (!IsWin1251Text(value))
        throw ENotWin1251(value);
    // The key and its value are written in one unit of work, so a failure leaves no key without a
    // value.
    TUnitOfWork unit(IBTransaction);
    const QVariant id = QueryValue(QStringLiteral("select KEY_ID from APP_CONFIG_KEYS where NAME = :NAME"),
                                   QString(), {{QStringLiteral("NAME"), name}});
    int keyId = 0;
    if (db::isNull(id)) {
        // New key ids are drawn from counter 7, which AdjustCounters keeps at 1002 or above and
        // past the largest KEY_ID.
        keyId = GetCounterValue(7);
        ExecSQL(QStringLiteral("insert into  APP_CONFIG_KEYS (NAME,KEY_ID) values(:NAME, %1)").arg(keyId),
                {{QStringLiteral("NAME"), name}});
    } else {
        keyId = id.toInt();
    }
    SetConfigValueById(keyId, value);
    unit.Commit();
}

// ---------------------------------------------------------------------------
// Counters

int TBaseDM::GetCounterValue(int counterId)
{
    return GetCounterValues(counterId, 1);
}

int TBaseDM::GetCounterValues(int counterId, int count)
{
    // Fewer than one number is an error, not an empty result.
    if (count < 1)
        throw EDataSetError(Format("Counter %d: %d numbers asked", counterId, count));
    // One number is the procedure's call; several are its calls in one block
    // on the same transaction, which holds the counter's row between them.
    const QString sql =
        count == 1 ? QStringLiteral("EXECUTE PROCEDURE GETCOUNTERVAL(:ID)")
                   : Format("execute block (ID integer = :ID) returns (RES integer) as declare n integer = %d; "
                            "declare k integer; begin execute procedure GETCOUNTERVAL(:ID) returning_values :RES; "
                            "while (n > 1) do begin execute procedure GETCOUNTERVAL(:ID) returning_values :k; "
                            "n = n - 1; end suspend; end",
                            count);
    if (!IBDatabase.Connected())
        throw EDataSetError(QStringLiteral("The database is not connected"));
    // The system transaction is committed straight after the call, so the number stays taken even
    // if the main transaction later rolls back.
    for (int attempt = 1;; ++attempt) {
        try {
            if (!IBSysTransaction.Active())
                IBSysTransaction.StartTransaction();
            QVariant res;
            {
                db::Statement st(IBDatabase.Attachment(), IBSysTransaction.Handle(), sql);
                st.setParam(QStringLiteral("ID"), counterId);
                st.execute();
                res = st.output(QStringLiteral("RES"));
            }
            IBSysTransaction.Commit();
            // The null check comes after the commit, so an empty result still ends the transaction
            // first.
            if (db::isNull(res))
                throw EDataSetError(Format("Counter %d gave no number", counterId));
            return res.toInt();
        } catch (const db::DbError &e) {
            try {
                if (IBSysTransaction.Active())
                    IBSysTransaction.Rollback();
            } catch (...) {
            }
            // A lock or update conflict is retried after a random pause, up to ContentionAttempts
            // tries in all. Any other database error is rethrown after the rollback.
            if (!isContention(e) || attempt >= ContentionAttempts)
                throw;
        }
        // Another station holds the counter's row for a moment.
        contentionPause();
    }
}

void TBaseDM::AdjustCounters()
{
    RunInUnit(
        [this] {
            // The largest KEY_ID reads as 0 on an empty table, so counter 7 becomes 1002. With a
            // largest KEY_ID of 1500 it becomes 1501.
            const int m = QueryInteger(QStringLiteral("select max(KEY_ID) from APP_CONFIG_KEYS"));
            const int value = m <= 1000 ? 1002 : m + 1;
            if (QueryInteger(Format("SELECT count(ID) from COUNTERS where ID = %d", 7)) != 0)
                ExecSQL(Format("UPDATE COUNTERS SET VAL = %d WHERE ID = %d", value, 7));
            else
                ExecSQL(Format("insert into COUNTERS (VAL,ID) values (%d,%d)", value, 7));
        },
        {}, ContentionAttempts);
    // The adjusted counter is committed while the main transaction keeps running.
    IBTransaction.CommitRetaining();
}

void TBaseDM::RunInUnit(const std::function<void()> &work, std::vector<TDataSet *> guarded, int attempts)
{
    // Only the outermost unit retries. A nested unit rethrows, so the outer one can repeat all of
    // its work instead of just a part.
    const bool outermost = !IBTransaction.InUnitOfWork();
    for (int attempt = 1;; ++attempt) {
        try {
            // The guarded datasets are handed to the unit of work. A failed try leaves the unit
            // without Commit before the next attempt starts.
            TUnitOfWork unit(IBTransaction, guarded);
            work();
            unit.Commit();
            return;
        } catch (const db::DbError &e) {
            if (!outermost || !isContention(e) || attempt >= attempts)
                throw;
        }
        contentionPause();
    }
}

void TBaseDM::RetryOnContention(const std::function<void()> &statement)
{
    // The call is repeated on a lock or update conflict, up to ContentionAttempts times, with a
    // random pause between attempts.
    for (int attempt = 1;; ++attempt) {
        try {
            statement();
            return;
        } catch (const db::DbError &e) {
            if (!isContention(e) || attempt >= ContentionAttempts)
                throw;
        }
        contentionPause();
    }
}

// ---------------------------------------------------------------------------
// Dates, notices, maintenance

QString TBaseDM::SQLDate(const QVariant &value)
{
    QDate date;
    switch (value.typeId()) {
    case QMetaType::QString: date = ParseDate(value.toString()); break;
    case QMetaType::QDate: date = value.toDate(); break;
    case QMetaType::QDateTime: date = value.toDateTime().date(); break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    // Whole and fractional numbers both count as day numbers. floor drops the fraction, so 1.75
    // counts as day 1 and -0.5 as day -1.
    case QMetaType::Double: {
        // A day number counted from 30.12.1899, as dates travel in numbers.
        const double d = value.toDouble();
        // NaN, infinities and values of 3,000,000 or more days in magnitude leave the date
        // invalid, so the call throws below.
        if (std::isfinite(d) && std::fabs(d) < 3e6)
            date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d)));
        break;
    }
    default: break;
    }
    if (!date.isValid())
        throw EDataSetError(Format("Invalid date \"%s\" in SQLDate!", value.toString()));
    return SqlDateLiteral(date);
}

void TBaseDM::NotifyDataChanged(QObject *sender, int kind, int tableCode)
{
    // The kind and the table code are not used here.
    Q_UNUSED(kind);
    Q_UNUSED(tableCode);
    // A change from another sender commits the main transaction with retaining, while the module's
    // own notices are ignored.
    if (sender != this && IBTransaction.Active())
        IBTransaction.CommitRetaining();
}

void TBaseDM::EmptyDatabase()
{
    // The datasets reopen whether the clearing succeeds or fails, and a failure is rethrown after
    // they reopen.
    CloseDatasets();
    try {
        TUnitOfWork unit(IBTransaction);
        ClearData();
        AdjustCounters();
        unit.Commit();
    } catch (...) {
        OpenDatasets();
        throw;
    }
    OpenDatasets();
}

void TBaseDM::ClearData() {}

void TBaseDM::ProcessIdle()
{
    // Each transaction runs its own idle action, commit retaining for the main one and commit for
    // the system one.
    IBTransaction.ProcessIdle();
    IBSysTransaction.ProcessIdle();
}
