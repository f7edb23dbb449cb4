#include "dataaccess/value.h"

#include <cmath>

namespace r5::data {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
}  // namespace

DateTime DateTime::fromDate(const QDate& d) { return {static_cast<double>(kEpoch.daysTo(d))}; }

DateTime DateTime::fromQDateTime(const QDateTime& dt) {
    return {static_cast<double>(kEpoch.daysTo(dt.date())) +
            dt.time().msecsSinceStartOfDay() / kMsecsPerDay};
}

DateTime DateTime::now() { return fromQDateTime(QDateTime::currentDateTime()); }

QDate DateTime::date() const {
    const double whole = std::floor(days);
    // A fraction that rounds up to a whole day belongs to the next date.
    const bool nextDay = std::llround((days - whole) * kMsecsPerDay) >= 86400000LL;
    return kEpoch.addDays(static_cast<qint64>(whole) + (nextDay ? 1 : 0));
}

QTime DateTime::time() const {
    const double whole = std::floor(days);
    const long long msecs = std::llround((days - whole) * kMsecsPerDay);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs >= 86400000LL ? 0 : msecs));
}

// Composed from wall-clock fields, so a day with a daylight-saving change keeps its times.
QDateTime DateTime::toQDateTime() const { return QDateTime(date(), time()); }

double Value::toDouble() const {
    switch (kind()) {
        case ValueKind::Null:
            return 0.0;
        case ValueKind::Float:
            return std::get<double>(data_);
        case ValueKind::Int32:
            return std::get<std::int32_t>(data_);
        case ValueKind::Int64:
            return static_cast<double>(std::get<std::int64_t>(data_));
        case ValueKind::DateTime:
            return std::get<DateTime>(data_).days;
        case ValueKind::Text:
            return std::get<QString>(data_).toDouble();
        case ValueKind::Bytes:
            return 0.0;
    }
    return 0.0;
}

std::int64_t Value::toInt64() const {
    switch (kind()) {
        case ValueKind::Int32:
            return std::get<std::int32_t>(data_);
        case ValueKind::Int64:
            return std::get<std::int64_t>(data_);
        case ValueKind::Text:
            return std::get<QString>(data_).toLongLong();
        default:
            return static_cast<std::int64_t>(std::llround(toDouble()));
    }
}

QString Value::toString() const {
    switch (kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Float:
            return QString::number(std::get<double>(data_), 'g', 15);
        case ValueKind::Int32:
            return QString::number(std::get<std::int32_t>(data_));
        case ValueKind::Int64:
            return QString::number(std::get<std::int64_t>(data_));
        case ValueKind::DateTime: {
            const QDateTime dt = std::get<DateTime>(data_).toQDateTime();
            return dt.time() == QTime(0, 0) ? dt.toString("dd/MM/yyyy")
                                            : dt.toString("dd/MM/yyyy hh:mm:ss");
        }
        case ValueKind::Text:
            return std::get<QString>(data_);
        case ValueKind::Bytes:
            return QString::fromUtf8(std::get<QByteArray>(data_));
    }
    return {};
}

DateTime Value::toDateTime() const {
    if (kind() == ValueKind::DateTime) return std::get<DateTime>(data_);
    return {toDouble()};
}

QByteArray Value::toBytes() const {
    switch (kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Bytes:
            return std::get<QByteArray>(data_);
        default:
            return toString().toUtf8();
    }
}

}  // namespace r5::data
