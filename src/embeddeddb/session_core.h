#pragma once
// One session of the stand-in server: the SQLite connection, the session's state,
// its statement trace and the statements its package routines keep prepared.
#include <QString>
#include <map>

#include "embeddeddb/session_state.h"
#include "embeddeddb/sqlite_util.h"

namespace r5::edb {

class SessionCore {
  public:
    // Logs on to the database directory; throws DatabaseError with an Oracle-style message.
    SessionCore(const QString& directory, const QString& userName, const QString& password);
    ~SessionCore();
    SessionCore(const SessionCore&) = delete;
    SessionCore& operator=(const SessionCore&) = delete;

    sqlite3* db() const { return db_.get(); }
    SessionState& state() { return state_; }

    // SET ROLE: checks the role's password and grant, then opens the role's schemas.
    void setRole(const QString& role, const QString& password);
    void trace(const QString& sqlText);
    // A statement of the server's own, prepared once per session and exempt from the grants.
    SqlStatement& internalStatement(const QString& sql);

    // Marks a span of the server's own work (attach, DDL, package routine lookups).
    class InternalScope {
      public:
        explicit InternalScope(SessionCore& core) : core_(core), previous_(core.internal_) {
            core.internal_ = true;
        }
        ~InternalScope() { core_.internal_ = previous_; }

      private:
        SessionCore& core_;
        bool previous_;
    };

    // The grant refused by the last prepare, if any (an Oracle-style message).
    QString takeDenial();

  private:
    static int authorize(void* self, int action, const char* a, const char* b, const char* schema,
                         const char*);
    void attachMemorySchema(const char* name, const QString& ddl);

    QString directory_;
    DbHandle db_;
    SessionState state_;
    std::map<QString, SqlStatement> statements_;
    bool internal_ = false;
    QString denial_;
    int traceSeq_ = 0;
};

}  // namespace r5::edb
