#pragma once
// Rows of values kept column by column as one kind byte and one 8-byte payload a cell (9 bytes
// instead of a value's 16), in blocks so that growing never copies the rows already held. A
// column that holds one value on every row (the user, the date asked for) keeps it once.
#include <memory>
#include <vector>

#include "dataaccess/value.h"

namespace r5::data {

class Cells {
  public:
    Cells() = default;
    explicit Cells(int columns) : columns_(columns) {}
    Cells(Cells&& other) noexcept;
    Cells& operator=(Cells&& other) noexcept;
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;
    ~Cells() { clear(); }

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // Drops every row and sets the number of columns of the rows to come.
    void reset(int columns);
    void clear();

    // Adds a column holding null on every row; returns its index.
    int addColumn();
    // Moves the row's values in (the row keeps nulls); the row has columnCount() values.
    void append(std::vector<Value>& row);
    // A copy of one cell; throws std::out_of_range outside the rows and columns.
    Value value(int row, int column) const;
    ValueKind kind(int row, int column) const;
    void set(int row, int column, Value v);
    // Moves one cell out, leaving a null.
    Value take(int row, int column);

  private:
    struct Block {
        std::unique_ptr<Value::Payload[]> payloads;
        std::unique_ptr<ValueKind[]> kinds;
    };
    struct Column {
        bool constant = true;  // every row holds `first`; no blocks yet
        Value first;
        std::vector<Block> blocks;
    };
    // Blocks hold 16, 32, ... 4096 rows, then 4096 rows each: small sets stay small.
    static constexpr int kFirstRows = 16;
    static constexpr int kDoublings = 9;  // blocks 0..8 grow, block 8 holds 4096 rows
    static constexpr int kMaxRows = kFirstRows << (kDoublings - 1);
    static constexpr int kGrowingRows = kFirstRows * ((1 << kDoublings) - 1);
    static int blockRows(int block) { return block < kDoublings ? kFirstRows << block : kMaxRows; }
    // The block of a row and the row's place in it.
    static std::pair<int, int> locate(int row);
    // Bit for bit the same value (0.0 and -0.0 differ, a NaN is itself).
    static bool identical(const Value& a, const Value& b);
    void check(int row, int column) const;  // throws std::out_of_range
    // Gives a constant column its blocks, every row a copy of the constant.
    void spread(Column& column);
    void store(Column& column, int row, Value&& v);

    int columns_ = 0;
    int rows_ = 0;
    std::vector<Column> data_;
};

}  // namespace r5::data
