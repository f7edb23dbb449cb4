#pragma once
// The token-level rewrite that lets a target database (the embedded SQLite store or a
// PostgreSQL server) run the Oracle SQL the library speaks. One tokenizer, then rules;
// where the targets differ, each rule has one small form per dialect. A construct no
// rule knows fails with an Oracle-style error instead of being guessed at.
//
// Rules, in the order they apply (PostgreSQL's form after "PG:"):
//  1. words and ":name" parameters are upper-cased (Oracle folds unquoted names);
//  2. the literal '' becomes NULL (Oracle: a zero-length text is NULL);
//  3. "(+)", "/" (SQLite divides whole numbers as integers), ";", ":=" and "=>" are refused;
//  4. "DELETE t WHERE ..." gains its FROM;
//  5. a package routine's dotted name becomes a call of the function registered under
//     that quoted name, with "()" added when written bare (KORVA.PKG_KORVA.GET_EMPRESA);
//     an unknown three-part name followed by "(" is called the same way and fails as undeclared;
//     PG: SCHEMA.PACKAGE.ROUTINE is the function SCHEMA.PACKAGE__ROUTINE;
//  6. bare SYSDATE and USER become SYSDATE() and KORVA_SESSION_USER();
//     PG: the local time truncated to the second, and KORVA_ORA.LOGON_USER();
//  7. "LISTAGG(...) WITHIN GROUP (ORDER BY ...)" loses its WITHIN GROUP clause;
//     PG: STRING_AGG(CAST(x AS TEXT), sep ORDER BY ...);
//  8. "a || b || c" becomes ORA_CONCAT(a, b, c) (NULL operands skipped); mixing || with
//     binary + or - without parentheses is refused (Oracle gives them equal precedence);
//     PG: NULLIF(CONCAT(a, b, c), '') (CONCAT skips NULLs; an empty result is NULL);
//  9. "BEGIN pkg.proc(args); END;" becomes "SELECT "PKG.PROC"(args)";
// 10. "SET ROLE r IDENTIFIED BY p" is recognised and handled by the session, not SQLite.
// PostgreSQL only:
// 11. Oracle built-ins whose results differ become the server's KORVA_ORA functions
//     (TRIM, LTRIM, RTRIM, SUBSTR, REPLACE, TO_CHAR, TO_NUMBER, TRUNC: an empty result is
//     NULL); NVL becomes COALESCE, DUAL orafce's ORACLE.DUAL, MINUS EXCEPT;
//     DECODE(e, s1, r1, ..., d) becomes CASE WHEN e IS NOT DISTINCT FROM s1 THEN r1 ... ELSE d END;
// 12. KORVA.CLAUSULA_IN is the session's temporary table PG_TEMP.CLAUSULA_IN;
// 13. ":name" parameters become $1, $2 ... (one number per distinct name).
#include <QString>
#include <QStringList>

#include "oraclesql/sql_tokens.h"

namespace r5::oraclesql {

enum class Dialect { SQLite, PostgreSQL };

enum class StatementKind { Query, ProcedureCall, SetRole };

struct RewrittenStatement {
    StatementKind kind = StatementKind::Query;
    QString sql;             // the target's text (Query and ProcedureCall)
    QString roleName;        // SetRole
    QString rolePassword;    // SetRole
    QStringList parameters;  // PostgreSQL: the name bound to $1, $2 ... (upper case, no colon)
};

RewrittenStatement rewriteOracleSql(const QString& oracleSql, Dialect dialect);
// The statement with a SET ROLE password replaced by asterisks (for the trace).
QString maskSecrets(const QString& oracleSql);

}  // namespace r5::oraclesql
