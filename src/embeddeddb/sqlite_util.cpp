/*
 * Wraps the SQLite C API: it opens connections with fixed settings, runs scripts, owns prepared
 * statements and converts between Value and SQLite's bind, column and function-result calls.
 * Failures become DatabaseError with SQLite's message. Binding and function results share one rule
 * set: empty text and empty blobs become NULL, date-times travel as a double day count, and both
 * integer widths go as 64-bit. readValue does not undo the date mapping, so a stored date comes
 * back as a double.
 */
#include "embeddeddb/sqlite_util.h"

#include "dataaccess/db_error.h"

namespace r5::edb {

using r5::data::DatabaseError;
using r5::data::Value;

namespace {
// sqlite3_errmsg reports the connection's latest failure, so this must run straight after the
// failing call.
[[noreturn]] void fail(sqlite3* db, const QString& what) {
    throw DatabaseError(what + ": " + QString::fromUtf8(sqlite3_errmsg(db)));
}
}  // namespace

QString sqliteText(const unsigned char* utf8, int bytes) {
    // The explicit byte count converts exactly the column's bytes, whether or not a terminator
    // follows.
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8), bytes);
}

namespace {
// SQLite's allocation statistics take a process-wide mutex on every allocation; nothing here
// reads them. The setting is the process's and applies only before SQLite starts: made once,
// first; a host that started SQLite before keeps its own (SQLite refuses the change), and one
// that starts it later finds sqlite3_memory_used() and the heap limits without effect.
void configureLibrary() {
    // The immediately invoked lambda in a static initialiser runs once per process, even with
    // concurrent first callers.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused if already started: harmless
        return true;
    }();
    (void)configured;
}
}  // namespace

DbHandle openDatabase(const QString& path, int flags) {
    configureLibrary();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // The handle is wrapped before the check because sqlite3_open_v2 can return a handle even on
    // failure. The message is read from it, and the owner closes it when the throw unwinds.
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        throw DatabaseError(
            QString("cannot open database file: %1")
                .arg(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : "out of memory")));
    }
    // Double-quoted tokens are treated only as identifiers, never as string literals, in both DML
    // and DDL.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A locked file is retried for up to 10 seconds before the call fails as busy.
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

void execScript(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    // sqlite3_exec runs the ';'-separated statements in turn and stops at the first error;
    // statements run before it stay applied.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw DatabaseError(message);
    }
}

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) {
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement of the text is prepared. An empty or comment-only text succeeds
    // with a null handle, which valid() reports as false.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
        fail(db, "prepare failed");
    }
    stmt_.reset(raw);
}

void SqlStatement::bind(int index, const Value& value) { bindValue(stmt_.get(), index, value); }

void SqlStatement::bindAll(const std::vector<Value>& values) {
    // SQLite parameters are 1-based, so values[0] binds to ?1.
    for (size_t i = 0; i < values.size(); ++i) bind(int(i) + 1, values[i]);
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(stmt_.get());
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    // The message is copied before the reset. The reset returns the statement to its start, so a
    // kept statement can be stepped again after the throw.
    sqlite3_reset(stmt_.get());
    throw DatabaseError(message);
}

void SqlStatement::reset() {
    sqlite3_reset(stmt_.get());
    // Clearing the bindings sets every parameter to NULL, so a reused statement cannot carry
    // values from its last use.
    sqlite3_clear_bindings(stmt_.get());
}

Value SqlStatement::column(int index) const { return readValue(stmt_.get(), index); }

QString SqlStatement::text(int index) const {
    return sqliteText(sqlite3_column_text(stmt_.get(), index),
                      sqlite3_column_bytes(stmt_.get(), index));
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& value) {
    struct Binder {
        sqlite3_stmt* s;
        int i;
        int operator()(const r5::data::Null&) const { return sqlite3_bind_null(s, i); }
        int operator()(double v) const { return sqlite3_bind_double(s, i, v); }
        int operator()(std::int32_t v) const { return sqlite3_bind_int64(s, i, v); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
        int operator()(const r5::data::DateTime& v) const {
            // The date-time is bound as its double day count, so dates compare and sort as
            // numbers.
            return sqlite3_bind_double(s, i, v.days);
        }
        int operator()(const QString& v) const {
            // Empty text binds as NULL. SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8
            // is destroyed on return.
            if (v.isEmpty()) return sqlite3_bind_null(s, i);
            const QByteArray utf8 = v.toUtf8();
            return sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        int operator()(const QByteArray& v) const {
            if (v.isEmpty()) return sqlite3_bind_null(s, i);
            return sqlite3_bind_blob(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
    };
    // Each overload returns the bind call's code. Any code other than SQLITE_OK, such as an index
    // out of range, throws with the connection's message.
    if (std::visit(Binder{stmt, index}, value.data()) != SQLITE_OK) {
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))));
    }
}

Value readValue(sqlite3_stmt* stmt, int index) {
    // The switch uses the stored type of this row's value, not the declared column type, so one
    // column can yield different Value kinds from row to row.
    switch (sqlite3_column_type(stmt, index)) {
        case SQLITE_INTEGER:
            return Value(std::int64_t(sqlite3_column_int64(stmt, index)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(stmt, index));
        case SQLITE_TEXT:
            return Value(
                sqliteText(sqlite3_column_text(stmt, index), sqlite3_column_bytes(stmt, index)));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
            return Value(QByteArray(data, sqlite3_column_bytes(stmt, index)));
        }
        default:
            // SQLITE_NULL gives the default Value.
            return Value();
    }
}

void resultValue(sqlite3_context* ctx, const Value& value) {
    struct Result {
        sqlite3_context* c;
        void operator()(const r5::data::Null&) const { sqlite3_result_null(c); }
        void operator()(double v) const { sqlite3_result_double(c, v); }
        void operator()(std::int32_t v) const { sqlite3_result_int64(c, v); }
        void operator()(std::int64_t v) const { sqlite3_result_int64(c, v); }
        void operator()(const r5::data::DateTime& v) const { sqlite3_result_double(c, v.days); }
        void operator()(const QString& v) const {
            // This applies the same rule as bindValue: a function that returns empty text yields
            // SQL NULL.
            if (v.isEmpty()) return sqlite3_result_null(c);
            const QByteArray utf8 = v.toUtf8();
            sqlite3_result_text(c, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        void operator()(const QByteArray& v) const {
            if (v.isEmpty()) return sqlite3_result_null(c);
            sqlite3_result_blob(c, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
    };
    std::visit(Result{ctx}, value.data());
}

}  // namespace r5::edb
