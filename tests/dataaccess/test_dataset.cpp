// The in-memory dataset: walking, positions, field lookup and edits.
#include <gtest/gtest.h>

#include "dataaccess/dataset.h"
#include "dataaccess/db_error.h"
#include "support/qt_printers.h"

using namespace r5::data;

namespace {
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
    for (ds.first(); !ds.eof(); ds.next()) names << ds.fieldByName("nome").asString();
    EXPECT_EQ(names, QStringList({"um", "", "três"}));

    ds.setRecNo(1);
    const auto mark = ds.bookmark();
    EXPECT_TRUE(ds.fieldByName("NOME").isNull());
    ds.last();
    EXPECT_EQ(ds.fieldByName("id_lote").asInteger(), 3);
    ds.gotoBookmark(mark);
    EXPECT_EQ(ds.fieldByName("ID_LOTE").asInteger(), 2);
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
    EXPECT_THROW(ds.open(), DatabaseError);  // no provider query
}
