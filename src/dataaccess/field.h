#pragma once
// Field definitions of an in-memory dataset and the column type mapping.
#include <QString>
#include <cstdint>

#include "dataaccess/driver.h"
#include "dataaccess/value.h"

namespace r5::data {

enum class FieldType { Int8, Int16, Int32, Int64, Float, Text, Timestamp, Blob };

// Update flags of a field, as a provider would use them for generated statements.
enum FieldFlag : unsigned { InUpdate = 1u, InWhere = 2u, InKey = 4u, Hidden = 8u };
using FieldFlags = unsigned;
constexpr FieldFlags kDefaultFieldFlags = InUpdate | InWhere;

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    ColumnDesc source;
    FieldFlags flags = kDefaultFieldFlags;
    bool required = false;
};

// The delivered field type for a declared column; nullopt when no rule applies
// and the type must come from the values (computed columns).
FieldType mapColumnType(const ColumnDesc& column);
bool isComputed(const ColumnDesc& column);
// Converts a raw driver value to the representation of the field type.
Value coerce(const Value& raw, FieldType type);

}  // namespace r5::data
