/*
 * Creates an embedded database and gives administrative access to it. createDatabase checks its
 * inputs and makes the directory when it is absent. It then creates each schema file exclusively
 * with mode 0600 and, through an AdminConnection, runs the schema DDL, stores the hash of the role
 * password, adds one user and grants that user the role. When any step throws, the files and the
 * directory this call made are removed before the error goes on. AdminConnection opens an
 * in-memory SQLite connection and attaches each schema file under its schema name, so qualified
 * names such as KORVA_SEG.USUARIO reach the right file.
 */
#include "embeddeddb/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "dataaccess/db_error.h"
#include "embeddeddb/schema.h"

namespace r5::edb {

using r5::data::DatabaseError;
using r5::data::Value;

namespace {

// A new folder is made private; an existing one (a shared 1777 folder, say) keeps its mode.
// True when this call made it.
bool makeDirectory(const QString& directory) {
    const QFileInfo info(directory);
    // An existing directory reports false, so the cleanup in createDatabase never removes a folder
    // it did not make.
    if (info.isDir()) return false;
    // mkpath makes the parent folders. Only the last component is made by mkdir with 0700, which
    // the umask can narrow but never widen.
    if (!QDir().mkpath(info.absolutePath()) ||
        ::mkdir(QFile::encodeName(directory).constData(), 0700) != 0)
        throw DatabaseError("cannot create the database directory " + directory);
    return true;
}

// Each schema file is created here, empty, before SQLite opens it: exclusively, so that
// no existing file, nor a symbolic link (dangling or not) in its place, is ever taken over.
void createSchemaFiles(const QString& directory) {
    for (const SchemaFile& s : persistentSchemas()) {
        const QString path = schemaFilePath(directory, s.file);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // errno is saved first, because building the message could change it.
            const int error = errno;
            throw DatabaseError(error == EEXIST
                                    ? "a database already exists in " + directory
                                    : QString("cannot create %1: %2")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
        ::fchmod(fd, 0600);  // whatever the umask
        ::close(fd);
    }
}

}  // namespace

// A schema file is unlinked only when lstat shows a regular file. The journal beside it is
// unlinked without a check, and the result of that unlink is ignored.
void removeDatabaseFiles(const QString& directory) {
    for (const SchemaFile& s : persistentSchemas()) {
        const QByteArray path = QFile::encodeName(schemaFilePath(directory, s.file));
        struct stat st {};
        // Only the regular files a creation made; unlink() never follows a link anyway.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.constData());
        ::unlink((path + "-journal").constData());
    }
}

Logon createDatabase(const QString& directory, const DatabaseOptions& options) {
    if (options.rolePassword.isEmpty())
        throw DatabaseError("the role password (KORVA_ROLE_PASSWORD) is empty");
    if (directory.isEmpty() || directory.contains('\n') || directory.contains('\r'))
        throw DatabaseError("invalid database directory name");
    // Checked before anything is made, so an existing database gets its own message. isSymLink
    // catches a dangling link, for which exists() is false.
    for (const SchemaFile& s : persistentSchemas()) {
        const QFileInfo file(schemaFilePath(directory, s.file));
        if (file.exists() || file.isSymLink())
            throw DatabaseError("a database already exists in " + directory);
    }
    // Remembered so that a failure removes the directory only when this call made it.
    const bool madeDirectory = makeDirectory(directory);
    // The user name is trimmed and upper-cased, as addUser stores it, so the returned Logon
    // matches the stored row.
    Logon logon{QFileInfo(directory).absoluteFilePath(), options.userName.trimmed().toUpper(),
                options.userPassword.isEmpty() ? generatePassword(20) : options.userPassword};
    bool madeFiles = false;
    try {
        createSchemaFiles(directory);
        madeFiles = true;
        AdminConnection admin(directory);
        // All of the DDL runs in one transaction.
        execScript(admin.handle(), "BEGIN;" + persistentSchemaDdl() + "COMMIT;");
        admin.exec("INSERT INTO KORVA_SEG.PAPEL (NOME_PAPEL, SENHA_HASH) VALUES (?, ?)",
                   {kRoleName, hashPassword(options.rolePassword, options.hashStrength)});
        admin.addUser(logon.userName, logon.password, options.hashStrength);
        admin.grantRole(logon.userName);
    } catch (...) {
        // Any exception is handled, not only DatabaseError. The files are removed first so that
        // rmdir, which only removes an empty directory, can then succeed; the error is rethrown
        // unchanged.
        if (madeFiles) removeDatabaseFiles(directory);
        if (madeDirectory) QDir().rmdir(directory);
        throw;
    }
    return logon;
}

// The main database is an empty in-memory one, and the data lives only in the attached files. The
// path is bound as ?1, while the schema name is put into the text, since SQLite cannot bind an
// identifier.
AdminConnection::AdminConnection(const QString& directory) {
    db_ = openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    for (const SchemaFile& s : persistentSchemas()) {
        SqlStatement attach(db_.get(),
                            QString("ATTACH DATABASE ?1 AS %1").arg(QLatin1String(s.schema)));
        attach.bind(1, Value(schemaFilePath(directory, s.file)));
        attach.step();
    }
}

// Steps until done and discards any rows. The count comes from sqlite3_changes: the rows changed
// by the most recent INSERT, UPDATE or DELETE on this connection.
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
// begin and commit are plain SQL, so statements from prepare() stepped between them share one
// transaction.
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

// INSERT OR IGNORE turns a repeated grant of the same company into a no-op that changes zero rows.
void AdminConnection::grantCompany(const QString& userName, std::int64_t company) {
    exec(
        "INSERT OR IGNORE INTO KORVA_FIS.USUARIO_EMPRESA (NOME_USUARIO, CODIGO_EMPRESA) VALUES (?, "
        "?)",
        {userName.trimmed().toUpper(), Value(company)});
}

}  // namespace r5::edb
