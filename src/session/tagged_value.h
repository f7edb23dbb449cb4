#pragma once
// A value tagged with its kind, the tags being those of the OLE variant
// standard plus 256 and 258 for 8-bit and UTF-16 strings.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "dataaccess/value.h"

namespace r5::session {

enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Smallint = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    OleStr = 8,
    Dispatch = 9,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    Unknown = 13,
    ShortInt = 16,
    Byte = 17,
    Word = 18,
    LongWord = 19,
    Int64 = 20,
    UInt64 = 21,
    String = 256,   // 8-bit characters
    UString = 258,  // UTF-16 characters
    Array = 0x2000,
    ByRef = 0x4000,
};

class TaggedValue {
  public:
    TaggedValue() = default;  // Empty
    static TaggedValue null() { return {VarType::Null, {}}; }
    static TaggedValue smallint(std::int16_t v) { return {VarType::Smallint, std::int32_t{v}}; }
    static TaggedValue integer(std::int32_t v) { return {VarType::Integer, v}; }
    static TaggedValue single(float v) { return {VarType::Single, double{v}}; }
    static TaggedValue dbl(double v) { return {VarType::Double, v}; }
    // Fixed point with four decimal places: `units` is the value times 10000.
    static TaggedValue currency(std::int64_t units) { return {VarType::Currency, units / 10000.0}; }
    static TaggedValue byte(std::uint8_t v) { return {VarType::Byte, std::int32_t{v}}; }
    static TaggedValue date(r5::data::DateTime v) { return {VarType::Date, v}; }
    static TaggedValue ansiString(const QByteArray& v) {
        return {VarType::String, QString::fromLocal8Bit(v)};
    }
    static TaggedValue unicodeString(const QString& v) { return {VarType::UString, v}; }
    static TaggedValue oleString(const QString& v) { return {VarType::OleStr, v}; }
    static TaggedValue boolean(bool v) { return {VarType::Boolean, std::int32_t{v ? -1 : 0}}; }
    static TaggedValue shortInt(std::int8_t v) { return {VarType::ShortInt, std::int32_t{v}}; }
    static TaggedValue word(std::uint16_t v) { return {VarType::Word, std::int32_t{v}}; }
    static TaggedValue longWord(std::uint32_t v) { return {VarType::LongWord, std::int64_t{v}}; }
    static TaggedValue int64(std::int64_t v) { return {VarType::Int64, v}; }
    // Any tag without a payload of ours (references, arrays, objects, ...).
    static TaggedValue withTag(std::uint16_t tag) { return {static_cast<VarType>(tag), {}}; }

    VarType type() const { return type_; }
    std::uint16_t tag() const { return static_cast<std::uint16_t>(type_); }
    // The payload as the data layer carries it.
    const r5::data::Value& value() const { return value_; }

  private:
    TaggedValue(VarType type, r5::data::Value value) : type_(type), value_(std::move(value)) {}

    VarType type_ = VarType::Empty;
    r5::data::Value value_;
};

}  // namespace r5::session
