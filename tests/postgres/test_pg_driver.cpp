// The PostgreSQL driver against a throwaway server, beside the embedded database: the same
// Oracle SQL gives the same answers on both; the role gate, private keyed rows, refused
// logons and a dropped link on the server.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "dataaccess/connection.h"
#include "dataaccess/query.h"
#include "demodata/server_database.h"
#include "embeddeddb/database.h"
#include "embeddeddb/embedded_driver.h"
#include "postgres/pg_client.h"
#include "postgres/pg_driver.h"
#include "support/pg_test_server.h"
#include "support/qt_printers.h"
#include "support/test_database.h"

using namespace r5::data;
using r5::test::errorOf;
using r5::test::fetch;
using r5::test::run;
using r5::test::scalar;

namespace {

// The parameter of every BothDrivers test: Embedded runs in process, and Server needs a throwaway
// PostgreSQL server.
enum class Target { Embedded, Server };

// Gives each instantiated test a readable suffix, as in
// Targets/BothDrivers.SysdateCarriesTheTimeOfDay/PostgreSQL.
std::string targetName(const ::testing::TestParamInfo<Target>& info) {
    return info.param == Target::Embedded ? "Embedded" : "PostgreSQL";
}

// One small demo database (seed 3, 80 animals), made once per program, copied to the server
// the first time a server test needs it.
struct DemoDatabase {
    // Holds the folder of the embedded database; the static instance is destroyed only at program
    // exit, so the folder lasts for every test.
    QTemporaryDir dir;
    // The user name and password from createDatabase; they are also handed to
    // copyDatabaseToServer, so the same logon works on both targets.
    r5::edb::Logon logon;
    // Stays empty until the first server test copies the database; SetUp checks it so the copy
    // happens once.
    QString serverUri;

    // A function-local static, built on the first call, so the demo data is generated once and a
    // run of embedded tests never touches a server.
    static DemoDatabase& instance() {
        static DemoDatabase db;
        return db;
    }

  private:
    // Minimal hash strength keeps creation quick. One day of 80 animals with a fixed seed gives
    // the counts later tests rely on, such as the 80 registro_abate rows. Both drivers are
    // registered here, before any Connection looks them up by id.
    DemoDatabase() {
        r5::edb::DatabaseOptions options;
        options.rolePassword = r5::test::kRolePassword;
        options.userName = "DRIVER_TESTER";
        options.hashStrength = r5::edb::HashStrength::MinimalForTests;
        logon = r5::edb::createDatabase(dir.path() + "/db", options);
        r5::edb::AdminConnection admin(logon.databasePath);
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = 80;
        demo.days = 1;
        demo.lastDay = QDate(2024, 10, 4);
        demo.seed = 3;
        r5::edb::generateDemoData(admin, logon.userName, demo);
        r5::edb::registerEmbeddedDriver();
        r5::pg::registerPostgresDriver();
    }
};

class BothDrivers : public ::testing::TestWithParam<Target> {
  protected:
    void SetUp() override {
        db = &DemoDatabase::instance();
        if (GetParam() != Target::Server) return;
        // The macro yields found, which is kept as server, or leaves the test when no server can
        // be had.
        R5_PG_SERVER_OR_SKIP(found);
        server = found;
        // Only the first server test copies the database, and later ones reuse the URI. Tests that
        // write therefore use session-private rows in clausula_in, which do not outlive the
        // session.
        if (db->serverUri.isEmpty()) {
            const QString uri = server->createDatabase("r5_driver_test");
            auto admin = r5::pg::openConnection(uri, server->adminUser(), server->adminPassword());
            r5::edb::copyDatabaseToServer(db->logon.databasePath, admin.get(),
                                          r5::test::kRolePassword, db->logon);
            db->serverUri = uri;
        }
    }

    // Logon parameters; with a role password the after-connect handler enables the role.
    void configure(Connection& c, const QString& rolePassword = r5::test::kRolePassword) {
        // The server target takes the copied database's URI and the embedded one the file path;
        // user and password are the same on both.
        const bool onServer = GetParam() == Target::Server;
        c.setDriverId(onServer ? r5::pg::kPostgresDriverId : r5::edb::kEmbeddedDriverId);
        c.setDatabase(onServer ? db->serverUri : db->logon.databasePath);
        c.setUserName(db->logon.userName);
        c.setPassword(db->logon.password);
        // An empty role password installs no after-connect handler, so the session opens without
        // the role, as the refusal tests need.
        if (rolePassword.isEmpty()) return;
        // The password is captured by value, since the argument may be a temporary. The handler
        // runs on every open, so a reconnect enables the role again.
        c.setAfterConnect([rolePassword](Connection& conn) {
            run(conn, "SET ROLE KORVA_USER IDENTIFIED BY " + rolePassword);
        });
    }

    // Wraps the expression in a select from dual and maps NULL to "<null>", so the expected texts
    // can tell NULL from an empty string.
    static QString text(Connection& c, const QString& expression) {
        const Value v = scalar(c, "select " + expression + " from dual");
        return v.isNull() ? QString("<null>") : v.toString();
    }

    DemoDatabase* db = nullptr;
    // Stays empty on the embedded target.
    std::optional<r5::test::PgTestServer> server;
};

INSTANTIATE_TEST_SUITE_P(Targets, BothDrivers, ::testing::Values(Target::Embedded, Target::Server),
                         targetName);

// These are Oracle rules that must hold on both targets. '' is NULL. || skips NULLs, but all-NULL
// operands stay NULL. to_char drops a leading zero, so 0.5 gives .5. decode treats two NULLs as
// equal. trim and ltrim give NULL where nothing is left. substr treats start 0 as 1. LIKE is
// case-sensitive. user is the logon name.
TEST_P(BothDrivers, OracleRulesGiveTheSameAnswers) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"''", "<null>"},
        {"nvl('', 'empty is null')", "empty is null"},
        {"'a' || null || 'b'", "ab"},
        {"null || null", "<null>"},
        {"'( ' || 7 || ' )' || 'x'", "( 7 )x"},
        {"'n=' || to_char(0.5)", "n=.5"},
        {"decode(null, null, 'nulls equal', 'different')", "nulls equal"},
        {"decode(2, 1, 'one', 2, 'two', 'other')", "two"},
        {"ltrim('000', '0')", "<null>"},
        {"ltrim('000123', '0')", "123"},
        {"trim('  ')", "<null>"},
        {"trim('  a ')", "a"},
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abc', 5)", "<null>"},
        {"replace('a-b-c', '-')", "abc"},
        {"to_char(1234.5, 'FM999G990D00')", "1,234.50"},
        {"to_char(12)", "12"},
        {"to_char(2.50)", "2.5"},
        {"to_number('12.5') * 2", "25"},
        {"trunc(12.9)", "12"},
        {"upper('ação')", "AÇÃO"},
        {"case when 'Ab' like 'a%' then 'insensitive' else 'sensitive' end", "sensitive"},
        {"user", "DRIVER_TESTER"},
        {"KORVA_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE(-1)", "<null>"},
        {"KORVA.PERMISSAO_EMPRESA(1)", "1"},
        {"KORVA.PERMISSAO_EMPRESA(4)", "0"},
    };
    Connection c;
    configure(c);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expression);
        EXPECT_EQ(text(c, QString::fromUtf8(k.expression)), QString::fromUtf8(k.result));
    }
}

TEST_P(BothDrivers, SysdateCarriesTheTimeOfDay) {
    Connection c;
    configure(c);
    const auto rows = fetch(c, "select sysdate, trunc(sysdate) from dual");
    ASSERT_EQ(rows.rows.size(), 1u);
    const DateTime now = rows.rows[0][0].toDateTime(), day = rows.rows[0][1].toDateTime();
    // DateTime.days counts days with the time as a fraction, so 1/24/60 is one minute of
    // tolerance, and trunc must give the floor of that count, i.e. midnight of the same day.
    EXPECT_NEAR(now.days, DateTime::now().days, 1.0 / 24 / 60);
    EXPECT_EQ(day.days, std::floor(now.days));
}

TEST_P(BothDrivers, CompanyOfTheSessionAndTheUsersCompanies) {
    Connection c;
    configure(c);
    // The bind is named in lower case here and in upper case elsewhere, so names are matched
    // whatever their case; the value given as 2.0 reads back as integer 2.
    run(c, "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;", {{"empresa", Value(2.0)}});
    EXPECT_EQ(scalar(c, "select KORVA.PKG_KORVA.GET_EMPRESA from dual").toInt64(), 2);
    const auto rows = fetch(c,
                            "SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA "
                            "WHERE KORVA.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1 ORDER BY 1");
    // The demo user is allowed three companies, the last of them code 3.
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[2][0].toInt64(), 3);
    // The session's number settings change after this call: the same to_char pattern that would
    // give a point now gives 2,5.
    run(c, "BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(text(c, "to_char(2.5, 'FM9D9')"), "2,5");
}

// Columns map by declared scale: NUMBER(6,0) reads as Int32 and NUMBER(7,2) as Float. The alias n
// written in lower case comes back as N.
TEST_P(BothDrivers, ColumnsKeepTheirDeclaredPrecisionAndScale) {
    Connection c;
    configure(c);
    const RowSet rows = fetch(c,
                              "select r.sequencia_abate, r.peso_carcaca, r.numero_brinco, "
                              "r.data_abate, count(*) over () as n "
                              "from korva_pec.registro_abate r where r.id_registro_abate > 0");
    ASSERT_EQ(rows.fields.size(), 5u);
    EXPECT_EQ(rows.fields[0].type, FieldType::Int32);  // NUMBER(6,0)
    EXPECT_EQ(rows.fields[1].type, FieldType::Float);  // NUMBER(7,2)
    EXPECT_EQ(rows.fields[2].type, FieldType::Text);
    EXPECT_EQ(rows.fields[3].type, FieldType::Timestamp);
    EXPECT_EQ(rows.fields[4].name, "N");  // unquoted names are Oracle's upper case
}

// With the role enabled all 80 demo rows show. Without it, or with a wrong role password, the
// logon still stands, but the table and the package function are refused.
TEST_P(BothDrivers, TheRolePasswordGatesEveryRow) {
    const QString count = "select count(*) from korva_pec.registro_abate";
    {
        Connection enabled;
        configure(enabled);
        EXPECT_EQ(scalar(enabled, count).toInt64(), 80);
    }
    const struct {
        const char* logon;
        QString rolePassword;
        const char* openError;  // of the logon with its after-connect role statement
    } refused[] = {
        {"never enabled the role", {}, ""},
        {"wrong role password", "WRONGPASSWORD1", "ORA-01979"},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.logon);
        Connection c;
        configure(c, k.rolePassword);
        const QString opened = errorOf([&] { c.open(); });
        // "ORA-01979" is nine characters, and an empty expected code means the open raised
        // nothing.
        EXPECT_EQ(opened.left(9), QString(k.openError)) << opened.toStdString();
        // With the handler cleared, no later action repeats the failing SET ROLE, so the refusals
        // checked below come from the missing role.
        c.setAfterConnect({});  // the logon itself stands; the role stays off
        EXPECT_FALSE(errorOf([&] { scalar(c, count); }).isEmpty());
        EXPECT_FALSE(
            errorOf([&] { scalar(c, "select KORVA.PKG_KORVA.GET_EMPRESA from dual"); }).isEmpty());
    }
}

// The logon must be refused, and the message must not contain the password that was given.
TEST_P(BothDrivers, RefusedLogonNamesNoPassword) {
    Connection c;
    configure(c, {});
    c.setPassword("Secret0Wrong");
    const QString message = errorOf([&] { c.open(); });
    EXPECT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains("Secret0Wrong")) << message.toStdString();
}

// Both sessions write key 3, and each reads only its own rows. On PostgreSQL the rewriter sends
// clausula_in to PG_TEMP, which belongs to one session.
TEST_P(BothDrivers, ConcurrentSessionsKeepTheirKeyedRows) {
    Connection a, b;
    configure(a);
    configure(b);
    run(a, "insert into korva.clausula_in (chave, caracter) values (3, 'UE')");
    run(b, "insert into korva.clausula_in (chave, caracter) values (3, 'CHN')");
    // An empty string bound as a value is stored as NULL, so b's count of NULL caracter below is 1
    // and its listagg, which skips NULLs, is still "CHN".
    run(b, "insert into korva.clausula_in (chave, caracter) values (3, :v)",
        {{"V", Value(QString(""))}});
    const QString keyed =
        "select listagg(caracter, ',') within group (order by caracter) "
        "from korva.clausula_in where chave = 3";
    EXPECT_EQ(scalar(a, keyed).toString(), "UE");
    EXPECT_EQ(scalar(b, keyed).toString(), "CHN");
    EXPECT_EQ(scalar(b, "select count(*) from korva.clausula_in where caracter is null").toInt64(),
              1);
    // DELETE without FROM, with :Chave bound as CHAVE. Removing a's row leaves b's row in place,
    // and listagg over no rows is NULL.
    run(a, "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave", {{"CHAVE", Value(std::int64_t(3))}});
    EXPECT_TRUE(scalar(a, keyed).isNull());
    EXPECT_EQ(scalar(b, keyed).toString(), "CHN");
}

// Server only: what a user who bypasses the driver could ask the server for, and the link.
class ServerOnly : public BothDrivers {};
// Inherits BothDrivers::SetUp, so the same skip and one-time copy apply; only the Server value is
// instantiated.
INSTANTIATE_TEST_SUITE_P(Targets, ServerOnly, ::testing::Values(Target::Server), targetName);

TEST_P(ServerOnly, SkippingTheGateWithPlainSetRoleReadsNothing) {
    // A plain libpq session opened with the test user's logon, without the driver's SET ROLE
    // handler.
    auto raw = r5::pg::openConnection(db->serverUri, db->logon.userName, db->logon.password);
    // Taking the role by name alone reads zero rows, cannot insert itself into the table of
    // enabled sessions, and cannot call the package function.
    r5::pg::execScript(raw.get(), "SET ROLE \"KORVA_USER\"");
    const auto rows = r5::pg::exec(raw.get(), "SELECT count(*) FROM korva_pec.registro_abate");
    EXPECT_STREQ(PQgetvalue(rows.get(), 0, 0), "0");
    EXPECT_THROW(r5::pg::exec(raw.get(),
                              "INSERT INTO korva_seg.sessao_habilitada VALUES "
                              "('x', pg_backend_pid(), session_user, 'KORVA_USER')"),
                 DatabaseError);
    EXPECT_THROW(r5::pg::exec(raw.get(), "SELECT korva.pkg_korva__get_empresa()"), DatabaseError);
    // A token of its own making opens nothing either.
    r5::pg::execScript(raw.get(), "SET korva.papel = 'x'");
    EXPECT_STREQ(
        PQgetvalue(r5::pg::exec(raw.get(), "SELECT count(*) FROM korva_pec.lote_abate").get(), 0,
                   0),
        "0");
}

TEST_P(ServerOnly, TheServerNameKeepsItsOptionsButNoCredentials) {
    Connection c;
    configure(c, {});
    // A user given inside the URI is refused with a message naming USER NAME, so credentials come
    // only from setUserName and setPassword.
    c.setDatabase(db->serverUri + "&user=KORVA_ADMIN");
    EXPECT_TRUE(errorOf([&] { c.open(); }).contains("USER NAME"));
    // Other URI options pass through: application_name is visible to the server session.
    c.setDatabase(db->serverUri + "&application_name=balanca3&connect_timeout=4");
    EXPECT_EQ(scalar(c, "select current_setting('application_name') from dual").toString(),
              "balanca3");
}

// Statements are kept prepared per session up to a limit, then dropped and prepared again.
TEST_P(ServerOnly, ManyDistinctStatementsAndRepeatedOnesGiveTheirRows) {
    Connection c;
    configure(c);
    // Round 0 runs 300 distinct texts, steps of 1 from 0 to 299. Round 1 steps by 51 over 0, 51,
    // 102, 153, 204 and 255, texts already run once, so statements dropped at the limit must be
    // prepared again and still give n + 2.
    for (int round = 0; round < 2; ++round) {
        for (int n = 0; n < 300; n += 1 + round * 50) {
            SCOPED_TRACE(n);
            ASSERT_EQ(scalar(c, QString("select %1 + :x from dual").arg(n), {{"X", Value(2.0)}})
                          .toInt64(),
                      n + 2);
        }
    }
    // The same text with a parameter bound once as a number and once as NULL.
    EXPECT_TRUE(scalar(c, "select :x from dual", {{"X", Value()}}).isNull());
    // The same text was bound to NULL just before; the int64 binding must still come back as 7.
    EXPECT_EQ(scalar(c, "select :x from dual", {{"X", Value(std::int64_t(7))}}).toInt64(), 7);
}

TEST_P(ServerOnly, ALostLinkIsReportedAndTheNextActionReconnects) {
    const struct {
        const char* how;
        std::function<void(std::int64_t backend)> drop;
    } cases[] = {
        {"backend ended",
         [&](std::int64_t backend) {
             // The backend is ended through the server's admin connection, with its pid passed as
             // a text parameter.
             auto admin = server->adminConnection();
             r5::pg::exec(admin.get(), "SELECT pg_terminate_backend($1)",
                          {QString::number(backend)});
         }},
        {"server restarted", [&](std::int64_t) { server->restart(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.how);
        Connection c;
        configure(c);
        run(c, "insert into korva.clausula_in (chave, caracter) values (1, 'x')");
        // The pid is taken before the drop, to check later that the new session runs in another
        // backend.
        const std::int64_t backend = scalar(c, "select pg_backend_pid() from dual").toInt64();
        k.drop(backend);
        // The first action after the drop fails, with a message containing "perdida".
        const QString message = errorOf([&] { scalar(c, "select 1 from dual"); });
        EXPECT_TRUE(message.contains("perdida")) << message.toStdString();
        // The next action opens a new session with the role enabled again.
        EXPECT_EQ(scalar(c, "select count(*) from korva_pec.registro_abate").toInt64(), 80);
        // The second open comes from reconnecting, and the role is enabled again through the
        // after-connect handler. The row inserted before the drop is gone with the old session, so
        // the count is 0.
        EXPECT_EQ(c.openCount(), 2);
        EXPECT_NE(scalar(c, "select pg_backend_pid() from dual").toInt64(), backend);
        EXPECT_EQ(scalar(c, "select count(*) from korva.clausula_in").toInt64(), 0);
    }
}

}  // namespace
