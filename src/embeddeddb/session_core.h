#pragma once
// One session of the stand-in server: the SQLite connection, the session's state,
// its statement trace and the statements its package routines keep prepared.
#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "dataaccess/driver.h"
#include "embeddeddb/session_state.h"
#include "embeddeddb/sqlite_util.h"

namespace r5::edb {

// What the package routines looked up during the current statement. The session reads the
// stored schemas read-only, and every statement of a connection reads one snapshot while any
// of them is active, so an entry stays true until the next statement starts.
struct RoutineCache {
    // One anomaly event of a carcass, as the anomaly routine orders and filters it.
    struct AnomalyEvent {
        sqlite3_int64 order;      // the inspection point's line order
        sqlite3_int64 historyId;  // the event's key
        QByteArray band;
        QByteArray code;
        bool active;
    };
    // The events up to one inspection point of every carcass of the lots read (a carcass
    // without events has an empty list), a lot at a time when a statement asks for many.
    struct AnomalyLots {
        sqlite3_int64 pointOrder = -1;
        std::unordered_map<sqlite3_int64, std::vector<AnomalyEvent>> carcasses;
    };

    std::unordered_map<sqlite3_int64, std::array<QByteArray, 3>> lotTexts;  // by lot id
    std::map<QByteArray, std::optional<sqlite3_int64>> pointOrders;         // by point code
    // The anomaly routine's lookups in this statement: carcasses read one by one, lots read
    // whole and carcasses answered from them; the lots read.
    std::int64_t anomalyCarcassReads = 0;
    std::int64_t anomalyLotReads = 0;
    std::int64_t anomalyLotAnswers = 0;
    AnomalyLots anomalyLots;
    // Called before every statement: a container that held entries is replaced, as clearing
    // a hash table touches every bucket it ever grew to.
    void clear() {
        if (!lotTexts.empty()) lotTexts = {};
        if (!pointOrders.empty()) pointOrders = {};
        anomalyCarcassReads = anomalyLotReads = anomalyLotAnswers = 0;
        if (!anomalyLots.carcasses.empty()) anomalyLots = {};
    }
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A statement of the session kept prepared, with its column descriptions, for the next
// prepare of the same text (a report reopens the same few statements many times).
struct PreparedStatement {
    StatementHandle stmt;
    std::vector<r5::data::ColumnDesc> columns;
};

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
    // Adds a statement to the session's trace (KORVA_SESSION.TRACE), which holds at least the
    // latest kTraceKept statements and at most kTracePruneEvery more.
    void trace(const QString& sqlText);
    static constexpr int kTraceKept = 1000;
    static constexpr int kTracePruneEvery = 250;
    // A statement of the server's own, prepared once per session and exempt from the grants.
    SqlStatement& internalStatement(const QString& sql);
    // The same for a text with static storage (a literal), found by its address.
    SqlStatement& internalStatement(const char* sqlLiteral);

    // A statement of the session starts: the routines' lookups of the last one are dropped.
    void beginStatement() { routineCache_.clear(); }
    RoutineCache& routineCache() { return routineCache_; }

    // The statement kept for the SQLite text, if any (taken out of the cache).
    std::optional<PreparedStatement> takePrepared(const QByteArray& sql);
    // Keeps a statement that is done with (reset, bindings cleared) for its text.
    void keepPrepared(const QByteArray& sql, PreparedStatement prepared);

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
    std::unordered_map<const char*, SqlStatement> literalStatements_;
    RoutineCache routineCache_;
    std::map<QByteArray, PreparedStatement> prepared_;
    bool internal_ = false;
    QString denial_;
    std::int64_t traceSeq_ = 0;
};

}  // namespace r5::edb
