#pragma once
// Progress of long work (producing pages, printing, exporting) with a "Cancelar" button.
// The dialog appears only once the work has lasted about half a second, so short work shows
// nothing. A modal one keeps the windows painting while the work runs on the caller's thread.
#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <memory>

class QProgressDialog;
class QWidget;

namespace r5::forms {

// Thrown out of work that the user cancelled; the work leaves nothing behind.
struct WorkCancelled : std::exception {
    const char* what() const noexcept override { return "Operação cancelada pelo usuário."; }
};

class WorkProgress {
  public:
    // `modal`: the parent window waits (printing, exporting); otherwise it stays usable and the
    // work must return to the event loop between updates (the preview's production).
    WorkProgress(QWidget* parent, const QString& label, bool modal = true);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // `done` of `total` steps (`total` 0 when unknown: a busy bar); `label` replaces the text
    // when given. False once the user cancelled.
    bool update(int done, int total, const QString& label = {});
    // The same, throwing WorkCancelled once the user cancelled.
    void check(int done, int total, const QString& label = {});

    bool cancelled() const;
    bool shown() const;
    // Closes the dialog now (it also closes when this object goes).
    void finish();

    QProgressDialog& dialog() { return *dialog_; }

    // How long work runs before the dialog appears.
    static int showAfterMs();
    static void setShowAfterMs(int ms);  // for tests of the dialog itself

  private:
    std::unique_ptr<QProgressDialog> dialog_;
    QElapsedTimer clock_;
    bool modal_;
};

}  // namespace r5::forms
