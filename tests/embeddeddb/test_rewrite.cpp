// Each rewrite rule on its own: Oracle text in, SQLite text out (or a clear refusal).
#include <gtest/gtest.h>

#include "dataaccess/db_error.h"
#include "embeddeddb/oracle_rewrite.h"
#include "support/qt_printers.h"

using r5::edb::rewriteOracleSql;
using r5::edb::StatementKind;

namespace {

// One rewrite rule: its name, shown by SCOPED_TRACE, the Oracle input and the exact SQLite text
// expected.
struct Case {
    const char* rule;
    const char* oracle;
    const char* sqlite;
};

// The expected texts are tokens joined by single spaces, with names and bind variables upper-cased
// while quoted literals and identifiers keep their case. A dotted name followed by parentheses
// becomes one quoted name, known or not; without parentheses it stays split unless it is a known
// routine such as GET_EMPRESA, which gains "( )". A || chain becomes a single ORA_CONCAT over all
// its operands, binding looser than * and unary minus but tighter than =.
const Case kCases[] = {
    {"case folding", "select a.x, :Chave from t a where b = :chave",
     "SELECT A . X , :CHAVE FROM T A WHERE B = :CHAVE"},
    {"literals kept", "select 'Não' \"Descrição\" from dual",
     "SELECT 'Não' \"Descrição\" FROM DUAL"},
    {"comments dropped", "select /*PRG#8423*/ 1 -- x\n from dual /*AND*/", "SELECT 1 FROM DUAL"},
    {"empty literal", "select nvl('', 'x') from dual", "SELECT NVL ( NULL , 'x' ) FROM DUAL"},
    {"delete without from", "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave",
     "DELETE FROM KORVA . CLAUSULA_IN WHERE CHAVE = :CHAVE"},
    {"delete with from", "delete from t", "DELETE FROM T"},
    {"bare routine", "SELECT 1 FROM X WHERE C = KORVA.PKG_KORVA.GET_EMPRESA",
     "SELECT 1 FROM X WHERE C = \"KORVA.PKG_KORVA.GET_EMPRESA\" ( )"},
    {"routine call", "select korva.permissao_empresa( e.codigo) from e",
     "SELECT \"KORVA.PERMISSAO_EMPRESA\" ( E . CODIGO ) FROM E"},
    {"unknown package call", "select a.b.c(1) from dual", "SELECT \"A.B.C\" ( 1 ) FROM DUAL"},
    {"schema.table kept", "select x.y.z from x.y", "SELECT X . Y . Z FROM X . Y"},
    {"sysdate", "SELECT SYSDATE \"Data\" FROM DUAL", "SELECT SYSDATE ( ) \"Data\" FROM DUAL"},
    {"user", "select trim(user) from dual", "SELECT TRIM ( KORVA_SESSION_USER ( ) ) FROM DUAL"},
    {"listagg within group", "select listagg(c, ',') within group (order by c) from t",
     "SELECT LISTAGG ( C , ',' ) FROM T"},
    {"concat two", "select a || b from t", "SELECT ORA_CONCAT ( A , B ) FROM T"},
    {"concat chain with calls", "select '( ' || l.seq || ' )' || f(l.id, 2) x from l",
     "SELECT ORA_CONCAT ( '( ' , L . SEQ , ' )' , F ( L . ID , 2 ) ) X FROM L"},
    {"concat binds looser than *", "select a * 2 || b from t",
     "SELECT ORA_CONCAT ( A * 2 , B ) FROM T"},
    {"concat in parens and case", "select (a || b), case when x then y end || z from t",
     "SELECT ( ORA_CONCAT ( A , B ) ) , ORA_CONCAT ( CASE WHEN X THEN Y END , Z ) FROM T"},
    {"concat nested", "select f(a || b) || c from t",
     "SELECT ORA_CONCAT ( F ( ORA_CONCAT ( A , B ) ) , C ) FROM T"},
    {"concat unary minus", "select 'n' || -1 from t", "SELECT ORA_CONCAT ( 'n' , - 1 ) FROM T"},
    {"concat beside comparison", "where a || b = c || d",
     "WHERE ORA_CONCAT ( A , B ) = ORA_CONCAT ( C , D )"},
    {"procedure block", "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
     "SELECT \"KORVA.PKG_KORVA.SET_EMPRESA\" ( :EMPRESA )"},
    {"procedure block without arguments", "BEGIN KORVA.SET_NLS_PARAMETERS; END;",
     "SELECT \"KORVA.SET_NLS_PARAMETERS\" ( )"},
};

// Only the rewritten text is compared here; the statement kind is checked in the next test.
TEST(OracleRewrite, EachRule) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(rewriteOracleSql(QString::fromUtf8(c.oracle)).sql, QString::fromUtf8(c.sqlite));
    }
}

// SET ROLE is parsed rather than rewritten: the role name is upper-cased, while the password keeps
// its case and loses its double quotes.
TEST(OracleRewrite, KindsOfStatement) {
    EXPECT_EQ(rewriteOracleSql("select 1 from dual").kind, StatementKind::Query);
    EXPECT_EQ(rewriteOracleSql("begin korva.set_nls_parameters; end;").kind,
              StatementKind::ProcedureCall);
    const auto role = rewriteOracleSql("SET ROLE korva_user IDENTIFIED BY Ab12Cd");
    EXPECT_EQ(role.kind, StatementKind::SetRole);
    EXPECT_EQ(role.roleName, "KORVA_USER");
    EXPECT_EQ(role.rolePassword, "Ab12Cd");  // passwords keep their case
    EXPECT_EQ(rewriteOracleSql("SET ROLE KORVA_USER IDENTIFIED BY \"9xy\"").rolePassword, "9xy");
}

// Each input must throw DatabaseError whose message begins with the given prefix, so the message
// may carry more after it. Division, the outer-join marker, || beside a binary + or - on either
// side, more than one statement, a block holding anything but one procedure call, and SET ROLE
// without a password are all refused.
TEST(OracleRewrite, UnknownConstructsAreRefused) {
    const struct {
        const char* sql;
        const char* message;
    } refused[] = {
        {"select * from a, b where a.x = b.x(+)",
         "ORA-03001: unimplemented feature: the outer-join operator (+)"},
        {"select 10/4 from dual", "ORA-03001: unimplemented feature: the division operator /"},
        {"select a + b || c from t",
         "ORA-03001: unimplemented feature: || next to a binary + or -"},
        {"select a || b - c from t",
         "ORA-03001: unimplemented feature: || next to a binary + or -"},
        {"select 1 from dual; select 2 from dual", "ORA-00911: invalid character"},
        {"begin x := 1; end;", "ORA-03001: unimplemented feature: PL/SQL other than"},
        {"begin korva.nothing(1); end;", "PLS-00201: identifier 'KORVA.NOTHING' must be declared"},
        {"begin korva.permissao_empresa(1); end;",
         "PLS-00221: 'KORVA.PERMISSAO_EMPRESA' is not a procedure"},
        {"begin korva.set_nls_parameters; korva.set_nls_parameters; end;", "ORA-03001"},
        {"declare x number; begin null; end;",
         "ORA-03001: unimplemented feature: PL/SQL declarations"},
        {"set role korva_user", "ORA-03001: unimplemented feature: SET ROLE other than"},
        {"select 'abc from dual", "ORA-01756: quoted string not properly terminated"},
        {"select 1 /* open", "ORA-01742: comment not properly terminated"},
        {"", "ORA-00900: invalid SQL statement"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.sql);
        // If rewriteOracleSql returns, ADD_FAILURE records that the input was accepted; an
        // exception of another type is not caught here and gtest reports it.
        try {
            rewriteOracleSql(r.sql);
            ADD_FAILURE() << "accepted";
        } catch (const r5::data::DatabaseError& e) {
            EXPECT_TRUE(e.message().startsWith(r.message)) << e.message().toStdString();
        }
    }
}

TEST(OracleRewrite, TraceMasksTheRolePassword) {
    // maskSecrets replaces what follows IDENTIFIED BY with eight asterisks and leaves text without
    // it unchanged.
    EXPECT_EQ(r5::edb::maskSecrets("SET ROLE KORVA_USER IDENTIFIED BY SECRET123"),
              "SET ROLE KORVA_USER IDENTIFIED BY ********");
    EXPECT_EQ(r5::edb::maskSecrets("select 1 from dual"), "select 1 from dual");
}

}  // namespace
