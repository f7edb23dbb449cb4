#pragma once
// Which database a test program's fixture runs against. By default the embedded database the
// fixture built; with R5_TEST_DRIVER=PostgreSQL (the "_postgresql" ctest variants) a copy of it
// on the throwaway server. The fixture's rows are written once, into the embedded database,
// and then copied, so both drivers read the same rows.
//
//     r5::test::TestTarget target(logon, kRolePassword);
//     target.configure(connection);                      // driver, database, user, password
//     target.adminExec("UPDATE ... SET X = ? WHERE ...", {value});  // on whichever is in use
#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>
#include <vector>

#include "dataaccess/connection.h"
#include "dataaccess/value.h"
#include "demodata/server_database.h"
#include "embeddeddb/database.h"
#include "embeddeddb/embedded_driver.h"
#include "postgres/pg_client.h"
#include "postgres/pg_driver.h"
#include "support/pg_test_server.h"

namespace r5::test {

inline bool serverSelected() { return qEnvironmentVariable("R5_TEST_DRIVER") == "PostgreSQL"; }

class TestTarget {
  public:
    // `logon` is the fixture's embedded database, already filled. The server copy is named
    // after the test program, so that programs running side by side do not meet.
    TestTarget(const r5::edb::Logon& logon, const QString& rolePassword) : logon_(logon) {
        r5::edb::registerEmbeddedDriver();
        if (!serverSelected()) return;
        r5::pg::registerPostgresDriver();
        QString reason;
        server_ = PgTestServer::find(reason);
        if (!server_)
            throw std::runtime_error("no PostgreSQL test server: " + reason.toStdString());
        uri_ = server_->createDatabase(
            "r5_" + QCoreApplication::applicationName().toLower().replace('-', '_'));
        auto admin = adminConnection();
        r5::edb::copyDatabaseToServer(logon.databasePath, admin.get(), rolePassword, logon);
    }

    void configure(r5::data::Connection& c) const {
        c.setDriverId(server_ ? r5::pg::kPostgresDriverId : r5::edb::kEmbeddedDriverId);
        c.setDatabase(server_ ? uri_ : logon_.databasePath);
        c.setUserName(logon_.userName);
        c.setPassword(logon_.password);
    }

    // One administrator's statement with "?" placeholders, on the database in use.
    void adminExec(const QString& sql, const std::vector<r5::data::Value>& args = {}) const {
        if (!server_) {
            r5::edb::AdminConnection(logon_.databasePath).exec(sql, args);
            return;
        }
        QString numbered;
        int n = 0;
        for (const QChar ch : sql) numbered += ch == '?' ? '$' + QString::number(++n) : QString(ch);
        QStringList params;
        for (const r5::data::Value& v : args) {
            if (v.isNull())
                params << QString();
            else if (v.kind() == r5::data::ValueKind::Bytes)
                params << "\\x" + QString::fromLatin1(v.toBytes().toHex());
            else
                params << v.toString();
        }
        auto admin = adminConnection();
        r5::pg::exec(admin.get(), numbered, params);
    }

  private:
    r5::pg::ConnHandle adminConnection() const {
        return r5::pg::openConnection(uri_, server_->adminUser(), server_->adminPassword());
    }

    r5::edb::Logon logon_;
    std::optional<PgTestServer> server_;
    QString uri_;
};

}  // namespace r5::test
