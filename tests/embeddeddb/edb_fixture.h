/*
 * Builds a throw-away embedded database per TestDatabase and gives the tests short ways to talk to
 * it through the data layer. The constructor creates the database inside the member temporary
 * folder, with the cheapest hash strength, and registers the embedded driver. configure then
 * copies the resulting logon into a Connection. fetch, run and scalar each build a Query on that
 * connection, set its text, bind the named values in the order given and then read or execute.
 * errorOf turns a thrown DatabaseError into its message, so tests can check that a failure
 * happened without a try block of their own.
 */
#pragma once
// A throw-away stand-in database and connections to it, for the embedded database's tests.
#include <QTemporaryDir>

#include "dataaccess/connection.h"
#include "dataaccess/db_error.h"
#include "dataaccess/query.h"
#include "embeddeddb/database.h"
#include "embeddeddb/embedded_driver.h"

namespace r5::edb::test {

// The role is created with this password and the after-connect handler sends it, so the two always
// match.
inline constexpr const char* kRolePassword = "R0LEPASSWORDFORTESTS";

class TestDatabase {
  public:
    TestDatabase() {
        DatabaseOptions options;
        options.rolePassword = kRolePassword;
        options.userName = "tester";
        options.hashStrength = HashStrength::MinimalForTests;
        // The database lives inside the temporary folder, which is removed when the object is
        // destroyed. The returned logon carries the path, user and password that configure and
        // admin reuse.
        logon = createDatabase(dir.path() + "/db", options);
        registerEmbeddedDriver();
    }

    // Each call opens a separate admin connection on the same file.
    AdminConnection admin() const { return AdminConnection(logon.databasePath); }

    // Sets the logon parameters; with `enableRole` the after-connect handler enables the role.
    void configure(r5::data::Connection& c, bool enableRole = true) const {
        c.setDriverId("Embedded");
        c.setDatabase(logon.databasePath);
        c.setUserName(logon.userName);
        c.setPassword(logon.password);
        if (enableRole) {
            c.setAfterConnect([](r5::data::Connection& conn) {
                r5::data::Query q(conn);
                q.setText(QString("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
                q.execute();
            });
        }
    }

    QTemporaryDir dir;
    Logon logon;
};

inline r5::data::RowSet fetch(r5::data::Connection& c, const QString& sql,
                              const std::vector<std::pair<QString, r5::data::Value>>& params = {}) {
    r5::data::Query q(c);
    q.setText(sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    return q.fetchAll();
}

inline void run(r5::data::Connection& c, const QString& sql,
                const std::vector<std::pair<QString, r5::data::Value>>& params = {}) {
    r5::data::Query q(c);
    q.setText(sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    q.execute();
}

// The single value of a one-row, one-column query.
inline r5::data::Value scalar(r5::data::Connection& c, const QString& sql,
                              const std::vector<std::pair<QString, r5::data::Value>>& params = {}) {
    const auto rows = fetch(c, sql, params);
    // A std::runtime_error, not a DatabaseError, so errorOf lets it pass instead of turning it
    // into a message.
    if (rows.rows.size() != 1 || rows.rows[0].size() != 1)
        throw std::runtime_error("not a single value");
    return rows.rows[0][0];
}

// The message of the DatabaseError that `f` throws, or "" when it throws none.
template <typename F>
QString errorOf(F f) {
    // Only a DatabaseError is caught; any other exception escapes to the test.
    try {
        f();
    } catch (const r5::data::DatabaseError& e) {
        return e.message();
    }
    return {};
}

}  // namespace r5::edb::test
