#pragma once
// Check marks of the multi-select dialog, held in the selection-flag column of
// the in-memory result, and the list the dialog returns.
#include <QString>
#include <QStringList>

#include "dataaccess/dataset.h"

namespace r5::lookup {

inline constexpr auto kFlagField = "SEL";

enum class MarkAction { CheckAll, UncheckAll, Invert };

// Applies the action to every row; the current row stays where it was.
void markRows(r5::data::Dataset& ds, MarkAction action);

bool isChecked(const r5::data::Dataset& ds, int row);
// Sets or clears the mark of one row; the row becomes the current row.
void setChecked(r5::data::Dataset& ds, int row, bool checked);

// Multi-selection: the value of the column after the flag of every checked row,
// in row order; with exactly one row, that row whether checked or not. Rows
// whose value is null are left out: a null is no code.
QStringList collectCheckedValues(const r5::data::Dataset& ds);
// Single mode: the first column of the current row; empty when there is none (or it is null).
QStringList collectCurrentValue(const r5::data::Dataset& ds);

}  // namespace r5::lookup
