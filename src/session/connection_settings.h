#pragma once
// The host's connection settings text: name=value lines, and the driver
// and database that the server name selects.
#include <QString>
#include <optional>

namespace r5::data {
class Connection;
}

namespace r5::session {

struct ConnectionSettings {
    QString serverName;                     // "SERVER NAME"; empty when missing
    QString userName;                       // "USER NAME"
    QString password;                       // "PASSWORD"
    std::optional<QString> defaultCompany;  // "DEFAULT COMPANY"; none when missing or empty
};

// Lines end at CR, LF or CR LF; a name is the text before the first "=" and is
// matched without regard to case; the value is taken verbatim; the first line wins.
ConnectionSettings parseConnectionSettings(const QString& text);

// What "SERVER NAME" selects: "embedded:<dir>" is the embedded database in <dir>,
// "postgresql://HOST[:PORT]/DBNAME[?...]" (the whole URI) or "postgresql:<key=value text>"
// a PostgreSQL server, anything else an Oracle service.
struct ServerTarget {
    QString driverId;
    QString database;
};
ServerTarget resolveServerName(const QString& serverName);

// Sets the connection's driver, database, user, password and "DEFAULT COMPANY"
// (removed when the settings have none); an open session closes when any of them changes.
void applyConnectionSettings(r5::data::Connection& connection, const ConnectionSettings& settings);

inline constexpr char kEmbeddedDriverId[] = "Embedded";
inline constexpr char kPostgresDriverId[] = "PostgreSQL";
inline constexpr char kOracleDriverId[] = "Ora";

}  // namespace r5::session
