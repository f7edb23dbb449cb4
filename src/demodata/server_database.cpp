/*
 * Creates a database on a PostgreSQL server by building a local embedded copy in a temporary
 * folder, filling it with demo data if requested, and streaming every data table to the server
 * with COPY. copyDatabaseToServer works inside one server transaction. It creates the server
 * objects, lists each schema's data tables on the server, and for each reads the column names and
 * types, selects the same columns locally and sends escaped text rows. Then it runs ANALYZE and
 * creates the logon user. The caller's callback runs last, before COMMIT, so an exception from it
 * rolls everything back.
 */
#include "demodata/server_database.h"

#include <QTemporaryDir>

#include "dataaccess/db_error.h"
#include "embeddeddb/database.h"
#include "embeddeddb/schema.h"
#include "postgres/pg_client.h"
#include "postgres/server_setup.h"

namespace r5::edb {

using r5::data::DatabaseError;
using r5::data::Value;

namespace {

// A value in COPY's text format: \N for NULL, backslash escapes for the separators.
void appendCopyValue(QByteArray& out, const Value& v, const QByteArray& type) {
    // COPY text format writes NULL as \N.
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    // The day count is printed to the second, so milliseconds are dropped.
    if (type == "timestamp without time zone") {
        const r5::data::DateTime d = v.toDateTime();
        out += QDateTime(d.date(), d.time()).toString("yyyy-MM-dd HH:mm:ss").toLatin1();
        return;
    }
    if (type == "bytea") {
        // COPY unescapes backslashes itself, so the doubled backslash reaches the server as \x
        // followed by the hex digits of the bytes.
        out += "\\\\x" + v.toBytes().toHex();
        return;
    }
    if (v.kind() == r5::data::ValueKind::Float) {
        // Seventeen significant digits let the server read back exactly the same double.
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    }
    // Any other value is sent as UTF-8 text with backslash, tab, newline and carriage return
    // escaped, because tab separates columns and newline ends a row.
    for (const char c : v.toString().toUtf8()) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// Copies `table` of the embedded database into `target` (its table on the server).
void copyTable(AdminConnection& source, PGconn* target, const QString& table,
               const QString& serverTable) {
    // Columns are matched by the lowercased "schema.table" name and kept in table order; those
    // names and types drive both the COPY list and the local SELECT.
    const r5::pg::ResultHandle columns = r5::pg::exec(
        target,
        "SELECT column_name, data_type FROM information_schema.columns "
        "WHERE table_schema || '.' || table_name = lower($1) ORDER BY ordinal_position",
        {serverTable});
    QStringList names;
    std::vector<QByteArray> types;
    for (int i = 0; i < PQntuples(columns.get()); ++i) {
        names << QString::fromUtf8(PQgetvalue(columns.get(), i, 0));
        types.emplace_back(PQgetvalue(columns.get(), i, 1));
    }
    const r5::pg::ResultHandle copy(PQexec(target, QString("COPY %1 (%2) FROM STDIN")
                                                       .arg(serverTable, names.join(", "))
                                                       .toUtf8()
                                                       .constData()));
    // The server must be in COPY-in mode before any data is sent; any other status carries its
    // error.
    if (PQresultStatus(copy.get()) != PGRES_COPY_IN)
        throw DatabaseError(r5::pg::serverMessage(target, copy.get()));
    // The embedded table is read with the server's column list, so column c of each row matches
    // types[c].
    SqlStatement rows = source.prepare(QString("SELECT %1 FROM %2").arg(names.join(", "), table));
    QByteArray buffer;
    const auto flush = [&] {
        if (PQputCopyData(target, buffer.constData(), int(buffer.size())) != 1)
            throw DatabaseError(r5::pg::serverMessage(target));
        buffer.clear();
    };
    while (rows.step()) {
        for (int c = 0; c < int(names.size()); ++c) {
            if (c) buffer += '\t';
            appendCopyValue(buffer, rows.column(c), types[size_t(c)]);
        }
        buffer += '\n';
        // The buffer is sent whenever it passes 1 MiB, so memory stays bounded on large tables;
        // the final flush sends the rest.
        if (buffer.size() > (1 << 20)) flush();
    }
    flush();
    if (PQputCopyEnd(target, nullptr) != 1) throw DatabaseError(r5::pg::serverMessage(target));
    // The first result after the end of the COPY reports whether it succeeded. Any further results
    // are drained so the connection can take the next command.
    r5::pg::ResultHandle end(PQgetResult(target));
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK)
        throw DatabaseError(r5::pg::serverMessage(target, end.get()));
    while (r5::pg::ResultHandle more{PQgetResult(target)}) {
    }
}

}  // namespace

void copyDatabaseToServer(const QString& directory, PGconn* admin, const QString& rolePassword,
                          const Logon& logon, const std::function<void()>& beforeCommit) {
    AdminConnection source(directory);
    // One transaction: the server keeps everything or, after any failure, nothing.
    r5::pg::execScript(admin, "BEGIN");
    try {
        r5::pg::createServerObjects(admin, persistentSchemaDdl(), rolePassword);
        for (const QString& schema : r5::pg::serverTableSchemas()) {
            // Table names on the server are listed in upper case to match the embedded names. Each
            // is copied from "schema.TABLE" locally into "data-schema.TABLE" on the server.
            const QString data = r5::pg::dataSchema(schema);
            const r5::pg::ResultHandle tables = r5::pg::exec(
                admin, "SELECT upper(tablename) FROM pg_tables WHERE schemaname = lower($1)",
                {data});
            for (int i = 0; i < PQntuples(tables.get()); ++i) {
                const QString table = QString::fromUtf8(PQgetvalue(tables.get(), i, 0));
                copyTable(source, admin, schema + '.' + table, data + '.' + table);
            }
        }
        // Refreshes the planner statistics after the bulk load, still inside the transaction.
        r5::pg::execScript(admin, "ANALYZE");
        r5::pg::createServerUser(admin, logon.userName, logon.password);
        if (beforeCommit) beforeCommit();
        r5::pg::execScript(admin, "COMMIT");
    } catch (...) {
        // The rollback's result is discarded and the original exception is rethrown.
        r5::pg::ResultHandle rollback(PQexec(admin, "ROLLBACK"));
        throw;
    }
}

ServerLogon createServerDatabase(const ServerDatabaseOptions& options,
                                 const std::function<void(const ServerLogon&)>& beforeCommit) {
    r5::pg::ConnHandle admin = r5::pg::openConnection(options.server, options.adminUser, {});
    // Logon roles belong to the whole server: another database's logon keeps its password.
    const QString userName = options.userName.trimmed().toUpper();
    // The name is trimmed and upper-cased before the check. An existing role stops the whole run
    // before any local or server work.
    if (PQntuples(r5::pg::exec(admin.get(), "SELECT 1 FROM pg_roles WHERE rolname = $1", {userName})
                      .get()) > 0)
        throw DatabaseError("o usuário " + userName +
                            " já existe no servidor (é de outro banco de dados); nada foi criado");
    // The scratch folder is removed when scratch goes out of scope, on return or on throw, after
    // the server copy is done.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw DatabaseError("sem pasta temporária para os dados de demonstração");
    DatabaseOptions local;
    local.rolePassword = options.rolePassword;
    local.userName = options.userName;
    local.userPassword = options.userPassword;
    local.hashStrength = HashStrength::MinimalForTests;  // the local copy is thrown away
    const Logon logon = createDatabase(scratch.filePath("db"), local);
    // Without demo data, defaultCompany and animals stay 0.
    ServerLogon out{options.server, logon.userName, logon.password, 0, 0};
    if (options.demo) {
        AdminConnection source(logon.databasePath);
        const DemoResult demo = generateDemoData(source, logon.userName, *options.demo);
        out.defaultCompany = demo.defaultCompany;
        out.animals = demo.animals;
    }
    // The callback sees out after the demo totals are filled in, and it runs before the server
    // commits.
    copyDatabaseToServer(logon.databasePath, admin.get(), options.rolePassword, logon, [&] {
        if (beforeCommit) beforeCommit(out);
    });
    return out;
}

}  // namespace r5::edb
