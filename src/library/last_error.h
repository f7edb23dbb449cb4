#pragma once
// The failure of the last export call, kept for the host as UTF-8 text.
#include <QString>
#include <string>

namespace r5::library {

void clearLastError();
void setLastError(const QString& message);
const char* lastErrorText();  // "" after a successful call
bool lastCallFailed();

// Runs one export's work: clears the last failure, and turns any failure into it
// (with passwords masked) so that no exception crosses the C boundary.
template <class Work>
void runExport(Work&& work) noexcept;

QString maskSecrets(const QString& message);
void recordFailure(const std::exception* failure);

template <class Work>
void runExport(Work&& work) noexcept {
    clearLastError();
    try {
        work();
        clearLastError();  // a call refused inside the work's callbacks is not this call's failure
    } catch (const std::exception& e) {
        recordFailure(&e);
    } catch (...) {
        recordFailure(nullptr);
    }
}

}  // namespace r5::library
