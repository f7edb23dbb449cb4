/*
 * Builds the daily log file's name and the lines one message adds, then appends them to that file
 * after creating its folder. Messages holding "INICIO" or "FIM" are written without a timestamp,
 * and a "FIM" message is followed by an empty line, so each run stands as its own block.
 */
#include "session/activity_log.h"

#include <QDir>
#include <QFile>

#include "session/session_error.h"

namespace r5::session {

QString activityLogFileName(const QString& nome, const QDate& date) {
    // Two-digit year, month and day, so each day gets its own file.
    const QString stamp = date.toString("yyMMdd");
    // An empty name falls back to the prefix "Notificacoes_".
    return (nome.isEmpty() ? QString("Notificacoes_") : nome) + stamp + ".txt";
}

QStringList activityLogLines(const QString& msg, const QDateTime& now) {
    // "INICIO" is tested first, so a message holding both words is written as a start line with no
    // empty line after it.
    if (msg.contains("INICIO")) return {msg};
    if (msg.contains("FIM")) return {msg, QString()};
    return {now.toString("dd/MM/yyyy hh:mm:ss") + " - " + msg};
}

void appendActivityLog(const QString& folder, const QString& nome, const QString& msg,
                       const QDateTime& now) {
    // A folder that cannot be created drops the message without an error, while a file that cannot
    // be opened throws.
    if (!QDir().mkpath(folder)) return;
    QFile file(QDir(folder).filePath(activityLogFileName(nome, now.date())));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw SessionError(QString("Não foi possível abrir o log %1: %2")
                               .arg(file.fileName(), file.errorString()));
    QByteArray bytes;
    // For a "FIM" message the second, empty line becomes a bare CR LF.
    for (const QString& line : activityLogLines(msg, now)) bytes += line.toLocal8Bit() + "\r\n";
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw SessionError(QString("Não foi possível gravar o log %1: %2")
                               .arg(file.fileName(), file.errorString()));
}

}  // namespace r5::session
