#pragma once
// The library's run-time format settings: short dates are "dd/MM/yyyy";
// the decimal separator and time format stay those of the user's locale.
#include <QString>

namespace r5::session {

QString shortDateFormat();
void setShortDateFormat(const QString& format);

}  // namespace r5::session
