// Check marks, the returned list and the grid model's cell colours over an
// in-memory dataset.
#include <gtest/gtest.h>

#include "lookup/lookup_table_model.h"
#include "lookup/row_marks.h"
#include "support/qt_printers.h"

using namespace r5::lookup;
using r5::data::Dataset;
using r5::data::FieldDef;
using r5::data::FieldType;
using r5::data::RowSet;
using r5::data::Value;

namespace {

// Rows of (SEL, Destino, ATIVO).
Dataset destinations(std::vector<std::pair<Value, std::int64_t>> rows) {
    // Builds an open dataset with the three fields SEL, Destino and ATIVO, in that order, typed
    // Int64, Text and Int64.
    RowSet set;
    for (auto [name, type] : {std::pair{"SEL", FieldType::Int64},
                              {"Destino", FieldType::Text},
                              {"ATIVO", FieldType::Int64}}) {
        FieldDef def;
        def.name = name;
        def.type = type;
        set.fields.push_back(def);
    }
    // Every row starts with SEL 0, so nothing is checked. The code is a Value so a case can pass a
    // null Destino.
    for (auto& [code, active] : rows)
        set.rows.push_back({Value(std::int64_t{0}), code, Value(active)});
    Dataset ds;
    ds.load(std::move(set));
    return ds;
}

// Renders every row's mark as "x" or "-", so the whole check state compares in one assertion.
QStringList checkedRows(const Dataset& ds) {
    QStringList rows;
    for (int r = 0; r < ds.recordCount(); ++r) rows.append(isChecked(ds, r) ? "x" : "-");
    return rows;
}

}  // namespace

// With the current row at 1 and row 2 checked, Invert gives x x -. CheckAll followed by Invert
// clears every row, and so does CheckAll followed by UncheckAll. The current row stays at 1 after
// each command.
TEST(RowMarks, CommandsKeepTheCurrentRow) {
    Dataset ds = destinations({{"EU", 1}, {"CN", 1}, {"US", 0}});
    ds.setRecNo(1);
    setChecked(ds, 2, true);
    // Puts the cursor back on row 1 before the mark commands, so the later recNo checks test those
    // commands alone.
    ds.setRecNo(1);
    markRows(ds, MarkAction::Invert);
    EXPECT_EQ(checkedRows(ds), (QStringList{"x", "x", "-"}));
    markRows(ds, MarkAction::CheckAll);
    markRows(ds, MarkAction::Invert);
    EXPECT_EQ(checkedRows(ds), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(ds.recNo(), 1);
    markRows(ds, MarkAction::CheckAll);
    markRows(ds, MarkAction::UncheckAll);
    EXPECT_EQ(checkedRows(ds), (QStringList{"-", "-", "-"}));
    EXPECT_EQ(ds.recNo(), 1);
}

// Checked Destino values come back in row order. A dataset with exactly one row gives its value
// even when unchecked. Checked rows with a null Destino are skipped. An empty dataset gives an
// empty list from both collectors.
TEST(RowMarks, CollectedValuesFollowRowOrderAndTheOneRowRule) {
    Dataset three = destinations({{"EU", 1}, {"CN", 1}, {"US", 0}});
    EXPECT_EQ(collectCheckedValues(three), QStringList());  // nothing checked: empty, not nothing
    setChecked(three, 2, true);
    // Row 2 is checked before row 0, yet EU comes before US: the order follows the rows.
    setChecked(three, 0, true);
    EXPECT_EQ(collectCheckedValues(three), (QStringList{"EU", "US"}));

    Dataset one = destinations({{"EU", 1}});
    EXPECT_EQ(collectCheckedValues(one), QStringList{"EU"});  // taken even unchecked

    Dataset withNull = destinations({{"EU", 1}, {Value(), 1}, {"US", 1}});
    markRows(withNull, MarkAction::CheckAll);
    EXPECT_EQ(collectCheckedValues(withNull), (QStringList{"EU", "US"}));

    Dataset none = destinations({});
    EXPECT_EQ(collectCheckedValues(none), QStringList());
    EXPECT_EQ(collectCurrentValue(none), QStringList());
}

// Row 0 starts as the current row and has white text on the (10, 36, 106) background. The inactive
// row (ATIVO 0) has red text, other rows black text, and non-current rows no background. The check
// column's header is empty.
TEST(LookupTableModel, FocusedRowAndInactiveRowsHaveTheirColours) {
    Dataset ds = destinations({{"EU", 1}, {"US", 0}, {"CN", 1}});
    LookupTableModel model(ds);
    // The third column is bound to an empty name, so its cells return an invalid QVariant.
    model.setColumnBindings({"SEL", "Destino", "", "ATIVO"});
    model.setCheckColumn(0);
    model.setActiveField("ATIVO");
    model.reload();

    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Destino"));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QString("US"));
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::DisplayRole).isValid());

    auto fg = [&](int r, int c) {
        return model.data(model.index(r, c), Qt::ForegroundRole).value<QColor>();
    };
    auto bg = [&](int r, int c) { return model.data(model.index(r, c), Qt::BackgroundRole); };
    EXPECT_EQ(fg(0, 0), QColor(Qt::white));
    EXPECT_EQ(bg(0, 1).value<QColor>(), QColor(10, 36, 106));
    EXPECT_EQ(fg(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(fg(2, 1), QColor(Qt::black));
    EXPECT_FALSE(bg(1, 1).isValid());

    // setCurrentRow also moves the dataset cursor, and the white highlight follows it to row 1.
    model.setCurrentRow(1);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(fg(1, 1), QColor(Qt::white));
    EXPECT_EQ(fg(0, 1), QColor(Qt::black));

    // With row 1 still current, rows 0 and 2 remain black when no active field is set.
    model.setActiveField("");  // no active panel: every row black
    EXPECT_EQ(fg(0, 1), QColor(Qt::black));
    EXPECT_EQ(fg(2, 1), QColor(Qt::black));
}

// Only the check column is user-checkable. A CheckStateRole setData there writes 1 or 0 into SEL
// (dataset column 0). The same call on any other column returns false.
TEST(LookupTableModel, CheckColumnWritesTheFlag) {
    Dataset ds = destinations({{"EU", 1}, {"US", 0}});
    LookupTableModel model(ds);
    model.setColumnBindings({"SEL", "Destino"});
    model.setCheckColumn(0);
    model.reload();
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
    EXPECT_EQ(ds.value(1, 0).toInt64(), 1);
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ds.value(1, 0).toInt64(), 0);
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
}

// An unloaded Dataset gives the model no rows and a current row of -1.
TEST(LookupTableModel, ClosedDatasetShowsNoRows) {
    Dataset ds;
    LookupTableModel model(ds);
    model.setColumnBindings({"SEL", "Destino"});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.currentRow(), -1);
}
