#pragma once
// libpq handles with owners, and the few calls the driver and the server set-up share.
#include <libpq-fe.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace r5::pg {

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClearer {
    void operator()(PGresult* r) const { PQclear(r); }
};
using ConnHandle = std::unique_ptr<PGconn, ConnCloser>;
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

// Opens a connection. `server` is a libpq URI (postgresql://HOST[:PORT]/DBNAME[?...]) or
// key=value text without user or password; those two go as their own parameters (an empty
// user or password is left to libpq's defaults: PGUSER, PGPASSWORD, the password file).
// Throws DatabaseError with the server's message; the password never appears in it.
ConnHandle openConnection(const QString& server, const QString& user, const QString& password);

// Throws DatabaseError when `server` is neither a libpq URI nor key=value text, or names a
// user or password (they come from their own settings lines).
void checkServerText(const QString& server);

// The server's message of a failed connection or statement, on one line.
QString serverMessage(const PGconn* c, const PGresult* r = nullptr);

// Runs one or more statements without parameters; throws DatabaseError on failure.
void execScript(PGconn* c, const QString& sql);
// Runs one statement with text parameters; returns its result, or throws.
ResultHandle exec(PGconn* c, const QString& sql, const QStringList& params = {});

QString quoteIdentifier(PGconn* c, const QString& name);
QString quoteLiteral(PGconn* c, const QString& text);

}  // namespace r5::pg
