/*
 * Turns data values into report text. The constructor parses a pattern once, either into a Qt date
 * pattern or into up to three number sections (positive, negative, zero). format() then dispatches
 * on the value's kind to plain output, formatNumber() or formatDateTime().
 */
#include "reportengine/display_format.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace r5::engine {

using r5::data::Value;
using r5::data::ValueKind;

namespace {

// Any '#' or '0' makes the pattern numeric even if it holds date letters: "0 mm" is a number
// format, while "dd/mm/yyyy" is a date one.
bool looksLikeDate(const QString& p) {
    for (QChar c : p) {
        if (c == u'#' || c == u'0') return false;
    }
    for (QChar c : p) {
        const QChar l = c.toLower();
        if (l == u'd' || l == u'y' || l == u'h' || l == u'n' || l == u's' || l == u'm') return true;
    }
    return false;
}

// Delphi-style date letters to Qt's: "m" is month unless it follows an hour, "n" is minute.
QString toQtDatePattern(const QString& p) {
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar l = p[i].toLower();
        if (l == u'm') {
            qsizetype j = i;
            while (j < p.size() && p[j].toLower() == u'm') ++j;
            // A whole run of m's is one field: "hh:mm" keeps minutes, and "dd/mm" becomes "dd/MM".
            out += QString(j - i, lastWasHour ? u'm' : u'M');
            i = j - 1;
            lastWasHour = false;
        } else if (l == u'n') {
            out += u'm';
        } else if (l == u'd' || l == u'y' || l == u's' || l == u'h') {
            // The letter is copied in lower case, so "YYYY" turns into Qt's "yyyy".
            out += l;
            if (l == u'h') lastWasHour = true;
            if (l == u's' || l == u'd' || l == u'y') lastWasHour = false;
        } else {
            out += p[i];
        }
    }
    return out;
}

// Month and day names, should a date format ask for them, are the report's own Portuguese.
const QLocale& dateLocale() {
    static const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    return ptBR;
}

}  // namespace

QString DisplayFormat::plainNumber(double v, const QLocale& locale) {
    // Whole values under 1e15 print as bare digits, so 1234.0 becomes "1234". Other values get up
    // to 15 significant digits with the locale's decimal separator.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc.toString(v, 'g', 15);
}

DisplayFormat::DisplayFormat(const QString& pattern) : pattern_(pattern) {
    if (pattern.isEmpty()) return;
    if (looksLikeDate(pattern)) {
        isDate_ = true;
        qtDatePattern_ = toQtDatePattern(pattern);
        return;
    }
    const QStringList parts = pattern.split(u';');
    // Sections past the third are ignored; absent ones stay invalid.
    for (int i = 0; i < 3 && i < parts.size(); ++i) sections_[i] = parseSection(parts[i]);
}

DisplayFormat::NumberSection DisplayFormat::parseSection(const QString& s) {
    NumberSection out;
    // A section without any of '#', '0', ',' or '.' is literal text, printed whatever the value.
    const qsizetype first = s.indexOf(QRegularExpression(QStringLiteral("[#0,.]")));
    if (first < 0) {
        out.prefix = s;
        out.valid = true;
        return out;
    }
    qsizetype last = first;
    for (qsizetype i = first; i < s.size(); ++i)
        if (QStringLiteral("#0,.").contains(s[i])) last = i;
    out.prefix = s.left(first);
    out.suffix = s.mid(last + 1);
    // Everything from the first to the last of those characters is the digit run. For example, "R$
    // #,0.00 un" gives prefix "R$ ", digits "#,0.00", suffix " un", two decimals and grouping.
    const QString digits = s.mid(first, last - first + 1);
    out.hasDigits = true;
    out.grouping = digits.contains(u',');
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) out.decimals = static_cast<int>(digits.size() - dot - 1);
    out.valid = true;
    return out;
}

QString DisplayFormat::applySection(const NumberSection& s, double absValue,
                                    const QLocale& locale) {
    if (!s.hasDigits) return s.prefix;
    QLocale loc = locale;
    // Set both ways: the C locale omits group separators unless told otherwise.
    loc.setNumberOptions(s.grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    return s.prefix + loc.toString(absValue, 'f', s.decimals) + s.suffix;
}

QString DisplayFormat::formatNumber(double v, const QLocale& locale) const {
    if (pattern_.isEmpty() || isDate_) return plainNumber(v, locale);
    const NumberSection& pos = sections_[0];
    const double scale = std::pow(10.0, pos.decimals);
    // Rounding uses the positive section's decimals before a section is chosen. So -0.004 under
    // "0.00" rounds to -0.0, which equals zero and takes the zero section when there is one.
    const double rounded = std::round(v * scale) / scale;  // half away from zero
    if (rounded == 0.0 && sections_[2].valid) return applySection(sections_[2], 0.0, locale);
    if (rounded < 0) {
        if (sections_[1].valid) return applySection(sections_[1], -rounded, locale);
        // With no negative section the sign goes before the prefix: -5 under "R$ #,0" prints "-R$
        // 5".
        return u'-' + applySection(pos, -rounded, locale);
    }
    return applySection(pos, rounded, locale);
}

QString DisplayFormat::formatDateTime(const r5::data::DateTime& v) const {
    // Wall-clock fields only: a UTC date-time spares the time-zone lookup per value.
    const QDateTime dt(v.date(), v.time(), Qt::UTC);
    if (isDate_) return dateLocale().toString(dt, qtDatePattern_);
    // A whole day count means midnight, which prints as the date alone.
    const bool hasTime = v.days != std::floor(v.days);
    return dateLocale().toString(
        dt, hasTime ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : QStringLiteral("dd/MM/yyyy"));
}

QString DisplayFormat::format(const Value& value, const QLocale& locale) const {
    switch (value.kind()) {
        case ValueKind::Null:
            return {};
        case ValueKind::Float:
        case ValueKind::Int32:
        case ValueKind::Int64:
            // Integer values with no pattern skip the conversion to double and print as they are.
            if (pattern_.isEmpty() && value.kind() != ValueKind::Float)
                return QString::number(value.toInt64());
            // A date pattern reads a number as a day count (a bound date comes back as one).
            if (isDate_) return formatDateTime(r5::data::DateTime{value.toDouble()});
            return formatNumber(value.toDouble(), locale);
        case ValueKind::DateTime:
            return formatDateTime(value.toDateTime());
        case ValueKind::Text:
        case ValueKind::Bytes:
            break;
    }
    // Text and bytes print as they are, whatever the pattern.
    return value.toString();
}

}  // namespace r5::engine
