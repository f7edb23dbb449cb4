#pragma once
// Display formats of data-bound texts: numbers "#,0;-#,0" / "#,0.00" / "0"
// (sections positive;negative;zero) with the decimal and group separators of the
// given locale, the user's; dates "dd/mm/yyyy hh:nn:ss" as written, any names in
// Portuguese; no format prints plain values.
#include <QLocale>
#include <QString>

#include "dataaccess/value.h"

namespace r5::engine {

class DisplayFormat {
  public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString& pattern);

    QString format(const r5::data::Value& value, const QLocale& locale) const;
    QString formatNumber(double v, const QLocale& locale) const;
    QString formatDateTime(const r5::data::DateTime& v) const;
    const QString& pattern() const { return pattern_; }
    bool isEmpty() const { return pattern_.isEmpty(); }

    // Plain number: no group separators, decimals only when there is a fraction.
    static QString plainNumber(double v, const QLocale& locale);

  private:
    struct NumberSection {
        QString prefix, suffix;
        int decimals = 0;
        bool grouping = false;
        bool hasDigits = false;  // a section of literal text only prints that text
        bool valid = false;
    };
    static NumberSection parseSection(const QString& s);
    static QString applySection(const NumberSection& s, double absValue, const QLocale& locale);

    QString pattern_;
    bool isDate_ = false;
    QString qtDatePattern_;
    NumberSection sections_[3];
};

}  // namespace r5::engine
