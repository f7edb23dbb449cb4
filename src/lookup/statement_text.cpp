/*
 * Edits statement text kept as lines. A WHERE marker line and an ORDER BY marker line delimit the
 * parts that a search or a title click replaces, and each clause goes right after its marker.
 */
#include "lookup/statement_text.h"

#include "lookup/search_condition.h"

namespace r5::lookup {

namespace {
qsizetype lastLineWith(const QStringList& lines, const QString& marker) {
    // Searched from the end; a marker matches anywhere inside a line.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].contains(marker)) return i;
    }
    return -1;
}
}  // namespace

QStringList multiSelectBaseStatement(const QString& sql) {
    return {"SELECT T.*  FROM (", sql, ") T ", kWhereMarker, kOrderByMarker};
}

QStringList recordLookupBaseStatement(const QString& sql, const QString& orderField) {
    QStringList lines{"SELECT * FROM (", sql, ")", kWhereMarker, kOrderByMarker};
    const QString order = orderField.trimmed();
    if (!order.isEmpty()) lines.append("ORDER BY " + quoteIdentifier(order));
    return lines;
}

void setSearchClause(QStringList& lines, const QString& clause) {
    qsizetype where = lastLineWith(lines, kWhereMarker);
    const qsizetype order = lastLineWith(lines, kOrderByMarker);
    if (where < 0) where = order < 0 ? lines.size() : order;  // our texts always carry both
    // Example: with lines SELECT, sql, ), W, O, where is 3 and order is 4, so only the marker line
    // is removed and W, clause, O follow. A second call, with order at 5, also drops the old
    // clause.
    const qsizetype end = order > where ? order : where + 1;
    lines.erase(lines.begin() + where, lines.begin() + std::min(end, lines.size()));
    lines.insert(where, kWhereMarker);
    lines.insert(where + 1, clause);
}

void setOrderBy(QStringList& lines, const QString& column) {
    const qsizetype order = lastLineWith(lines, kOrderByMarker);
    // Everything from the marker to the end is removed, including an ORDER BY from
    // recordLookupBaseStatement or from a previous click.
    if (order >= 0) lines.erase(lines.begin() + order, lines.end());
    lines.append(kOrderByMarker);
    lines.append("ORDER BY " + quoteIdentifier(column));
}

QString activeStateLine(const QString& column, bool ativos, bool inativos) {
    // Both states wanted means no filter at all; only Inativos gives " = 0 ".
    if (ativos && inativos) return {};
    return " AND " + column + (ativos ? " = 1 " : " = 0 ");
}

}  // namespace r5::lookup
