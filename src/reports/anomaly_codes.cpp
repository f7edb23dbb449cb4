/*
 * Splits an anomaly list into codes on commas and blanks. A run of blanks with at most one comma
 * separates two codes. A leading comma, or two commas in a row, give an empty code.
 */
#include "reports/anomaly_codes.h"

namespace r5::reports {

namespace {

bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; }

}  // namespace

QStringList splitAnomalyCodes(const QString& anomalias) {
    QStringList codes;
    const qsizetype n = anomalias.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(anomalias[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && anomalias[i] > QChar(' ') && anomalias[i] != ',') ++i;
        codes.append(anomalias.mid(start, i - start));
        skipBlanks();
        if (i < n && anomalias[i] == ',') {
            // Example: "A1,,B2," gives "A1", "", "B2", "". Without this append, the empty code
            // after a trailing comma would be lost.
            if (i + 1 == n) codes.append(QString());
            ++i;
            skipBlanks();
        }
    }
    return codes;
}

}  // namespace r5::reports
