#pragma once
// A database on a PostgreSQL server with the same rows as the embedded one: the demo
// generator fills a throwaway embedded database, whose tables are then copied to the
// server with COPY (the server objects come from r5::pg::createServerObjects).
#include <libpq-fe.h>

#include <QString>
#include <functional>
#include <optional>

#include "demodata/demo_generator.h"
#include "embeddeddb/database.h"

namespace r5::edb {

struct ServerDatabaseOptions {
    QString server;        // libpq URI of the (empty) server database, without user or password
    QString adminUser;     // administrator; password the libpq way (PGPASSWORD, password file)
    QString rolePassword;  // the deployment's KORVA_ROLE_PASSWORD
    QString userName = "KORVA_DEMO";
    QString userPassword;  // empty: a generated one
    std::optional<DemoOptions> demo;
};

struct ServerLogon {
    QString server;
    QString userName;
    QString password;
    std::int64_t defaultCompany = 0;
    std::int64_t animals = 0;
};

// Fills the (empty) server database in one transaction. `beforeCommit` runs last, before the
// server keeps anything: when it throws, the server is left as it was.
ServerLogon createServerDatabase(const ServerDatabaseOptions& options,
                                 const std::function<void(const ServerLogon&)>& beforeCommit = {});

// Puts the server objects into the (empty) database `admin` is connected to, copies the
// tables of the embedded database in `directory` and creates the logon role of `logon`, all
// in one transaction that `beforeCommit` can still refuse by throwing.
void copyDatabaseToServer(const QString& directory, PGconn* admin, const QString& rolePassword,
                          const Logon& logon, const std::function<void()>& beforeCommit = {});

}  // namespace r5::edb
