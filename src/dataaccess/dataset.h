#pragma once
// An in-memory dataset: all rows of its query, walked with a cursor,
// read by field name without regard to case, editable in memory.
#include <QString>
#include <optional>
#include <vector>

#include "dataaccess/cells.h"
#include "dataaccess/field.h"
#include "dataaccess/query.h"

namespace r5::data {

class Dataset;

// A field of the dataset's current row.
class Field {
  public:
    Field(const Dataset& ds, int index) : ds_(&ds), index_(index) {}
    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    FieldType type() const { return def().type; }
    Value value() const;
    bool isNull() const { return value().isNull(); }
    double asFloat() const { return value().toDouble(); }
    std::int32_t asInteger() const { return static_cast<std::int32_t>(value().toInt64()); }
    std::int64_t asLargeInt() const { return value().toInt64(); }
    QString asString() const { return value().toString(); }
    DateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBytes() const { return value().toBytes(); }
    int index() const { return index_; }

  private:
    const Dataset* ds_;
    int index_;
};

class Dataset {
  public:
    using Bookmark = int;

    Dataset() = default;
    explicit Dataset(Query& provider) : provider_(&provider) {}
    void setProvider(Query& provider) { provider_ = &provider; }
    Query* provider() const { return provider_; }

    // Fetches every row of the provider's query; on failure the dataset stays closed.
    void open();
    void close();
    void refresh() {
        close();
        open();
    }
    bool isActive() const { return active_; }
    // Fills the dataset from rows fetched elsewhere.
    void load(RowSet rows);

    int recordCount() const { return cells_.rowCount(); }
    void first() { cursor_ = 0; }
    void last() { cursor_ = isEmpty() ? 0 : recordCount() - 1; }
    void next();
    void prior();
    bool eof() const { return cursor_ >= recordCount(); }
    bool isEmpty() const { return cells_.rowCount() == 0; }
    int recNo() const { return cursor_; }  // zero-based
    void setRecNo(int row);
    Bookmark bookmark() const { return cursor_; }
    void gotoBookmark(Bookmark b) { setRecNo(b); }

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<FieldDef>& fieldDefs() const { return fields_; }
    FieldDef& fieldDef(int index) { return fields_.at(index); }
    std::optional<int> fieldIndex(const QString& name) const;
    Field fieldByName(const QString& name) const;  // throws DatabaseError when missing
    std::optional<Field> findField(const QString& name) const;
    Field field(int index) const { return Field(*this, index); }

    // Copies of one cell: values are kept compact, not as Value objects.
    Value value(int row, int column) const { return cells_.value(row, column); }
    Value currentValue(int column) const;
    // Edits one column of the current row in memory.
    void setValue(const QString& name, const Value& value);

    // A column the program computes after the rows are read, null on every row until set;
    // it lasts until the dataset is closed. Returns its index.
    int addField(FieldDef def);
    void setValue(int row, int column, const Value& value);

  private:
    void requireActive() const;

    Query* provider_ = nullptr;
    bool active_ = false;
    std::vector<FieldDef> fields_;
    Cells cells_;
    int cursor_ = 0;
};

}  // namespace r5::data
