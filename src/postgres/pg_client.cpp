/*
 * Wraps libpq for connecting, running statements and quoting names and texts, turning every
 * failure into a DatabaseError that carries the server's one-line message. openConnection first
 * checks the server text with checkServerText, then combines fixed defaults, that text and the
 * separate user and password into one PQconnectdbParams call. execScript and exec both accept only
 * command or row results; exec sends its parameters as text and lets the server type them.
 * serverMessage supplies the error text for all of them.
 */
#include "postgres/pg_client.h"

#include <vector>

#include "dataaccess/db_error.h"

namespace r5::pg {

using r5::data::DatabaseError;

// PQconninfoParse accepts either a URI or key=value text; on failure it may fill error, which is
// freed before the throw. A user or password key counts only with a non-empty value, so "user="
// alone passes.
void checkServerText(const QString& serverText) {
    const QByteArray server = serverText.trimmed().toUtf8();
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(server.constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DatabaseError("Servidor PostgreSQL: SERVER NAME inválido (" + why + ")");
    }
    bool credentials = false;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QByteArray key(o->keyword);
        if ((key == "user" || key == "password") && o->val && *o->val) credentials = true;
    }
    PQconninfoFree(options);
    if (credentials)
        throw DatabaseError(
            "Servidor PostgreSQL: SERVER NAME não pode conter usuário nem senha; use USER NAME "
            "e PASSWORD");
}

// Prefers the primary message field, which has no severity prefix or detail lines, then the
// result's full message, then the connection's; simplified folds multi-line text onto one line.
QString serverMessage(const PGconn* c, const PGresult* r) {
    QString text =
        r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (text.isEmpty() && r) text = QString::fromUtf8(PQresultErrorMessage(r));
    if (text.isEmpty() && c) text = QString::fromUtf8(PQerrorMessage(c));
    return text.simplified();
}

ConnHandle openConnection(const QString& server, const QString& user, const QString& password) {
    checkServerText(server);
    const QByteArray serverText = server.trimmed().toUtf8();
    const QByteArray userText = user.toUtf8(), passwordText = password.toUtf8();
    // Entries after "dbname" override its expanded text, entries before it are overridden:
    // the defaults go first, so that the server text's own options win.
    std::vector<const char*> keys{"application_name", "connect_timeout", "client_encoding",
                                  "dbname"};
    std::vector<const char*> values{"r5rastreabilidade", "10", "UTF8", serverText.constData()};
    if (!userText.isEmpty()) {
        keys.push_back("user");
        values.push_back(userText.constData());
    }
    if (!passwordText.isEmpty()) {
        keys.push_back("password");
        values.push_back(passwordText.constData());
    }
    // libpq reads both arrays up to this nullptr pair, so keys and values must always grow
    // together.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname: "dbname" may be a URI or key=value text (without user or password).
    ConnHandle c(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!c) throw DatabaseError("Servidor PostgreSQL: sem memória para a conexão");
    if (PQstatus(c.get()) != CONNECTION_OK) {
        QString message = serverMessage(c.get());
        // Any occurrence of the password in the message is masked before it reaches the exception.
        if (!passwordText.isEmpty()) message.replace(password, "********");
        throw DatabaseError("Servidor PostgreSQL não disponível ou logon recusado: " + message);
    }
    return c;
}

void execScript(PGconn* c, const QString& sql) {
    ResultHandle r(PQexec(c, sql.toUtf8().constData()));
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw DatabaseError(serverMessage(c, r.get()));
}

ResultHandle exec(PGconn* c, const QString& sql, const QStringList& params) {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    // A null QString becomes SQL NULL, while an empty but non-null one is sent as an empty text.
    // The second loop runs only after texts is filled, and texts lives until the call ends, so the
    // pointers it takes stay valid.
    for (const QString& p : params) texts.push_back(p.toUtf8());
    for (size_t i = 0; i < texts.size(); ++i)
        values.push_back(params[qsizetype(i)].isNull() ? nullptr : texts[i].constData());
    ResultHandle r(PQexecParams(c, sql.toUtf8().constData(), int(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        throw DatabaseError(serverMessage(c, r.get()));
    return r;
}

QString quoteIdentifier(PGconn* c, const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    // Escaping follows the connection's encoding, so a live connection is required; a null return
    // becomes the connection's error text.
    char* q = PQescapeIdentifier(c, utf8.constData(), size_t(utf8.size()));
    if (!q) throw DatabaseError(serverMessage(c));
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

QString quoteLiteral(PGconn* c, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    char* q = PQescapeLiteral(c, utf8.constData(), size_t(utf8.size()));
    if (!q) throw DatabaseError(serverMessage(c));
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

}  // namespace r5::pg
