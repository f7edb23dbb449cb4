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
enum class ValueKind { Null, Float, Int32, Int64, DateTime, Text, Bytes };

using ValueData =
    std::variant<Null, double, std::int32_t, std::int64_t, DateTime, QString, QByteArray>;

class Value {
  public:
    Value() = default;
    Value(Null) {}
    Value(double v) : data_(v) {}
    Value(std::int32_t v) : data_(v) {}
    Value(std::int64_t v) : data_(v) {}
    Value(DateTime v) : data_(v) {}
    Value(const QString& v) : data_(v) {}
    Value(const char* v) : data_(QString::fromUtf8(v)) {}
    Value(const QByteArray& v) : data_(v) {}

    ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
    bool isNull() const { return kind() == ValueKind::Null; }
    const ValueData& data() const { return data_; }

    // Conversions used by field readers; a null gives 0, "" or empty bytes.
    double toDouble() const;
    std::int64_t toInt64() const;
    QString toString() const;
    DateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const Value&) const = default;

  private:
    ValueData data_;
};

}  // namespace r5::data
