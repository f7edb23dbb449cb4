#pragma once
// Creating stand-in databases and writing fixture rows into them.
//
// Example (a hand-built fixture for a test):
//
//     QTemporaryDir tmp;
//     r5::edb::DatabaseOptions options;
//     options.rolePassword = "ROLEPW1";
//     options.hashStrength = r5::edb::HashStrength::MinimalForTests;
//     const r5::edb::Logon logon = r5::edb::createDatabase(tmp.path(), options);
//
//     r5::edb::AdminConnection admin(tmp.path());
//     admin.exec("INSERT INTO KORVA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (?, ?)",
//                {std::int64_t(1), "Frigorífico A"});
//     admin.grantCompany(logon.userName, 1);
//
//     r5::edb::registerEmbeddedDriver();
//     r5::data::Connection c;
//     c.setDriverId("Embedded");
//     c.setDatabase(logon.databasePath);
//     c.setUserName(logon.userName);
//     c.setPassword(logon.password);
//     // ... then "SET ROLE KORVA_USER IDENTIFIED BY ROLEPW1" before reading KORVA_* tables.
//
// AdminConnection speaks plain SQLite SQL (no Oracle rewrite, no role, no grants): use "?"
// placeholders. Bound empty texts become NULL as on the server; write dates as
// r5::data::DateTime (stored as day counts). Its writes are visible to sessions opened later
// and to open sessions at their next statement.
#include <QString>
#include <vector>

#include "dataaccess/value.h"
#include "embeddeddb/password_hash.h"
#include "embeddeddb/sqlite_util.h"

namespace r5::edb {

inline constexpr const char* kRoleName = "KORVA_USER";

struct DatabaseOptions {
    QString rolePassword;             // required: the deployment's KORVA_ROLE_PASSWORD
    QString userName = "KORVA_DEMO";  // the user created with the database
    QString userPassword;             // empty: a generated one
    HashStrength hashStrength = HashStrength::Interactive;
};

// What a client needs to log on.
struct Logon {
    QString databasePath;  // absolute directory path (the "Database" parameter)
    QString userName;
    QString password;
};

// Creates `directory` (mode 0700 when new; an existing folder keeps its mode; it must not
// hold a database yet) with the schema, the role KORVA_USER and one user granted the role.
// Files are created mode 0600, never through a symbolic link: the database is protected by
// file permissions only. On failure nothing it made is left.
Logon createDatabase(const QString& directory, const DatabaseOptions& options);
// Removes the schema files of a database in `directory` (the folder stays).
void removeDatabaseFiles(const QString& directory);

class AdminConnection {
  public:
    explicit AdminConnection(const QString& directory);

    // Runs one statement with positional arguments; returns the number of changed rows.
    int exec(const QString& sql, const std::vector<r5::data::Value>& args = {});
    // Runs a query; every row as values (dates come back as day counts).
    std::vector<std::vector<r5::data::Value>> select(const QString& sql,
                                                     const std::vector<r5::data::Value>& args = {});
    // One reusable statement, for bulk inserts inside a transaction.
    SqlStatement prepare(const QString& sql);
    void begin();
    void commit();

    void addUser(const QString& userName, const QString& password, HashStrength strength);
    void grantRole(const QString& userName);
    void grantCompany(const QString& userName, std::int64_t company);

    sqlite3* handle() const { return db_.get(); }

  private:
    DbHandle db_;
};

}  // namespace r5::edb
