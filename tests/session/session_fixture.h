#pragma once
// A throw-away embedded database with the data module connected to it.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "embeddeddb/edb_fixture.h"
#include "session/global_library.h"
#include "session/scoped_env.h"

namespace r5::session::test {

using r5::edb::test::kRolePassword;

class SessionDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = std::make_unique<TGlobal_Library>();
        Global_Library = module.get();
        configure(db);
    }
    void TearDown() override {
        module.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Points the main connection at `database` with its logon.
    void configure(const r5::edb::test::TestDatabase& database) {
        auto& c = module->DBXConnection;
        c.setDriverId("Embedded");
        c.setDatabase(database.logon.databasePath);
        c.setUserName(database.logon.userName);
        c.setPassword(database.logon.password);
    }

    r5::data::Connection& connection() { return module->DBXConnection; }

    // The statements that the current session received, in order.
    QStringList trace() {
        QStringList lines;
        for (const auto& row :
             r5::edb::test::fetch(connection(),
                                  "SELECT SEQ, SQL_TEXT FROM KORVA_SESSION.TRACE ORDER BY SEQ")
                 .rows)
            lines.append(row[1].toString());
        return lines;
    }

    double sessionCompany() {
        return r5::edb::test::scalar(connection(), "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")
            .toDouble();
    }

    ScopedEnv role{"KORVA_ROLE_PASSWORD", kRolePassword};
    r5::edb::test::TestDatabase db;
    std::unique_ptr<TGlobal_Library> module;
};

}  // namespace r5::session::test
