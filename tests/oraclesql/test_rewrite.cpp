// Each rewrite rule on its own: Oracle text in, the SQLite and PostgreSQL texts out (or a
// clear refusal, the same on both).
#include <gtest/gtest.h>

#include "dataaccess/db_error.h"
#include "oraclesql/oracle_rewrite.h"
#include "support/qt_printers.h"

using r5::oraclesql::Dialect;
using r5::oraclesql::StatementKind;

namespace {
// Defaults to SQLite so tests that only read the statement kind or role fields need no dialect; it
// forwards as is, so any DatabaseError thrown by rewriteOracleSql reaches the test.
r5::oraclesql::RewrittenStatement rewrite(const QString& sql, Dialect d = Dialect::SQLite) {
    return r5::oraclesql::rewriteOracleSql(sql, d);
}
}  // namespace

namespace {

// One row of the rule table: a label that becomes the failure trace, the Oracle input, and the
// exact text expected on each target, all as UTF-8 C strings converted where they are used.
struct Case {
    const char* rule;
    const char* oracle;
    const char* sqlite;
    const char* postgres;
};

// The expected texts show the rewriter's output form: keywords and unquoted names upper-cased,
// tokens joined by single spaces, quoted literals and quoted identifiers kept as written, comments
// removed, '' turned into NULL. On SQLite a dotted routine becomes one quoted identifier and binds
// keep their names. On PostgreSQL the dot before a packaged routine's name becomes "__", binds
// become $n, and DUAL and CLAUSULA_IN move to other schemas. For example "a || b" gives ORA_CONCAT
// ( A , B ) on SQLite and NULLIF ( CONCAT ( A , B ) , '' ) on PostgreSQL, so an all-empty result
// is NULL on both.
const Case kCases[] = {
    {"case folding", "select a.x, :Chave from t a where b = :chave",
     "SELECT A . X , :CHAVE FROM T A WHERE B = :CHAVE", "SELECT A . X , $1 FROM T A WHERE B = $1"},
    {"literals kept", "select 'Não' \"Descrição\" from dual",
     "SELECT 'Não' \"Descrição\" FROM DUAL", "SELECT 'Não' \"Descrição\" FROM ORACLE.DUAL"},
    {"comments dropped", "select /*PRG#8423*/ 1 -- x\n from dual /*AND*/", "SELECT 1 FROM DUAL",
     "SELECT 1 FROM ORACLE.DUAL"},
    {"empty literal", "select nvl('', 'x') from t", "SELECT NVL ( NULL , 'x' ) FROM T",
     "SELECT COALESCE ( NULL , 'x' ) FROM T"},
    {"delete without from", "DELETE KORVA.CLAUSULA_IN WHERE CHAVE = :Chave",
     "DELETE FROM KORVA . CLAUSULA_IN WHERE CHAVE = :CHAVE",
     "DELETE FROM PG_TEMP.CLAUSULA_IN WHERE CHAVE = $1"},
    {"delete with from", "delete from t", "DELETE FROM T", "DELETE FROM T"},
    {"bare routine", "SELECT 1 FROM X WHERE C = KORVA.PKG_KORVA.GET_EMPRESA",
     "SELECT 1 FROM X WHERE C = \"KORVA.PKG_KORVA.GET_EMPRESA\" ( )",
     "SELECT 1 FROM X WHERE C = KORVA.PKG_KORVA__GET_EMPRESA ( )"},
    {"routine call", "select korva.permissao_empresa( e.codigo) from e",
     "SELECT \"KORVA.PERMISSAO_EMPRESA\" ( E . CODIGO ) FROM E",
     "SELECT KORVA.PERMISSAO_EMPRESA ( E . CODIGO ) FROM E"},
    {"unknown package call", "select a.b.c(1) from t", "SELECT \"A.B.C\" ( 1 ) FROM T",
     "SELECT A.B__C ( 1 ) FROM T"},
    {"schema.table kept", "select x.y.z from x.y", "SELECT X . Y . Z FROM X . Y",
     "SELECT X . Y . Z FROM X . Y"},
    {"sysdate", "SELECT SYSDATE \"Data\" FROM T", "SELECT SYSDATE ( ) \"Data\" FROM T",
     "SELECT DATE_TRUNC ( 'second' , LOCALTIMESTAMP ) \"Data\" FROM T"},
    {"user", "select trim(user) from t", "SELECT TRIM ( KORVA_SESSION_USER ( ) ) FROM T",
     "SELECT KORVA_ORA.TRIM ( KORVA_ORA.LOGON_USER ( ) ) FROM T"},
    {"listagg within group", "select listagg(c, ',') within group (order by c) from t",
     "SELECT ORA_LISTAGG_ORDERED ( C , 0 , C , ',' ) FROM T",
     "SELECT STRING_AGG ( CAST ( C AS TEXT ) , ',' ORDER BY C ) FROM T"},
    {"listagg within group descending",
     "select listagg(trim(c)) within group (order by f(c, 2) desc) from t",
     "SELECT ORA_LISTAGG_ORDERED ( F ( C , 2 ) , 1 , TRIM ( C ) ) FROM T",
     "SELECT STRING_AGG ( CAST ( KORVA_ORA.TRIM ( C ) AS TEXT ) , '' ORDER BY F ( C , 2 ) DESC ) "
     "FROM T"},
    {"listagg without separator", "select listagg(f(c, 1)) from t",
     "SELECT LISTAGG ( F ( C , 1 ) ) FROM T",
     "SELECT STRING_AGG ( CAST ( F ( C , 1 ) AS TEXT ) , '' ) FROM T"},
    {"concat two", "select a || b from t", "SELECT ORA_CONCAT ( A , B ) FROM T",
     "SELECT NULLIF ( CONCAT ( A , B ) , '' ) FROM T"},
    {"concat chain with calls", "select '( ' || l.seq || ' )' || f(l.id, 2) x from l",
     "SELECT ORA_CONCAT ( '( ' , L . SEQ , ' )' , F ( L . ID , 2 ) ) X FROM L",
     "SELECT NULLIF ( CONCAT ( '( ' , L . SEQ , ' )' , F ( L . ID , 2 ) ) , '' ) X FROM L"},
    {"concat binds looser than *", "select a * 2 || b from t",
     "SELECT ORA_CONCAT ( A * 2 , B ) FROM T",
     "SELECT NULLIF ( CONCAT ( A * 2 , B ) , '' ) FROM T"},
    {"concat in parens and case", "select (a || b), case when x then y end || z from t",
     "SELECT ( ORA_CONCAT ( A , B ) ) , ORA_CONCAT ( CASE WHEN X THEN Y END , Z ) FROM T",
     "SELECT ( NULLIF ( CONCAT ( A , B ) , '' ) ) , "
     "NULLIF ( CONCAT ( CASE WHEN X THEN Y END , Z ) , '' ) FROM T"},
    {"concat nested", "select f(a || b) || c from t",
     "SELECT ORA_CONCAT ( F ( ORA_CONCAT ( A , B ) ) , C ) FROM T",
     "SELECT NULLIF ( CONCAT ( F ( NULLIF ( CONCAT ( A , B ) , '' ) ) , C ) , '' ) FROM T"},
    {"concat unary minus", "select 'n' || -1 from t", "SELECT ORA_CONCAT ( 'n' , - 1 ) FROM T",
     "SELECT NULLIF ( CONCAT ( 'n' , - 1 ) , '' ) FROM T"},
    {"concat beside comparison", "where a || b = c || d",
     "WHERE ORA_CONCAT ( A , B ) = ORA_CONCAT ( C , D )",
     "WHERE NULLIF ( CONCAT ( A , B ) , '' ) = NULLIF ( CONCAT ( C , D ) , '' )"},
    {"procedure block", "BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;",
     "SELECT \"KORVA.PKG_KORVA.SET_EMPRESA\" ( :EMPRESA )",
     "SELECT KORVA.PKG_KORVA__SET_EMPRESA ( $1 )"},
    {"procedure block without arguments", "BEGIN KORVA.SET_NLS_PARAMETERS; END;",
     "SELECT \"KORVA.SET_NLS_PARAMETERS\" ( )", "SELECT KORVA.SET_NLS_PARAMETERS ( )"},
    {"text built-ins", "select ltrim(d.n, '0'), substr(x, 1, 2), to_char(s) from d",
     "SELECT LTRIM ( D . N , '0' ) , SUBSTR ( X , 1 , 2 ) , TO_CHAR ( S ) FROM D",
     "SELECT KORVA_ORA.LTRIM ( D . N , '0' ) , KORVA_ORA.SUBSTR ( X , 1 , 2 ) , "
     "KORVA_ORA.TO_CHAR ( S ) FROM D"},
    {"decode", "select decode(a, 1, 'x', 'y') from t", "SELECT DECODE ( A , 1 , 'x' , 'y' ) FROM T",
     "SELECT CASE WHEN A IS NOT DISTINCT FROM 1 THEN 'x' ELSE 'y' END FROM T"},
    {"decode nested, without default", "select decode(f(a, b), 1, decode(c, null, 2)) from t",
     "SELECT DECODE ( F ( A , B ) , 1 , DECODE ( C , NULL , 2 ) ) FROM T",
     "SELECT CASE WHEN F ( A , B ) IS NOT DISTINCT FROM 1 THEN "
     "CASE WHEN C IS NOT DISTINCT FROM NULL THEN 2 END END FROM T"},
    {"minus", "select a from t minus select a from u", "SELECT A FROM T MINUS SELECT A FROM U",
     "SELECT A FROM T EXCEPT SELECT A FROM U"},
    {"clausula_in rows of the session", "select k.caracter from korva.clausula_in k",
     "SELECT K . CARACTER FROM KORVA . CLAUSULA_IN K",
     "SELECT K . CARACTER FROM PG_TEMP.CLAUSULA_IN K"},
};

// Both dialects are checked from the same input, and SCOPED_TRACE puts the rule label on any
// failure so one table row can be found among many.
TEST(OracleRewrite, EachRuleOnEachTarget) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        const QString oracle = QString::fromUtf8(c.oracle);
        EXPECT_EQ(rewrite(oracle, Dialect::SQLite).sql, QString::fromUtf8(c.sqlite));
        EXPECT_EQ(rewrite(oracle, Dialect::PostgreSQL).sql, QString::fromUtf8(c.postgres));
    }
}

// Binds are numbered by first appearance after upper-casing: :b gives B as $1, :a gives A as $2,
// :B matches B again as $1. parameters lists the names in $ order, so a caller binds values by
// position from it.
TEST(OracleRewrite, ServerParametersAreNumberedByName) {
    const auto s = rewrite("select :b, :a from t where x = :B", Dialect::PostgreSQL);
    EXPECT_EQ(s.sql, "SELECT $1 , $2 FROM T WHERE X = $1");
    EXPECT_EQ(s.parameters, QStringList({"B", "A"}));
}

// For SET ROLE the role name is upper-cased like any identifier, while the password keeps its case
// and loses its double quotes, so a password beginning with a digit can be given quoted.
TEST(OracleRewrite, KindsOfStatement) {
    EXPECT_EQ(rewrite("select 1 from dual").kind, StatementKind::Query);
    EXPECT_EQ(rewrite("begin korva.set_nls_parameters; end;").kind, StatementKind::ProcedureCall);
    const auto role = rewrite("SET ROLE korva_user IDENTIFIED BY Ab12Cd");
    EXPECT_EQ(role.kind, StatementKind::SetRole);
    EXPECT_EQ(role.roleName, "KORVA_USER");
    EXPECT_EQ(role.rolePassword, "Ab12Cd");  // passwords keep their case
    EXPECT_EQ(rewrite("SET ROLE KORVA_USER IDENTIFIED BY \"9xy\"").rolePassword, "9xy");
}

// Every refusal must throw DatabaseError, and only the start of its message is compared, so text
// after the Oracle-style code may change. The cases cover the outer-join and division operators,
// || beside a binary + or -, two statements, PL/SQL beyond one known procedure call, a function
// called as a procedure, declarations, SET ROLE without IDENTIFIED BY, unterminated literals and
// comments, and empty input.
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
    // The whole table runs once per dialect, since both targets must refuse the same inputs with
    // the same codes.
    for (const Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        for (const auto& r : refused) {
            SCOPED_TRACE(r.sql);
            try {
                rewrite(r.sql, d);
                // ADD_FAILURE and not FAIL, so an accepted statement is reported and the loop goes
                // on to the remaining cases.
                ADD_FAILURE() << "accepted";
            } catch (const r5::data::DatabaseError& e) {
                // On a mismatch the actual message is printed beside the failure.
                EXPECT_TRUE(e.message().startsWith(r.message)) << e.message().toStdString();
            }
        }
    }
}

// SQLite's LISTAGG takes one ordering value.
TEST(OracleRewrite, ListaggOrderedByMoreThanOneValueIsRefusedOnTheEmbeddedDatabase) {
    // Two keys, a NULLS clause and an empty ORDER BY are each refused on SQLite. As kCases shows,
    // only one plain key is accepted there: ORA_LISTAGG_ORDERED takes that key, 0 for ascending or
    // 1 for DESC, the value, then the separator when given.
    for (const char* sql : {"select listagg(c) within group (order by a, b) from t",
                            "select listagg(c) within group (order by a nulls first) from t",
                            "select listagg(c) within group (order by) from t"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(rewrite(sql, Dialect::SQLite), r5::data::DatabaseError);
    }
}

// A nine-character password comes out as eight asterisks, so the mask has a fixed width and does
// not give away the length. Other statements come back exactly as given, lower case included.
TEST(OracleRewrite, TraceMasksTheRolePassword) {
    EXPECT_EQ(r5::oraclesql::maskSecrets("SET ROLE KORVA_USER IDENTIFIED BY SECRET123"),
              "SET ROLE KORVA_USER IDENTIFIED BY ********");
    EXPECT_EQ(r5::oraclesql::maskSecrets("select 1 from dual"), "select 1 from dual");
}

}  // namespace
