/*
 * Holds one process-wide short date format in a function-local static that starts as "dd/MM/yyyy"
 * and is read and replaced through two functions.
 */
#include "session/format_settings.h"

namespace r5::session {

namespace {
QString& storedShortDateFormat() {
    static QString format = "dd/MM/yyyy";
    return format;
}
}  // namespace

QString shortDateFormat() { return storedShortDateFormat(); }
void setShortDateFormat(const QString& format) { storedShortDateFormat() = format; }

}  // namespace r5::session
