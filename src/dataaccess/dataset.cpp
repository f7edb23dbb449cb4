/*
 * Dataset keeps rows in Cells with a cursor: open fills them from the provider, load from a
 * RowSet, and Field reads the cursor's row through currentValue. The cursor runs from 0 to
 * recordCount, where the end position reads as null and refuses changes.
 */
#include "dataaccess/dataset.h"

#include "dataaccess/db_error.h"

namespace r5::data {

const FieldDef& Field::def() const { return ds_->fieldDefs().at(index_); }
Value Field::value() const { return ds_->currentValue(index_); }

void Dataset::open() {
    if (!provider_) throw DatabaseError("Conjunto de dados sem consulta de origem.");
    // Closing first drops the previous rows before fetchInto fills cells_ and returns the field
    // definitions.
    close();
    fields_ = provider_->fetchInto(cells_);
    cursor_ = 0;
    active_ = true;
}

void Dataset::close() {
    active_ = false;
    cells_.clear();
    cursor_ = 0;
}

void Dataset::load(RowSet rows) {
    fields_ = std::move(rows.fields);
    cells_.reset(static_cast<int>(fields_.size()));
    // append moves each value in, leaving the RowSet's rows holding nulls.
    for (auto& row : rows.rows) cells_.append(row);
    cursor_ = 0;
    active_ = true;
}

void Dataset::next() {
    // The cursor stops one past the last row: with 3 rows, next from 2 gives 3 and then stays.
    if (cursor_ < recordCount()) ++cursor_;
}

void Dataset::prior() {
    if (cursor_ > 0) --cursor_;
}

void Dataset::setRecNo(int row) {
    // recordCount itself is accepted as the end position.
    if (row < 0 || row > recordCount()) throw DatabaseError("Posição de registro inválida.");
    cursor_ = row;
}

std::optional<int> Dataset::fieldIndex(const QString& name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    }
    return std::nullopt;
}

Field Dataset::fieldByName(const QString& name) const {
    auto index = fieldIndex(name);
    if (!index) throw DatabaseError(QString("Campo \"%1\" não encontrado.").arg(name));
    return Field(*this, *index);
}

std::optional<Field> Dataset::findField(const QString& name) const {
    auto index = fieldIndex(name);
    if (!index) return std::nullopt;
    return Field(*this, *index);
}

Value Dataset::currentValue(int column) const {
    requireActive();
    if (cursor_ >= recordCount()) return {};
    return cells_.value(cursor_, column);
}

void Dataset::setValue(const QString& name, const Value& value) {
    requireActive();
    if (cursor_ >= recordCount()) throw DatabaseError("Nenhum registro atual para alterar.");
    const Field f = fieldByName(name);
    // coerce converts the value to the field's type before Cells::set replaces the cell.
    cells_.set(cursor_, f.index(), coerce(value, f.type()));
}

int Dataset::addField(FieldDef def) {
    requireActive();
    if (fieldIndex(def.name)) throw DatabaseError(QString("Campo \"%1\" já existe.").arg(def.name));
    fields_.push_back(std::move(def));
    return cells_.addColumn();
}

void Dataset::setValue(int row, int column, const Value& value) {
    requireActive();
    // No cursor check here: a row outside the set makes Cells::set throw std::out_of_range.
    cells_.set(row, column, coerce(value, fields_.at(std::size_t(column)).type));
}

void Dataset::requireActive() const {
    if (!active_) throw DatabaseError("Conjunto de dados fechado.");
}

}  // namespace r5::data
