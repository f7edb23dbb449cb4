#pragma once
// Putting the enterprise system's objects on a PostgreSQL server (run as its administrator,
// inside the caller's transaction, so that a failure leaves nothing behind).
//
//     ConnHandle admin = openConnection("postgresql://db.example/korva", "postgres", "");
//     execScript(admin.get(), "BEGIN");
//     createServerObjects(admin.get(), oracleTableDdl, rolePassword);
//     createServerUser(admin.get(), "KORVA_DEMO", userPassword);
//     execScript(admin.get(), "COMMIT");
//
// Tables keep the Oracle column types' precision and scale (NUMBER(p,s) -> numeric(p,s),
// VARCHAR2(n) -> varchar(n), DATE -> timestamp(0), BLOB -> bytea). The tables of KORVA_FIS,
// KORVA_PCP and KORVA_PEC live in KORVA_FIS_DADOS ... which only the administrator reads;
// KORVA_FIS ... hold a view of each, readable by the role KORVA_USER only, that shows rows
// only to a backend that enabled the role with the role password (the gate in
// sql/server_objects.sql); user logons are NOINHERIT, so the role's grants apply only after
// SET ROLE.
#include <libpq-fe.h>

#include <QString>
#include <QStringList>

namespace r5::pg {

inline constexpr const char* kServerRoleName = "KORVA_USER";

// The PostgreSQL DDL of the Oracle tables and indexes (KORVA_SEG, the embedded store's
// logons, and KORVA.CLAUSULA_IN, a per-session table on the server, are left out).
QStringList serverTableDdl(const QString& oracleDdl);
// Schemas the statements name (their tables are views on the server).
QStringList serverTableSchemas();
// The schema that holds the tables of `schema`: KORVA_PEC -> KORVA_PEC_DADOS.
QString dataSchema(const QString& schema);

void createServerObjects(PGconn* admin, const QString& oracleDdl, const QString& rolePassword);
// A logon role with a SCRAM password (hashed here, never sent in clear), granted KORVA_USER.
void createServerUser(PGconn* admin, const QString& userName, const QString& password);

}  // namespace r5::pg
