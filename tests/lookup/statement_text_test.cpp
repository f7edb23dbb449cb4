// The lookup statements: search conditions, markers, ordering and the active-state line.
#include "lookup/statement_text.h"

#include <gtest/gtest.h>

#include "lookup/search_condition.h"
#include "support/qt_printers.h"

using namespace r5::lookup;

// One case per operator: its name, the typed text, the expected condition text and the expected
// bound value.
struct PredicateCase {
    const char* op;
    const char* typed;
    const char* condition;
    const char* bound;
};

// Typed text is trimmed of spaces, tabs and newlines. The LIKE operators wrap it in "%" and leave
// typed wildcards as they are. The text goes only into the bound :PESQUISA value, so quotes never
// enter the condition text.
TEST(Predicado, EachOperatorBindsTheTrimmedValue) {
    const PredicateCase cases[] = {
        {"Contendo", "  boi\t", "LIKE :PESQUISA ", "%boi%"},
        {"Iniciado", "B", "LIKE :PESQUISA ", "B%"},
        {"Finalizado", "B", "LIKE :PESQUISA ", "%B"},
        {"Contendo", "", "LIKE :PESQUISA ", "%%"},
        {"Contendo", "a_b%", "LIKE :PESQUISA ", "%a_b%%"},  // typed wildcards stay wildcards
        {"=", "O'Brien", "= :PESQUISA ", "O'Brien"},
        {"<>", "x' OR '1'='1", "<> :PESQUISA ", "x' OR '1'='1"},
        {">=", "\n10 ", ">= :PESQUISA ", "10"},
    };
    for (const auto& c : cases) {
        const Predicate p = Predicado(c.op, c.typed);
        EXPECT_EQ(p.condition, QString(c.condition)) << c.op << " " << c.typed;
        EXPECT_EQ(p.value, QString(c.bound)) << c.op << " " << c.typed;
    }
}

// Upper and Lower wrap the quoted column and fold the bound value the same way, including accented
// letters. Identical leaves both as they are. A double quote inside a column name is doubled.
TEST(SearchClause, CaseOptionFoldsColumnAndValue) {
    EXPECT_EQ(searchClause("Descrição", CaseOption::Upper, "Contendo", "ção"),
              (Predicate{"WHERE Upper(\"Descrição\") LIKE :PESQUISA ", "%ÇÃO%"}));
    EXPECT_EQ(searchClause("Destino", CaseOption::Lower, "=", "AbC"),
              (Predicate{"WHERE Lower(\"Destino\") = :PESQUISA ", "abc"}));
    EXPECT_EQ(searchClause("A\"B", CaseOption::Identical, "Iniciado", "x"),
              (Predicate{"WHERE \"A\"\"B\" LIKE :PESQUISA ", "x%"}));
}

// The user statement becomes derived table T, followed by two marker lines. Each setSearchClause
// replaces the line after the WHERE marker rather than adding another. The active-state line tests
// ATIVO = 1 for active only and ATIVO = 0 for inactive only.
TEST(StatementText, MultiSelectSearchKeepsOneClauseAndAppendsTheActiveLine) {
    QStringList lines = multiSelectBaseStatement("SELECT 0 SEL FROM X");
    EXPECT_EQ(lines, (QStringList{"SELECT T.*  FROM (", "SELECT 0 SEL FROM X", ") T ",
                                  "/* Clausula WHERE */", "/* Clausula ORDER BY */"}));
    setSearchClause(lines, "WHERE a ");
    setSearchClause(lines, "WHERE b ");
    lines.append(activeStateLine("ATIVO", true, false));
    EXPECT_EQ(lines.mid(3), (QStringList{"/* Clausula WHERE */", "WHERE b ",
                                         "/* Clausula ORDER BY */", " AND ATIVO = 1 "}));
    EXPECT_EQ(activeStateLine("ATIVO", false, true), QString(" AND ATIVO = 0 "));
    // With both states wanted there is no filter, so the line is empty.
    EXPECT_EQ(activeStateLine("ATIVO", true, true), QString());
}

// The order field is trimmed and quoted, and each setter replaces only the line after its own
// marker. With an empty order field the base has five lines, and setOrderBy appends a sixth, so
// ordered ends with 6 lines. Embedded double quotes are doubled.
TEST(StatementText, SearchAndOrderingReplaceOnlyTheirOwnPart) {
    QStringList lines = recordLookupBaseStatement("SELECT * FROM X", "  Nome ");
    EXPECT_EQ(lines.last(), QString("ORDER BY \"Nome\""));
    setSearchClause(lines, "WHERE s1 ");
    setOrderBy(lines, "Có\"digo");
    setSearchClause(lines, "WHERE s2 ");
    setOrderBy(lines, "Nome");
    EXPECT_EQ(lines, (QStringList{"SELECT * FROM (", "SELECT * FROM X", ")", "/* Clausula WHERE */",
                                  "WHERE s2 ", "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));
    QStringList ordered = recordLookupBaseStatement("S", "");
    setOrderBy(ordered, "Có\"digo");
    EXPECT_EQ(ordered.last(), QString("ORDER BY \"Có\"\"digo\""));
    EXPECT_EQ(ordered.size(), 6);
}
