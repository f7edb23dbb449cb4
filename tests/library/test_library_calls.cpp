/*
 * These tests exercise the library's settings parsing and session handling in-process. Each
 * LibraryCallsTest starts the LibraryRuntime singleton in SetUp and releases it in TearDown, with
 * the role password in the environment and two fresh test databases. synchronizeConnection takes
 * settings text and opens, replaces or keeps the global connection, and setCompany changes the
 * session's company. The company is always read back by querying the database, so checks see what
 * the session really holds. The cases cover lower-case keys, a blank before the equals sign,
 * switching servers, unsupported server kinds, locale-dependent company text and out-of-range
 * codes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "library/library_calls.h"
#include "library/library_runtime.h"
#include "session/format_settings.h"
#include "session/global_library.h"
#include "session/session_fixture.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

namespace r5::library {
namespace {

using r5::session::Global_Library;
using r5::test::ScopedEnv;
using r5::test::TestDatabase;

// Lines end in CRLF. The company line is passed whole, so a test can vary it or leave it out.
QByteArray settingsFor(const TestDatabase& db, const QString& company) {
    return QString("SERVER NAME=embedded:%1\r\nUSER NAME=%2\r\nPASSWORD=%3\r\n%4")
        .arg(db.logon.databasePath, db.logon.userName, db.logon.password, company)
        .toLocal8Bit();
}

class LibraryCallsTest : public ::testing::Test {
  protected:
    void SetUp() override { LibraryRuntime::instance().start(); }
    void TearDown() override { LibraryRuntime::instance().release(); }

    r5::data::Connection& connection() { return Global_Library->DBXConnection; }
    // Asks the database session itself, not the library's own record, for the current company.
    double company() {
        return r5::test::scalar(connection(), "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")
            .toDouble();
    }

    ScopedEnv role{"KORVA_ROLE_PASSWORD", r5::test::kRolePassword};
    // role is declared before the databases, so the variable is set while they are created and is
    // unset only after they are destroyed.
    TestDatabase first, second;
};

TEST_F(LibraryCallsTest, SettingsOpenASetUpSession) {
    synchronizeConnection(settingsFor(first, "DEFAULT COMPANY=7"));
    EXPECT_TRUE(connection().isOpen());
    EXPECT_DOUBLE_EQ(company(), 7);
    EXPECT_TRUE(checkConnection().endsWith("Empresa da sessão: 7"))
        << checkConnection().toStdString();
}

TEST_F(LibraryCallsTest, NamesInLowerCaseAndMissingCompany) {
    const QString text =
        QString("server name=embedded:%1\nuser name=%2\npassword=%3\n")
            .arg(first.logon.databasePath, first.logon.userName, first.logon.password);
    synchronizeConnection(text.toLocal8Bit());
    // Lower-case keys are accepted, and with no company line the session's company is 0.
    EXPECT_DOUBLE_EQ(company(), 0);
}

// "SERVER NAME " with a trailing blank is a different key. The server stays empty, the call
// throws, and no connection is opened.
TEST_F(LibraryCallsTest, BlankBeforeTheEqualsSignLeavesTheServerEmpty) {
    const QString text =
        QString("SERVER NAME =embedded:%1\nUSER NAME=%2\nPASSWORD=%3\n")
            .arg(first.logon.databasePath, first.logon.userName, first.logon.password);
    EXPECT_ANY_THROW(synchronizeConnection(text.toLocal8Bit()));
    EXPECT_FALSE(connection().isOpen());
}

TEST_F(LibraryCallsTest, NewSettingsOpenANewSessionOnTheNewServerWithItsCompany) {
    synchronizeConnection(settingsFor(first, "DEFAULT COMPANY=2"));
    setCompany(5);
    EXPECT_DOUBLE_EQ(company(), 5);
    synchronizeConnection(settingsFor(second, "DEFAULT COMPANY=1"));
    // A second open, to the second database, replaces the first session, and the new settings'
    // company applies.
    EXPECT_EQ(connection().openCount(), 2);
    EXPECT_EQ(connection().database(), second.logon.databasePath);
    EXPECT_DOUBLE_EQ(company(), 1);
}

TEST_F(LibraryCallsTest, SameSettingsKeepTheSession) {
    synchronizeConnection(settingsFor(first, "DEFAULT COMPANY=2"));
    setCompany(5);
    synchronizeConnection(settingsFor(first, "DEFAULT COMPANY=2"));
    // Identical settings reuse the session, so the company set afterwards survives.
    EXPECT_EQ(connection().openCount(), 1);
    EXPECT_DOUBLE_EQ(company(), 5);
}

TEST_F(LibraryCallsTest, ServerKindsOtherThanEmbeddedAreRefusedClearly) {
    for (const char* server : {"postgresql:host=x", "KORVAPRD"}) {
        SCOPED_TRACE(server);
        try {
            synchronizeConnection(QByteArray("SERVER NAME=") + server +
                                  "\nUSER NAME=u\nPASSWORD=p");
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("não disponível")) << e.what();
        }
    }
}

// The host's own default locale is the user's: the library reads the company text with it
// and leaves it as it found it; only the library's short date format is its own.
TEST(LibraryLocale, TheHostsDefaultLocaleStays) {
    // The default locale is saved so it can be restored at the end.
    const QLocale before;
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(us);
    ScopedEnv role{"KORVA_ROLE_PASSWORD", r5::test::kRolePassword};
    TestDatabase db;
    LibraryRuntime::instance().start();
    EXPECT_EQ(QLocale(), us);
    EXPECT_EQ(r5::session::shortDateFormat(), QString("dd/MM/yyyy"));
    // Under the en_US default, "7.5" reads as 7.5.
    synchronizeConnection(settingsFor(db, "DEFAULT COMPANY=7.5"));
    EXPECT_DOUBLE_EQ(r5::test::scalar(Global_Library->DBXConnection,
                                      "SELECT KORVA.PKG_KORVA.GET_EMPRESA FROM DUAL")
                         .toDouble(),
                     7.5);
    LibraryRuntime::instance().release();
    EXPECT_EQ(QLocale(), us);
    QLocale::setDefault(before);
}

// Codes a double does not hold as a whole number are refused, never converted.
TEST_F(LibraryCallsTest, OutOfRangeCompaniesAreRefused) {
    // Values beyond the integers a double holds exactly are refused. 9007199254740992 is 2^53, the
    // first refused value, and 9007199254740991 below is the largest accepted one.
    for (const char* text : {"1e308", "-1e300", "9007199254740992"}) {
        SCOPED_TRACE(text);
        try {
            synchronizeConnection(settingsFor(first, QString("DEFAULT COMPANY=%1").arg(text)));
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("fora do intervalo")) << e.what();
        }
    }
    synchronizeConnection(settingsFor(first, "DEFAULT COMPANY=7"));
    // Each refused code throws and leaves the company from the last accepted settings, 7.
    for (const double code : {std::numeric_limits<double>::infinity(), -1e300, 1e19,
                              std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(setCompany(code), std::exception);
        EXPECT_DOUBLE_EQ(company(), 7);
    }
    setCompany(9007199254740991.0);
    EXPECT_DOUBLE_EQ(company(), 9007199254740991.0);
}

}  // namespace
}  // namespace r5::library
