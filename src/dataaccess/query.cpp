/*
 * Turns a statement's lines and bound values into a prepared driver statement, scanning the text
 * for :name parameters and refusing to run while any is unbound. fetchInto runs the statement and
 * lets equal texts of a column share one holder. It packs each row into Cells, then builds field
 * definitions from the column descriptions, typing computed columns from their values, and
 * converts every cell whose kind differs from its field's type. fetchAll reuses fetchInto and
 * rebuilds the cells as plain row vectors.
 */
#include "dataaccess/query.h"

#include <QRegularExpression>
#include <array>

#include "dataaccess/db_error.h"

namespace r5::data {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#'; }

// The type of a computed column, chosen from the values it delivered.
FieldType typeFromValues(const Cells& cells, int column) {
    // Any text ends the scan at once as Text; otherwise the first kind seen in the order Blob,
    // Timestamp, Float, Int64 wins, and an empty or all-null column falls back to Text. Example:
    // values 3, null, 2.5 give Float.
    bool anyFloat = false, anyInt = false, anyDate = false, anyBytes = false;
    for (int r = 0; r < cells.rowCount(); ++r) {
        switch (cells.kind(r, column)) {
            case ValueKind::Text:
                return FieldType::Text;
            case ValueKind::Bytes:
                anyBytes = true;
                break;
            case ValueKind::DateTime:
                anyDate = true;
                break;
            case ValueKind::Float:
                anyFloat = true;
                break;
            case ValueKind::Int32:
            case ValueKind::Int64:
                anyInt = true;
                break;
            case ValueKind::Null:
                break;
        }
    }
    if (anyBytes) return FieldType::Blob;
    if (anyDate) return FieldType::Timestamp;
    if (anyFloat) return FieldType::Float;
    if (anyInt) return FieldType::Int64;
    return FieldType::Text;
}

// Equal texts of a column share one holder. Rows repeat a few texts per column in turns
// (bands, situations, destinations), not only on consecutive rows, so a few are kept.
class TextSharing {
  public:
    explicit TextSharing(std::size_t columns) : kept_(columns), next_(columns, 0) {}

    void share(std::vector<Value>& row) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            Value& v = row[c];
            if (v.kind() != ValueKind::Text) continue;
            auto& kept = kept_[c];
            bool found = false;
            // Kept slots start as null Values, which never equal a text, so an empty slot never
            // matches.
            for (const Value& k : kept) {
                if (k == v) {
                    // The cell now shares the kept holder, so equal texts across many rows hold
                    // one string.
                    v = k;
                    found = true;
                    break;
                }
            }
            if (found) continue;
            kept[next_[c]] = v;
            next_[c] = (next_[c] + 1) % kept.size();
        }
    }

  private:
    std::vector<std::array<Value, 8>> kept_;
    std::vector<std::size_t> next_;
};

}  // namespace

QStringList findParameters(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {  // literal or quoted name; doubled quotes stay inside
            for (++i; i < n; ++i) {
                if (sql[i] != c) continue;
                // A doubled quote is an escaped quote and keeps the scan inside; an unterminated
                // literal runs to the end of the text.
                if (i + 1 < n && sql[i + 1] == c) {
                    ++i;
                    continue;
                }
                break;
            }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf("*/", i + 2);
            // An unclosed block comment swallows the rest of the text; otherwise i lands on the
            // closing '/', which the loop's increment steps past.
            i = end < 0 ? n : end + 1;
        } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != ':')) {
            // Names must start with a letter or underscore and a colon after another colon is
            // skipped, so ':1' and '::x' are not parameters. Example: "a = :id and b = :Id" gives
            // the single name ID.
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            if (!names.contains(name)) names.append(name);
            // The loop's increment then resumes at the first character after the name.
            i = j - 1;
        }
    }
    return names;
}

void Query::setText(const QString& text) {
    // The CR LF alternative is tried first, so that pair counts as one line break and leaves no
    // empty line between.
    static const QRegularExpression lineBreak("\r\n|\r|\n");  // compiled once
    lines_ = text.split(lineBreak);
}

void Query::clear() {
    lines_.clear();
    bindings_.clear();
}

QStringList Query::parameterNames() const { return findParameters(text()); }

void Query::bind(const QString& name, const Value& value) {
    // A leading colon is dropped and the name upper-cased to match the names findParameters
    // reports; binding a name again replaces its value.
    QString key = name.startsWith(':') ? name.mid(1) : name;
    bindings_[key.toUpper()] = value;
}

std::unique_ptr<DriverStatement> Query::prepareAndBind() {
    const QString sqlText = text();
    const QStringList names = findParameters(sqlText);
    for (const QString& name : names) {
        // Every name in the text needs a value before the connection's session is used, so an
        // unbound name fails before anything is prepared.
        if (!bindings_.contains(name))
            throw DatabaseError(QString("Parâmetro \"%1\" sem valor atribuído.").arg(name));
    }
    auto statement = connection_->session().prepare(sqlText);
    // Bindings for names the text no longer uses are kept but not sent.
    for (const QString& name : names) statement->bind(name, bindings_.at(name));
    return statement;
}

void Query::execute() {
    auto statement = prepareAndBind();
    statement->execute();
}

// The kind of value a field of the type holds.
static ValueKind kindOf(FieldType type) {
    switch (type) {
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
            return ValueKind::Int32;
        case FieldType::Int64:
            return ValueKind::Int64;
        case FieldType::Float:
            return ValueKind::Float;
        case FieldType::Text:
            return ValueKind::Text;
        case FieldType::Timestamp:
            return ValueKind::DateTime;
        case FieldType::Blob:
            return ValueKind::Bytes;
    }
    return ValueKind::Null;
}

RowSet Query::fetchAll() {
    Cells cells;
    RowSet result;
    // Runs the same fetch as fetchInto into a local Cells, then builds one vector per row, in
    // column order, with take.
    result.fields = fetchInto(cells);
    result.rows.resize(std::size_t(cells.rowCount()));
    for (int r = 0; r < cells.rowCount(); ++r) {
        auto& row = result.rows[std::size_t(r)];
        row.reserve(std::size_t(cells.columnCount()));
        for (int c = 0; c < cells.columnCount(); ++c) row.push_back(cells.take(r, c));
    }
    return result;
}

std::vector<FieldDef> Query::fetchInto(Cells& into) {
    into.clear();
    try {
        auto statement = prepareAndBind();
        statement->execute();
        const std::vector<ColumnDesc> columns = statement->columns();
        const int width = static_cast<int>(columns.size());
        // The width is set before any row is appended.
        into.reset(width);
        std::vector<Value> row;
        row.reserve(columns.size());
        TextSharing sharing(columns.size());
        while (statement->fetch(row)) {
            // Sharing runs before append, so the stored cells carry the shared holders.
            sharing.share(row);
            into.append(row);
        }

        std::vector<FieldDef> fields;
        fields.reserve(columns.size());
        for (int c = 0; c < width; ++c) {
            FieldDef def;
            def.name = columns[std::size_t(c)].name;
            def.source = columns[std::size_t(c)];
            // Computed columns have no declared type, so their type can be chosen only after all
            // rows are read; this is why fields are built after fetching.
            def.type = isComputed(def.source) ? typeFromValues(into, c) : mapColumnType(def.source);
            fields.push_back(def);
        }
        // Values already of their field's kind (most of them) are left as they came.
        std::vector<ValueKind> kinds;
        for (const FieldDef& def : fields) kinds.push_back(kindOf(def.type));
        for (int r = 0; r < into.rowCount(); ++r) {
            for (int c = 0; c < width; ++c) {
                const ValueKind kind = into.kind(r, c);
                // Null stays null. For example, a Decimal column of precision 8 is an Int32 field,
                // so an Int64 cell in it is converted by coerce.
                if (kind != ValueKind::Null && kind != kinds[std::size_t(c)])
                    into.set(r, c, coerce(into.value(r, c), fields[std::size_t(c)].type));
            }
        }
        return fields;
    } catch (...) {
        into.clear();
        throw;
    }
}

}  // namespace r5::data
