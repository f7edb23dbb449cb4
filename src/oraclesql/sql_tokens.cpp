/*
 * Splits SQL text into tokens in one left-to-right pass, dropping whitespace and both comment
 * styles. It also provides the helpers the rewrite uses on token lists: joining tokens back with
 * single spaces and finding a matching parenthesis in either direction. Quoted runs keep their
 * quotes, so joining reproduces literals and quoted names as written. Unterminated quotes or block
 * comments throw Oracle-style errors.
 */
#include "oraclesql/sql_tokens.h"

#include "dataaccess/db_error.h"

namespace r5::oraclesql {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == '_'; }
// Words and parameters start with a letter or '_' and may go on with digits, '$' and '#'.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; }

// Length of the quoted run starting at `i` (quote doubled inside = escaped quote).
int quotedLength(const QString& sql, int i, QChar quote) {
    // Returns the length including both quotes: 'it''s' gives 7, because the doubled quote is
    // skipped as one escaped character.
    int j = i + 1;
    while (j < sql.size()) {
        if (sql[j] == quote) {
            if (j + 1 < sql.size() && sql[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1 - i;
        }
        ++j;
    }
    throw r5::data::DatabaseError(quote == '\'' ? "ORA-01756: quoted string not properly terminated"
                                                : "ORA-01740: missing double quote in identifier");
}

// Takes digits, then a fraction only when a digit follows the dot, then an exponent only when
// digits follow the E and its optional sign: 1.5E3 is five characters, while in 1E the E is left
// to become a word.
int numberLength(const QString& sql, int i) {
    int j = i;
    while (j < sql.size() && sql[j].isDigit()) ++j;
    if (j < sql.size() && sql[j] == '.' && j + 1 < sql.size() && sql[j + 1].isDigit()) {
        ++j;
        while (j < sql.size() && sql[j].isDigit()) ++j;
    }
    if (j < sql.size() && (sql[j] == 'e' || sql[j] == 'E')) {
        int k = j + 1;
        if (k < sql.size() && (sql[k] == '+' || sql[k] == '-')) ++k;
        if (k < sql.size() && sql[k].isDigit()) {
            j = k;
            while (j < sql.size() && sql[j].isDigit()) ++j;
        }
    }
    return j - i;
}

// Two-character pairs are tried before falling back to a one-character symbol.
const char* const kTwoCharSymbols[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>"};

}  // namespace

Tokens tokenize(const QString& sql) {
    Tokens out;
    int i = 0;
    const int n = int(sql.size());
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = int(sql.indexOf("*/", i + 2));
            if (end < 0)
                throw r5::data::DatabaseError("ORA-01742: comment not properly terminated");
            i = end + 2;
        } else if (c == '\'' || c == '"') {
            const int len = quotedLength(sql, i, c);
            out.push_back({c == '\'' ? TokenKind::String : TokenKind::QuotedName, sql.mid(i, len)});
            i += len;
        } else if (c == ':' && i + 1 < n && isWordStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isWordChar(sql[j])) ++j;
            out.push_back({TokenKind::Parameter, sql.mid(i, j - i)});
            i = j;
        } else if (isWordStart(c)) {
            int j = i;
            while (j < n && isWordChar(sql[j])) ++j;
            out.push_back({TokenKind::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit() || (c == '.' && i + 1 < n && sql[i + 1].isDigit())) {
            // .5 is a number; the leading dot is counted on top of numberLength.
            const int len = c == '.' ? 1 + numberLength(sql, i + 1) : numberLength(sql, i);
            out.push_back({TokenKind::Number, sql.mid(i, len)});
            i += len;
        } else {
            // Any other character, including * ( ) and the comma, becomes a one-character symbol
            // unless the two-character table matches.
            int len = 1;
            for (const char* s : kTwoCharSymbols) {
                if (sql.mid(i, 2) == QLatin1String(s)) len = 2;
            }
            out.push_back({TokenKind::Symbol, sql.mid(i, len)});
            i += len;
        }
    }
    return out;
}

QString joinTokens(const Tokens& tokens) {
    QString out;
    for (const Token& t : tokens) {
        // Exactly one space goes between tokens, which is why callers remove spaces to rebuild
        // dotted names.
        if (!out.isEmpty()) out += ' ';
        out += t.text;
    }
    return out;
}

// Returns the index of the ')' that closes the '(' at open, or -1 when none does.
int matchingParen(const Tokens& tokens, int open) {
    int depth = 0;
    for (int i = open; i < int(tokens.size()); ++i) {
        if (tokens[i].isSymbol("(")) ++depth;
        if (tokens[i].isSymbol(")") && --depth == 0) return i;
    }
    return -1;
}

// Returns the index of the '(' that opens the ')' at close, or -1 when none does.
int matchingParenBackward(const Tokens& tokens, int close) {
    int depth = 0;
    for (int i = close; i >= 0; --i) {
        if (tokens[i].isSymbol(")")) ++depth;
        if (tokens[i].isSymbol("(") && --depth == 0) return i;
    }
    return -1;
}

}  // namespace r5::oraclesql
