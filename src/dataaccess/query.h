#pragma once
// A statement on a connection: text as editable lines, named parameters
// (":name", matched without regard to case), open for rows or execute.
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "dataaccess/cells.h"
#include "dataaccess/connection.h"
#include "dataaccess/field.h"
#include "dataaccess/value.h"

namespace r5::data {

// Rows fetched by a query, with their field definitions.
struct RowSet {
    std::vector<FieldDef> fields;
    std::vector<std::vector<Value>> rows;
};

class Query {
  public:
    explicit Query(Connection& connection) : connection_(&connection) {}

    Connection& connection() const { return *connection_; }

    // Statement text, one entry per line; code may read and edit single lines.
    QStringList& sql() { return lines_; }
    const QStringList& sql() const { return lines_; }
    void setText(const QString& text);  // splits at line ends
    void addLine(const QString& line) { lines_.append(line); }
    void clear();
    QString text() const { return lines_.join('\n'); }

    // Parameter names found in the text (upper-case, first occurrence order).
    QStringList parameterNames() const;

    // Binding by name, without regard to case; a value stays until cleared or rebound.
    void setFloat(const QString& name, double v) { bind(name, Value(v)); }
    void setInteger(const QString& name, std::int32_t v) { bind(name, Value(v)); }
    void setDateTime(const QString& name, DateTime v) { bind(name, Value(v)); }
    void setText(const QString& name, const QString& v) { bind(name, Value(v)); }
    void setBytes(const QString& name, const QByteArray& v) { bind(name, Value(v)); }
    void setNull(const QString& name) { bind(name, Value()); }
    void bind(const QString& name, const Value& value);
    void clearBindings() { bindings_.clear(); }

    // Runs a statement without rows.
    void execute();
    // Runs the statement and fetches every row.
    RowSet fetchAll();
    // The same, the rows kept compact in `into` (emptied first, and again on failure).
    std::vector<FieldDef> fetchInto(Cells& into);

  private:
    std::unique_ptr<DriverStatement> prepareAndBind();

    Connection* connection_;
    QStringList lines_;
    std::map<QString, Value> bindings_;  // upper-case name -> value
};

// The ":name" parameters of a statement text, outside literals, quoted names and comments.
QStringList findParameters(const QString& sql);

}  // namespace r5::data
