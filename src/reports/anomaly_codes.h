#pragma once
// Splitting a carcass's anomaly list ("A1,B2 C3") into its reason codes.
#include <QString>
#include <QStringList>

namespace r5::reports {

// A code ends at a comma or at a blank (any character up to the space); blanks are
// dropped; a comma at the very end gives one more, empty code.
QStringList splitAnomalyCodes(const QString& anomalias);

}  // namespace r5::reports
