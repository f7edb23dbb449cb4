#pragma once
// Oracle's built-in functions as SQLite functions, with Oracle's NULL rules
// (a zero-length text result is NULL): ORA_CONCAT (the rewritten ||), NVL, DECODE,
// TO_CHAR, TO_NUMBER, TRIM, LTRIM, RTRIM, SUBSTR, REPLACE, UPPER, LOWER, TRUNC,
// LISTAGG (aggregate and window), SYSDATE and KORVA_SESSION_USER (the rewritten USER).
#include <sqlite3.h>

#include <QString>

#include "embeddeddb/session_state.h"

namespace r5::edb {

// `state` must outlive the connection.
void registerOracleFunctions(sqlite3* db, SessionState* state);

// Oracle's default text of a number (12, 2.5, .5, -.25), with the given decimal separator.
QString oracleNumberText(double value, QChar decimalSeparator);
// TO_CHAR with a format: number elements 9 0 . , D G FM; date elements DD MM YYYY YY HH24 HH MI SS.
QString formatNumber(double value, const QString& format, const NlsSettings& nls);
QString formatDate(double days, const QString& format);
bool isDateFormat(const QString& format);

}  // namespace r5::edb
