#include "dataaccess/cells.h"

#include <bit>
#include <stdexcept>

namespace r5::data {

Cells::Cells(Cells&& other) noexcept
    : columns_(other.columns_), rows_(other.rows_), blocks_(std::move(other.blocks_)) {
    other.rows_ = 0;
    other.blocks_.clear();
}

Cells& Cells::operator=(Cells&& other) noexcept {
    if (this != &other) {
        clear();
        columns_ = other.columns_;
        rows_ = other.rows_;
        blocks_ = std::move(other.blocks_);
        other.rows_ = 0;
        other.blocks_.clear();
    }
    return *this;
}

void Cells::reset(int columns) {
    clear();
    columns_ = columns;
}

void Cells::clear() {
    // Texts and bytes give their holders back.
    for (int r = 0; r < rows_; ++r) {
        const auto [b, place] = locate(r);
        const std::size_t first = std::size_t(place) * std::size_t(columns_);
        Block& block = blocks_[std::size_t(b)];
        for (std::size_t i = first; i < first + std::size_t(columns_); ++i) {
            Value adopted;
            adopted.p_ = block.payloads[i];
            adopted.kind_ = block.kinds[i];
        }
    }
    rows_ = 0;
    blocks_.clear();
}

std::pair<int, int> Cells::locate(int row) {
    if (row < kGrowingRows) {
        const unsigned scaled = unsigned(row / kFirstRows) + 1;
        const int block = std::bit_width(scaled) - 1;
        return {block, row - kFirstRows * ((1 << block) - 1)};
    }
    const int beyond = row - kGrowingRows;
    return {kDoublings + beyond / kMaxRows, beyond % kMaxRows};
}

void Cells::append(std::vector<Value>& row) {
    if (int(row.size()) != columns_) throw std::invalid_argument("row width differs from the set");
    const auto [b, place] = locate(rows_);
    if (std::size_t(b) == blocks_.size()) {
        const std::size_t n = std::size_t(blockRows(b)) * std::size_t(columns_);
        blocks_.push_back({std::make_unique_for_overwrite<Value::Payload[]>(n),
                           std::make_unique_for_overwrite<ValueKind[]>(n)});
    }
    Block& block = blocks_[std::size_t(b)];
    const std::size_t first = std::size_t(place) * std::size_t(columns_);
    for (std::size_t c = 0; c < row.size(); ++c) {
        block.payloads[first + c] = row[c].p_;
        block.kinds[first + c] = row[c].kind_;
        row[c].kind_ = ValueKind::Null;  // ownership moved into the set
    }
    ++rows_;
}

std::size_t Cells::at(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        throw std::out_of_range("cell outside the rows");
    return std::size_t(locate(row).second) * std::size_t(columns_) + std::size_t(column);
}

const ValueKind* Cells::kindAt(int row, int column) const {
    const std::size_t i = at(row, column);
    return &blocks_[std::size_t(locate(row).first)].kinds[i];
}

Value Cells::value(int row, int column) const {
    const std::size_t i = at(row, column);
    const Block& block = blocks_[std::size_t(locate(row).first)];
    Value v;
    v.p_ = block.payloads[i];
    v.kind_ = block.kinds[i];
    v.retain();
    return v;
}

Value Cells::take(int row, int column) {
    const std::size_t i = at(row, column);
    Block& block = blocks_[std::size_t(locate(row).first)];
    Value v;
    v.p_ = block.payloads[i];
    v.kind_ = block.kinds[i];
    block.kinds[i] = ValueKind::Null;
    return v;
}

void Cells::set(int row, int column, Value v) {
    Value old = take(row, column);  // released on return
    const std::size_t i = at(row, column);
    Block& block = blocks_[std::size_t(locate(row).first)];
    block.payloads[i] = v.p_;
    block.kinds[i] = v.kind_;
    v.kind_ = ValueKind::Null;
}

}  // namespace r5::data
