#pragma once
// Reading datasets as text tables for compact expectations.
#include <QString>
#include <QStringList>
#include <vector>

#include "dataaccess/dataset.h"
#include "dataaccess/query.h"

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

// The rows that this session keeps under a key of KORVA.CLAUSULA_IN, as "CARACTER | NUMERO".
inline QStringList clausulaIn(r5::data::Connection& connection, int chave) {
    r5::data::Query q(connection);
    q.setText(
        "SELECT CARACTER, NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = :CHAVE "
        "ORDER BY CARACTER, NUMERO");
    q.setInteger("CHAVE", chave);
    r5::data::Dataset ds(q);
    ds.open();
    return table(ds, {"CARACTER", "NUMERO"});
}

}  // namespace r5::reports::test
