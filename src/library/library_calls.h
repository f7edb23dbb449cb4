#pragma once
// The work of the exports other than the report: connection settings, company,
// the connection check.
#include <QByteArray>
#include <QString>

namespace r5::library {

// DBSyncXE: applies the settings text (8-bit, locale encoding) and opens the session.
void synchronizeConnection(const QByteArray& settingsText);
// SetEmpresa: makes the company the current session's company.
void setCompany(double codigoEmpresa);
// The server's date and time and the session's company, as two lines of text.
QString checkConnection();
// Runs the event loop until no window of the library is shown.
void runUntilWindowsClosed();

}  // namespace r5::library
