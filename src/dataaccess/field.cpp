#include "dataaccess/field.h"

namespace r5::data {

namespace {

struct MappingRule {
    SourceType source;
    int minPrecision, maxPrecision;
    int minScale, maxScale;
    FieldType delivered;
};

// The connection's column type mapping: whole numbers of up to 8 digits arrive
// as the smallest integer that holds them, decimals of the extended kind with
// decimal places as floating point, dates as timestamps.
constexpr MappingRule kRules[] = {
    {SourceType::ExtendedDecimal, 0, 38, 1, 38, FieldType::Float},
    {SourceType::Decimal, 0, 2, 0, 0, FieldType::Int8},
    {SourceType::Decimal, 3, 4, 0, 0, FieldType::Int16},
    {SourceType::Decimal, 5, 8, 0, 0, FieldType::Int32},
    {SourceType::Date, 0, 1000, 0, 1000, FieldType::Timestamp},
};

// The driver's own type for a column that matches no rule.
FieldType driverType(const ColumnDesc& c) {
    switch (c.type) {
        case SourceType::Decimal:
            return c.scale == 0 ? FieldType::Int64 : FieldType::Float;
        case SourceType::ExtendedDecimal:
        case SourceType::Float:
            return FieldType::Float;
        case SourceType::Date:
            return FieldType::Timestamp;
        case SourceType::Blob:
            return FieldType::Blob;
        case SourceType::Text:
        case SourceType::Unknown:
            return FieldType::Text;
    }
    return FieldType::Text;
}

}  // namespace

bool isComputed(const ColumnDesc& column) { return column.type == SourceType::Unknown; }

FieldType mapColumnType(const ColumnDesc& c) {
    for (const auto& r : kRules) {
        if (r.source == c.type && c.precision >= r.minPrecision && c.precision <= r.maxPrecision &&
            c.scale >= r.minScale && c.scale <= r.maxScale)
            return r.delivered;
    }
    return driverType(c);
}

Value coerce(const Value& raw, FieldType type) {
    if (raw.isNull()) return raw;
    switch (type) {
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
            return Value(static_cast<std::int32_t>(raw.toInt64()));
        case FieldType::Int64:
            return Value(raw.toInt64());
        case FieldType::Float:
            return Value(raw.toDouble());
        case FieldType::Text:
            return raw.kind() == ValueKind::Text ? raw : Value(raw.toString());
        case FieldType::Timestamp:
            return Value(raw.toDateTime());
        case FieldType::Blob:
            return Value(raw.toBytes());
    }
    return raw;
}

}  // namespace r5::data
