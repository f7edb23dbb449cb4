#pragma once
// The library's global objects from load to LibExit: the application object
// (the host's QApplication, or one the library owns), the data module, the
// lookup dialogs, and the windows that the library leaves open.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QApplication;

namespace r5::lookup {
class TF_PesquisaGlobal7;
class TF_PesquisaGlobal7Report;
}  // namespace r5::lookup

namespace r5::library {

// The lookup dialogs created at load (hidden) and released by LibExit; empty otherwise.
extern QPointer<r5::lookup::TF_PesquisaGlobal7> F_PesquisaGlobal7;
extern QPointer<r5::lookup::TF_PesquisaGlobal7Report> F_PesquisaGlobal7Report;

// Held while an export runs a host callback inside its work (R5_ExportPdf's page progress).
// An export called from that callback is refused: it would change or free what the running
// work uses (the session, its company, its keyed rows).
class ExclusiveCall {
  public:
    explicit ExclusiveCall(const char* call);  // refused when another call holds it
    ~ExclusiveCall();
    ExclusiveCall(const ExclusiveCall&) = delete;
    ExclusiveCall& operator=(const ExclusiveCall&) = delete;

    // Throws when an exclusive call is running; `call` names the refused export.
    static void refuseIfRunning(const char* call);
};

class LibraryRuntime {
  public:
    static LibraryRuntime& instance();
    ~LibraryRuntime();

    // Start-up: application object, Global_Library, the lookup dialogs, the date format.
    // A failure leaves the library released and is kept for every later call.
    void start();
    // LibExit: releases every object whose code lives in the library; a second call does nothing.
    void release();
    bool isStarted() const { return started_; }
    // Fails with a clear message when start-up failed or the library was released.
    void requireStarted() const;
    const QString& startFailure() const { return startFailure_; }

    // A top-level window that stays with the application object until release.
    void adoptWindow(QWidget* window);

  private:
    LibraryRuntime() = default;
    void ensureApplication();
    void startObjects();

    std::unique_ptr<QApplication> ownApplication_;
    std::vector<QPointer<QWidget>> windows_;
    bool started_ = false;
    QString startFailure_;
};

}  // namespace r5::library
