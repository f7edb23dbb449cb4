#pragma once
// A throw-away embedded database and connections to it: the one way tests create a
// database and configure a session on it.
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <utility>
#include <vector>

#include "dataaccess/connection.h"
#include "dataaccess/db_error.h"
#include "dataaccess/query.h"
#include "dataaccess/value.h"
#include "embeddeddb/database.h"

namespace r5::test {

// The role password of every test database (a deployment setting of the library).
inline constexpr const char* kRolePassword = "R0LEPASSWORDFORTESTS";

class TestDatabase {
  public:
    explicit TestDatabase(const QString& userName = QStringLiteral("tester"));

    r5::edb::AdminConnection admin() const { return r5::edb::AdminConnection(logon.databasePath); }

    // The logon parameters only, for code that enables the role itself.
    void setLogon(r5::data::Connection& c) const;
    // The logon parameters and an after-connect handler that enables the role and, given a
    // company, makes it the session's current company.
    void configure(r5::data::Connection& c, std::optional<double> company = {}) const;

    QTemporaryDir dir;
    r5::edb::Logon logon;
};

using Params = std::vector<std::pair<QString, r5::data::Value>>;

// Inserts one row: "TABLE(COL1, COL2, ...)" and its values.
void insertRow(r5::edb::AdminConnection& db, const QString& tableAndColumns,
               const std::vector<r5::data::Value>& values);

r5::data::RowSet fetch(r5::data::Connection& c, const QString& sql, const Params& params = {});
void run(r5::data::Connection& c, const QString& sql, const Params& params = {});
// The single value of a one-row, one-column query.
r5::data::Value scalar(r5::data::Connection& c, const QString& sql, const Params& params = {});

// The message of the DatabaseError that `f` throws, or "" when it throws none.
template <typename F>
QString errorOf(F f) {
    try {
        f();
    } catch (const r5::data::DatabaseError& e) {
        return e.message();
    }
    return {};
}

}  // namespace r5::test
