#include "embeddeddb/database.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dataaccess/db_error.h"
#include "embeddeddb/schema.h"

namespace r5::edb {

using r5::data::DatabaseError;
using r5::data::Value;

namespace {

void makePrivateDirectory(const QString& directory) {
    if (!QDir().mkpath(directory))
        throw DatabaseError("cannot create the database directory " + directory);
    ::chmod(QFile::encodeName(directory).constData(), 0700);
}

void makePrivateFiles(const QString& directory) {
    for (const SchemaFile& s : persistentSchemas()) {
        ::chmod(QFile::encodeName(schemaFilePath(directory, s.file)).constData(), 0600);
    }
}

}  // namespace

Logon createDatabase(const QString& directory, const DatabaseOptions& options) {
    if (options.rolePassword.isEmpty())
        throw DatabaseError("the role password (KORVA_ROLE_PASSWORD) is empty");
    for (const SchemaFile& s : persistentSchemas()) {
        if (QFileInfo::exists(schemaFilePath(directory, s.file))) {
            throw DatabaseError("a database already exists in " + directory);
        }
    }
    makePrivateDirectory(directory);
    const mode_t previous = ::umask(0077);  // new files readable by their owner only
    Logon logon{QFileInfo(directory).absoluteFilePath(), options.userName.trimmed().toUpper(),
                options.userPassword.isEmpty() ? generatePassword(20) : options.userPassword};
    try {
        AdminConnection admin(directory);
        execScript(admin.handle(), "BEGIN;" + persistentSchemaDdl() + "COMMIT;");
        admin.exec("INSERT INTO KORVA_SEG.PAPEL (NOME_PAPEL, SENHA_HASH) VALUES (?, ?)",
                   {kRoleName, hashPassword(options.rolePassword, options.hashStrength)});
        admin.addUser(logon.userName, logon.password, options.hashStrength);
        admin.grantRole(logon.userName);
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);
    makePrivateFiles(directory);
    return logon;
}

AdminConnection::AdminConnection(const QString& directory) {
    db_ = openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const SchemaFile& s : persistentSchemas()) {
        SqlStatement attach(db_.get(),
                            QString("ATTACH DATABASE ?1 AS %1").arg(QLatin1String(s.schema)));
        attach.bind(1, Value(schemaFilePath(directory, s.file)));
        attach.step();
    }
}

int AdminConnection::exec(const QString& sql, const std::vector<Value>& args) {
    SqlStatement stmt(db_.get(), sql);
    stmt.bindAll(args);
    while (stmt.step()) {
    }
    return sqlite3_changes(db_.get());
}

std::vector<std::vector<Value>> AdminConnection::select(const QString& sql,
                                                        const std::vector<Value>& args) {
    SqlStatement stmt(db_.get(), sql);
    stmt.bindAll(args);
    std::vector<std::vector<Value>> rows;
    while (stmt.step()) {
        std::vector<Value> row;
        for (int i = 0; i < sqlite3_column_count(stmt.get()); ++i) row.push_back(stmt.column(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

SqlStatement AdminConnection::prepare(const QString& sql) { return SqlStatement(db_.get(), sql); }
void AdminConnection::begin() { execScript(db_.get(), "BEGIN"); }
void AdminConnection::commit() { execScript(db_.get(), "COMMIT"); }

void AdminConnection::addUser(const QString& userName, const QString& password,
                              HashStrength strength) {
    exec("INSERT INTO KORVA_SEG.USUARIO (NOME_USUARIO, SENHA_HASH) VALUES (?, ?)",
         {userName.trimmed().toUpper(), hashPassword(password, strength)});
}

void AdminConnection::grantRole(const QString& userName) {
    exec("INSERT INTO KORVA_SEG.USUARIO_PAPEL (NOME_USUARIO, NOME_PAPEL) VALUES (?, ?)",
         {userName.trimmed().toUpper(), kRoleName});
}

void AdminConnection::grantCompany(const QString& userName, std::int64_t company) {
    exec(
        "INSERT OR IGNORE INTO KORVA_FIS.USUARIO_EMPRESA (NOME_USUARIO, CODIGO_EMPRESA) VALUES (?, "
        "?)",
        {userName.trimmed().toUpper(), Value(company)});
}

}  // namespace r5::edb
