#pragma once
// The token-level rewrite that lets SQLite run the Oracle SQL the library speaks.
// Each rule is small and explicit; a construct no rule knows fails with an
// Oracle-style error instead of being guessed at.
//
// Rules, in the order they apply:
//  1. words and ":name" parameters are upper-cased (Oracle folds unquoted names);
//  2. the literal '' becomes NULL (Oracle: a zero-length text is NULL);
//  3. "(+)", "/" (SQLite divides whole numbers as integers), ";", ":=" and "=>" are refused;
//  4. "DELETE t WHERE ..." gains its FROM;
//  5. a package routine's dotted name becomes a call of the function registered under
//     that quoted name, with "()" added when written bare (KORVA.PKG_KORVA.GET_EMPRESA);
//     an unknown three-part name followed by "(" is called the same way and fails as undeclared;
//  6. bare SYSDATE and USER become SYSDATE() and KORVA_SESSION_USER();
//  7. "LISTAGG(...) WITHIN GROUP (ORDER BY ...)" loses its WITHIN GROUP clause;
//  8. "a || b || c" becomes ORA_CONCAT(a, b, c) (NULL operands skipped); mixing || with
//     binary + or - without parentheses is refused (Oracle gives them equal precedence);
//  9. "BEGIN pkg.proc(args); END;" becomes "SELECT "PKG.PROC"(args)";
// 10. "SET ROLE r IDENTIFIED BY p" is recognised and handled by the session, not SQLite.
#include <QString>

#include "embeddeddb/sql_tokens.h"

namespace r5::edb {

enum class StatementKind { Query, ProcedureCall, SetRole };

struct RewrittenStatement {
    StatementKind kind = StatementKind::Query;
    QString sql;           // SQLite text (Query and ProcedureCall)
    QString roleName;      // SetRole
    QString rolePassword;  // SetRole
};

RewrittenStatement rewriteOracleSql(const QString& oracleSql);
// The statement with a SET ROLE password replaced by asterisks (for the trace).
QString maskSecrets(const QString& oracleSql);

}  // namespace r5::edb
