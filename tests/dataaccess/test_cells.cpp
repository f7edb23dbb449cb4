// Compact values and the rows that hold them: every kind kept exactly, texts shared and given
// back, rows past the block boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataaccess/cells.h"
#include "dataaccess/dataset.h"
#include "support/qt_printers.h"

using namespace r5::data;

namespace {

const DateTime kNoonish{46372.5123456789};  // a date with a time of day

struct KindCase {
    const char* name;
    Value value;
    ValueKind kind;
    QString text;
};

std::vector<KindCase> kindCases() {
    return {
        {"null", Value(), ValueKind::Null, ""},
        {"float", Value(-1234.5625), ValueKind::Float, "-1234.5625"},
        {"int32 min", Value(std::numeric_limits<std::int32_t>::min()), ValueKind::Int32,
         "-2147483648"},
        {"int64 max", Value(std::numeric_limits<std::int64_t>::max()), ValueKind::Int64,
         "9223372036854775807"},
        {"int64 min", Value(std::numeric_limits<std::int64_t>::min()), ValueKind::Int64,
         "-9223372036854775808"},
        {"date", Value(DateTime::fromDate(QDate(2026, 12, 16))), ValueKind::DateTime, "16/12/2026"},
        {"date and time", Value(kNoonish), ValueKind::DateTime, "16/12/2026 12:17:46"},
        {"empty text", Value(QString()), ValueKind::Text, ""},
        {"text", Value("Ação ç €"), ValueKind::Text, "Ação ç €"},
        {"bytes", Value(QByteArray("B\0M", 3)), ValueKind::Bytes, QString::fromUtf8("B\0M", 3)},
    };
}

// Whether `s` shares its characters with no one (no value holds it any more).
bool alone(QString& s) { return s.isDetached(); }

}  // namespace

TEST(CompactValue, FitsSixteenBytes) { EXPECT_LE(sizeof(Value), 16u); }

TEST(CompactValue, EveryKindKeepsItsValueThroughCopiesMovesAndTheRows) {
    const auto cases = kindCases();
    Cells cells(int(cases.size()));
    std::vector<Value> row;
    for (const auto& c : cases) row.push_back(c.value);
    cells.append(row);
    for (const Value& moved : row) EXPECT_TRUE(moved.isNull());  // the row gave its values up

    for (int i = 0; i < int(cases.size()); ++i) {
        const KindCase& c = cases[std::size_t(i)];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.data().index(), std::size_t(c.kind));
        EXPECT_EQ(c.value.toString(), c.text);

        Value copy = c.value;
        EXPECT_EQ(copy, c.value);
        Value moved = std::move(copy);
        EXPECT_EQ(moved, c.value);
        EXPECT_TRUE(copy.isNull());  // NOLINT: a moved-from value is null
        moved = moved;               // assigning a value to itself keeps it
        EXPECT_EQ(moved, c.value);

        const Value kept = cells.value(0, i);
        EXPECT_EQ(kept.kind(), c.kind);
        EXPECT_EQ(kept, c.value);
        EXPECT_EQ(kept.toString(), c.text);
        EXPECT_EQ(kept.toDouble(), c.value.toDouble());
        EXPECT_EQ(kept.toInt64(), c.value.toInt64());
        EXPECT_EQ(kept.toBytes(), c.value.toBytes());
        EXPECT_EQ(cells.kind(0, i), c.kind);
        // Unequal to every other case: kinds never compare equal across.
        for (int j = 0; j < int(cases.size()); ++j) {
            if (j != i) {
                EXPECT_NE(kept, cases[std::size_t(j)].value) << cases[std::size_t(j)].name;
            }
        }
    }
    EXPECT_EQ(cells.value(0, 6).toDateTime(), kNoonish);  // the exact day fraction
    EXPECT_EQ(cells.value(0, 3).toInt64(), std::numeric_limits<std::int64_t>::max());
}

TEST(CompactValue, NullAndEmptyTextStayApartAndEqualTextsCompareEqual) {
    EXPECT_NE(Value(), Value(QString()));
    EXPECT_TRUE(Value().isNull());
    EXPECT_FALSE(Value(QString()).isNull());
    EXPECT_EQ(Value(QString()), Value(""));
    EXPECT_EQ(Value("lote"), Value(QString("lo") + "te"));  // separate holders, same text
    EXPECT_NE(Value("lote"), Value("Lote"));
    EXPECT_NE(Value(std::int32_t(1)), Value(std::int64_t(1)));  // kinds differ
    EXPECT_NE(Value(1.0), Value(DateTime{1.0}));
}

TEST(CompactValue, ATextIsGivenBackByItsLastHolder) {
    QString text = QString::fromUtf8("Frigorífico Central");
    ASSERT_TRUE(alone(text));
    {
        Value a(text);
        Value b = a;
        Value c;
        c = b;
        EXPECT_FALSE(alone(text));
        a = Value(std::int32_t(3));  // overwriting one copy keeps the others
        b = Value();
        EXPECT_EQ(c.toString(), text);
        EXPECT_FALSE(alone(text));
    }
    EXPECT_TRUE(alone(text));

    // Held by rows: set, take, clear and destruction each let it go.
    {
        Cells cells(2);
        std::vector<Value> row{Value(text), Value(text)};
        cells.append(row);
        row = {Value(text), Value()};
        cells.append(row);
        row.clear();
        cells.set(0, 0, Value(1.5));
        Value taken = cells.take(0, 1);
        EXPECT_TRUE(cells.value(0, 1).isNull());
        EXPECT_EQ(taken.toString(), text);
        taken = Value();
        EXPECT_FALSE(alone(text));  // row 1 still holds it
        cells.clear();
        EXPECT_TRUE(alone(text));
        cells.reset(1);
        row = {Value(text)};
        cells.append(row);
        Cells other = std::move(cells);
        EXPECT_EQ(other.rowCount(), 1);
        EXPECT_EQ(cells.rowCount(), 0);  // NOLINT: a moved-from set is empty
        EXPECT_FALSE(alone(text));
    }
    EXPECT_TRUE(alone(text));
}

TEST(Cells, RowsAcrossEveryBlockBoundaryKeepTheirValues) {
    // Blocks grow from 16 rows to 4096, then stay at 4096: 20,000 rows cross all kinds of
    // boundary, and the counts around them are checked as edges.
    constexpr int kRows = 20000;
    Cells cells(3);
    std::vector<Value> row;
    for (int r = 0; r < kRows; ++r) {
        row = {Value(std::int64_t(r) * std::int64_t{1000000007}),
               r % 7 == 0 ? Value() : Value(QString("lote %1").arg(r / 100)),
               Value(DateTime{45000.0 + r / 1440.0})};
        cells.append(row);
    }
    ASSERT_EQ(cells.rowCount(), kRows);
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(cells.value(r, 0).toInt64(), std::int64_t(r) * std::int64_t{1000000007}) << r;
        const Value text = cells.value(r, 1);
        if (r % 7 == 0)
            ASSERT_TRUE(text.isNull()) << r;
        else
            ASSERT_EQ(text.toString(), QString("lote %1").arg(r / 100)) << r;
        ASSERT_EQ(cells.value(r, 2).toDateTime().days, 45000.0 + r / 1440.0) << r;
    }
    for (const auto& [r, c] :
         std::vector<std::pair<int, int>>{{-1, 0}, {kRows, 0}, {0, -1}, {0, 3}, {kRows - 1, 3}}) {
        EXPECT_THROW(cells.value(r, c), std::out_of_range) << r << "," << c;
    }
    row = {Value()};
    EXPECT_THROW(cells.append(row), std::invalid_argument);  // a row of another width
    EXPECT_EQ(cells.rowCount(), kRows);
}

TEST(Cells, DatasetReadsEditsAndOutOfRangeAsBefore) {
    RowSet rs;
    rs.fields = {FieldDef{"GRANDE", FieldType::Int64, {}, kDefaultFieldFlags, false},
                 FieldDef{"QUANDO", FieldType::Timestamp, {}, kDefaultFieldFlags, false}};
    rs.rows = {{Value(std::numeric_limits<std::int64_t>::max()), Value(kNoonish)},
               {Value(), Value()}};
    Dataset ds;
    ds.load(std::move(rs));
    EXPECT_EQ(ds.fieldByName("grande").asLargeInt(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ds.fieldByName("quando").asDateTime(), kNoonish);
    ds.next();
    EXPECT_TRUE(ds.fieldByName("grande").isNull());
    ds.setValue("quando", Value(DateTime{2.25}));
    EXPECT_EQ(ds.value(1, 1), Value(DateTime{2.25}));
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.currentValue(0).isNull());  // past the end reads as null
    EXPECT_THROW(ds.value(2, 0), std::out_of_range);
}

TEST(Cells, AColumnOfOneValueIsKeptOnceUntilAnotherComes) {
    // Columns: always the same text; the same number until row 5000; 0.0 then -0.0 (equal as
    // numbers, not the same value); always NaN; the same date then nulls.
    constexpr int kRows = 6000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Cells cells(5);
    std::vector<Value> row;
    for (int r = 0; r < kRows; ++r) {
        row = {Value("KORVA_DEMO"), Value(std::int32_t(r < 5000 ? 7 : r)),
               Value(r < 3 ? 0.0 : -0.0), Value(nan), r < 10 ? Value(kNoonish) : Value()};
        cells.append(row);
    }
    for (int r = 0; r < kRows; ++r) {
        ASSERT_EQ(cells.value(r, 0).toString(), "KORVA_DEMO") << r;
        ASSERT_EQ(cells.value(r, 1).toInt64(), r < 5000 ? 7 : r) << r;
        ASSERT_EQ(std::signbit(cells.value(r, 2).toDouble()), r >= 3) << r;
        ASSERT_TRUE(std::isnan(cells.value(r, 3).toDouble())) << r;
        ASSERT_EQ(cells.kind(r, 4), r < 10 ? ValueKind::DateTime : ValueKind::Null) << r;
    }
    // Editing or taking one row of a single-value column changes that row only.
    cells.set(4321, 0, Value("OUTRO"));
    EXPECT_EQ(cells.value(4321, 0).toString(), "OUTRO");
    EXPECT_EQ(cells.value(4320, 0).toString(), "KORVA_DEMO");
    EXPECT_EQ(cells.value(4322, 0).toString(), "KORVA_DEMO");
    const Value taken = cells.take(17, 3);
    EXPECT_TRUE(std::isnan(taken.toDouble()));
    EXPECT_TRUE(cells.value(17, 3).isNull());
    EXPECT_TRUE(std::isnan(cells.value(18, 3).toDouble()));
}
