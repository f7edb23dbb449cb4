/*
 * Keeps check marks as 1 or 0 in the SEL column of the in-memory result, and turns the marked rows
 * or the current row into the list the dialog returns. A mark is written through the dataset
 * cursor, so helpers that mark several rows put the cursor back afterwards.
 */
#include "lookup/row_marks.h"

namespace r5::lookup {

using r5::data::Dataset;
using r5::data::Value;

namespace {
constexpr int kResultColumn = 1;  // the column right after the flag
// Looked up by name, so SEL must be present whenever markRows runs.
int flagColumn(const Dataset& ds) { return ds.fieldByName(kFlagField).index(); }
}  // namespace

bool isChecked(const Dataset& ds, int row) {
    const auto flag = ds.fieldIndex(kFlagField);
    // A result without SEL reads as unchecked on every row.
    return flag && ds.value(row, *flag).toInt64() == 1;
}

void setChecked(Dataset& ds, int row, bool checked) {
    ds.setRecNo(row);
    ds.setValue(kFlagField, Value(std::int64_t{checked ? 1 : 0}));
}

void markRows(Dataset& ds, MarkAction action) {
    if (!ds.isActive() || ds.isEmpty()) return;
    const int column = flagColumn(ds);
    // setChecked moves the cursor to each row, so the bookmark restores the row the user had
    // focused.
    const auto current = ds.bookmark();
    for (int row = 0; row < ds.recordCount(); ++row) {
        bool checked = action == MarkAction::CheckAll;
        // Invert reads each row's own mark before overwriting it: a 0 becomes checked and any
        // other value unchecked.
        if (action == MarkAction::Invert) checked = ds.value(row, column).toInt64() == 0;
        setChecked(ds, row, checked);
    }
    ds.gotoBookmark(current);
}

QStringList collectCheckedValues(const Dataset& ds) {
    QStringList values;
    if (!ds.isActive() || ds.isEmpty()) return values;
    auto take = [&](int row) {
        const Value& v = ds.value(row, kResultColumn);
        if (!v.isNull()) values.append(v.toString());
    };
    // A single row is returned whether checked or not, for example after a search that found
    // exactly one record.
    if (ds.recordCount() == 1) {
        take(0);
        return values;
    }
    for (int row = 0; row < ds.recordCount(); ++row) {
        if (isChecked(ds, row)) take(row);
    }
    return values;
}

QStringList collectCurrentValue(const Dataset& ds) {
    if (!ds.isActive() || ds.isEmpty() || ds.eof() || ds.currentValue(0).isNull()) return {};
    return {ds.currentValue(0).toString()};
}

}  // namespace r5::lookup
