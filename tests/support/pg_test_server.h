#pragma once
// The throwaway PostgreSQL cluster that ctest starts for the server tests
// (tools/pg-test-server.sh, fixture "pg_server"), and fresh databases in it.
//
//     auto server = r5::test::PgTestServer::get();   // skips the test when there is none
//     const QString uri = server->createDatabase("t_driver");
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <optional>

#include "postgres/pg_client.h"

namespace r5::test {

class PgTestServer {
  public:
    // The running cluster, or nullopt with the reason when this machine has none.
    // R5_REQUIRE_PG=1 (CI) makes a missing cluster a failure instead.
    static std::optional<PgTestServer> find(QString& reason) {
        QFile f(QStringLiteral(R5_BUILD_DIR "/pg-test-server.env"));
        if (!f.open(QIODevice::ReadOnly)) {
            reason = "no test server (run through ctest, fixture pg_server)";
            return std::nullopt;
        }
        QHash<QString, QString> v;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) v[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
        }
        if (v.contains("SKIP")) {
            reason = v["SKIP"];
            return std::nullopt;
        }
        PgTestServer s;
        s.host_ = v["PGHOST"];
        s.port_ = v["PGPORT"];
        s.admin_ = v["PGUSER"];
        s.adminPassword_ = v["PGPASSWORD"];
        return s;
    }

    // libpq URI of a database on the cluster (the socket folder as the host parameter).
    QString uri(const QString& database) const {
        return QString("postgresql:///%1?host=%2&port=%3")
            .arg(database, QString::fromLatin1(QUrl::toPercentEncoding(host_)), port_);
    }
    const QString& adminUser() const { return admin_; }
    const QString& adminPassword() const { return adminPassword_; }

    r5::pg::ConnHandle adminConnection(const QString& database = "postgres") const {
        return r5::pg::openConnection(uri(database), admin_, adminPassword_);
    }

    // Stops and starts the cluster: every open session loses its link.
    void restart() const {
        QProcess p;
        p.start("bash", {QStringLiteral(R5_SOURCE_DIR "/tools/pg-test-server.sh"), "restart",
                         QStringLiteral(R5_BUILD_DIR "/pg-test-server.env")});
        if (!p.waitForFinished(90000) || p.exitCode() != 0)
            throw std::runtime_error("pg-test-server.sh restart failed: " +
                                     p.readAllStandardError().toStdString());
    }

    // Drops and creates `name`; returns its URI.
    QString createDatabase(const QString& name) const {
        auto admin = adminConnection();
        r5::pg::execScript(admin.get(), "SET client_min_messages = warning");
        r5::pg::execScript(admin.get(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        r5::pg::execScript(admin.get(), "CREATE DATABASE " + name);
        return uri(name);
    }

  private:
    QString host_, port_, admin_, adminPassword_;
};

}  // namespace r5::test

// In a test body: the server, or the test is skipped (failed under R5_REQUIRE_PG=1).
#define R5_PG_SERVER_OR_SKIP(var)                                                               \
    QString var##Reason;                                                                        \
    const auto var = r5::test::PgTestServer::find(var##Reason);                                 \
    if (!var) {                                                                                 \
        if (qEnvironmentVariableIntValue("R5_REQUIRE_PG")) FAIL() << var##Reason.toStdString(); \
        GTEST_SKIP() << "PostgreSQL server tests skipped: " << var##Reason.toStdString();       \
    }
