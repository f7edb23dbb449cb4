#pragma once
// The stand-in server's schemas. Each persistent schema is one SQLite file in
// the database directory, attached under the schema's name; KORVA (the keyed
// value lists) and KORVA_SESSION (the statement trace) live in memory per session.
#include <QString>
#include <QStringList>
#include <vector>

namespace r5::edb {

struct SchemaFile {
    const char* schema;  // attached name, e.g. "KORVA_PEC"
    const char* file;    // file name inside the database directory
};

// Persistent schemas in attach order. KORVA_SEG holds logons and the role (hashes only)
// and is never attached to a user session.
const std::vector<SchemaFile>& persistentSchemas();
// Schemas a session sees once the role is enabled.
QStringList roleSchemas();
QString schemaFilePath(const QString& dir, const char* file);

// DDL of the persistent tables and their indexes (run on a connection with every
// persistent schema attached).
QString persistentSchemaDdl();
// DDL of the per-session schemas (run after attaching them as ':memory:').
QString clausulaInDdl();  // schema KORVA
QString traceDdl();       // schema KORVA_SESSION
QString dualDdl();        // main

}  // namespace r5::edb
