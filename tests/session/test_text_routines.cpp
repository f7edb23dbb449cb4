/*
 * Tests the pure text helpers of korva7. They are the literal left-to-right replacement, its use
 * on every line of an SQL text, and the column fragment that a type tag selects for a clause
 * insert.
 */
#include <gtest/gtest.h>

#include "session/korva7.h"
#include "support/qt_printers.h"

namespace r5::session {
namespace {

TEST(ReplaceAllText, ReplacesLeftToRightWithoutOverlapOrRescan) {
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"a/*AND*/b/*AND*/", "/*AND*/", "X", "aXbX"},
        {"aaa", "aa", "X", "Xa"},
        {"ab", "a", "aa", "aab"},
        {"abc", "", "X", "abc"},
        {"a/*and*/b", "/*AND*/", "X", "a/*and*/b"},
        {"", "a", "X", ""},
        {"/*AND*/", "/*AND*/", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(ReplaceAllText(c.text, c.pattern, c.replacement), QString(c.expected));
    }
}

TEST(ReplaceInSQL, ReplacesOnEveryLineButNotAcrossLines) {
    // The last two lines hold the pattern only when joined, and each line is replaced on its own,
    // so they stay as they are.
    QStringList lines = {"SELECT 1", "WHERE A = 1 /*AND*/", "/*AND*/ ORDER BY 1", "/*AN", "D*/"};
    ReplaceInSQL(lines, "/*AND*/", "AND B = 2");
    EXPECT_EQ(lines, (QStringList{"SELECT 1", "WHERE A = 1 AND B = 2", "AND B = 2 ORDER BY 1",
                                  "/*AN", "D*/"}));

    QStringList unchanged = {"SELECT 1", "FROM DUAL"};
    ReplaceInSQL(unchanged, "/*AND*/", "X");
    EXPECT_EQ(unchanged, (QStringList{"SELECT 1", "FROM DUAL"}));
}

TEST(InsertClausulaIn, TypeTagChoosesTheColumn) {
    const struct {
        std::uint16_t tag;
        const char* column;  // nullptr: refused
    } cases[] = {
        {2, "NUMERO ) "},     {3, "NUMERO ) "},  {4, "NUMERO ) "}, {5, "NUMERO ) "},
        {6, "NUMERO ) "},     {17, "NUMERO ) "}, {7, "DATA )"},    {256, "CARACTER ) "},
        {258, "CARACTER ) "}, {0, nullptr},      {1, nullptr},     {8, nullptr},
        {9, nullptr},         {11, nullptr},     {13, nullptr},    {16, nullptr},
        {18, nullptr},        {19, nullptr},     {20, nullptr},    {21, nullptr},
        {0x2003, nullptr},    {0x4008, nullptr}, {257, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto line = clausulaInColumnLine(static_cast<VarType>(c.tag));
        if (c.column)
            EXPECT_EQ(line, std::optional<QString>(c.column));
        else
            EXPECT_FALSE(line.has_value());
    }
}

}  // namespace
}  // namespace r5::session
