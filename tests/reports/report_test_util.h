#pragma once
// Reading datasets as text tables for compact expectations.
#include <QString>
#include <QStringList>
#include <vector>

#include "dataset.h"

namespace r5::reports::test {

// A cell as text; a null shows as "<null>".
inline QString cell(const r5::data::Dataset& ds, int row, const QString& column) {
    const auto index = ds.fieldIndex(column);
    if (!index) return "<no column " + column + ">";
    const r5::data::Value& v = ds.value(row, *index);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// The given columns of every row, each row joined with " | ".
inline QStringList table(const r5::data::Dataset& ds, const QStringList& columns) {
    QStringList out;
    for (int row = 0; row < ds.recordCount(); ++row) {
        QStringList cells;
        for (const QString& c : columns) cells << cell(ds, row, c);
        out << cells.join(" | ");
    }
    return out;
}

}  // namespace r5::reports::test
