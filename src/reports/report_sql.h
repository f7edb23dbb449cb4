#pragma once
// The report's statement texts, kept as resource files (sql/<name>.sql).
#include <QString>
#include <QStringList>

namespace r5::reports {

// The lines of one statement; throws ReportError when no such statement exists.
QStringList reportSqlLines(const QString& name);

// The destination lookup statement as one line, for the multi-select lookup dialog.
QString destinationLookupSql();

}  // namespace r5::reports
