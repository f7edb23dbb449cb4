#include "embeddeddb/session_core.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "dataaccess/db_error.h"
#include "embeddeddb/oracle_functions.h"
#include "embeddeddb/package_routines.h"
#include "embeddeddb/password_hash.h"
#include "embeddeddb/schema.h"

namespace r5::edb {

using r5::data::DatabaseError;
using r5::data::Value;

namespace {

constexpr int kCacheKiB = 64 * 1024;  // an upper bound: pages are cached as they are read

const char* kSecurityFile = "korva_seg.sqlite";

QString fileUri(const QString& path, const char* mode) {
    return "file:" +
           QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
           "?mode=" + mode;
}

// Reads one stored hash from the security schema, which no session ever attaches.
QString readSecurityHash(const QString& directory, const QString& sql,
                         const std::vector<Value>& args) {
    DbHandle db = openDatabase(fileUri(schemaFilePath(directory, kSecurityFile), "ro"),
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    SqlStatement stmt(db.get(), sql);
    stmt.bindAll(args);
    return stmt.step() ? stmt.text(0) : QString();
}

void checkLogonSettings(const QString& directory, const QString& user, const QString& password) {
    if (directory.trimmed().isEmpty()) {
        throw DatabaseError(
            "ORA-12162: TNS:net service name is incorrectly specified (Database is empty)");
    }
    if (user.trimmed().isEmpty())
        throw DatabaseError(
            "ORA-01017: invalid username/password; logon denied (User_Name is empty)");
    if (password.isEmpty()) throw DatabaseError("ORA-01005: null password given; logon denied");
    if (!QFileInfo(schemaFilePath(directory, kSecurityFile)).isFile()) {
        throw DatabaseError("ORA-12154: TNS:could not resolve the connect identifier specified");
    }
}

}  // namespace

SessionCore::SessionCore(const QString& directory, const QString& userName, const QString& password)
    : directory_(directory) {
    checkLogonSettings(directory, userName, password);
    state_.userName = userName.trimmed().toUpper();
    QString hash;
    try {
        hash = readSecurityHash(directory, "SELECT SENHA_HASH FROM USUARIO WHERE NOME_USUARIO = ?",
                                {state_.userName});
    } catch (const DatabaseError& e) {
        // The file is there (checked above): say what is wrong with it, locked or damaged.
        throw DatabaseError(QString("ORA-01115: IO error reading the logon file %1: %2")
                                .arg(schemaFilePath(directory, kSecurityFile), e.message()));
    }
    if (hash.isEmpty() || !verifyPassword(hash, password)) {
        throw DatabaseError("ORA-01017: invalid username/password; logon denied");
    }
    // A session is used by one thread at a time, so SQLite's own locking of it is left out.
    db_ = openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                       SQLITE_OPEN_NOMUTEX);
    // LIKE is case-sensitive in Oracle. The sorts and DISTINCTs of a report's statements go
    // to temporary files past a small cache, so a large day's rows are not held twice in
    // memory (once there, once fetched); the stored schemas' pages stay cached (see setRole).
    execScript(db(), "PRAGMA case_sensitive_like = ON; PRAGMA temp_store = FILE;" + dualDdl());
    attachMemorySchema("KORVA_SESSION", traceDdl());
    registerOracleFunctions(db(), &state_);
    sqlite3_set_authorizer(db(), &SessionCore::authorize, this);
}

SessionCore::~SessionCore() {
    prepared_.clear();
    statements_.clear();
    literalStatements_.clear();
}

void SessionCore::attachMemorySchema(const char* name, const QString& ddl) {
    InternalScope internal(*this);
    execScript(db(), QString("ATTACH DATABASE ':memory:' AS %1;").arg(QLatin1String(name)) + ddl);
}

void SessionCore::setRole(const QString& role, const QString& password) {
    const QString granted = readSecurityHash(
        directory_,
        "SELECT P.SENHA_HASH FROM PAPEL P JOIN USUARIO_PAPEL U ON U.NOME_PAPEL = P.NOME_PAPEL "
        "WHERE P.NOME_PAPEL = ? AND U.NOME_USUARIO = ?",
        {role, state_.userName});
    if (granted.isEmpty())
        throw DatabaseError(
            QString("ORA-01924: role '%1' not granted or does not exist").arg(role));
    if (!verifyPassword(granted, password)) {
        throw DatabaseError(
            QString("ORA-01979: missing or invalid password for role '%1'").arg(role));
    }
    if (state_.roleEnabled) return;
    InternalScope internal(*this);
    for (const SchemaFile& s : persistentSchemas()) {
        if (!roleSchemas().contains(QLatin1String(s.schema))) continue;
        SqlStatement attach(db(), QString("ATTACH DATABASE ?1 AS %1").arg(QLatin1String(s.schema)));
        attach.bind(1, fileUri(schemaFilePath(directory_, s.file), "ro"));
        attach.step();
        // The stored schemas stay in the page cache once read (a day is a few megabytes).
        execScript(
            db(),
            QString("PRAGMA %1.cache_size = -%2;").arg(QLatin1String(s.schema)).arg(kCacheKiB));
    }
    attachMemorySchema("KORVA", clausulaInDdl());
    registerPackageRoutines(*this);
    state_.roleEnabled = true;
}

void SessionCore::trace(const QString& sqlText) {
    SqlStatement& insert =
        internalStatement("INSERT INTO KORVA_SESSION.TRACE (SEQ, SQL_TEXT) VALUES (?1, ?2)");
    InternalScope internal(*this);
    insert.reset();
    insert.bind(1, Value(std::int64_t(++traceSeq_)));
    insert.bind(2, Value(sqlText));
    insert.step();
    // The trace keeps the session's latest statements only, so a session that runs reports
    // all day does not grow with it; the oldest go a batch at a time.
    if (traceSeq_ % kTracePruneEvery == 0) {
        SqlStatement& prune = internalStatement("DELETE FROM KORVA_SESSION.TRACE WHERE SEQ <= ?1");
        prune.reset();
        prune.bind(1, Value(std::int64_t(traceSeq_ - kTraceKept)));
        prune.step();
    }
}

SqlStatement& SessionCore::internalStatement(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        InternalScope internal(*this);
        it = statements_.emplace(sql, SqlStatement(db(), sql)).first;
    }
    return it->second;
}

SqlStatement& SessionCore::internalStatement(const char* sqlLiteral) {
    auto it = literalStatements_.find(sqlLiteral);
    if (it == literalStatements_.end()) {
        InternalScope internal(*this);
        it = literalStatements_
                 .emplace(sqlLiteral, SqlStatement(db(), QString::fromUtf8(sqlLiteral)))
                 .first;
    }
    return it->second;
}

std::optional<PreparedStatement> SessionCore::takePrepared(const QByteArray& sql) {
    const auto it = prepared_.find(sql);
    if (it == prepared_.end()) return std::nullopt;
    PreparedStatement prepared = std::move(it->second);
    prepared_.erase(it);
    return prepared;
}

void SessionCore::keepPrepared(const QByteArray& sql, PreparedStatement prepared) {
    constexpr std::size_t kMostKept = 64;  // a report uses a dozen; ad-hoc texts do not pile up
    if (prepared_.size() >= kMostKept && !prepared_.contains(sql)) prepared_.clear();
    sqlite3_reset(prepared.stmt.get());
    sqlite3_clear_bindings(prepared.stmt.get());
    prepared_[sql] = std::move(prepared);
}

QString SessionCore::takeDenial() { return std::exchange(denial_, QString()); }

// The grants of the role: read everything it opened, insert into and delete from the
// keyed value lists; nothing else (no DDL, ATTACH, PRAGMA or other writes).
int SessionCore::authorize(void* self, int action, const char* a, const char*, const char* schema,
                           const char*) {
    auto* core = static_cast<SessionCore*>(self);
    if (core->internal_) return SQLITE_OK;
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_INSERT:
        case SQLITE_DELETE:
            if (schema && a &&
                QString::fromUtf8(schema).compare("KORVA", Qt::CaseInsensitive) == 0 &&
                QString::fromUtf8(a).compare("CLAUSULA_IN", Qt::CaseInsensitive) == 0) {
                return SQLITE_OK;
            }
            break;
        default:
            break;
    }
    core->denial_ = "ORA-01031: insufficient privileges";
    return SQLITE_DENY;
}

}  // namespace r5::edb
