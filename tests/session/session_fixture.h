/*
 * A Google Test fixture that gives each test a fresh data module, registers it as the global
 * library and points its connection at the test database. The role password variable stays set for
 * the whole test. Helpers read back what the open session received and which company it holds.
 */
#pragma once
// A throw-away embedded database with the data module connected to it.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "session/global_library.h"
#include "support/scoped_env.h"
#include "support/test_database.h"

namespace r5::session::test {

using r5::test::kRolePassword;
using r5::test::ScopedEnv;

class SessionDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = std::make_unique<TGlobal_Library>();
        Global_Library = module.get();
        // The connection belongs to the module, so the module must exist before the logon can be
        // applied to it.
        db.setLogon(module->DBXConnection);
    }
    void TearDown() override {
        module.reset();
        // Some tests change the default locale to check how company numbers are parsed; restoring
        // C keeps that change out of later tests.
        QLocale::setDefault(QLocale::c());
    }

    r5::data::Connection& connection() { return module->DBXConnection; }

    // The statements that the current session received, in order.
    QStringList trace() {
        QStringList lines;
        for (const auto& row :
             r5::test::fetch(connection(),
                             "SELECT SEQ, SQL_TEXT FROM KORVA_SESSION.TRACE ORDER BY SEQ")
                 .rows)
            lines.append(row[1].toString());
        return lines;
    }

    double sessionCompany() {
        return r5::test::scalar(connection(), "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")
            .toDouble();
    }

    // Declared before `db` and `module`, so the variable is set before they are built and is
    // restored only after both are destroyed.
    ScopedEnv role{"KORVA_ROLE_PASSWORD", kRolePassword};
    r5::test::TestDatabase db;
    std::unique_ptr<TGlobal_Library> module;
};

}  // namespace r5::session::test
