/*
 * Implements the embedded data-access driver on SQLite. EmbeddedDriver::connect builds a
 * SessionCore from the Database, User_Name and Password parameters and wraps it in an
 * EmbeddedSession. The session traces each text and rewrites Oracle SQL for SQLite, caching the
 * rewrites. It hands out either a SetRoleStatement, which passes the role and its password to the
 * core, or a SqlDriverStatement. A SqlDriverStatement reuses a compiled statement kept by the core
 * or compiles one, checks its bindings, steps rows and turns failures into Oracle-style messages.
 * It gives its compiled statement back to the core when it is destroyed.
 */
#include "embeddeddb/embedded_driver.h"

#include <QRegularExpression>
#include <cstring>
#include <map>
#include <mutex>

#include "dataaccess/db_error.h"
#include "dataaccess/driver.h"
#include "embeddeddb/error_map.h"
#include "embeddeddb/session_core.h"
#include "oraclesql/oracle_rewrite.h"

namespace r5::edb {

using r5::data::ColumnDesc;
using r5::data::DatabaseError;
using r5::data::SourceType;
using r5::data::Value;
using r5::oraclesql::Dialect;
using r5::oraclesql::maskSecrets;
using r5::oraclesql::rewriteOracleSql;
using r5::oraclesql::RewrittenStatement;
using r5::oraclesql::StatementKind;

namespace {

// Maps a declared type to a source type. "NUMBER(10,2)" gives base NUMBER, precision 10 and scale
// 2, hence Decimal. A bare "NUMBER" has precision 0 and becomes ExtendedDecimal, as does any
// precision above 18.
ColumnDesc describeColumn(sqlite3_stmt* stmt, int i) {
    ColumnDesc d;
    d.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    const char* declared = sqlite3_column_decltype(stmt, i);
    if (!declared) return d;  // computed column
    d.declaredType = QString::fromUtf8(declared).toUpper();
    static const QRegularExpression re(R"(^\s*(\w+)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)");
    const auto m = re.match(d.declaredType);
    // When the pattern fails, as for a two-word type, the whole text is the base, and the empty
    // captures give precision and scale 0.
    const QString base = m.hasMatch() ? m.captured(1) : d.declaredType;
    d.precision = m.captured(2).toInt();
    d.scale = m.captured(3).toInt();
    if (base == "NUMBER") {
        d.type = d.precision > 0 && d.precision <= 18 ? SourceType::Decimal
                                                      : SourceType::ExtendedDecimal;
    } else if (base == "VARCHAR2" || base == "CHAR" || base == "CLOB" || base == "NVARCHAR2") {
        d.type = SourceType::Text;
    } else if (base == "DATE" || base == "TIMESTAMP") {
        d.type = SourceType::Date;
    } else if (base == "BLOB" || base == "RAW") {
        d.type = SourceType::Blob;
    } else if (base == "FLOAT" || base == "BINARY_DOUBLE") {
        d.type = SourceType::Float;
    }
    // Any other base keeps the type ColumnDesc starts with.
    return d;
}

// One transaction around a batch of the session's statements; what ran is kept at the end,
// also when the batch stops on an error.
class BatchTransaction {
  public:
    // Outside a transaction, a SAVEPOINT opens one and its release commits it. Inside an open
    // transaction it nests, and the release merges its work into the outer transaction.
    explicit BatchTransaction(SessionCore& core) : core_(core) { exec("SAVEPOINT R5_BATCH"); }
    // The destructor releases rather than rolling back, so the rows that succeeded stay even when
    // others failed. Only a DatabaseError from the release is swallowed.
    ~BatchTransaction() {
        try {
            exec("RELEASE R5_BATCH");
        } catch (const DatabaseError&) {
            // nothing to keep: the savepoint never started
        }
    }
    BatchTransaction(const BatchTransaction&) = delete;
    BatchTransaction& operator=(const BatchTransaction&) = delete;

  private:
    void exec(const char* sql) {
        SessionCore::InternalScope internal(core_);
        execScript(core_.db(), QString::fromLatin1(sql));
    }
    SessionCore& core_;
};

class SqlDriverStatement : public r5::data::DriverStatement {
  public:
    // The key puts the kind before the text, so the same text prepared as a query and as a
    // procedure call keeps two entries. Only the query form carries column descriptions.
    SqlDriverStatement(std::shared_ptr<SessionCore> core, const QString& sql, bool procedureCall)
        : core_(std::move(core)),
          sql_(sql.toUtf8()),
          key_((procedureCall ? "P " : "Q ") + sql_),
          procedureCall_(procedureCall) {
        if (auto kept = core_->takePrepared(key_)) {
            stmt_ = std::move(kept->stmt);
            columns_ = std::move(kept->columns);
        } else {
            prepare();
        }
        // One flag per parameter, indexed as SQLite numbers parameters, from 1; slot 0 is unused.
        bound_.assign(sqlite3_bind_parameter_count(stmt_.get()) + 1, false);
        for (const ColumnDesc& c : columns_) isDate_.push_back(c.type == SourceType::Date);
        recent_.resize(columns_.size());
    }

    // A statement still held goes back to the core under its key, for a later SqlDriverStatement
    // with the same kind and text.
    ~SqlDriverStatement() override {
        if (stmt_) core_->keepPrepared(key_, {std::move(stmt_), std::move(columns_)});
    }

    void bind(const QString& name, const Value& value) override {
        const int index =
            sqlite3_bind_parameter_index(stmt_.get(), (':' + name.toUpper()).toUtf8().constData());
        if (index == 0) return;  // not in this statement
        // SQLite refuses new bindings on a stepped statement until it is reset. Resetting keeps
        // the other bindings, so values bound for an earlier execution stay in force.
        sqlite3_reset(stmt_.get());
        bindValue(stmt_.get(), index, value);
        bound_[index] = true;
    }

    void execute() override {
        // Every parameter must have been bound at least once, by bind or by a batch row. A
        // statement without parameters passes at once.
        for (size_t i = 1; i < bound_.size(); ++i) {
            if (!bound_[i]) throw DatabaseError("ORA-01008: not all variables bound");
        }
        sqlite3_reset(stmt_.get());
        core_->beginStatement();
        // The first row is stepped here. fetch then returns it and steps ahead, so hasRow_ tells
        // whether a row is waiting.
        hasRow_ = step();
        // A procedure call reports no rows, whatever its statement produced.
        if (procedureCall_) hasRow_ = false;
    }

    // The rows run in one transaction; each row's statement still fails on its own.
    void executeBatch(const QStringList& names, const std::vector<std::vector<Value>>& rows,
                      const BatchFailure& failed) override {
        // Names are looked up once for the whole batch; 0 marks a name the statement lacks.
        std::vector<int> indexes;
        for (const QString& name : names) {
            indexes.push_back(sqlite3_bind_parameter_index(
                stmt_.get(), (':' + name.toUpper()).toUtf8().constData()));
        }
        // One savepoint covers every row. It is released when the loop ends or is left by an
        // exception, keeping the rows that ran.
        BatchTransaction transaction(*core_);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            try {
                sqlite3_reset(stmt_.get());
                for (std::size_t i = 0; i < indexes.size(); ++i) {
                    if (indexes[i] == 0) continue;  // not in this statement
                    bindValue(stmt_.get(), indexes[i], rows[r].at(i));
                    bound_[indexes[i]] = true;
                }
                execute();
            } catch (const DatabaseError& e) {
                // A failing row is reported to the caller, and the batch goes on with the next
                // row.
                failed(r, e);
            }
        }
    }

    std::vector<ColumnDesc> columns() override { return columns_; }

    bool fetch(std::vector<Value>& row) override {
        if (!hasRow_) return false;
        row.clear();
        for (int i = 0; i < int(columns_.size()); ++i) row.push_back(readColumn(i));
        hasRow_ = step();
        return true;
    }

  private:
    // A text equal to the column's text on the row before shares that row's string: report
    // columns repeat the lot's, the line's and the company's texts on every row.
    Value readColumn(int i) {
        sqlite3_stmt* stmt = stmt_.get();
        // Dates and non-text values go through readValue. A non-null date arrives as a day count
        // and is turned into a DateTime.
        if (isDate_[i] || sqlite3_column_type(stmt, i) != SQLITE_TEXT) {
            Value v = readValue(stmt, i);
            if (isDate_[i] && !v.isNull()) v = Value(r5::data::DateTime{v.toDouble()});
            return v;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int bytes = sqlite3_column_bytes(stmt, i);
        RecentText& recent = recent_[std::size_t(i)];
        // The cached Value is reused only when the bytes match exactly. On rows "ACME", "ACME",
        // "ZETA", the second read compares four bytes and returns the cached Value without
        // decoding UTF-8; the third replaces the cache.
        if (recent.text.isNull() || recent.utf8.size() != bytes ||
            std::memcmp(recent.utf8.constData(), text, bytes) != 0) {
            recent.utf8 = QByteArray(text, bytes);
            recent.text = Value(QString::fromUtf8(recent.utf8));
        }
        return recent.text;
    }

    bool step() {
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A denial recorded by the core during the step wins over SQLite's message. Otherwise
        // SQLite's message goes through oracleMessage.
        const QString denial = core_->takeDenial();
        throw DatabaseError(denial.isEmpty()
                                ? oracleMessage(QString::fromUtf8(sqlite3_errmsg(core_->db())))
                                : denial);
    }

    void prepare() {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // Clears any leftover denial, so a denial found after a failing prepare belongs to this
        // text.
        core_->takeDenial();
        if (sqlite3_prepare_v2(core_->db(), sql_.constData(), int(sql_.size()), &raw, &tail) !=
            SQLITE_OK) {
            const QString denial = core_->takeDenial();
            throw DatabaseError(denial.isEmpty()
                                    ? oracleMessage(QString::fromUtf8(sqlite3_errmsg(core_->db())))
                                    : denial);
        }
        StatementHandle stmt(raw);
        // raw is null when the text holds only whitespace or comments, and a non-blank tail means
        // a second statement. Both are refused.
        if (!raw || QByteArray(tail).trimmed().size() > 0)
            throw DatabaseError("ORA-00911: invalid character");
        if (!procedureCall_) {
            for (int i = 0; i < sqlite3_column_count(raw); ++i)
                columns_.push_back(describeColumn(raw, i));
        }
        stmt_ = std::move(stmt);
    }

    std::shared_ptr<SessionCore> core_;
    QByteArray sql_;
    QByteArray key_;  // the kind and the text, for the session's kept statements
    StatementHandle stmt_;
    bool procedureCall_;
    std::vector<ColumnDesc> columns_;
    std::vector<bool> isDate_;
    struct RecentText {
        QByteArray utf8;
        Value text;
    };
    std::vector<RecentText> recent_;  // per column, the last text read
    std::vector<bool> bound_;
    bool hasRow_ = false;
};

// No SQL runs for SET ROLE here: execute hands the role and password to the core, bindings are
// ignored and no rows come back.
class SetRoleStatement : public r5::data::DriverStatement {
  public:
    SetRoleStatement(std::shared_ptr<SessionCore> core, QString role, QString password)
        : core_(std::move(core)), role_(std::move(role)), password_(std::move(password)) {}
    void bind(const QString&, const Value&) override {}
    void execute() override { core_->setRole(role_, password_); }
    std::vector<ColumnDesc> columns() override { return {}; }
    bool fetch(std::vector<Value>&) override { return false; }

  private:
    std::shared_ptr<SessionCore> core_;
    QString role_;
    QString password_;
};

class EmbeddedSession : public r5::data::DriverSession {
  public:
    explicit EmbeddedSession(std::shared_ptr<SessionCore> core) : core_(std::move(core)) {}

    std::unique_ptr<r5::data::DriverStatement> prepare(const QString& sql) override {
        // Texts naming KORVA_SESSION are not traced, so reading the trace does not add to it.
        const bool traced = !sql.contains(QLatin1String("KORVA_SESSION"), Qt::CaseInsensitive);
        const auto known = rewritten_.find(sql);
        if (known != rewritten_.end()) {  // a text seen before holds no role password
            if (traced) core_->trace(sql);
            return statement(known->second);
        }
        if (traced) core_->trace(maskSecrets(sql));
        const RewrittenStatement s = rewriteOracleSql(sql, Dialect::SQLite);
        // SET ROLE texts return before the cache is touched. They are never stored, so when traced
        // they always went through maskSecrets.
        if (s.kind == StatementKind::SetRole) {
            return std::make_unique<SetRoleStatement>(core_, s.roleName, s.rolePassword);
        }
        constexpr std::size_t kMostKept = 64;
        // The cache is emptied all at once when it holds 64 entries: the 65th distinct text clears
        // the others and is then stored alone.
        if (rewritten_.size() >= kMostKept) rewritten_.clear();
        rewritten_.emplace(sql, s);
        return statement(s);
    }

  private:
    std::unique_ptr<r5::data::DriverStatement> statement(const RewrittenStatement& s) {
        return std::make_unique<SqlDriverStatement>(core_, s.sql,
                                                    s.kind == StatementKind::ProcedureCall);
    }

    std::shared_ptr<SessionCore> core_;
    std::map<QString, RewrittenStatement> rewritten_;  // the rewrite of texts prepared before
};

class EmbeddedDriver : public r5::data::Driver {
  public:
    // Each connection gets its own SessionCore. The session and its statements share it through
    // shared_ptr, so it lives as long as any of them does.
    std::unique_ptr<r5::data::DriverSession> connect(const r5::data::ParamList& params) override {
        auto core = std::make_shared<SessionCore>(
            params.valueOr("Database"), params.valueOr("User_Name"), params.valueOr("Password"));
        return std::make_unique<EmbeddedSession>(std::move(core));
    }
};

}  // namespace

void registerEmbeddedDriver() {
    // std::call_once makes concurrent first calls register the factory only once.
    static std::once_flag once;
    std::call_once(once, [] {
        r5::data::registerDriver(kEmbeddedDriverId,
                                 [] { return std::make_unique<EmbeddedDriver>(); });
    });
}

}  // namespace r5::edb
