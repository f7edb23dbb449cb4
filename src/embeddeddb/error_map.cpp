/*
 * Maps a SQLite error message to an Oracle-style one. Messages that already start with ORA- or
 * PLS- pass unchanged. The rules are tried in order, and the first match builds the message from
 * its first capture. Anything unmatched gets the ORA-00604 prefix.
 */
#include "embeddeddb/error_map.h"

#include <QRegularExpression>

namespace r5::edb {

QString oracleMessage(const QString& message) {
    if (message.startsWith("ORA-") || message.startsWith("PLS-")) return message;
    struct Rule {
        const char* pattern;
        const char* oracle;  // %1 = first capture
    };
    // Order matters. "no such function: PKG.PROC" has a dot and becomes PLS-00201, while "no such
    // function: FOO" falls to the next rule and becomes ORA-00904.
    static const Rule rules[] = {
        {"^no such table: (.*)$", "ORA-00942: table or view does not exist: %1"},
        {"^no such column: (.*)$", "ORA-00904: \"%1\": invalid identifier"},
        {"^no such function: (\\w+\\.\\w.*)$", "PLS-00201: identifier '%1' must be declared"},
        {"^no such function: (.*)$", "ORA-00904: \"%1\": invalid identifier"},
        {"^wrong number of arguments to function (.*)\\(\\)$",
         "ORA-00909: invalid number of arguments: %1"},
        {"^UNIQUE constraint failed: (.*)$", "ORA-00001: unique constraint (%1) violated"},
        {"^NOT NULL constraint failed: (.*)$", "ORA-01400: cannot insert NULL into (%1)"},
        {"^not authorized$", "ORA-01031: insufficient privileges"},
        {"^(.*syntax error.*)$", "ORA-00900: invalid SQL statement: %1"},
        {"^(.*incomplete input.*)$", "ORA-00900: invalid SQL statement: %1"},
    };
    for (const Rule& r : rules) {
        const QRegularExpression re(QString::fromLatin1(r.pattern));
        const auto m = re.match(message);
        if (m.hasMatch()) return QString::fromLatin1(r.oracle).arg(m.captured(1));
    }
    return "ORA-00604: error occurred at recursive SQL level 1: " + message;
}

}  // namespace r5::edb
