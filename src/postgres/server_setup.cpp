/*
 * Builds the enterprise system's schemas, tables, views, grants and logons on a PostgreSQL server
 * from the Oracle table script and a bundled SQL resource. serverTableDdl turns the Oracle CREATE
 * TABLE and CREATE INDEX statements into PostgreSQL ones placed in the _DADOS schemas.
 * createServerObjects runs them after installing extensions, the role and the schemas, then runs
 * the resource script, stores the role password hash and puts a gated view over every data table.
 * createServerUser grants that role, so it needs it to exist first. Every call uses the
 * administrator connection and raises DatabaseError at the first failure.
 */
#include "postgres/server_setup.h"

#include <QFile>
#include <QRegularExpression>

#include "dataaccess/db_error.h"
#include "postgres/pg_client.h"

// Outside any namespace: the macro declares the resource's registration function.
static void initServerResources() { Q_INIT_RESOURCE(postgres_sql); }

namespace r5::pg {

using r5::data::DatabaseError;

namespace {

QString resourceText(const QString& path) {
    // Registers the bundled resources before QFile opens a ":/" path.
    initServerResources();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DatabaseError("recurso ausente: " + path);
    return QString::fromUtf8(f.readAll());
}

QString convertTypes(QString ddl) {
    static const QRegularExpression number(R"(\bNUMBER\s*\()",
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bareNumber(R"(\bNUMBER\b(?!\s*\())",
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression varchar2(R"(\bVARCHAR2\b)",
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression date(R"(\bDATE\b(?=\s*(NOT|,|\)|$)))",
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blob(R"(\bBLOB\b)", QRegularExpression::CaseInsensitiveOption);
    // The lookahead of bareNumber leaves NUMBER( to the first pattern: "NUMBER(10,2)" becomes
    // "NUMERIC(10,2)" and "QTD NUMBER," becomes "QTD NUMERIC,".
    ddl.replace(number, "NUMERIC(");
    ddl.replace(bareNumber, "NUMERIC");
    ddl.replace(varchar2, "VARCHAR");
    // DATE changes only where a column type ends, before NOT, a comma, ')' or the end: "DT DATE
    // NOT NULL" becomes "DT TIMESTAMP(0) NOT NULL".
    ddl.replace(date, "TIMESTAMP(0)");
    ddl.replace(blob, "BYTEA");
    return ddl;
}

bool oneOfServerSchemas(const QString& qualifiedName) {
    // Compares the part before the first dot, upper-cased: "korva_pec.t" counts, a bare "T" does
    // not.
    return serverTableSchemas().contains(qualifiedName.section('.', 0, 0).toUpper());
}

}  // namespace

QStringList serverTableSchemas() { return {"KORVA_FIS", "KORVA_PCP", "KORVA_PEC"}; }

QString dataSchema(const QString& schema) { return schema.toUpper() + "_DADOS"; }

QStringList serverTableDdl(const QString& oracleDdl) {
    static const QRegularExpression comment("--[^\n]*");
    static const QRegularExpression table(R"(^CREATE\s+TABLE\s+([\w.]+))",
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index(
        R"(^CREATE\s+INDEX\s+(\w+)\.(\w+)\s+ON\s+(\w+)\s*(\(.*\))$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    QString text = oracleDdl;
    // Comments go before the split, so no statement starts with one, which the ^-anchored patterns
    // would not match.
    text.remove(comment);
    for (QString statement : text.split(';')) {
        statement = statement.trimmed();
        if (statement.isEmpty()) continue;
        // Example: "CREATE TABLE KORVA_PEC.T (A NUMBER)" becomes "CREATE TABLE KORVA_PEC_DADOS.T
        // (A NUMERIC)"; a table of any other schema is skipped without error.
        if (const auto m = table.match(statement); m.hasMatch()) {
            const QString name = m.captured(1);
            if (oneOfServerSchemas(name))
                out << convertTypes(statement.replace(
                    m.capturedStart(1), name.size(),
                    dataSchema(name.section('.', 0, 0)) + '.' + name.section('.', 1)));
        } else if (const auto i = index.match(statement); i.hasMatch()) {
            // The index name loses its schema and the table moves to the index's data schema:
            // "CREATE INDEX KORVA_PEC.IX ON T (A)" becomes "CREATE INDEX IX ON KORVA_PEC_DADOS.T
            // (A)".
            if (oneOfServerSchemas(i.captured(1)))
                out << QString("CREATE INDEX %1 ON %2.%3 %4")
                           .arg(i.captured(2), dataSchema(i.captured(1)), i.captured(3),
                                i.captured(4));
        } else {
            // Any statement of neither form stops the whole conversion.
            throw DatabaseError("instrução de esquema não reconhecida: " + statement.left(60));
        }
    }
    return out;
}

void createServerObjects(PGconn* admin, const QString& oracleDdl, const QString& rolePassword) {
    // client_min_messages = warning hides the notices that the IF NOT EXISTS forms print.
    execScript(admin,
               "SET client_min_messages = warning;"
               "CREATE EXTENSION IF NOT EXISTS orafce; CREATE EXTENSION IF NOT EXISTS pgcrypto;");
    const QString role = quoteIdentifier(admin, kServerRoleName);
    // The role is created only when absent, but the schemas below have no IF NOT EXISTS, so one
    // that already exists fails the call.
    if (PQntuples(
            exec(admin, "SELECT 1 FROM pg_roles WHERE rolname = $1", {kServerRoleName}).get()) == 0)
        execScript(admin, "CREATE ROLE " + role + " NOLOGIN");
    for (const QString& schema : serverTableSchemas()) {
        execScript(admin, "CREATE SCHEMA " + schema);
        execScript(admin, "CREATE SCHEMA " + dataSchema(schema));
    }
    execScript(admin, "CREATE SCHEMA KORVA");
    for (const QString& statement : serverTableDdl(oracleDdl)) {
        try {
            execScript(admin, statement);
        } catch (const DatabaseError& e) {
            // The start of the failing statement is added so the message shows which table broke.
            throw DatabaseError(e.message() + " em: " + statement.simplified().left(120));
        }
    }
    // The routines name the views made below, which need the gate the script defines.
    execScript(admin, "SET LOCAL check_function_bodies = off");
    execScript(admin, resourceText(":/postgres/sql/server_objects.sql"));
    execScript(admin, "RESET check_function_bodies");
    // The role password is stored as a bcrypt hash from pgcrypto (gen_salt 'bf', cost 8); running
    // again replaces the stored hash.
    exec(admin,
         "INSERT INTO korva_seg.papel (nome_papel, senha_hash) "
         "VALUES ($1, public.crypt($2, public.gen_salt('bf', 8))) "
         "ON CONFLICT (nome_papel) DO UPDATE SET senha_hash = EXCLUDED.senha_hash",
         {kServerRoleName, rolePassword});
    // Each table is read through a view of the same name that shows its rows only to a
    // session that gave the role password (or to the administrator who owns them). The gate
    // does not depend on the row: as a scalar subquery it is checked once per statement,
    // above every scan, and every index stays usable (row security would allow only leakproof
    // comparisons in index scans, and numeric equality is not one). The view reads the
    // record of sessions with its owner's rights, without a function call per statement.
    const QString owner =
        QString::fromUtf8(PQgetvalue(exec(admin, "SELECT current_user").get(), 0, 0));
    // The owner goes in as a quoted literal, so the administrator running this sees every row
    // without enabling the role; other sessions need a row of korva_seg.sessao_habilitada for
    // their own backend pid, session user and the token in the setting korva.papel.
    const QString gate =
        QString(
            "(SELECT session_user = %1 OR EXISTS (SELECT 1 FROM korva_seg.sessao_habilitada s"
            " WHERE s.token = current_setting('korva.papel', true)"
            " AND s.pid = pg_backend_pid() AND s.usuario = session_user"
            " AND s.nome_papel = 'KORVA_USER'))")
            .arg(quoteLiteral(admin, owner));
    QStringList dataSchemas;
    // The unquoted CREATE SCHEMA statements folded the names to lower case, so pg_tables lists
    // korva_fis_dados and the others; they go as one array literal,
    // {korva_fis_dados,korva_pcp_dados,korva_pec_dados}.
    for (const QString& schema : serverTableSchemas()) dataSchemas << dataSchema(schema).toLower();
    const ResultHandle tables = exec(
        admin, "SELECT schemaname, tablename FROM pg_tables WHERE schemaname = ANY($1::name[])",
        {'{' + dataSchemas.join(',') + '}'});
    for (int i = 0; i < PQntuples(tables.get()); ++i) {
        const QString data = QString::fromUtf8(PQgetvalue(tables.get(), i, 0));
        const QString table = QString::fromUtf8(PQgetvalue(tables.get(), i, 1));
        // chopped drops the six-character "_dados" suffix: the table korva_pec_dados.t gets the
        // view korva_pec.t, which statements name as KORVA_PEC.T.
        execScript(admin, QString("CREATE VIEW %1.%2 AS SELECT * FROM %3.%2 WHERE %4")
                              .arg(data.chopped(int(QString("_dados").size())), table, data, gate));
    }
    QString grants;
    for (const QString& schema : serverTableSchemas()) {
        // GRANT ON ALL TABLES covers views as well, so the role reads every view but no table of a
        // _DADOS schema.
        grants += QString(
                      "GRANT USAGE ON SCHEMA %1 TO %2; GRANT SELECT ON ALL TABLES IN SCHEMA %1 "
                      "TO %2;")
                      .arg(schema, role);
    }
    // The helper schemas and both gate functions are open to PUBLIC, so a logon can call
    // habilitar_papel before it holds the role.
    grants +=
        "GRANT USAGE ON SCHEMA korva, korva_ora, korva_seg, oracle TO PUBLIC;"
        "GRANT EXECUTE ON FUNCTION korva_seg.papel_habilitado(), "
        "korva_seg.habilitar_papel(text, text) TO PUBLIC;";
    execScript(admin, grants);
}

void createServerUser(PGconn* admin, const QString& userName, const QString& password) {
    const QByteArray user = userName.toUtf8(), secret = password.toUtf8();
    // The SCRAM verifier is computed on the client, so only the hash reaches the server.
    char* verifier =
        PQencryptPasswordConn(admin, secret.constData(), user.constData(), "scram-sha-256");
    if (!verifier) throw DatabaseError(serverMessage(admin));
    const QString hashed = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    const QString role = quoteIdentifier(admin, userName);
    // An existing logon is altered instead, so running again resets its password and repeats the
    // grant.
    const bool exists =
        PQntuples(exec(admin, "SELECT 1 FROM pg_roles WHERE rolname = $1", {userName}).get()) > 0;
    // NOINHERIT means the granted role's rights apply only after SET ROLE; the name is quoted as
    // given, while the driver upper-cases User_Name before logging on.
    execScript(admin, QString("%1 ROLE %2 LOGIN NOINHERIT PASSWORD %3; GRANT %4 TO %2")
                          .arg(exists ? "ALTER" : "CREATE", role, quoteLiteral(admin, hashed),
                               quoteIdentifier(admin, kServerRoleName)));
}

}  // namespace r5::pg
