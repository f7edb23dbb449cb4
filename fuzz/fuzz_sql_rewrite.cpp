// The Oracle SQL rewrite: any text is tokenized and rewritten for both targets or refused
// with DatabaseError; a rewritten SQLite statement is prepared by SQLite without harm.
#include <sqlite3.h>

#include <QString>
#include <cstdint>
#include <cstdlib>

#include "dataaccess/db_error.h"
#include "oraclesql/oracle_rewrite.h"
#include "oraclesql/sql_tokens.h"

namespace {

// One in-memory SQLite database, opened on the first call, serves every input; the prepare's
// outcome is ignored, and sqlite3_finalize on a null statement does nothing.
void prepareOnce(const QString& sql) {
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        return handle;
    }();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
    sqlite3_finalize(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace r5::oraclesql;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    try {
        // A DatabaseError from tokenize skips the parenthesis and round-trip checks.
        const Tokens tokens = tokenize(sql);
        for (int i = 0; i < static_cast<int>(tokens.size()); ++i) {
            if (!tokens[i].isSymbol("(")) continue;
            // Every "(" with a match must be reached again by matching backward from that match.
            const int match = matchingParen(tokens, i);
            if (match >= 0 && matchingParenBackward(tokens, match) != i) std::abort();
        }
        // Joined tokens tokenize to the same tokens.
        const Tokens again = tokenize(joinTokens(tokens));
        if (again.size() != tokens.size()) std::abort();
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (again[i].kind != tokens[i].kind || again[i].text != tokens[i].text) std::abort();
    } catch (const r5::data::DatabaseError&) {
    }
    // Run on any text, tokenizable or not; its result is not checked.
    maskSecrets(sql);
    // Each dialect's refusal is caught on its own, so one failing does not skip the other.
    for (const Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        try {
            const RewrittenStatement r = rewriteOracleSql(sql, dialect);
            // Statements of kind SetRole are rewritten but never prepared.
            if (dialect == Dialect::SQLite && r.kind != StatementKind::SetRole) prepareOnce(r.sql);
        } catch (const r5::data::DatabaseError&) {
        }
    }
    return 0;
}
