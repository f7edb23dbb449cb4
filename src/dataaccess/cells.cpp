/*
 * Keeps rows column by column: append moves each row in, and a column stays constant, holding one
 * value, until a row differs, when spread gives it blocks. locate maps a row to a block and place,
 * and store writes the payload and kind there. value copies a cell with retain, take moves it out
 * leaving a null, set replaces it, and clear hands every stored cell back to a Value.
 */
#include "dataaccess/cells.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace r5::data {

Cells::Cells(Cells&& other) noexcept
    : columns_(other.columns_), rows_(other.rows_), data_(std::move(other.data_)) {
    // The source keeps no rows and no columns of data, so its destructor's clear walks nothing
    // that was moved.
    other.rows_ = 0;
    other.data_.clear();
}

Cells& Cells::operator=(Cells&& other) noexcept {
    if (this != &other) {
        // Clearing first releases the cells this set held before it takes the other's.
        clear();
        columns_ = other.columns_;
        rows_ = other.rows_;
        data_ = std::move(other.data_);
        other.rows_ = 0;
        other.data_.clear();
    }
    return *this;
}

void Cells::reset(int columns) {
    clear();
    columns_ = columns;
}

void Cells::clear() {
    // Texts and bytes give their holders back.
    for (Column& column : data_) {
        // Each stored cell goes back into a temporary Value that releases it as it leaves scope;
        // constant columns are skipped, since their `first` goes when data_ is cleared.
        for (int r = 0; r < rows_ && !column.constant; ++r) {
            const auto [b, place] = locate(r);
            Block& block = column.blocks[std::size_t(b)];
            Value adopted;
            adopted.p_ = block.payloads[std::size_t(place)];
            adopted.kind_ = block.kinds[std::size_t(place)];
        }
    }
    rows_ = 0;
    data_.clear();
}

std::pair<int, int> Cells::locate(int row) {
    if (row < kGrowingRows) {
        // Example: row 20 gives scaled 2, bit width 2, block 1, place 20 - 16 = 4; row 8175, the
        // last growing row, is block 8, place 4095.
        const unsigned scaled = unsigned(row / kFirstRows) + 1;
        const int block = std::bit_width(scaled) - 1;
        return {block, row - kFirstRows * ((1 << block) - 1)};
    }
    // Past the 8176 growing rows each block holds 4096: row 8176 + 5000 lands in block 10, place
    // 904.
    const int beyond = row - kGrowingRows;
    return {kDoublings + beyond / kMaxRows, beyond % kMaxRows};
}

bool Cells::identical(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case ValueKind::Null:
            return true;
        case ValueKind::Float:
        case ValueKind::DateTime:
            return std::memcmp(&a.p_.f, &b.p_.f, sizeof(double)) == 0;
        case ValueKind::Int32:
            return a.p_.i32 == b.p_.i32;
        case ValueKind::Int64:
            return a.p_.i64 == b.p_.i64;
        case ValueKind::Text:
        case ValueKind::Bytes:
            return a == b;
    }
    return false;
}

void Cells::store(Column& column, int row, Value&& v) {
    const auto [b, place] = locate(row);
    // Rows are stored in order from 0, so a block is created exactly at its first row; its slots
    // start uninitialised and only rows below rows_ are read.
    if (std::size_t(b) == column.blocks.size()) {
        const std::size_t n = std::size_t(blockRows(b));
        column.blocks.push_back({std::make_unique_for_overwrite<Value::Payload[]>(n),
                                 std::make_unique_for_overwrite<ValueKind[]>(n)});
    }
    Block& block = column.blocks[std::size_t(b)];
    block.payloads[std::size_t(place)] = v.p_;
    block.kinds[std::size_t(place)] = v.kind_;
    v.kind_ = ValueKind::Null;  // ownership moved into the set
}

void Cells::spread(Column& column) {
    if (!column.constant) return;
    column.constant = false;
    for (int r = 0; r < rows_; ++r) store(column, r, Value(column.first));
    column.first = Value();
}

int Cells::addColumn() {
    // Before the first row data_ is empty and append sizes it to columns_; with rows, the new
    // Column's default null becomes every existing row's value.
    if (!data_.empty()) data_.emplace_back();  // constant null; before any row the rows make it
    return columns_++;
}

void Cells::append(std::vector<Value>& row) {
    if (int(row.size()) != columns_) throw std::invalid_argument("row width differs from the set");
    if (data_.empty()) data_.resize(std::size_t(columns_));
    for (std::size_t c = 0; c < row.size(); ++c) {
        Column& column = data_[c];
        if (column.constant) {
            if (rows_ == 0) {
                column.first = std::move(row[c]);
                continue;
            }
            if (identical(column.first, row[c])) {
                // A repeat of the constant is released here, so the caller's row still ends with
                // nulls.
                row[c] = Value();
                continue;
            }
            spread(column);
        }
        store(column, rows_, std::move(row[c]));
    }
    ++rows_;
}

void Cells::check(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        throw std::out_of_range("cell outside the rows");
}

ValueKind Cells::kind(int row, int column) const {
    check(row, column);
    const Column& col = data_[std::size_t(column)];
    if (col.constant) return col.first.kind();
    const auto [b, place] = locate(row);
    return col.blocks[std::size_t(b)].kinds[std::size_t(place)];
}

Value Cells::value(int row, int column) const {
    check(row, column);
    const Column& col = data_[std::size_t(column)];
    if (col.constant) return col.first;
    const auto [b, place] = locate(row);
    const Block& block = col.blocks[std::size_t(b)];
    Value v;
    v.p_ = block.payloads[std::size_t(place)];
    v.kind_ = block.kinds[std::size_t(place)];
    // The block keeps its own hold, so the copy takes another.
    v.retain();
    return v;
}

Value Cells::take(int row, int column) {
    check(row, column);
    Column& col = data_[std::size_t(column)];
    spread(col);
    const auto [b, place] = locate(row);
    Block& block = col.blocks[std::size_t(b)];
    Value v;
    v.p_ = block.payloads[std::size_t(place)];
    v.kind_ = block.kinds[std::size_t(place)];
    // Marking the slot null hands the payload to the returned value, so clear will not release it
    // again.
    block.kinds[std::size_t(place)] = ValueKind::Null;
    return v;
}

void Cells::set(int row, int column, Value v) {
    // Taking first spreads a constant column; the old cell is released when the call returns.
    Value old = take(row, column);  // released on return
    store(data_[std::size_t(column)], row, std::move(v));
}

}  // namespace r5::data
