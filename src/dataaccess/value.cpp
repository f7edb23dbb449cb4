/*
 * Implements Value, a tagged union whose kind_ selects the payload: numbers and dates held inline,
 * texts and byte arrays in reference-counted heap holders shared by copies. Copy assignment
 * retains the source before releasing the target. release frees the holder when its count reaches
 * zero and leaves the value Null. DateTime keeps days since kEpoch as a double, with the time of
 * day as the fraction, and the to* conversions let any kind be read as another.
 */
#include "dataaccess/value.h"

#include <atomic>
#include <cmath>

namespace r5::data {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;
}  // namespace

// Whole days only, so the fraction is zero and the time is midnight.
DateTime DateTime::fromDate(const QDate& d) { return {static_cast<double>(kEpoch.daysTo(d))}; }

DateTime DateTime::fromQDateTime(const QDateTime& dt) {
    // Example: noon on the day after kEpoch gives 1 + 43200000 / 86400000 = 1.5.
    return {static_cast<double>(kEpoch.daysTo(dt.date())) +
            dt.time().msecsSinceStartOfDay() / kMsecsPerDay};
}

DateTime DateTime::now() { return fromQDateTime(QDateTime::currentDateTime()); }

QDate DateTime::date() const {
    const double whole = std::floor(days);
    // A fraction that rounds up to a whole day belongs to the next date.
    const bool nextDay = std::llround((days - whole) * kMsecsPerDay) >= 86400000LL;
    // Example: days = 2.9999999999 leaves a fraction that rounds to 86400000 ms, so the date moves
    // to day 3 and time() reports midnight, keeping the two consistent.
    return kEpoch.addDays(static_cast<qint64>(whole) + (nextDay ? 1 : 0));
}

QTime DateTime::time() const {
    // floor keeps the fraction non-negative before kEpoch: -0.25 is the previous day at 18:00.
    const double whole = std::floor(days);
    const long long msecs = std::llround((days - whole) * kMsecsPerDay);
    // A fraction that rounds to a full day becomes 0 ms, matching the next-day date from date().
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs >= 86400000LL ? 0 : msecs));
}

// Composed from wall-clock fields, so a day with a daylight-saving change keeps its times.
QDateTime DateTime::toQDateTime() const { return QDateTime(date(), time()); }

struct Value::Holder {
    // Starts at 1 for the Value that creates the holder; each copy adds one.
    std::atomic<int> refs{1};
};
struct Value::TextHolder : Value::Holder {
    explicit TextHolder(const QString& t) : text(t) {}
    QString text;
};
struct Value::BytesHolder : Value::Holder {
    explicit BytesHolder(const QByteArray& b) : bytes(b) {}
    QByteArray bytes;
};

Value::Value(const QString& v) : kind_(ValueKind::Text) { p_.shared = new TextHolder(v); }

Value::Value(const QByteArray& v) : kind_(ValueKind::Bytes) { p_.shared = new BytesHolder(v); }

Value& Value::operator=(const Value& other) noexcept {
    // Taken and retained first, so assigning a value to itself keeps its holder.
    const Payload p = other.p_;
    const ValueKind kind = other.kind_;
    other.retain();
    release();
    p_ = p;
    kind_ = kind;
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        release();
        p_ = other.p_;
        kind_ = other.kind_;
        // The source becomes Null without a release, so its holder's count passes to this value
        // unchanged.
        other.kind_ = ValueKind::Null;
    }
    return *this;
}

void Value::retain() const noexcept {
    // A relaxed increment suffices because the caller already holds a reference, so the holder
    // cannot be freed meanwhile.
    if (isShared()) p_.shared->refs.fetch_add(1, std::memory_order_relaxed);
}

void Value::release() noexcept {
    if (!isShared()) return;
    // acq_rel makes the other owners' writes visible before the last owner deletes. Deletion goes
    // through the concrete type because Holder has no virtual destructor.
    if (p_.shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (kind_ == ValueKind::Text)
            delete static_cast<TextHolder*>(p_.shared);
        else
            delete static_cast<BytesHolder*>(p_.shared);
    }
    // The value reads as Null afterwards whether or not the holder was freed.
    kind_ = ValueKind::Null;
}

// Called only under a Text kind in this file; bytes() likewise only under Bytes.
const QString& Value::text() const { return static_cast<const TextHolder*>(p_.shared)->text; }

const QByteArray& Value::bytes() const { return static_cast<const BytesHolder*>(p_.shared)->bytes; }

ValueData Value::data() const {
    switch (kind_) {
        case ValueKind::Null:
            return Null{};
        case ValueKind::Float:
            return p_.f;
        case ValueKind::Int32:
            return p_.i32;
        case ValueKind::Int64:
            return p_.i64;
        case ValueKind::DateTime:
            // DateTime uses the same double slot as Float; only kind_ tells them apart.
            return DateTime{p_.f};
        case ValueKind::Text:
            return text();
        case ValueKind::Bytes:
            return bytes();
    }
    return Null{};
}

bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case ValueKind::Null:
            return true;
        // Doubles compare exactly, and different kinds are never equal, so Int32 5 differs from
        // Int64 5.
        case ValueKind::Float:
        case ValueKind::DateTime:
            return p_.f == other.p_.f;
        case ValueKind::Int32:
            return p_.i32 == other.p_.i32;
        case ValueKind::Int64:
            return p_.i64 == other.p_.i64;
        case ValueKind::Text:
            // The same holder settles equality without comparing contents.
            return p_.shared == other.p_.shared || text() == other.text();
        case ValueKind::Bytes:
            return p_.shared == other.p_.shared || bytes() == other.bytes();
    }
    return false;
}

double Value::toDouble() const {
    switch (kind()) {
        case ValueKind::Null:
            return 0.0;
        case ValueKind::Float:
            return p_.f;
        case ValueKind::Int32:
            return p_.i32;
        case ValueKind::Int64:
            return static_cast<double>(p_.i64);
        case ValueKind::DateTime:
            return p_.f;
        case ValueKind::Text:
            // Text that does not parse as a number gives 0.
            return text().toDouble();
        case ValueKind::Bytes:
            return 0.0;
    }
    return 0.0;
}

std::int64_t Value::toInt64() const {
    switch (kind()) {
        case ValueKind::Int32:
            return p_.i32;
        case ValueKind::Int64:
            return p_.i64;
        case ValueKind::Text:
            // toLongLong gives 0 for text that is not a whole number, including "2.5".
            return text().toLongLong();
        default:
            return static_cast<std::int64_t>(std::llround(toDouble()));
    }
}

QString Value::toString() const {
    switch (kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Float:
            // Up to 15 significant digits, so 0.1 prints as 0.1 rather than as its full binary
            // expansion.
            return QString::number(p_.f, 'g', 15);
        case ValueKind::Int32:
            return QString::number(p_.i32);
        case ValueKind::Int64:
            return QString::number(p_.i64);
        case ValueKind::DateTime: {
            const QDateTime dt = DateTime{p_.f}.toQDateTime();
            // A value at exactly midnight prints as the date alone.
            return dt.time() == QTime(0, 0) ? dt.toString("dd/MM/yyyy")
                                            : dt.toString("dd/MM/yyyy hh:mm:ss");
        }
        case ValueKind::Text:
            return text();
        case ValueKind::Bytes:
            // The bytes are read as UTF-8.
            return QString::fromUtf8(bytes());
    }
    return {};
}

DateTime Value::toDateTime() const {
    if (kind() == ValueKind::DateTime) return DateTime{p_.f};
    // Any other kind becomes days from its number: Int32 2 is two days after kEpoch, and text
    // "1.5" is noon of the next day.
    return {toDouble()};
}

QByteArray Value::toBytes() const {
    switch (kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Bytes:
            return bytes();
        default:
            // Other kinds go through toString as UTF-8, so Float 2.5 becomes the bytes "2.5".
            return toString().toUtf8();
    }
}

}  // namespace r5::data
