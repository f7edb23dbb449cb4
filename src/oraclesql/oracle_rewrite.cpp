/*
 * Turns one Oracle statement into text for SQLite or PostgreSQL by tokenizing it once and passing
 * the token list through a fixed chain of token rewrites. rewriteOracleSql upper-cases words
 * first, then sends SET ROLE to parseSetRole, BEGIN blocks to rewriteBlock, and everything else to
 * rewriteExpressionRules. That chain refuses some symbols, adds DELETE's FROM, renames routines,
 * applies the dialect's LISTAGG, DECODE and parameter rules, and rewrites || chains last. The ||
 * rewrite works inside out: rewriteGroups recurses into every parenthesised group and CASE ... END
 * before the outer level is scanned. Constructs outside the handled forms throw a DatabaseError
 * with an Oracle-style code.
 */
#include "oraclesql/oracle_rewrite.h"

#include <QSet>

#include "dataaccess/db_error.h"
#include "oraclesql/routine_catalog.h"

namespace r5::oraclesql {

using r5::data::DatabaseError;

namespace {

// Every refusal goes through here, so all of them share the ORA-03001 prefix; because it never
// returns, callers such as matchingEnd can end without a return statement.
[[noreturn]] void unsupported(const QString& what) {
    throw DatabaseError("ORA-03001: unimplemented feature: " + what);
}

Token word(const QString& text) { return {TokenKind::Word, text}; }
Token symbol(const char* text) { return {TokenKind::Symbol, QString::fromLatin1(text)}; }

// Words that end or start an expression; never an operand of ||.
const QSet<QString>& reservedWords() {
    // Built once on first use and compared against upper-case text, so it matches only because
    // normaliseCase has already run.
    static const QSet<QString> words = {
        "SELECT", "DISTINCT", "ALL",    "FROM",   "WHERE",  "AND",   "OR",        "NOT",
        "AS",     "ON",       "JOIN",   "LEFT",   "RIGHT",  "INNER", "OUTER",     "FULL",
        "CROSS",  "GROUP",    "BY",     "ORDER",  "HAVING", "UNION", "INTERSECT", "MINUS",
        "EXCEPT", "WHEN",     "THEN",   "ELSE",   "END",    "CASE",  "IS",        "IN",
        "LIKE",   "BETWEEN",  "ESCAPE", "EXISTS", "ASC",    "DESC",  "NULLS",     "SET",
        "VALUES", "INTO",     "INSERT", "UPDATE", "DELETE", "OVER",  "PARTITION", "WITHIN",
        "USING",  "WITH"};
    return words;
}

bool isOperandWord(const Token& t) {
    // NULL counts as an operand even though it is a keyword, so 'A' || NULL still finds its right
    // operand; any other unreserved word, such as a column or function name, counts too.
    return t.kind == TokenKind::Word && (t.text == "NULL" || !reservedWords().contains(t.text));
}
bool isAtom(const Token& t) {
    return t.kind == TokenKind::String || t.kind == TokenKind::Number ||
           t.kind == TokenKind::Parameter || t.kind == TokenKind::QuotedName || isOperandWord(t);
}
bool isName(const Token& t) { return t.kind == TokenKind::QuotedName || isOperandWord(t); }
// True when the token can end an operand, so that a following + or - is binary.
bool endsOperand(const Token& t) { return isAtom(t) || t.isSymbol(")") || t.isWord("END"); }

// Scans forward from the CASE at caseAt, counting nested CASE/END pairs; in CASE WHEN x THEN CASE
// ... END END it returns the second END. A missing END throws instead of returning -1.
int matchingEnd(const Tokens& t, int caseAt) {
    int depth = 0;
    for (int i = caseAt; i < int(t.size()); ++i) {
        if (t[i].isWord("CASE")) ++depth;
        if (t[i].isWord("END") && --depth == 0) return i;
    }
    unsupported("CASE without END");
}

// The backward twin of matchingEnd, used when an operand ending in END has to be walked back to
// its CASE.
int matchingCase(const Tokens& t, int endAt) {
    int depth = 0;
    for (int i = endAt; i >= 0; --i) {
        if (t[i].isWord("END")) ++depth;
        if (t[i].isWord("CASE") && --depth == 0) return i;
    }
    unsupported("END without CASE");
}

[[noreturn]] void noOperand() { unsupported("an operand of || that is not a simple expression"); }

// First token of the operand that ends at `end` (multiplication binds tighter than ||).
int operandStart(const Tokens& t, int end) {
    // end is negative when || is the very first token, so there is no left operand.
    if (end < 0) noOperand();
    int p = end;
    // A closing parenthesis is either a group or, when a name stands just before its '(', a call
    // such as NVL(A, B) whose name belongs to the operand.
    if (t[p].isSymbol(")")) {
        p = matchingParenBackward(t, p);
        if (p < 0) noOperand();
        if (p > 0 && isName(t[p - 1])) --p;
    } else if (t[p].isWord("END")) {
        p = matchingCase(t, p);
    } else if (!isAtom(t[p])) {
        noOperand();
    }
    while (p >= 2 && t[p - 1].isSymbol(".") && isName(t[p - 2])) p -= 2;
    // A * or % before the operand binds tighter than ||, so the walk continues from the token
    // before the operator: for A * B || C the start found for B moves back to A. Division never
    // reaches here because refuseUnknownSymbols refuses it first.
    if (p >= 1 && (t[p - 1].isSymbol("*") || t[p - 1].isSymbol("%"))) return operandStart(t, p - 2);
    // A leading sign is unary only when the token before it cannot end an operand: in ( - X || Y
    // the minus belongs to the operand, in A - X || Y it is binary and left out, which
    // rewriteConcatenation then refuses.
    const bool unary = p >= 1 && (t[p - 1].isSymbol("-") || t[p - 1].isSymbol("+")) &&
                       (p < 2 || !endsOperand(t[p - 2]));
    return unary ? p - 1 : p;
}

// Last token of the operand that starts at `start`.
int operandEnd(const Tokens& t, int start) {
    const int n = int(t.size());
    int p = start;
    // The operand starts right after ||, so a sign here can only be unary and is skipped.
    if (p < n && (t[p].isSymbol("-") || t[p].isSymbol("+"))) ++p;
    if (p >= n) noOperand();
    if (t[p].isSymbol("(")) {
        p = matchingParen(t, p);
    } else if (t[p].isWord("CASE")) {
        p = matchingEnd(t, p);
    } else if (isAtom(t[p])) {
        while (p + 2 < n && t[p + 1].isSymbol(".") && isName(t[p + 2])) p += 2;
        // A name directly followed by '(' is a call, so the operand runs to the call's closing
        // parenthesis; dotted prefixes such as T.COL or PKG.F were consumed just before.
        if (p + 1 < n && t[p + 1].isSymbol("(")) p = matchingParen(t, p + 1);
    } else {
        noOperand();
    }
    // matchingParen returns -1 for an unclosed parenthesis.
    if (p < 0) noOperand();
    // Multiplication binds tighter than ||, so in A || B * C the last operand is B * C, found by
    // recursing past the operator.
    if (p + 2 < n && (t[p + 1].isSymbol("*") || t[p + 1].isSymbol("%")))
        return operandEnd(t, p + 2);
    return p;
}

// Both ends are included: slice(t, 2, 4) holds three tokens.
Tokens slice(const Tokens& t, int from, int to) {  // inclusive
    return Tokens(t.begin() + from, t.begin() + to + 1);
}

// Called when a binary + or - stands directly beside a || chain, on either side.
[[noreturn]] void mixedPrecedence() {
    unsupported("|| next to a binary + or - without parentheses (add parentheses)");
}

// Declared ahead because rewriteGroups and rewriteConcatenation call each other.
Tokens rewriteConcatenation(const Tokens& t, Dialect d);

// Rewrites the insides of parenthesised groups and CASE ... END first, so that every ||
// left afterwards stands at the outer level.
Tokens rewriteGroups(const Tokens& t, Dialect d) {
    Tokens out;
    for (int i = 0; i < int(t.size()); ++i) {
        const bool paren = t[i].isSymbol("(");
        if (!paren && !t[i].isWord("CASE")) {
            out.push_back(t[i]);
            continue;
        }
        // The contents between the delimiters are rewritten recursively and the original ( ) or
        // CASE END tokens are put back around them; inside CASE, the reserved words WHEN, THEN and
        // ELSE bound the operands of any || there.
        const int close = paren ? matchingParen(t, i) : matchingEnd(t, i);
        if (close < 0) noOperand();
        const Tokens inner = rewriteConcatenation(slice(t, i + 1, close - 1), d);
        out.push_back(t[i]);
        out.insert(out.end(), inner.begin(), inner.end());
        out.push_back(t[close]);
        // Jumping to close copies each group exactly once.
        i = close;
    }
    return out;
}

Tokens rewriteConcatenation(const Tokens& original, Dialect d) {
    const Tokens t = rewriteGroups(original, d);
    Tokens out;
    int i = 0;
    const int n = int(t.size());
    while (i < n) {
        // Each pass copies the tokens up to the left operand of the next ||, wraps the whole chain
        // A || B || C in one call, and resumes after its last operand.
        int k = i;
        while (k < n && !t[k].isSymbol("||")) ++k;
        if (k == n) {
            out.insert(out.end(), t.begin() + i, t.end());
            break;
        }
        const int start = operandStart(t, k - 1);
        // A start before i would reach back into tokens already emitted for the previous chain.
        if (start < i) noOperand();
        // Refuses a binary sign just before the chain, as in X + A || B.
        if (start >= 2 && (t[start - 1].isSymbol("+") || t[start - 1].isSymbol("-")) &&
            endsOperand(t[start - 2])) {
            mixedPrecedence();
        }
        out.insert(out.end(), t.begin() + i, t.begin() + start);
        // For 'A' || B the output is NULLIF ( CONCAT ( 'A' , B ) , '' ) on PostgreSQL and
        // ORA_CONCAT ( 'A' , B ) on SQLite.
        if (d == Dialect::PostgreSQL) {
            out.insert(out.end(), {word("NULLIF"), symbol("("), word("CONCAT"), symbol("(")});
        } else {
            out.push_back(word("ORA_CONCAT"));
            out.push_back(symbol("("));
        }
        out.insert(out.end(), t.begin() + start, t.begin() + k);
        int j = k;
        // Collects every further operand joined by ||, putting a comma before each one.
        while (j < n && t[j].isSymbol("||")) {
            const int end = operandEnd(t, j + 1);
            out.push_back(symbol(","));
            out.insert(out.end(), t.begin() + j + 1, t.begin() + end + 1);
            j = end + 1;
        }
        // A sign right after the last operand, as in A || B + 1, is refused the same way.
        if (j < n && (t[j].isSymbol("+") || t[j].isSymbol("-"))) mixedPrecedence();
        out.push_back(symbol(")"));
        // This '' is added after normaliseCase, so it stays an empty literal and is not turned
        // into NULL.
        if (d == Dialect::PostgreSQL)
            out.insert(out.end(), {symbol(","), {TokenKind::String, "''"}, symbol(")")});
        i = j;
    }
    return out;
}

void normaliseCase(Tokens& t) {
    for (Token& tok : t) {
        // Only words and parameters are upper-cased; string literals and quoted names keep their
        // case.
        if (tok.kind == TokenKind::Word || tok.kind == TokenKind::Parameter)
            tok.text = tok.text.toUpper();
        // Only the exact literal '' becomes NULL; this runs before any rule inserts its own ''.
        if (tok.kind == TokenKind::String && tok.text == "''") tok = word("NULL");
    }
}

void refuseUnknownSymbols(const Tokens& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        // The tokenizer yields (+) as three tokens, '(' '+' ')', so that is the form checked here.
        if (t[i].isSymbol("(") && i + 2 < t.size() && t[i + 1].isSymbol("+") &&
            t[i + 2].isSymbol(")")) {
            unsupported("the outer-join operator (+); use LEFT JOIN");
        }
        if (t[i].isSymbol("/")) unsupported("the division operator /");
        // A ';' anywhere in a query is refused; rewriteBlock strips a block's semicolons before
        // its SELECT reaches this check.
        if (t[i].isSymbol(";")) throw DatabaseError("ORA-00911: invalid character");
        if (t[i].isSymbol(":=") || t[i].isSymbol("=>")) unsupported(t[i].text);
    }
}

void addFromToDelete(Tokens& t) {
    // DELETE T WHERE ... becomes DELETE FROM T WHERE ...; a lone DELETE gains FROM as well.
    if (!t.empty() && t[0].isWord("DELETE") && (t.size() < 2 || !t[1].isWord("FROM"))) {
        t.insert(t.begin() + 1, word("FROM"));
    }
}

// Length (in tokens) of the dotted name starting at i: a, a.b, a.b.c ...
int dottedNameLength(const Tokens& t, int i) {
    // Counts tokens, not names: A.B.C gives 5. A dot not followed by a plain Word ends the name,
    // so quoted parts are never joined.
    int len = 1;
    while (i + len + 1 < int(t.size()) && t[i + len].isSymbol(".") &&
           t[i + len + 1].kind == TokenKind::Word) {
        len += 2;
    }
    return len;
}

// PostgreSQL functions for the package routines: SCHEMA.PACKAGE.ROUTINE -> SCHEMA.PACKAGE__ROUTINE.
QString serverRoutineName(const QString& dotted) {
    // Only the dots after the first are replaced: KORVA.PKG_KORVA.GET_EMPRESA gives
    // KORVA.PKG_KORVA__GET_EMPRESA. A name without dots comes back unchanged, because first is -1,
    // left(0) is empty and rest is the whole name.
    const int first = int(dotted.indexOf('.'));
    QString rest = dotted.mid(first + 1);
    rest.replace('.', QLatin1String("__"));
    return dotted.left(first + 1) + rest;
}

// Oracle built-ins that PostgreSQL spells or computes differently.
QString serverBuiltin(const QString& name) {
    static const QSet<QString> oracleRules = {"TRIM",    "LTRIM",   "RTRIM",     "SUBSTR",
                                              "REPLACE", "TO_CHAR", "TO_NUMBER", "TRUNC"};
    // An empty result means the name needs no change, which is how rewriteRoutineNames reads it.
    if (oracleRules.contains(name)) return "KORVA_ORA." + name;
    if (name == "NVL") return "COALESCE";
    return {};
}

Tokens rewriteRoutineNames(const Tokens& t, Dialect d) {
    const bool pg = d == Dialect::PostgreSQL;
    Tokens out;
    for (int i = 0; i < int(t.size()); ++i) {
        // Only the first word of a dotted name starts a match; the later parts are either consumed
        // with it through i += len - 1 or copied unchanged, since each follows a '.'.
        const bool startsName = t[i].kind == TokenKind::Word && (i == 0 || !t[i - 1].isSymbol("."));
        if (!startsName) {
            out.push_back(t[i]);
            continue;
        }
        const int len = dottedNameLength(t, i);
        // joinTokens separates tokens with spaces, so the spaces are removed to get the text
        // A.B.C.
        const QString name = joinTokens(slice(t, i, i + len - 1)).remove(' ');
        const bool call = i + len < int(t.size()) && t[i + len].isSymbol("(");
        // Converts a token count into a name count: a length of 5 means three parts.
        const int parts = (len + 1) / 2;
        // A catalogued routine, or any three-part name followed by '(', becomes a single token:
        // the whole dotted text in double quotes on SQLite, or the renamed function on PostgreSQL.
        if (findRoutine(name) || (parts >= 3 && call)) {
            if (pg)
                out.push_back(word(serverRoutineName(name)));
            else
                out.push_back({TokenKind::QuotedName, '"' + name + '"'});
            // A bare reference such as KORVA.PKG_KORVA.GET_EMPRESA gets an empty argument list so
            // it is still a call.
            if (!call) {
                out.push_back(symbol("("));
                out.push_back(symbol(")"));
            }
            i += len - 1;
            continue;
        }
        // bare means one word with no '(' after it; SYSDATE() or USER.X are left as written.
        const bool bare = !call && parts == 1;
        if (pg && name == "KORVA.CLAUSULA_IN") {
            out.push_back(word("PG_TEMP.CLAUSULA_IN"));
            i += len - 1;
        } else if (bare && t[i].text == "SYSDATE") {
            if (pg)
                out.insert(out.end(), {word("DATE_TRUNC"),
                                       symbol("("),
                                       {TokenKind::String, "'second'"},
                                       symbol(","),
                                       word("LOCALTIMESTAMP"),
                                       symbol(")")});
            else
                out.insert(out.end(), {word("SYSDATE"), symbol("("), symbol(")")});
        } else if (bare && t[i].text == "USER") {
            out.insert(out.end(), {word(pg ? "KORVA_ORA.LOGON_USER" : "KORVA_SESSION_USER"),
                                   symbol("("), symbol(")")});
        } else if (pg && bare && t[i].text == "DUAL") {
            out.push_back(word("ORACLE.DUAL"));
        } else if (pg && bare && t[i].text == "MINUS") {
            out.push_back(word("EXCEPT"));
        } else if (pg && call && parts == 1 && !serverBuiltin(t[i].text).isEmpty()) {
            out.push_back(word(serverBuiltin(t[i].text)));
        } else {
            // For an unmatched dotted name only the first word is pushed here; the later tokens
            // follow through the !startsName branch.
            out.push_back(t[i]);
        }
    }
    return out;
}

// PostgreSQL: "LISTAGG(x[, sep]) [WITHIN GROUP (ORDER BY ...)]" -> STRING_AGG(CAST(x AS TEXT),
// sep [ORDER BY ...]).
void listaggToStringAgg(Tokens& t) {
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!t[i].isWord("LISTAGG") || !t[i + 1].isSymbol("(")) continue;
        const int close = matchingParen(t, i + 1);
        if (close < 0) unsupported("LISTAGG without its closing parenthesis");
        int comma = -1;
        // The first comma at depth 0 separates the value from the separator; commas inside nested
        // calls are skipped.
        for (int k = i + 2, depth = 0; k < close && comma < 0; ++k) {
            if (t[k].isSymbol("(")) ++depth;
            if (t[k].isSymbol(")")) --depth;
            if (depth == 0 && t[k].isSymbol(",")) comma = k;
        }
        const int valueEnd = comma < 0 ? close : comma;
        if (valueEnd == i + 2) unsupported("LISTAGG without a value");
        Tokens agg{word("STRING_AGG"), symbol("("), word("CAST"), symbol("(")};
        agg.insert(agg.end(), t.begin() + i + 2, t.begin() + valueEnd);
        agg.insert(agg.end(), {word("AS"), word("TEXT"), symbol(")"), symbol(",")});
        // Without a separator, the literal '' is passed as STRING_AGG's separator.
        if (comma < 0)
            agg.push_back({TokenKind::String, "''"});
        else
            agg.insert(agg.end(), t.begin() + comma + 1, t.begin() + close);
        int last = close;
        // The tokens inside WITHIN GROUP's parentheses, ORDER BY included, go into STRING_AGG's
        // argument list, giving STRING_AGG ( CAST ( X AS TEXT ) , ',' ORDER BY K ).
        if (close + 3 < int(t.size()) && t[close + 1].isWord("WITHIN") &&
            t[close + 2].isWord("GROUP") && t[close + 3].isSymbol("(")) {
            last = matchingParen(t, close + 3);
            if (last < 0) unsupported("WITHIN GROUP without its closing parenthesis");
            agg.insert(agg.end(), t.begin() + close + 4, t.begin() + last);
        }
        agg.push_back(symbol(")"));
        // The loop goes on from i + 1 over the replacement, which starts with STRING_AGG, so a
        // LISTAGG nested inside the value is still found and rewritten later.
        t.erase(t.begin() + i, t.begin() + last + 1);
        t.insert(t.begin() + i, agg.begin(), agg.end());
    }
}

// Top-level arguments of the call whose "(" is at `open`: [first, last] token ranges.
std::vector<std::pair<int, int>> callArguments(const Tokens& t, int open, int close) {
    std::vector<std::pair<int, int>> args;
    // Depth counts parentheses and CASE ... END, so only commas at the call's own level split
    // arguments. An empty call yields one empty range, {open + 1, open}.
    int start = open + 1, depth = 0;
    for (int k = open + 1; k < close; ++k) {
        if (t[k].isSymbol("(")) ++depth;
        if (t[k].isSymbol(")")) --depth;
        if (t[k].isWord("CASE")) ++depth;
        if (t[k].isWord("END")) --depth;
        if (depth == 0 && t[k].isSymbol(",")) {
            args.push_back({start, k - 1});
            start = k + 1;
        }
    }
    args.push_back({start, close - 1});
    return args;
}

// PostgreSQL: "DECODE(e, s1, r1, ... [, d])" -> "CASE WHEN e IS NOT DISTINCT FROM s1 THEN r1
// ... ELSE d END" (Oracle's DECODE takes two NULLs as equal).
void decodeToCase(Tokens& t) {
    // Scanning from the end reaches a DECODE nested in another's arguments first, so the outer one
    // is rebuilt from arguments that are already rewritten.
    for (int i = int(t.size()) - 2; i >= 0; --i) {
        // A DECODE after a dot is part of a qualified name, not the built-in.
        if (!t[i].isWord("DECODE") || !t[i + 1].isSymbol("(") || (i > 0 && t[i - 1].isSymbol(".")))
            continue;
        const int close = matchingParen(t, i + 1);
        if (close < 0) unsupported("DECODE without its closing parenthesis");
        const auto args = callArguments(t, i + 1, close);
        if (args.size() < 3) unsupported("DECODE with fewer than three arguments");
        const auto part = [&](const std::pair<int, int>& a) {
            return Tokens(t.begin() + a.first, t.begin() + a.second + 1);
        };
        Tokens out{word("CASE")};
        size_t k = 1;
        // Pairs args[k] and args[k + 1] from index 1. DECODE(E, 1, 'A', 2, 'B', 'Z') has six
        // arguments: k takes the values 1 and 3, stops at 5, and since 5 < 6, 'Z' becomes the
        // ELSE; with five arguments there is no ELSE.
        for (; k + 1 < args.size(); k += 2) {
            out.push_back(word("WHEN"));
            // The tokens of e are repeated in every WHEN branch.
            const Tokens e = part(args[0]), s = part(args[k]), r = part(args[k + 1]);
            out.insert(out.end(), e.begin(), e.end());
            out.insert(out.end(), {word("IS"), word("NOT"), word("DISTINCT"), word("FROM")});
            out.insert(out.end(), s.begin(), s.end());
            out.push_back(word("THEN"));
            out.insert(out.end(), r.begin(), r.end());
        }
        if (k < args.size()) {
            const Tokens d = part(args[k]);
            out.push_back(word("ELSE"));
            out.insert(out.end(), d.begin(), d.end());
        }
        out.push_back(word("END"));
        t.erase(t.begin() + i, t.begin() + close + 1);
        t.insert(t.begin() + i, out.begin(), out.end());
    }
}

// PostgreSQL: ":name" -> $n, one number per distinct name, in order of first use.
void numberParameters(Tokens& t, QStringList& names) {
    for (Token& tok : t) {
        if (tok.kind != TokenKind::Parameter) continue;
        // mid(1) drops the colon. Names are already upper case, so :id and :ID share a number; :A,
        // :B, :A gives $1, $2, $1 with names [A, B].
        const QString name = tok.text.mid(1);
        qsizetype at = names.indexOf(name);
        if (at < 0) {
            names.push_back(name);
            at = names.size() - 1;
        }
        tok = {TokenKind::Parameter, '$' + QString::number(at + 1)};
    }
}

// SQLite: "LISTAGG(x[, sep]) WITHIN GROUP (ORDER BY k [ASC|DESC])" ->
// ORA_LISTAGG_ORDERED(k, descending, x[, sep]), which puts the parts in that order (SQLite's
// aggregates take them in arrival order). One ordering value; without WITHIN GROUP, as it is.
void orderedListagg(Tokens& t) {
    for (int i = 0; i + 1 < int(t.size()); ++i) {
        if (!t[i].isWord("LISTAGG") || !t[i + 1].isSymbol("(")) continue;
        const int close = matchingParen(t, i + 1);
        if (close < 0) unsupported("LISTAGG without its closing parenthesis");
        // Without WITHIN GROUP the LISTAGG is left as written.
        if (!(close + 3 < int(t.size()) && t[close + 1].isWord("WITHIN") &&
              t[close + 2].isWord("GROUP") && t[close + 3].isSymbol("(")))
            continue;
        const int end = matchingParen(t, close + 3);
        if (end < 0) unsupported("WITHIN GROUP without its closing parenthesis");
        if (!(close + 5 < end && t[close + 4].isWord("ORDER") && t[close + 5].isWord("BY")))
            unsupported("WITHIN GROUP without ORDER BY");
        int keyEnd = end;
        QString descending = "0";
        // A trailing ASC or DESC sets the flag passed as the second argument and is kept out of
        // the key.
        if (t[end - 1].isWord("DESC") || t[end - 1].isWord("ASC")) {
            descending = t[end - 1].isWord("DESC") ? "1" : "0";
            keyEnd = end - 1;
        }
        // A top-level comma or NULLS in the key means several ordering terms or a NULLS clause,
        // both refused.
        for (int k = close + 6, depth = 0; k < keyEnd; ++k) {
            if (t[k].isSymbol("(")) ++depth;
            if (t[k].isSymbol(")")) --depth;
            if (depth == 0 && (t[k].isSymbol(",") || t[k].isWord("NULLS")))
                unsupported("LISTAGG ordered other than by one value");
        }
        if (keyEnd == close + 6) unsupported("WITHIN GROUP without an ordering value");
        Tokens agg{word("ORA_LISTAGG_ORDERED"), symbol("(")};
        agg.insert(agg.end(), t.begin() + close + 6, t.begin() + keyEnd);
        agg.insert(agg.end(), {symbol(","), {TokenKind::Number, descending}, symbol(",")});
        // The original argument tokens, closing ')' included, finish the call: LISTAGG(X, ',')
        // WITHIN GROUP (ORDER BY K DESC) becomes ORA_LISTAGG_ORDERED ( K , 1 , X , ',' ).
        agg.insert(agg.end(), t.begin() + i + 2, t.begin() + close + 1);
        t.erase(t.begin() + i, t.begin() + end + 1);
        t.insert(t.begin() + i, agg.begin(), agg.end());
    }
}

Tokens rewriteExpressionRules(Tokens t, Dialect d, QStringList& parameters) {
    // Symbols are refused on the statement as written, before any rule inserts tokens of its own.
    refuseUnknownSymbols(t);
    addFromToDelete(t);
    t = rewriteRoutineNames(t, d);
    if (d == Dialect::PostgreSQL) {
        listaggToStringAgg(t);
        decodeToCase(t);
        numberParameters(t, parameters);
    } else {
        orderedListagg(t);
    }
    // The || rewrite runs last, so it sees the CASE ... END blocks produced by DECODE and the
    // renamed calls as whole operands.
    return rewriteConcatenation(t, d);
}

// "BEGIN name[(args)]; END;" -> "SELECT name(args)" after the expression rules.
RewrittenStatement rewriteBlock(Tokens t, Dialect d) {
    const auto invalidBlock = [] {
        unsupported("PL/SQL other than \"BEGIN procedure[(arguments)]; END;\"");
    };
    // The final ';' after END is optional; once it is removed, the block must end in '; END', so
    // BEGIN P; END; leaves BEGIN P ; END.
    if (!t.empty() && t.back().isSymbol(";")) t.pop_back();
    if (t.size() < 4 || !t.back().isWord("END") || !t[t.size() - 2].isSymbol(";")) invalidBlock();
    // The call is everything between BEGIN and the ';' before END.
    Tokens call = slice(t, 1, int(t.size()) - 3);
    if (call.empty() || call[0].kind != TokenKind::Word) invalidBlock();
    const int len = dottedNameLength(call, 0);
    const QString name = joinTokens(slice(call, 0, len - 1)).remove(' ');
    // After the name, at most one parenthesised argument list may follow, and it must close on the
    // call's last token.
    if (len < int(call.size()) &&
        (!call[len].isSymbol("(") || matchingParen(call, len) != int(call.size()) - 1)) {
        invalidBlock();
    }
    const RoutineInfo* routine = findRoutine(name);
    if (!routine)
        throw DatabaseError(QString("PLS-00201: identifier '%1' must be declared").arg(name));
    // Catalogued functions are refused here; only entries flagged as procedures may be called from
    // a block.
    if (!routine->procedure)
        throw DatabaseError(
            QString("PLS-00221: '%1' is not a procedure or is undefined").arg(name));
    // The call becomes SELECT name(args) and goes through the same rules, which quote or rename
    // the name and add () when there were no arguments.
    Tokens select{word("SELECT")};
    select.insert(select.end(), call.begin(), call.end());
    RewrittenStatement out{StatementKind::ProcedureCall, {}, {}, {}, {}};
    out.sql = joinTokens(rewriteExpressionRules(select, d, out.parameters));
    return out;
}

// "SET ROLE name IDENTIFIED BY password"
RewrittenStatement parseSetRole(const Tokens& raw, const Tokens& upper) {
    // Requires exactly six tokens: SET ROLE name IDENTIFIED BY password.
    if (upper.size() != 6 || upper[2].kind != TokenKind::Word || !upper[3].isWord("IDENTIFIED") ||
        !upper[4].isWord("BY")) {
        unsupported("SET ROLE other than \"SET ROLE role IDENTIFIED BY password\"");
    }
    // Read from raw because the upper-cased list has lost the case; a double-quoted password loses
    // its quotes, a plain word or number is taken as written, and anything else is refused.
    QString password = raw[5].text;  // passwords keep their letter case
    if (raw[5].kind == TokenKind::QuotedName)
        password = password.mid(1, password.size() - 2);
    else if (raw[5].kind != TokenKind::Word && raw[5].kind != TokenKind::Number) {
        throw DatabaseError("ORA-00988: missing or invalid password(s)");
    }
    // The role name comes from the upper-cased list, so it is folded to upper case.
    return {StatementKind::SetRole, {}, upper[2].text, password, {}};
}

bool isSetRole(const Tokens& t) {
    return t.size() >= 2 && t[0].isWord("SET") && t[1].isWord("ROLE");
}

}  // namespace

RewrittenStatement rewriteOracleSql(const QString& oracleSql, Dialect dialect) {
    const Tokens raw = tokenize(oracleSql);
    if (raw.empty()) throw DatabaseError("ORA-00900: invalid SQL statement");
    Tokens t = raw;
    // Normalising first lets the SET ROLE, BEGIN and DECLARE checks match in any letter case.
    normaliseCase(t);
    if (isSetRole(t)) return parseSetRole(raw, t);
    if (t[0].isWord("BEGIN") || t[0].isWord("DECLARE")) {
        if (t[0].isWord("DECLARE")) unsupported("PL/SQL declarations");
        return rewriteBlock(t, dialect);
    }
    RewrittenStatement out{StatementKind::Query, {}, {}, {}, {}};
    out.sql = joinTokens(rewriteExpressionRules(t, dialect, out.parameters));
    return out;
}

// Works on the original text so the trace keeps the statement's own spelling; text that fails to
// tokenize or is not SET ROLE comes back unchanged.
QString maskSecrets(const QString& oracleSql) {
    Tokens t;
    try {
        t = tokenize(oracleSql);
    } catch (const DatabaseError&) {
        return oracleSql;
    }
    if (!isSetRole(t)) return oracleSql;
    const int at = int(oracleSql.indexOf(QLatin1String("IDENTIFIED"), 0, Qt::CaseInsensitive));
    if (at < 0) return oracleSql;
    // 10 is the length of IDENTIFIED. Everything after BY, or after IDENTIFIED when no BY follows,
    // is replaced by asterisks.
    const int by = int(oracleSql.indexOf(QLatin1String("BY"), at + 10, Qt::CaseInsensitive));
    return by < 0 ? oracleSql.left(at + 10) + " ********" : oracleSql.left(by + 2) + " ********";
}

}  // namespace r5::oraclesql
