#pragma once
// Splits Oracle SQL into tokens: words, numbers, literals, quoted names,
// ":name" parameters and symbols. Blanks and comments are dropped.
#include <QString>
#include <vector>

namespace r5::oraclesql {

enum class TokenKind { Word, Number, String, QuotedName, Parameter, Symbol };

struct Token {
    TokenKind kind;
    QString text;  // as written (quotes included for literals and quoted names)

    bool is(TokenKind k, const char* t) const {
        return kind == k && text.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
    }
    bool isWord(const char* w) const { return is(TokenKind::Word, w); }
    bool isSymbol(const char* s) const { return is(TokenKind::Symbol, s); }
};

using Tokens = std::vector<Token>;

// Throws DatabaseError for an unterminated literal, quoted name or comment.
Tokens tokenize(const QString& sql);
QString joinTokens(const Tokens& tokens);
// Index of the parenthesis matching the one at `open` (forward) or `close` (backward); -1 if none.
int matchingParen(const Tokens& tokens, int open);
int matchingParenBackward(const Tokens& tokens, int close);

}  // namespace r5::oraclesql
