#pragma once
// Thin RAII owners of SQLite handles and the value conversions shared by the
// driver, the administration connection and the package routines.
#include <sqlite3.h>

#include <QString>
#include <memory>
#include <vector>

#include "dataaccess/value.h"

namespace r5::edb {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// A prepared statement that finalizes itself; errors become DatabaseError.
class SqlStatement {
  public:
    SqlStatement() = default;
    SqlStatement(sqlite3* db, const QString& sql);
    SqlStatement(SqlStatement&&) noexcept = default;
    SqlStatement& operator=(SqlStatement&&) noexcept = default;

    bool valid() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_.get(); }
    void bind(int index, const r5::data::Value& value);
    void bindAll(const std::vector<r5::data::Value>& values);
    // Steps once: true when a row is ready.
    bool step();
    void reset();
    // Reads a column as a plain value (no date interpretation).
    r5::data::Value column(int index) const;
    QString text(int index) const;
    sqlite3_int64 integer(int index) const { return sqlite3_column_int64(stmt_.get(), index); }
    bool isNull(int index) const { return sqlite3_column_type(stmt_.get(), index) == SQLITE_NULL; }

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
    };
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// Opens a database file (or ":memory:") with the flags given; throws on failure.
DbHandle openDatabase(const QString& path, int flags);
// Runs statements without results (several separated by ';').
void execScript(sqlite3* db, const QString& sql);
// Binds a value the way the stand-in server stores it: empty text and empty bytes are NULL,
// date-times are day counts.
void bindValue(sqlite3_stmt* stmt, int index, const r5::data::Value& value);
r5::data::Value readValue(sqlite3_stmt* stmt, int index);
// Result for a scalar SQL function from a Value.
void resultValue(sqlite3_context* ctx, const r5::data::Value& value);
QString sqliteText(const unsigned char* utf8, int bytes);

}  // namespace r5::edb
