#pragma once
// The PostgreSQL server as a data-access driver, registered under DriverID "PostgreSQL".
//
// Connection parameters: "Database" = a libpq URI postgresql://HOST[:PORT]/DBNAME[?sslmode=...]
// (or key=value text) without user or password; "User_Name" (folded to upper case, as Oracle
// does with unquoted names) and "Password" go to libpq as their own parameters.
//
// Statements are the library's Oracle SQL, rewritten by oraclesql for PostgreSQL.
// "SET ROLE KORVA_USER IDENTIFIED BY <password>" calls the server's gate
// (korva_seg.habilitar_papel), then SET ROLE, then creates the session's own
// KORVA.CLAUSULA_IN (a temporary table). A dropped link fails the statement with a clear
// message and marks the session lost, so the connection opens a new one on next use.
#include <QString>

namespace r5::pg {

inline constexpr const char* kPostgresDriverId = "PostgreSQL";

// Registers the driver with r5::data; calling it again does nothing.
void registerPostgresDriver();

}  // namespace r5::pg
