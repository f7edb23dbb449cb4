#pragma once
// Statement texts of the lookup dialogs: the caller's SELECT wrapped in a
// derived table, with comment markers where the search clause and the
// ordering go.
#include <QString>
#include <QStringList>

namespace r5::lookup {

inline constexpr auto kWhereMarker = "/* Clausula WHERE */";
inline constexpr auto kOrderByMarker = "/* Clausula ORDER BY */";

// The multi-select dialog's base statement (five lines).
QStringList multiSelectBaseStatement(const QString& sql);
// The record lookup's base statement; a sixth line orders by `orderField` when given.
QStringList recordLookupBaseStatement(const QString& sql, const QString& orderField);

// Replaces whatever stands between the last WHERE marker and the last ORDER BY
// marker by the WHERE marker and `clause`; the ordering part stays.
void setSearchClause(QStringList& lines, const QString& clause);
// Replaces the last ORDER BY marker and all that follows by the marker and an
// ascending ordering by `column`; the search clause stays.
void setOrderBy(QStringList& lines, const QString& column);

// The line that filters by the active flag: " AND <column> = 1 " for active rows
// only, " AND <column> = 0 " for inactive rows only, empty for both. Undefined
// for neither (the dialog refuses that search first).
QString activeStateLine(const QString& column, bool ativos, bool inativos);

}  // namespace r5::lookup
