/*
 * Shows the R5 report window for the report export. showReport creates a window through the
 * replaceable hooks, hands it to the runtime so release can still destroy it, records it in
 * F_RRastreabilidadeAbateAnaliticoV6, and reads the server and local times. A modeless call only
 * shows the window. A modal call shows it only when the two clocks agree within three hours,
 * otherwise it warns, and then it deletes the window. showModal blocks, either in QDialog::exec or
 * in a local loop that CloseWatcher quits.
 */
#include "library/report_export.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <cmath>

#include "library/library_runtime.h"
#include "lookup/pesquisa_global7_report.h"
#include "reports/report_window.h"
#include "session/global_library.h"
#include "session/korva7.h"

namespace r5::library {

using r5::data::DateTime;

QPointer<QWidget> F_RRastreabilidadeAbateAnaliticoV6;

namespace {

// DateTime::days holds days with a fraction, so a day difference becomes milliseconds by this
// factor.
constexpr double kMsecsPerDay = 86400000.0;
constexpr long long kToleranceMsecs = 3LL * 60 * 60 * 1000;

QWidget* createReportWindow() {
    auto* window = new r5::reports::TF_RRastreabilidadeAbateAnaliticoV6(
        r5::session::mainConnection(), F_PesquisaGlobal7Report.data());
    window->setObjectName("F_RRastreabilidadeAbateAnaliticoV6");
    window->setWindowTitle("R5 - Rastreabilidade Abate Analítico");
    return window;
}

ReportExportHooks defaultHooks() {
    return {createReportWindow, [] { return r5::session::GetDataServidor(); },
            [] { return DateTime::now(); }};
}

// Quits an event loop when the watched window closes or hides.
class CloseWatcher : public QObject {
  public:
    explicit CloseWatcher(QEventLoop& loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning false leaves the close or hide event to the window; hiding ends the wait just
        // as closing does.
        if (event->type() == QEvent::Close || event->type() == QEvent::Hide) loop_.quit();
        return false;
    }

  private:
    QEventLoop& loop_;
};

}  // namespace

ReportExportHooks& reportExportHooks() {
    static ReportExportHooks hooks = defaultHooks();
    return hooks;
}

void resetReportExportHooks() { reportExportHooks() = defaultHooks(); }

bool clockWithinTolerance(DateTime server, DateTime local) {
    // Example: a difference of 0.125 days gives 10800000 ms, exactly kToleranceMsecs, which is
    // accepted. Rounding to whole milliseconds keeps that bound exact.
    const long long difference = std::llround((local.days - server.days) * kMsecsPerDay);
    return std::llabs(difference) <= kToleranceMsecs;
}

void showModal(QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->exec();
        return;
    }
    QEventLoop loop;
    CloseWatcher watcher(loop);
    window->installEventFilter(&watcher);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // A window that is already hidden again would leave exec with no event to quit it, so the loop
    // is skipped.
    if (window->isVisible()) loop.exec();
    window->removeEventFilter(&watcher);
}

void showReport(bool modal) {
    auto& runtime = LibraryRuntime::instance();
    runtime.requireStarted();
    auto& hooks = reportExportHooks();
    QPointer<QWidget> window = hooks.createWindow();
    runtime.adoptWindow(window);  // stays with the application object unless released below
    F_RRastreabilidadeAbateAnaliticoV6 = window;
    const DateTime server = hooks.serverTime();
    const DateTime local = hooks.localTime();
    if (!modal) {
        window->show();
        return;
    }
    if (clockWithinTolerance(server, local))
        showModal(window);
    else
        QMessageBox::warning(nullptr, "Aviso", kClockWarning, QMessageBox::Ok);
    // If the window deleted itself, the QPointer is null and delete does nothing; the runtime's
    // QPointer to it becomes null as well.
    delete window.data();  // the window may have released itself on closing
}

}  // namespace r5::library
