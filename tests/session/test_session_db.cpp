/*
 * Checks the set-up the module runs on each newly opened session: setting the role, the NLS
 * parameters, and the company taken from the connection's default company parameter. It runs in
 * that order, including when a routine opens the connection by itself. The tests also cover how
 * long a company set by `SetEmpresa` lasts, how bad or missing role passwords fail, offline mode
 * skipping the set-up, and how the second connection's parameters are built.
 */
#include "session/korva7.h"
#include "session/session_fixture.h"
#include "support/qt_printers.h"

namespace r5::session {
namespace {

using r5::data::DatabaseError;
using r5::test::errorOf;
using test::ScopedEnv;
using test::SessionDbTest;

// The trace shows the role password as asterisks, so this list does not depend on the password's
// value.
const QStringList kSetUp = {"SET ROLE KORVA_USER IDENTIFIED BY ********",
                            "BEGIN KORVA.SET_NLS_PARAMETERS; END;",
                            "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"};

// Any failure's message, or "" when `f` succeeds.
template <class F>
QString anyFailureOf(F f) {
    // Unlike the `SessionError`-only helper used elsewhere, this catches any standard exception,
    // including database errors raised while opening.
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST_F(SessionDbTest, SetUpRunsInOrderAfterEveryOpeningIncludingAutomaticOnes) {
    connection().open();
    EXPECT_EQ(trace().mid(0, 3), kSetUp);
    connection().close();
    // The trace belongs to a session, so the second session's list starts with the set-up again,
    // followed by the query that triggered the opening.
    GetDataServidor();  // opens the connection by itself
    const QStringList second = trace();
    EXPECT_EQ(second.mid(0, 3), kSetUp);
    EXPECT_EQ(second.value(3), QString("SELECT SYSDATE \"Data\" FROM DUAL"));
    EXPECT_EQ(connection().openCount(), 2);
}

TEST_F(SessionDbTest, DefaultCompanyBecomesTheSessionCompany) {
    const struct {
        const char* locale;
        std::optional<QString> text;
        double expected;
    } cases[] = {
        {"C", "12", 12}, {"C", std::nullopt, 0},  {"C", "", 0},
        {"C", "abc", 0}, {"pt_BR", "12,5", 12.5}, {"pt_BR", "12.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text.value_or("<none>").toStdString());
        QLocale::setDefault(QLocale(c.locale));
        // Closing makes `sessionCompany` open a new session, whose set-up reads the parameter just
        // changed.
        connection().close();
        if (c.text)
            connection().setParam("DEFAULT COMPANY", *c.text);
        else
            connection().removeParam("DEFAULT COMPANY");
        EXPECT_DOUBLE_EQ(sessionCompany(), c.expected);
    }
}

TEST_F(SessionDbTest, SetEmpresaLastsUntilTheNextSession) {
    connection().setParam("DEFAULT COMPANY", "1");
    module->SetEmpresa(5);
    // `SetEmpresa` changes only the open session; after closing, the new session takes the default
    // company 1 again.
    EXPECT_DOUBLE_EQ(sessionCompany(), 5);
    connection().close();
    EXPECT_DOUBLE_EQ(sessionCompany(), 1);
}

TEST_F(SessionDbTest, RolePasswordThatIsNotLettersAndDigitsIsNeverSent) {
    // A value with blanks and "=" is refused before any statement is sent, so the connection stays
    // closed and the message does not quote it.
    ScopedEnv bad("KORVA_ROLE_PASSWORD", "X1 OR 1=1");
    const QString failure = anyFailureOf([&] { connection().open(); });
    EXPECT_TRUE(failure.contains("letras e dígitos")) << failure.toStdString();
    EXPECT_FALSE(failure.contains("X1 OR"));
    EXPECT_FALSE(connection().isOpen());
}

TEST_F(SessionDbTest, WrongRolePasswordFailsTheOpeningWithoutShowingIt) {
    // This value is well formed, so it is sent and refused by the server; the resulting error must
    // still not contain it.
    ScopedEnv wrong("KORVA_ROLE_PASSWORD", "WRONGROLE99");
    const QString failure = errorOf([&] { connection().open(); });
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(failure.contains("WRONGROLE99")) << failure.toStdString();
    EXPECT_FALSE(connection().isOpen());
}

TEST_F(SessionDbTest, MissingRolePasswordFailsWithAClearMessage) {
    ScopedEnv none("KORVA_ROLE_PASSWORD", "");
    ScopedEnv file("KORVA_SETTINGS_FILE", "");
    EXPECT_TRUE(anyFailureOf([&] { connection().open(); }).contains("KORVA_ROLE_PASSWORD"));
}

TEST_F(SessionDbTest, OfflineModeSkipsTheSetUp) {
    // In offline mode opening runs none of the set-up statements, so the trace stays empty.
    module->setEPDVOFFLine(true);
    connection().open();
    EXPECT_EQ(trace(), QStringList());
}

TEST_F(SessionDbTest, SecondConnectionCopiesOrRewritesItsParametersAndStaysClosed) {
    connection().setParam("DEFAULT COMPANY", "3");
    auto& threads = module->SQLconectionThreads;
    // Online, the second connection copies its database and password from the logon and sets
    // "enablebcd" to "False".
    module->SQLconectionThreadsBeforeConnect(threads);
    EXPECT_EQ(threads.params().valueOr("database"), db.logon.databasePath);
    EXPECT_EQ(threads.params().valueOr("PASSWORD"), db.logon.password);
    EXPECT_EQ(threads.params().valueOr("enablebcd"), QString("False"));

    ScopedEnv pdv("KORVA_PDV_PASSWORD", "pdvsecret01");
    // Offline, it is rewritten to a fixed user, takes the password from KORVA_PDV_PASSWORD, keeps
    // the default company and switches driver. It is not opened.
    module->setEPDVOFFLine(true);
    module->SQLconectionThreadsBeforeConnect(threads);
    EXPECT_EQ(threads.params().valueOr("User_Name"), QString("KORVA$PDV"));
    EXPECT_EQ(threads.params().valueOr("Password"), QString("pdvsecret01"));
    EXPECT_EQ(threads.params().valueOr("DEFAULT COMPANY"), QString("3"));
    EXPECT_EQ(threads.params().valueOr("DriverName"), QString("Oracle (Core Lab)"));
    EXPECT_FALSE(threads.isOpen());
}

}  // namespace
}  // namespace r5::session
