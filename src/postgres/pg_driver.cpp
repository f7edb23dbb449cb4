/*
 * Adapts a libpq connection to the data-access driver interface so that the library's Oracle SQL
 * runs on PostgreSQL. PgDriver::connect checks the logon parameters and opens a PgSession, whose
 * prepare rewrites each SQL text once through oraclesql and gives a PgStatement its own copy. A
 * statement collects bound values by parameter name, converts them to typed text parameters on
 * execute and runs them through the session's server-side prepared statements, except SET ROLE,
 * which goes to enableRole. Results are described and read back in Oracle terms: upper-case names,
 * NUMBER, VARCHAR2 and DATE types, and empty texts or byte strings as NULL.
 */
#include "postgres/pg_driver.h"

#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "dataaccess/db_error.h"
#include "dataaccess/driver.h"
#include "oraclesql/oracle_rewrite.h"
#include "postgres/pg_client.h"

namespace r5::pg {

using r5::data::ColumnDesc;
using r5::data::DatabaseError;
using r5::data::DateTime;
using r5::data::SourceType;
using r5::data::Value;
using r5::oraclesql::Dialect;
using r5::oraclesql::RewrittenStatement;
using r5::oraclesql::StatementKind;

namespace {

// Type identifiers of the server's built-in types (pg_type.oid).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

const char* kLostMessage =
    "A conexão com o servidor PostgreSQL foi perdida (%1). A próxima ação conecta de novo.";

// The session's own KORVA.CLAUSULA_IN, created when the role is enabled.
const char* kClausulaInDdl =
    "CREATE TEMP TABLE IF NOT EXISTS clausula_in (chave numeric(10,0) NOT NULL, numero numeric, "
    "data timestamp(0), caracter varchar(4000));"
    "CREATE INDEX IF NOT EXISTS ix_clausula_in ON pg_temp.clausula_in (chave, caracter)";

// Oracle folds unquoted names to upper case, PostgreSQL to lower case: a name with no
// upper-case letter came from an unquoted one.
QString oracleColumnName(const QString& name) {
    // Example: "qty" becomes "QTY", while a quoted "Qty" keeps its case.
    return name == name.toLower() ? name.toUpper() : name;
}

ColumnDesc describeColumn(const PGresult* r, int i) {
    ColumnDesc d;
    d.name = oracleColumnName(QString::fromUtf8(PQfname(r, i)));
    const Oid type = PQftype(r, i);
    const int mod = PQfmod(r, i);
    // Such a column leaves this function with only its name set.
    if (PQftable(r, i) == InvalidOid) return d;  // computed: typed by its values
    switch (type) {
        case kNumeric:
            // numeric's modifier is ((precision << 16) | scale) + 4, or -1 when undeclared:
            // numeric(10,2) gives 655366, and 655362 >> 16 = 10, 655362 & 0xffff = 2.
            if (mod >= 4) {
                d.precision = ((mod - 4) >> 16) & 0xffff;
                d.scale = (mod - 4) & 0xffff;
                d.declaredType = QString("NUMBER(%1,%2)").arg(d.precision).arg(d.scale);
            } else {
                d.declaredType = "NUMBER";
            }
            // Precision 1 to 18 maps to Decimal; an unconstrained numeric (precision 0 here) or a
            // wider one maps to ExtendedDecimal.
            d.type = d.precision > 0 && d.precision <= 18 ? SourceType::Decimal
                                                          : SourceType::ExtendedDecimal;
            break;
        case kInt2:
        case kInt4:
        case kInt8:
            d.type = SourceType::Decimal;
            // 4, 9 and 18 are the widest digit counts that always fit in 16, 32 and 64 bits.
            d.precision = type == kInt2 ? 4 : type == kInt4 ? 9 : 18;
            d.declaredType = QString("NUMBER(%1,0)").arg(d.precision);
            break;
        case kFloat4:
        case kFloat8:
            d.type = SourceType::Float;
            d.declaredType = "BINARY_DOUBLE";
            break;
        case kText:
        case kVarchar:
        case kBpchar:
            d.type = SourceType::Text;
            // varchar(50) has modifier 54 and gives VARCHAR2(50); text and unbounded varchar have
            // -1 and become CLOB with precision 0.
            d.precision = mod >= 4 ? mod - 4 : 0;
            d.declaredType = mod >= 4 ? QString("VARCHAR2(%1)").arg(mod - 4) : "CLOB";
            break;
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            d.type = SourceType::Date;
            d.declaredType = "DATE";
            break;
        case kBytea:
            d.type = SourceType::Blob;
            d.declaredType = "BLOB";
            break;
        default:
            break;
    }
    return d;
}

// Depends on the ISO datestyle that PgSession sets when it connects.
DateTime parseTimestamp(const QString& text) {
    // ISO date style: "YYYY-MM-DD HH:MM:SS[.ffffff]" (timestamp) or "YYYY-MM-DD" (date).
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid()) throw DatabaseError("Servidor PostgreSQL: data inválida: " + text);
    DateTime d = DateTime::fromDate(date);
    // Only text long enough to carry a time adds a fraction of a day: 12:30:15.5 gives 12*3600 +
    // 30*60 + 15.5 = 45015.5 s, about 0.521 day. A "+hh" or "-hh" zone suffix is cut off, so a
    // timestamptz keeps the wall-clock time the server printed.
    if (text.size() >= 19) {
        const double seconds = text.mid(11, 2).toInt() * 3600.0 + text.mid(14, 2).toInt() * 60.0 +
                               text.mid(17).section('+', 0, 0).section('-', 0, 0).toDouble();
        d.days += seconds / 86400.0;
    }
    return d;
}

Value readValue(const PGresult* r, int row, int col) {
    // An SQL NULL becomes the empty Value before any type dispatch.
    if (PQgetisnull(r, row, col)) return {};
    const char* raw = PQgetvalue(r, row, col);
    const int length = PQgetlength(r, row, col);
    switch (PQftype(r, col)) {
        case kInt2:
        case kInt4:
        case kInt8:
            return Value(std::int64_t(std::strtoll(raw, nullptr, 10)));
        case kNumeric: {
            const QByteArray text(raw, length);
            // Whole numbers of up to 18 characters, sign included, always fit an int64 and come
            // back as one: "123" gives 123, while "12.5", "NaN" or a 19-digit integer give a
            // double.
            if (!text.contains('.') && !text.contains('e') && !text.contains('N') &&
                text.size() <= 18)
                return Value(std::int64_t(text.toLongLong()));
            return Value(text.toDouble());
        }
        case kFloat4:
        case kFloat8:
            return Value(QByteArray(raw, length).toDouble());
        case kBool:
            // Text-format booleans arrive as "t" or "f".
            return Value(std::int64_t(raw[0] == 't' ? 1 : 0));
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            return Value(parseTimestamp(QString::fromLatin1(raw, length)));
        case kBytea: {
            // bytea arrives in its text form; PQunescapeBytea decodes it into a buffer that is
            // copied into out and freed here.
            size_t size = 0;
            unsigned char* bytes =
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &size);
            if (!bytes) throw DatabaseError("Servidor PostgreSQL: sem memória");
            QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return out.isEmpty() ? Value() : Value(out);
        }
        default: {
            const QString text = QString::fromUtf8(raw, length);
            return text.isEmpty() ? Value() : Value(text);  // Oracle: an empty text is NULL
        }
    }
}

// 17 significant digits are enough for any double to read back to the same value.
QString numberText(double v) { return QString::number(v, 'g', 17); }

// Yields wall-clock text with milliseconds and no zone, matching the timestamp type given to date
// parameters.
QString timestampText(const DateTime& d) {
    const QDateTime wall(d.date(), d.time());
    return wall.toString("yyyy-MM-dd HH:mm:ss.zzz");
}

// One parameter as text with the server type that keeps Oracle's comparisons working.
struct Parameter {
    Oid type = 0;
    QByteArray text;
    bool null = true;
};

// Numbers go as numeric or int8, dates as timestamp, bytes as bytea and strings untyped (0); empty
// texts and byte strings go as NULL, like Null itself.
Parameter toParameter(const Value& v) {
    struct Visitor {
        Parameter operator()(const r5::data::Null&) const { return {}; }
        Parameter operator()(double x) const {
            // NaN and infinities have no NUMBER form, hence the Oracle overflow error.
            if (!std::isfinite(x)) throw DatabaseError("ORA-01426: numeric overflow");
            return {kNumeric, numberText(x).toLatin1(), false};
        }
        Parameter operator()(std::int32_t x) const { return {kInt8, QByteArray::number(x), false}; }
        Parameter operator()(std::int64_t x) const {
            return {kInt8, QByteArray::number(qlonglong(x)), false};
        }
        Parameter operator()(const DateTime& x) const {
            return {kTimestamp, timestampText(x).toLatin1(), false};
        }
        Parameter operator()(const QString& x) const {
            if (x.isEmpty()) return {};     // Oracle: an empty text is NULL
            return {0, x.toUtf8(), false};  // untyped: the server infers it from its place
        }
        Parameter operator()(const QByteArray& x) const {
            if (x.isEmpty()) return {};
            // bytea's hex input form: bytes 0x01 0xAB travel as \x01ab.
            return {kBytea, "\\x" + x.toHex(), false};
        }
    };
    return std::visit(Visitor{}, v.data());
}

class PgSession;

class PgStatement : public r5::data::DriverStatement {
  public:
    // values_ and bound_ run parallel to s_.parameters, so a parameter's index in the rewritten
    // statement is its slot here.
    PgStatement(PgSession& session, RewrittenStatement s) : session_(session), s_(std::move(s)) {
        values_.resize(size_t(s_.parameters.size()));
        bound_.assign(size_t(s_.parameters.size()), false);
    }
    void bind(const QString& name, const Value& value) override {
        // The given name is upper-cased before the lookup; a name absent from the statement is
        // ignored rather than rejected, and binding again overwrites the slot.
        const qsizetype at = s_.parameters.indexOf(name.toUpper());
        if (at < 0) return;  // not in this statement
        values_[size_t(at)] = value;
        bound_[size_t(at)] = true;
    }
    void execute() override;
    std::vector<ColumnDesc> columns() override { return columns_; }
    // row_ walks the kept result and columns_ sets how many fields are read, so after a procedure
    // call or SET ROLE, which leave no result, fetch returns false at once.
    bool fetch(std::vector<Value>& row) override {
        if (!result_ || row_ >= PQntuples(result_.get())) return false;
        row.clear();
        for (int c = 0; c < int(columns_.size()); ++c)
            row.push_back(readValue(result_.get(), row_, c));
        ++row_;
        return true;
    }

  private:
    PgSession& session_;
    RewrittenStatement s_;
    std::vector<Value> values_;
    std::vector<bool> bound_;
    ResultHandle result_;
    std::vector<ColumnDesc> columns_;
    int row_ = 0;
};

class PgSession : public r5::data::DriverSession {
  public:
    explicit PgSession(ConnHandle conn) : conn_(std::move(conn)) {
        // The ISO datestyle gives parseTimestamp its input format; the search_path decides which
        // schemas unqualified names come from.
        execScript(conn_.get(),
                   "SET datestyle = ISO; SET search_path = pg_catalog, public, oracle");
    }

    std::unique_ptr<r5::data::DriverStatement> prepare(const QString& sql) override {
        auto known = rewritten_.find(sql);
        if (known == rewritten_.end()) {
            // At 256 texts the cache is emptied whole rather than pruned; a failing rewrite throws
            // before emplace, so nothing is stored for it.
            if (rewritten_.size() >= kKeptStatements) rewritten_.clear();
            known =
                rewritten_.emplace(sql, r5::oraclesql::rewriteOracleSql(sql, Dialect::PostgreSQL))
                    .first;
        }
        // The statement gets its own copy of the rewritten statement, so a later cache clear does
        // not affect it.
        return std::make_unique<PgStatement>(*this, known->second);
    }

    // checked asks this after a failure to tell a dropped link from an SQL error.
    bool lost() const override { return PQstatus(conn_.get()) != CONNECTION_OK; }

    // Runs one statement; a dropped link gives the lost-connection message.
    ResultHandle run(const QByteArray& sql, const std::vector<Parameter>& params) {
        // types and values line up with params by index; a null parameter sends nullptr.
        std::vector<Oid> types;
        std::vector<const char*> values;
        for (const Parameter& p : params) {
            types.push_back(p.type);
            values.push_back(p.null ? nullptr : p.text.constData());
        }
        return checked(
            ResultHandle(PQexecParams(conn_.get(), sql.constData(), int(params.size()),
                                      types.data(), values.data(), nullptr, nullptr, 0)));
    }

    // Runs a statement of the library through a prepared statement kept on the server for
    // this session, one per text and parameter types: a statement run once per row (the lot
    // legends' inserts) is parsed and planned once.
    ResultHandle runPrepared(const QByteArray& sql, const std::vector<Parameter>& params) {
        std::vector<Oid> types;
        std::vector<const char*> values;
        // The key joins the text with each parameter's type, so one text run with an int8 and then
        // a NULL (type 0) argument gets two server statements.
        QByteArray key = sql;
        for (const Parameter& p : params) {
            types.push_back(p.type);
            values.push_back(p.null ? nullptr : p.text.constData());
            key += ' ' + QByteArray::number(p.type);
        }
        auto known = prepared_.find(key);
        if (known == prepared_.end()) {
            // Clearing the server with DEALLOCATE ALL keeps it in step with the map;
            // preparedCount_ keeps growing, so a new name never reuses an old one.
            if (prepared_.size() >= kKeptStatements) {
                checked(ResultHandle(PQexec(conn_.get(), "DEALLOCATE ALL")));
                prepared_.clear();
            }
            const QByteArray name = "r5_" + QByteArray::number(++preparedCount_);
            // If preparing fails, checked throws before emplace, so the failed text is not
            // remembered.
            checked(ResultHandle(PQprepare(conn_.get(), name.constData(), sql.constData(),
                                           int(types.size()), types.data())));
            known = prepared_.emplace(key, name).first;
        }
        return checked(
            ResultHandle(PQexecPrepared(conn_.get(), known->second.constData(), int(values.size()),
                                        values.data(), nullptr, nullptr, 0)));
    }

    void enableRole(const QString& role, const QString& password) {
        // The gate function runs first; if it fails, checked throws and SET ROLE is never reached.
        run("SELECT korva_seg.habilitar_papel($1, $2)",
            {{kText, role.toUtf8(), false}, {kText, password.toUtf8(), false}});
        run(("SET ROLE " + quoteIdentifier(conn_.get(), role)).toUtf8(), {});
        // Split on ';' because PQexecParams runs one statement per call; the table is temporary,
        // so each session has its own.
        for (const QString& ddl : QString(kClausulaInDdl).split(';')) run(ddl.toUtf8(), {});
    }

  private:
    // The result when it succeeded; otherwise the server's message, or the lost-link one.
    ResultHandle checked(ResultHandle r) {
        // A null result is treated like a fatal one.
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
        const QString message = serverMessage(conn_.get(), r.get());
        if (lost()) throw DatabaseError(QString(kLostMessage).arg(message));
        throw DatabaseError(message);
    }

    // Statements kept per session; past this many (search texts vary) they start again.
    static constexpr size_t kKeptStatements = 256;

    ConnHandle conn_;
    std::unordered_map<QString, RewrittenStatement> rewritten_;
    std::unordered_map<QByteArray, QByteArray> prepared_;  // text and types -> server name
    int preparedCount_ = 0;
};

void PgStatement::execute() {
    // Every parameter must be bound, even to NULL, before anything runs.
    for (size_t i = 0; i < bound_.size(); ++i) {
        if (!bound_[i]) throw DatabaseError("ORA-01008: not all variables bound");
    }
    // The previous result goes first, so a failed run leaves no stale rows for fetch.
    result_.reset();
    columns_.clear();
    row_ = 0;
    if (s_.kind == StatementKind::SetRole) {
        session_.enableRole(s_.roleName, s_.rolePassword);
        return;
    }
    std::vector<Parameter> params;
    for (const Value& v : values_) params.push_back(toParameter(v));
    ResultHandle r = session_.runPrepared(s_.sql.toUtf8(), params);
    // A procedure call's result is dropped, leaving no columns and no rows.
    if (s_.kind == StatementKind::ProcedureCall) return;
    for (int c = 0; c < PQnfields(r.get()); ++c) columns_.push_back(describeColumn(r.get(), c));
    result_ = std::move(r);
}

class PgDriver : public r5::data::Driver {
  public:
    std::unique_ptr<r5::data::DriverSession> connect(const r5::data::ParamList& params) override {
        const QString server = params.valueOr("Database");
        // Only the user name is trimmed and upper-cased; server and password go on as written.
        const QString user = params.valueOr("User_Name").trimmed().toUpper();
        const QString password = params.valueOr("Password");
        if (server.trimmed().isEmpty())
            throw DatabaseError(
                "ORA-12162: TNS:net service name is incorrectly specified (Database is empty)");
        if (user.isEmpty())
            throw DatabaseError(
                "ORA-01017: invalid username/password; logon denied (User_Name is empty)");
        // A password is required here even though openConnection would leave an empty one to
        // libpq's defaults.
        if (password.isEmpty()) throw DatabaseError("ORA-01005: null password given; logon denied");
        return std::make_unique<PgSession>(openConnection(server, user, password));
    }
};

}  // namespace

void registerPostgresDriver() {
    // call_once makes registration run once even when several threads call this.
    static std::once_flag once;
    std::call_once(once, [] {
        r5::data::registerDriver(kPostgresDriverId, [] { return std::make_unique<PgDriver>(); });
    });
}

}  // namespace r5::pg
