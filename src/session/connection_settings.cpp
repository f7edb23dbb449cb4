/*
 * Turns the host's name=value settings text into connection settings and applies them to a
 * connection. parseConnectionSettings splits the text into lines and picks four names from them.
 * resolveServerName maps the server name's prefix to a driver id and a database string.
 * applyConnectionSettings then pushes the target and the credentials onto the connection.
 */
#include "session/connection_settings.h"

#include <QRegularExpression>
#include <QStringList>

#include "dataaccess/connection.h"

namespace r5::session {

namespace {

// The value of the first line named `name`, if any.
std::optional<QString> firstValue(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        // Only the first '=' splits, so a value may itself hold '='; lines with no '=' are
        // skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        // The name is compared untrimmed, so " USER NAME" with a leading space does not match.
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return std::nullopt;
}

}  // namespace

ConnectionSettings parseConnectionSettings(const QString& text) {
    static const QRegularExpression lineEnd("\r\n|\r|\n");
    const QStringList lines = text.split(lineEnd);
    ConnectionSettings s;
    s.serverName = firstValue(lines, "SERVER NAME").value_or(QString());
    s.userName = firstValue(lines, "USER NAME").value_or(QString());
    s.password = firstValue(lines, "PASSWORD").value_or(QString());
    const auto company = firstValue(lines, "DEFAULT COMPANY");
    // An empty "DEFAULT COMPANY" counts as missing, which applyConnectionSettings turns into
    // removing the parameter.
    if (company && !company->isEmpty()) s.defaultCompany = company;
    return s;
}

ServerTarget resolveServerName(const QString& serverName) {
    static const QString embedded = "embedded:";
    static const QString postgres = "postgresql:";
    // The prefix matches in any case: "Embedded:/data" gives database "/data".
    if (serverName.startsWith(embedded, Qt::CaseInsensitive))
        return {kEmbeddedDriverId, serverName.mid(embedded.size())};
    // A libpq URI goes whole to the driver; "postgresql:key=value ..." without the prefix.
    if (serverName.startsWith(postgres + "//", Qt::CaseInsensitive))
        return {kPostgresDriverId, serverName};
    // Tested after the URI form: "postgresql:host=db port=5432" gives "host=db port=5432".
    if (serverName.startsWith(postgres, Qt::CaseInsensitive))
        return {kPostgresDriverId, serverName.mid(postgres.size())};
    // Any other text, empty included, goes unchanged to the Oracle driver.
    return {kOracleDriverId, serverName};
}

void applyConnectionSettings(r5::data::Connection& connection, const ConnectionSettings& settings) {
    const ServerTarget target = resolveServerName(settings.serverName);
    connection.setDriverId(target.driverId);
    connection.setDatabase(target.database);
    connection.setUserName(settings.userName);
    connection.setPassword(settings.password);
    // Removing the parameter keeps a company left from earlier settings off the connection.
    if (settings.defaultCompany)
        connection.setParam("DEFAULT COMPANY", *settings.defaultCompany);
    else
        connection.removeParam("DEFAULT COMPANY");
}

}  // namespace r5::session
