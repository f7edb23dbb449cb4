// Lookup search texts: the typed value never enters the statement text, whatever it holds
// (the statement is the one made for an empty value), it is bound folded and trimmed, and
// the statement rewrites for the embedded database. A typed column name is one quoted name.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "dataaccess/db_error.h"
#include "lookup/search_condition.h"
#include "oraclesql/oracle_rewrite.h"
#include "oraclesql/sql_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace r5::lookup;
    if (size < 1) return 0;
    const QStringList operators = operatorItems();
    const QString op = operators[data[0] % operators.size()];
    const auto caseOption = static_cast<CaseOption>((data[0] / 16) % 3);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    const Predicate p = searchClause(QStringLiteral("NOME"), caseOption, op, text);
    if (p.condition != searchClause(QStringLiteral("NOME"), caseOption, op, QString()).condition)
        std::abort();
    const QString folded = caseOption == CaseOption::Upper   ? text.toUpper()
                           : caseOption == CaseOption::Lower ? text.toLower()
                                                             : text;
    if (!p.value.contains(trimBlanksAndControls(folded))) std::abort();
    try {
        r5::oraclesql::rewriteOracleSql("SELECT NOME FROM T " + p.condition,
                                        r5::oraclesql::Dialect::SQLite);
    } catch (const r5::data::DatabaseError&) {
        std::abort();  // the clause is the dialog's own text: it always rewrites
    }
    try {
        const auto tokens = r5::oraclesql::tokenize(quoteIdentifier(text));
        if (tokens.size() != 1 || tokens[0].kind != r5::oraclesql::TokenKind::QuotedName)
            std::abort();
    } catch (const r5::data::DatabaseError&) {
        std::abort();
    }
    return 0;
}
