#pragma once
// The daily activity log: text files <folder>/<name><yymmdd>.txt whose runs open
// with an "INICIO" line and close with a "FIM" line and an empty line.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace r5::session {

QString activityLogFileName(const QString& nome, const QDate& date);
// The lines written for one message, without line ends.
QStringList activityLogLines(const QString& msg, const QDateTime& now);
// Appends the message's lines with CR LF ends in the 8-bit locale encoding.
// A folder that cannot be created writes nothing; a file that cannot be written fails.
void appendActivityLog(const QString& folder, const QString& nome, const QString& msg,
                       const QDateTime& now);

}  // namespace r5::session
