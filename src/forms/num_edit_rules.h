#pragma once
// The typing rules of the numeric edit box, free of widgets: text to number,
// fixed and number notation, and the filter every typed character passes.
#include <QChar>
#include <QLocale>
#include <QString>

namespace r5::forms {

// Text, caret and selection of a one-line edit box. The caret is the
// selection's start when something is selected.
struct EditState {
    QString text;
    int caret = 0;
    int selLength = 0;

    bool wholeSelected() const { return selLength == text.size(); }
};

// What the filter did with a typed character.
struct TypedChar {
    QChar c;               // the character to type; null when cleared
    bool refused = false;  // cleared with a beep
};

class NumEditRules {
  public:
    NumEditRules(const QLocale& locale, int decimals, const QString& ownName = {});

    QChar decimalSeparator() const { return decimal_; }

    // Digits and the first decimal separator count; a leading "-" negates.
    double textToValue(const QString& text) const;
    // No digit grouping, exactly the decimals, rounded.
    QString fixedText(double value) const;
    // As fixedText, with the locale's digit grouping.
    QString numberText(double value) const;

    // Runs the four stages on a typed character; may edit the state.
    TypedChar type(EditState& state, QChar c) const;

    bool inRange(double value, double minValue, double maxValue) const;

  private:
    TypedChar validateKey(const EditState& s, QChar c) const;
    QChar toggleSign(EditState& s, QChar c) const;
    QChar placeDecimalSeparator(EditState& s, QChar c) const;
    TypedChar limitDecimals(EditState& s, QChar c) const;

    QLocale locale_;
    QChar decimal_;
    int decimals_;
    QString ownName_;
};

}  // namespace r5::forms
