#pragma once
// Values that travel between the database, parameters and in-memory datasets.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace r5::data {

// A date-time as a count of days since 30/12/1899; the fraction is the time of day.
struct DateTime {
    double days = 0.0;

    static DateTime fromDate(const QDate& d);
    static DateTime fromQDateTime(const QDateTime& dt);  // local wall-clock time
    static DateTime now();
    QDate date() const;
    QTime time() const;  // time of day, to the millisecond
    QDateTime toQDateTime() const;
    bool operator==(const DateTime&) const = default;
    auto operator<=>(const DateTime&) const = default;
};

struct Null {
    bool operator==(const Null&) const = default;
};

// Kinds in the order of the variant below.
enum class ValueKind : std::uint8_t { Null, Float, Int32, Int64, DateTime, Text, Bytes };

using ValueData =
    std::variant<Null, double, std::int32_t, std::int64_t, DateTime, QString, QByteArray>;

// A value in 16 bytes: a kind and an 8-byte payload. Texts and bytes live in a shared,
// reference-counted holder, so copies of a value (equal texts on consecutive rows) share one.
class Value {
  public:
    Value() = default;
    Value(Null) {}
    Value(double v) : kind_(ValueKind::Float) { p_.f = v; }
    Value(std::int32_t v) : kind_(ValueKind::Int32) { p_.i32 = v; }
    Value(std::int64_t v) : kind_(ValueKind::Int64) { p_.i64 = v; }
    Value(DateTime v) : kind_(ValueKind::DateTime) { p_.f = v.days; }
    Value(const QString& v);
    Value(const char* v) : Value(QString::fromUtf8(v)) {}
    Value(const QByteArray& v);

    Value(const Value& other) noexcept : p_(other.p_), kind_(other.kind_) { retain(); }
    Value(Value&& other) noexcept : p_(other.p_), kind_(other.kind_) {
        other.kind_ = ValueKind::Null;
    }
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() { release(); }

    ValueKind kind() const { return kind_; }
    bool isNull() const { return kind_ == ValueKind::Null; }
    // The value as a variant, for visitors.
    ValueData data() const;

    // Conversions used by field readers; a null gives 0, "" or empty bytes.
    double toDouble() const;
    std::int64_t toInt64() const;
    QString toString() const;
    DateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const Value& other) const;

  private:
    struct Holder;
    struct TextHolder;
    struct BytesHolder;
    union Payload {
        double f;  // Float and DateTime (days)
        std::int32_t i32;
        std::int64_t i64;
        Holder* shared;  // Text and Bytes
    };
    bool isShared() const { return kind_ == ValueKind::Text || kind_ == ValueKind::Bytes; }
    const QString& text() const;
    const QByteArray& bytes() const;
    void retain() const noexcept;
    void release() noexcept;

    Payload p_{.i64 = 0};
    ValueKind kind_ = ValueKind::Null;

    friend class Cells;
};

}  // namespace r5::data
