// Display formats: numbers with the separators of the locale given, dates as written.
#include "reportengine/display_format.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

using r5::data::DateTime;
using r5::data::Value;
using r5::engine::DisplayFormat;

// Separators come from the locale: 12345 with "#,0" gives 12.345 in Brazil and 12,345 in both the
// US and C locales. Sections are positive;negative;zero, and the negative section supplies its own
// sign, so -5 with "(#,0)" gives (5). Rounding gives -1.234 for -1234.4 and 2,3 for 2.25 with
// "0.0". With no pattern, floats use the locale's decimal mark without grouping, integers print
// plainly, and dates print as dd/mm/yyyy in any locale.
TEST(DisplayFormat, NumbersFollowTheLocaleDatesTheirPattern) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale c = QLocale::c();
    const Value day(DateTime::fromDate(QDate(2024, 3, 5)));
    const struct {
        const char* pattern;
        Value value;
        QLocale locale;
        const char* expected;
    } cases[] = {
        {"#,0;-#,0", Value(12345.0), brazil, "12.345"},
        {"#,0;-#,0", Value(12345.0), us, "12,345"},
        {"#,0;-#,0", Value(12345.0), c, "12,345"},
        {"#,0;-#,0", Value(-1234.4), brazil, "-1.234"},
        {"#,0;-#,0", Value(std::int32_t(999)), us, "999"},
        {"#,0.00", Value(1234.5), brazil, "1.234,50"},
        {"#,0.00", Value(1234.5), us, "1,234.50"},
        {"0", Value(1234.0), brazil, "1234"},
        {"0.0", Value(2.25), brazil, "2,3"},
        {"#,0;(#,0);zero", Value(-5.0), us, "(5)"},
        {"#,0;(#,0);zero", Value(0.0), brazil, "zero"},
        {"", Value(250.5), brazil, "250,5"},
        {"", Value(250.5), us, "250.5"},
        {"", Value(std::int32_t(12345)), brazil, "12345"},
        {"dd/mm/yyyy", day, us, "05/03/2024"},
        {"dd/mm/yyyy", day, brazil, "05/03/2024"},
        {"", day, us, "05/03/2024"},
    };
    for (const auto& t : cases) {
        // On a mismatch the message shows the pattern and the locale name.
        EXPECT_EQ(DisplayFormat(QString::fromLatin1(t.pattern)).format(t.value, t.locale),
                  QString::fromUtf8(t.expected))
            << t.pattern << " " << t.locale.name().toStdString();
    }
}
