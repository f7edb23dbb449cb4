// Statement text handling and parameter lists, without a database.
#include <gtest/gtest.h>

#include "dataaccess/param_list.h"
#include "dataaccess/query.h"
#include "dataaccess/value.h"
#include "support/qt_printers.h"

using namespace r5::data;

// Names are upper-cased, and a name repeated under another case is listed once, in order of first
// appearance.
TEST(FindParameters, NamesAreUpperCasedAndSharedAcrossCase) {
    EXPECT_EQ(findParameters("select :id_linha, :ID_LINHA, :Data_Abate from dual"),
              QStringList({"ID_LINHA", "DATA_ABATE"}));
}

// Every ":no" sits inside a string literal, a doubled-quote escape, a quoted identifier, a line
// comment or a block comment, or is part of a "::" cast or a ":=" assignment. Only :yes is a
// parameter.
TEST(FindParameters, IgnoresLiteralsQuotedNamesCommentsAndCasts) {
    const QString sql =
        "select ':no' , 'it''s :no', \"A:NO\" -- :no\n"
        "/* :no \n :no */ , x::int, y := 1, :yes\n";
    EXPECT_EQ(findParameters(sql), QStringList({"YES"}));
}

// CRLF, CR and LF each end a line. sql() gives the editable lines themselves, because the
// assignment to [1] shows up in text(), which joins the lines with "\n".
TEST(QueryText, LinesAreSplitAtEveryLineEndAndEditable) {
    Connection c;
    Query q(c);
    q.setText("a\r\nb\rc\nd");
    EXPECT_EQ(q.sql(), QStringList({"a", "b", "c", "d"}));
    q.sql()[1] = "B";
    q.addLine("e");
    EXPECT_EQ(q.text(), "a\nB\nc\nd\ne");
}

// set reports whether it changed anything: the same value under another case returns false. The
// name keeps the spelling it was first given.
TEST(ParamList, NamesMatchWithoutRegardToCase) {
    ParamList p;
    EXPECT_TRUE(p.set("User_Name", "ana"));
    EXPECT_FALSE(p.set("USER_NAME", "ana"));
    EXPECT_TRUE(p.set("user_name", "bia"));
    EXPECT_EQ(p.valueOr("User_Name"), "bia");
    EXPECT_EQ(p.names(), QStringList({"User_Name"}));
    EXPECT_TRUE(p.remove("USER_name"));
    EXPECT_FALSE(p.contains("User_Name"));
}

TEST(DateTimeValue, DaysSinceEpochWithTimeAsFraction) {
    EXPECT_EQ(DateTime::fromDate(QDate(1899, 12, 30)).days, 0.0);
    EXPECT_EQ(DateTime::fromDate(QDate(2024, 10, 4)).days, 45569.0);
    const DateTime dt = DateTime::fromQDateTime(QDateTime(QDate(2024, 10, 4), QTime(18, 0)));
    EXPECT_DOUBLE_EQ(dt.days, 45569.75);
    EXPECT_EQ(dt.toQDateTime(), QDateTime(QDate(2024, 10, 4), QTime(18, 0)));
    EXPECT_EQ(dt.date(), QDate(2024, 10, 4));
}

// In these cases ExtendedDecimal is always Float. Decimal with scale 0 maps by precision: 2 to
// Int8, 3–4 to Int16, 5–8 to Int32, 9 to Int64. Decimal with a nonzero scale maps to Float, and
// other source types keep their own type.
TEST(ColumnTypeMapping, EachRuleAndTheDriverTypeOtherwise) {
    struct Case {
        SourceType type;
        int precision, scale;
        FieldType expected;
    };
    const Case cases[] = {
        {SourceType::ExtendedDecimal, 38, 2, FieldType::Float},
        {SourceType::ExtendedDecimal, 0, 38, FieldType::Float},
        {SourceType::Decimal, 2, 0, FieldType::Int8},
        {SourceType::Decimal, 3, 0, FieldType::Int16},
        {SourceType::Decimal, 4, 0, FieldType::Int16},
        {SourceType::Decimal, 5, 0, FieldType::Int32},
        {SourceType::Decimal, 8, 0, FieldType::Int32},
        {SourceType::Decimal, 9, 0, FieldType::Int64},
        {SourceType::Decimal, 10, 2, FieldType::Float},
        {SourceType::Date, 0, 0, FieldType::Timestamp},
        {SourceType::Text, 40, 0, FieldType::Text},
        {SourceType::Blob, 0, 0, FieldType::Blob},
    };
    for (const auto& c : cases) {
        ColumnDesc col;
        col.type = c.type;
        col.precision = c.precision;
        col.scale = c.scale;
        EXPECT_EQ(mapColumnType(col), c.expected)
            << int(c.type) << " " << c.precision << "," << c.scale;
    }
}
