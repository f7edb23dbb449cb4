// The in-memory dataset: walking, positions, field lookup and edits.
#include <gtest/gtest.h>

#include "dataaccess/dataset.h"
#include "dataaccess/db_error.h"
#include "support/qt_printers.h"

using namespace r5::data;

namespace {
// Three rows of an Int32 and a Text column. The middle row has a null name, and the last has a
// non-ASCII one.
RowSet lots() {
    RowSet r;
    FieldDef id{"ID_LOTE", FieldType::Int32, {}, kDefaultFieldFlags, false};
    FieldDef name{"Nome", FieldType::Text, {}, kDefaultFieldFlags, false};
    r.fields = {id, name};
    r.rows = {{Value(std::int32_t(1)), Value("um")},
              {Value(std::int32_t(2)), Value()},
              {Value(std::int32_t(3)), Value("três")}};
    return r;
}
}  // namespace

TEST(Dataset, WalksRemembersPositionAndReadsByNameWithoutCase) {
    Dataset ds;
    ds.load(lots());
    EXPECT_EQ(ds.recordCount(), 3);
    QStringList names;
    // The null name reads as an empty string through asString.
    for (ds.first(); !ds.eof(); ds.next()) names << ds.fieldByName("nome").asString();
    EXPECT_EQ(names, QStringList({"um", "", "três"}));

    // Record numbers start at 0, so 1 is the row with id 2, which the bookmark later brings back.
    ds.setRecNo(1);
    const auto mark = ds.bookmark();
    EXPECT_TRUE(ds.fieldByName("NOME").isNull());
    ds.last();
    EXPECT_EQ(ds.fieldByName("id_lote").asInteger(), 3);
    ds.gotoBookmark(mark);
    EXPECT_EQ(ds.fieldByName("ID_LOTE").asInteger(), 2);
    // An unknown name throws rather than giving a null field.
    EXPECT_THROW(ds.fieldByName("missing"), DatabaseError);
}

TEST(Dataset, EditsOneColumnInMemoryAndClosesEmpty) {
    Dataset ds;
    ds.load(lots());
    ds.setRecNo(2);
    ds.setValue("nome", Value("editado"));
    EXPECT_EQ(ds.fieldByName("Nome").asString(), "editado");
    ds.close();
    EXPECT_FALSE(ds.isActive());
    EXPECT_THROW(ds.fieldByName("Nome").asString(), DatabaseError);
    // A dataset filled by load has no query behind it, so open cannot reload it.
    EXPECT_THROW(ds.open(), DatabaseError);  // no provider query
}

// A column computed after the rows are read: null until set, typed, gone with the rows.
TEST(Dataset, AddsAComputedColumnUntilClosed) {
    Dataset ds;
    EXPECT_THROW(ds.addField({"TOTAL", FieldType::Int64, {}, kDefaultFieldFlags, false}),
                 DatabaseError);  // closed
    // The loop runs once with rows and once with none. In both cases the new column gets index 2.
    for (const bool empty : {false, true}) {
        RowSet rows = lots();
        if (empty) rows.rows.clear();
        ds.load(std::move(rows));
        const int total = ds.addField({"TOTAL", FieldType::Int64, {}, kDefaultFieldFlags, false});
        EXPECT_EQ(total, 2);
        EXPECT_EQ(ds.fieldCount(), 3);
        EXPECT_THROW(ds.addField({"total", FieldType::Int64, {}, kDefaultFieldFlags, false}),
                     DatabaseError);  // names are unique without regard to case
        if (empty) continue;
        EXPECT_TRUE(ds.fieldByName("TOTAL").isNull());
        ds.setValue(1, total, Value(std::int64_t(7)));
        // The Float 2.0 is stored as Int64, as the kind check below confirms.
        ds.setValue(2, total, Value(2.0));  // coerced to the field's type
        ds.setRecNo(1);
        EXPECT_EQ(ds.fieldByName("total").asLargeInt(), 7);
        EXPECT_EQ(ds.fieldByName("nome").isNull(), true);
        EXPECT_EQ(ds.value(2, total).kind(), ValueKind::Int64);
        EXPECT_TRUE(ds.value(0, total).isNull());
        EXPECT_EQ(ds.value(2, 1).toString(), "três");
        ds.close();
        // Loading again drops the computed column, leaving only the two loaded ones.
        ds.load(lots());
        EXPECT_EQ(ds.fieldCount(), 2);
        EXPECT_FALSE(ds.findField("TOTAL"));
    }
}
