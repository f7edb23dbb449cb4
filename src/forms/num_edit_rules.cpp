/*
 * Widget-free typing logic for the numeric box. type runs each character through four stages in
 * order: validate, toggle the sign, place the decimal separator, limit the decimals. A stage
 * consumes the character by returning null, and validateKey and limitDecimals can mark it refused.
 * The stages may rewrite the EditState, which the caller applies before typing whatever character
 * is left. textToValue parses leniently, and fixedText and numberText format with the locale.
 */
#include "forms/num_edit_rules.h"

#include <algorithm>

namespace r5::forms {

namespace {
constexpr char16_t kCtrlC = 3, kBackspace = 8, kCtrlV = 22, kCtrlX = 24;

// Accepts both ',' and '.', which validateKey maps to the locale's separator anyway.
bool isAllowedChar(QChar c) {
    const char16_t u = c.unicode();
    return u == kCtrlC || u == kBackspace || u == kCtrlV || u == kCtrlX || u == ',' || u == '-' ||
           u == '.' || (u >= '0' && u <= '9');
}

// 1-based position of the separator in the text, 0 when there is none.
int separatorPos(const QString& text, QChar sep) { return text.indexOf(sep) + 1; }
}  // namespace

// Only the first character of the locale's decimal point is kept.
NumEditRules::NumEditRules(const QLocale& locale, int decimals, const QString& ownName)
    : locale_(locale),
      decimal_(locale.decimalPoint().at(0)),
      decimals_(decimals),
      ownName_(ownName) {}

double NumEditRules::textToValue(const QString& text) const {
    // A text equal to the box's own name reads as 0.
    if (!ownName_.isEmpty() && text == ownName_) return 0;
    // Keeps the digits and the first separator, rewritten as '.', after a leading "0". With ',' as
    // separator, "-1.234,5" becomes "01234.5" and then -1234.5.
    QString digits = QStringLiteral("0");
    bool hasSeparator = false;
    for (QChar ch : text) {
        if (ch == decimal_ && !hasSeparator) {
            hasSeparator = true;
            digits += QLatin1Char('.');
        } else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            digits += ch;
        }
    }
    if (digits.endsWith(QLatin1Char('.'))) digits += QLatin1Char('0');
    double value = digits.toDouble();
    // The sign comes only from a leading '-', and a text with no digits, such as "-", stays 0
    // rather than -0.
    if (digits != QLatin1String("0") && text.startsWith(QLatin1Char('-'))) value = -value;
    return value;
}

QString NumEditRules::fixedText(double value) const {
    QLocale plain = locale_;
    // Copies the locale so that grouping is dropped without changing the caller's options; 1234.5
    // with 2 decimals gives "1234.50" in a dot locale.
    plain.setNumberOptions(locale_.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', decimals_);
}

QString NumEditRules::numberText(double value) const {
    QLocale grouped = locale_;
    grouped.setNumberOptions(locale_.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(value, 'f', decimals_);
}

bool NumEditRules::inRange(double value, double minValue, double maxValue) const {
    // Bounds are inclusive.
    if (minValue == 0 && maxValue == 0) return true;
    return minValue <= value && value <= maxValue;
}

TypedChar NumEditRules::type(EditState& state, QChar c) const {
    // A null result ends the run; each stage sees the state as the previous stage left it.
    TypedChar r = validateKey(state, c);
    if (r.c.isNull()) return r;
    r.c = toggleSign(state, r.c);
    if (r.c.isNull()) return r;
    r.c = placeDecimalSeparator(state, r.c);
    if (r.c.isNull()) return r;
    return limitDecimals(state, r.c);
}

TypedChar NumEditRules::validateKey(const EditState& s, QChar c) const {
    const TypedChar refuse{QChar(), true};
    if (c.isNull()) return {};
    // Either key types the locale's separator.
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) c = decimal_;
    if (!isAllowedChar(c) && c != decimal_) return refuse;
    // Nothing can be typed in front of the minus sign.
    if (textToValue(s.text) < 0 && s.caret == 0 && s.selLength == 0 && c != QLatin1Char('-'))
        return refuse;
    if (c == decimal_ && decimals_ == 0) return refuse;
    return {c, false};
}

QChar NumEditRules::toggleSign(EditState& s, QChar c) const {
    // An empty text counts as wholly selected, so on an empty box '-' passes on and is typed as a
    // plain "-".
    if (c != QLatin1Char('-') || s.wholeSelected()) return c;
    const int before = s.text.size();
    const double value = textToValue(s.text);
    if (value > 0)
        s.text.prepend(QLatin1Char('-'));
    else if (value < 0)
        s.text.remove(0, 1);
    // The caret follows the length change; "12" with the caret at 2 becomes "-12" with the caret
    // at 3. The '-' itself is never inserted.
    s.caret = std::max(0, s.caret + int(s.text.size()) - before);
    s.selLength = 0;
    return {};
}

QChar NumEditRules::placeDecimalSeparator(EditState& s, QChar c) const {
    if (c != decimal_) return c;
    const int length = s.text.size();
    const int sep = separatorPos(s.text, decimal_);
    // With a separator already there, the caret jumps to just after it (sep is 1-based) and
    // nothing is typed.
    if (sep > 0 && !s.wholeSelected()) {
        s.caret = sep;
        s.selLength = 0;
        return {};
    }
    // "12345" with 2 decimals and the caret at 2 is cut to "1234", so the separator typed there
    // gives "12,34".
    if (!s.wholeSelected() && s.caret + decimals_ < length) {
        // Keep at most the allowed decimals behind the separator about to be typed.
        s.text.truncate(s.caret + decimals_);
        s.selLength = 0;
    }
    return c;
}

TypedChar NumEditRules::limitDecimals(EditState& s, QChar c) const {
    // Control characters (clipboard keys, Backspace) type no digit, so they
    // must neither cut a decimal nor be refused here.
    if (c.unicode() < 32) return {c, false};
    const int length = s.text.size();
    const int sep = separatorPos(s.text, decimal_);
    // A character passes unchanged when there is no separator, the caret is before it, there are
    // fewer than the allowed decimals, or there is a selection.
    if (sep == 0 || s.caret < sep || length - sep < decimals_ || s.selLength > 0) return {c, false};
    // Typing inside full decimals drops the last one: "1,25" with the caret at 2 becomes "1,2",
    // and typing 7 there gives "1,72".
    if (s.caret < length) {
        s.text.chop(1);
        return {c, false};
    }
    // At the end of full decimals the digit is refused.
    return {QChar(), true};
}

}  // namespace r5::forms
