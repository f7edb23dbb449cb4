/*
 * Loads named SQL texts from the library's resources as lists of lines. It also flattens the
 * destination lookup's text into a single line.
 */
#include "reports/report_sql.h"

#include <QFile>

#include "reportengine/report_error.h"

// Resources of a static library must be registered explicitly, outside any namespace.
static void initReportSqlResources() { Q_INIT_RESOURCE(reports_sql); }

namespace r5::reports {

QStringList reportSqlLines(const QString& name) {
    // Registers the resources once, on the first call, before any file is opened.
    static const bool registered = (initReportSqlResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/r5/reports/sql/%1.sql").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw r5::engine::ReportError("Comando SQL do relatório não encontrado: " + name);
    QString text = QString::fromUtf8(file.readAll());
    while (text.endsWith('\n')) text.chop(1);
    return text.split('\n');
}

QString destinationLookupSql() {
    QStringList parts;
    // Each line is trimmed and the lines are joined with single spaces, giving one line of SQL.
    for (const QString& line : reportSqlLines("Q_PesquisaDestino")) parts.append(line.trimmed());
    return parts.join(' ');
}

}  // namespace r5::reports
