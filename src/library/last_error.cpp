/*
 * Keeps the last export's failure in static storage: a message and a flag. clearLastError resets
 * both. setLastError sets both, first masking the connection password and two password environment
 * variables. lastErrorText points into that storage and stays valid until the next set or clear.
 */
#include "library/last_error.h"

#include <exception>

#include "session/deployment_settings.h"
#include "session/global_library.h"

namespace r5::library {

namespace {
std::string& stored() {
    static std::string text;
    return text;
}
bool& failedFlag() {
    static bool failed = false;
    return failed;
}
}  // namespace

void clearLastError() {
    stored().clear();
    failedFlag() = false;
}

void setLastError(const QString& message) {
    stored() = maskSecrets(message).toStdString();
    failedFlag() = true;
}

const char* lastErrorText() { return stored().c_str(); }
bool lastCallFailed() { return failedFlag(); }

QString maskSecrets(const QString& message) {
    QString result = message;
    if (r5::session::Global_Library) {
        const auto& params = r5::session::Global_Library->DBXConnection.params();
        result = r5::session::redacted(result, params.valueOr("Password"));
    }
    for (const char* name : {"KORVA_ROLE_PASSWORD", "KORVA_PDV_PASSWORD"})
        result = r5::session::redacted(result, qEnvironmentVariable(name));
    return result;
}

void recordFailure(const std::exception* failure) {
    try {
        setLastError(failure ? QString::fromUtf8(failure->what()) : QString("Falha desconhecida."));
    } catch (...) {
        stored() = "Falha desconhecida.";
        failedFlag() = true;
    }
}

}  // namespace r5::library
