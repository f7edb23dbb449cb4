#pragma once
// How a failure inside a window's command reaches the user.
#include <exception>

class QWidget;

namespace r5::forms {

// Thrown to drop a command without any message.
struct SilentAbort : std::exception {
    const char* what() const noexcept override { return "SilentAbort"; }
};

// The standard error box: a critical message box with the failure's text.
void showError(QWidget* parent, const std::exception& failure);

// Runs `command`; a failure is shown in the standard error box, a SilentAbort
// is dropped. True when the command finished without failure.
template <typename Command>
bool runReportingErrors(QWidget* parent, Command&& command) {
    try {
        command();
        return true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showError(parent, e);
    }
    return false;
}

}  // namespace r5::forms
