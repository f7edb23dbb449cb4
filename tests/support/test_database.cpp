#include "support/test_database.h"

#include <QStringList>
#include <stdexcept>

#include "embeddeddb/embedded_driver.h"

namespace r5::test {

TestDatabase::TestDatabase(const QString& userName) {
    r5::edb::DatabaseOptions options;
    options.rolePassword = kRolePassword;
    options.userName = userName;
    options.hashStrength = r5::edb::HashStrength::MinimalForTests;
    logon = r5::edb::createDatabase(dir.path() + "/db", options);
    r5::edb::registerEmbeddedDriver();
}

void TestDatabase::setLogon(r5::data::Connection& c) const {
    c.setDriverId(r5::edb::kEmbeddedDriverId);
    c.setDatabase(logon.databasePath);
    c.setUserName(logon.userName);
    c.setPassword(logon.password);
}

void TestDatabase::configure(r5::data::Connection& c, std::optional<double> company) const {
    setLogon(c);
    c.setAfterConnect([company](r5::data::Connection& conn) {
        run(conn, QString("SET ROLE KORVA_USER IDENTIFIED BY ") + kRolePassword);
        if (company)
            run(conn, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:EMPRESA); END;",
                {{"EMPRESA", r5::data::Value(*company)}});
    });
}

void insertRow(r5::edb::AdminConnection& db, const QString& tableAndColumns,
               const std::vector<r5::data::Value>& values) {
    QStringList marks;
    for (std::size_t i = 0; i < values.size(); ++i) marks << "?";
    db.exec("INSERT INTO " + tableAndColumns + " VALUES (" + marks.join(',') + ")", values);
}

r5::data::RowSet fetch(r5::data::Connection& c, const QString& sql, const Params& params) {
    r5::data::Query q(c);
    q.setText(sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    return q.fetchAll();
}

void run(r5::data::Connection& c, const QString& sql, const Params& params) {
    r5::data::Query q(c);
    q.setText(sql);
    for (const auto& [name, value] : params) q.bind(name, value);
    q.execute();
}

r5::data::Value scalar(r5::data::Connection& c, const QString& sql, const Params& params) {
    const auto rows = fetch(c, sql, params);
    if (rows.rows.size() != 1 || rows.rows[0].size() != 1)
        throw std::runtime_error("not a single value: " + sql.toStdString());
    return rows.rows[0][0];
}

}  // namespace r5::test
