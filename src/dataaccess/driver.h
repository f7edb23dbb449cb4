#pragma once
// The interface that database drivers implement under the data-access layer.
// A driver returns raw values and describes each column; the layer above maps
// column types and owns parameters, datasets and the connection lifecycle.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "dataaccess/db_error.h"
#include "dataaccess/param_list.h"
#include "dataaccess/value.h"

namespace r5::data {

// The column's type as the server declares it.
enum class SourceType {
    Unknown,          // computed column: no declared type
    Decimal,          // NUMBER(p,s) with p <= 18
    ExtendedDecimal,  // NUMBER(p,s) with p > 18, or NUMBER without precision
    Float,            // BINARY_DOUBLE, FLOAT
    Text,             // VARCHAR2, CHAR, CLOB
    Date,             // DATE, TIMESTAMP
    Blob              // BLOB, RAW
};

struct ColumnDesc {
    QString name;
    SourceType type = SourceType::Unknown;
    int precision = 0;
    int scale = 0;
    QString declaredType;  // as written in the schema, e.g. "NUMBER(8,0)"
};

class DriverStatement {
  public:
    virtual ~DriverStatement() = default;
    // Binds one parameter; the name is upper-case and without the colon.
    virtual void bind(const QString& name, const Value& value) = 0;
    // Runs the statement; rows, if any, are then read with fetch().
    virtual void execute() = 0;
    virtual std::vector<ColumnDesc> columns() = 0;
    // Reads the next row into `row`; false at the end. Date columns arrive as DateTime.
    virtual bool fetch(std::vector<Value>& row) = 0;
    // Runs a statement without rows once per row of values, bound to `names` in order. A row
    // that fails goes to `failed`, which may throw to stop; the other rows still run.
    using BatchFailure = std::function<void(std::size_t row, const DatabaseError& error)>;
    virtual void executeBatch(const QStringList& names, const std::vector<std::vector<Value>>& rows,
                              const BatchFailure& failed);
};

class DriverSession {
  public:
    virtual ~DriverSession() = default;
    virtual std::unique_ptr<DriverStatement> prepare(const QString& sql) = 0;
    // True once the link to the server is gone; the connection then opens a new session.
    virtual bool lost() const { return false; }
};

class Driver {
  public:
    virtual ~Driver() = default;
    // Opens a session with the connection's parameters ("Database", "User_Name", "Password", ...).
    virtual std::unique_ptr<DriverSession> connect(const ParamList& params) = 0;
};

// Drivers are found by the connection parameter "DriverID" (case-insensitive).
using DriverFactory = std::function<std::unique_ptr<Driver>()>;
void registerDriver(const QString& driverId, DriverFactory factory);
std::unique_ptr<Driver> createDriver(const QString& driverId);  // throws DatabaseError when unknown

}  // namespace r5::data
