#pragma once
// Display formats of data-bound texts, in the pt-BR locale:
// numbers "#,0;-#,0" / "#,0.00" / "0" (sections positive;negative;zero),
// dates "dd/mm/yyyy hh:nn:ss"; no format prints plain values.
#include <QLocale>
#include <QString>

#include "dataaccess/value.h"

namespace r5::engine {

class DisplayFormat {
  public:
    DisplayFormat() = default;
    explicit DisplayFormat(const QString& pattern);

    QString format(const r5::data::Value& value) const;
    QString formatNumber(double v) const;
    QString formatDateTime(const r5::data::DateTime& v) const;
    const QString& pattern() const { return pattern_; }
    bool isEmpty() const { return pattern_.isEmpty(); }

    static const QLocale& locale();
    // Plain number: no group separators, decimals only when there is a fraction.
    static QString plainNumber(double v);

  private:
    struct NumberSection {
        QString prefix, suffix;
        int decimals = 0;
        bool grouping = false;
        bool valid = false;
    };
    static NumberSection parseSection(const QString& s);
    static QString applySection(const NumberSection& s, double absValue);

    QString pattern_;
    bool isDate_ = false;
    QString qtDatePattern_;
    NumberSection sections_[3];
};

}  // namespace r5::engine
