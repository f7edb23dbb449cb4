#pragma once
// The embedded stand-in for the enterprise system's Oracle server, as a data-access
// driver registered under DriverID "Embedded".
//
// Connection parameters: "Database" = the database directory made by korva-db (or
// r5::edb::createDatabase), "User_Name", "Password". Logon failures give Oracle's
// messages (ORA-01017, ORA-12154, ORA-12162, ORA-01005) and never show a password.
//
// A new session sees only DUAL, SYSDATE, USER and its trace. After
// "SET ROLE KORVA_USER IDENTIFIED BY <role password>" it sees the KORVA_FIS, KORVA_PCP and
// KORVA_PEC tables (read only), its own KORVA.CLAUSULA_IN (insert, delete, select; the rows
// are private to the session) and the package routines (package_routines.h).
// The Oracle SQL accepted is described in oracle_rewrite.h and oracle_functions.h.
//
// Statement trace, for tests that check what ran and in which order:
//     SELECT SEQ, SQL_TEXT FROM KORVA_SESSION.TRACE ORDER BY SEQ
// returns every statement this session received, in order, as received (before the
// rewrite), except statements that read KORVA_SESSION itself. The password of a
// SET ROLE statement is recorded as "********". No role is needed to read it.
#include <QString>

namespace r5::edb {

inline constexpr const char* kEmbeddedDriverId = "Embedded";

// Registers the driver with r5::data; calling it again does nothing.
void registerEmbeddedDriver();

}  // namespace r5::edb
