#pragma once
// Drives modal windows from timers: code that opens a modal window runs as in use, while a
// poll hands each modal window to a script and closes it if the script left it open.
// Every poll has an end, so a window that never comes (or never closes) cannot hang a test.
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;

namespace r5::test {

// Closes a modal window; a dialog that ignores the close (a box without an escape
// button) is rejected.
void closeModal(QWidget* modal);

// The text of a message box, or "" for another window.
QString messageBoxText(QWidget* modal);

// Hands every modal window of the class `type` (any class when null) that opens above the
// current one while it lives to `handle`, and closes it if the handler leaves it open.
class ModalWatcher {
  public:
    explicit ModalWatcher(std::function<void(QWidget*)> handle = {},
                          const QMetaObject* type = nullptr);
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // How many modal windows it handled.
    int seen() const { return seen_; }

  private:
    std::function<void(QWidget*)> handle_;
    std::unique_ptr<QTimer> timer_;
    QPointer<QWidget> below_;
    QPointer<QWidget> last_;
    int seen_ = 0;
};

// Runs `script` on the next modal window of the class `type` (any class when null) that
// opens above the current one within `deadlineMs`; a window the script leaves open is closed
// after it. Results are kept in captured variables and checked after the modal call returns.
void whenModal(const QMetaObject* type, std::function<void(QWidget*)> script,
               int deadlineMs = 30000);

inline void whenModal(std::function<void(QWidget*)> script, int deadlineMs = 30000) {
    whenModal(nullptr, std::move(script), deadlineMs);
}

// The same for the next modal window of class W; other modal windows are left alone.
template <typename W>
void whenModal(std::function<void(W*)> script, int deadlineMs = 30000) {
    whenModal(
        &W::staticMetaObject,
        [script = std::move(script)](QWidget* w) { script(static_cast<W*>(w)); }, deadlineMs);
}

// Runs `action`; every message box it opens is recorded and closed.
QStringList messageBoxesDuring(const std::function<void()>& action);

// The text of the message box that the next modal window is, or "" when it is none.
std::shared_ptr<QString> whenMessageBox();

// Accepts the next print dialog with printing to `pdfPath`; with an empty path cancels it.
// The result tells whether a print dialog came.
std::shared_ptr<bool> whenPrintDialog(const QString& pdfPath);

}  // namespace r5::test
