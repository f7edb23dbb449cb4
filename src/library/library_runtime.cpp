#include "library/library_runtime.h"

#include <QApplication>

#include "embeddeddb/embedded_driver.h"
#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "postgres/pg_driver.h"
#include "session/format_settings.h"
#include "session/global_library.h"
#include "session/runtime_folder.h"
#include "session/session_error.h"

namespace r5::library {

QPointer<r5::lookup::TF_PesquisaGlobal7> F_PesquisaGlobal7;
QPointer<r5::lookup::TF_PesquisaGlobal7Report> F_PesquisaGlobal7Report;

namespace {

// Clears the global reference first, then destroys the object.
template <typename T>
void releaseGlobal(QPointer<T>& global) {
    T* object = global.data();
    global = nullptr;
    delete object;
}

const char* runningExclusiveCall = nullptr;  // the export that holds ExclusiveCall

}  // namespace

using r5::session::Global_Library;
using r5::session::SessionError;

ExclusiveCall::ExclusiveCall(const char* call) {
    refuseIfRunning(call);
    runningExclusiveCall = call;
}

ExclusiveCall::~ExclusiveCall() { runningExclusiveCall = nullptr; }

void ExclusiveCall::refuseIfRunning(const char* call) {
    if (runningExclusiveCall)
        throw SessionError(QString("%1 recusada: chamada durante o aviso de progresso de %2, "
                                   "que continua em andamento.")
                               .arg(QLatin1String(call), QLatin1String(runningExclusiveCall)));
}

LibraryRuntime& LibraryRuntime::instance() {
    static LibraryRuntime runtime;
    return runtime;
}

// At process exit without LibExit, Qt may already be gone: leave the application alone.
LibraryRuntime::~LibraryRuntime() { (void)ownApplication_.release(); }

void LibraryRuntime::ensureApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(existing))
            throw SessionError(
                "O programa hospedeiro criou apenas um QCoreApplication; a biblioteca precisa de "
                "um "
                "QApplication para mostrar janelas.");
        return;
    }
    // Without a display Qt would abort the host process: refuse instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        throw SessionError(
            "Nenhuma tela disponível (DISPLAY não definido); para uso sem tela defina "
            "QT_QPA_PLATFORM=offscreen.");
    r5::session::providePrivateRuntimeFolder();
    static int argc = 1;
    static char programName[] = "r5rastreabilidade";
    static char* argv[] = {programName, nullptr};
    ownApplication_ = std::make_unique<QApplication>(argc, argv);
}

void LibraryRuntime::startObjects() {
    r5::edb::registerEmbeddedDriver();
    r5::pg::registerPostgresDriver();
    Global_Library = new r5::session::TGlobal_Library(QCoreApplication::instance());
    // Hidden top-level dialogs; their statements run on Global_Library.DBXConnection.
    F_PesquisaGlobal7 = new r5::lookup::TF_PesquisaGlobal7(Global_Library->DBXConnection);
    F_PesquisaGlobal7Report =
        new r5::lookup::TF_PesquisaGlobal7Report(Global_Library->DBXConnection);
    // Our own short dates only: numbers and the host's default locale stay the user's.
    r5::session::setShortDateFormat("dd/MM/yyyy");
}

void LibraryRuntime::start() {
    if (started_) return;
    startFailure_.clear();
    try {
        ensureApplication();
        startObjects();
        started_ = true;
    } catch (const std::exception& e) {
        startFailure_ = QString::fromUtf8(e.what());
        started_ = true;  // release what was created
        release();
        throw;
    }
}

void LibraryRuntime::release() {
    if (!started_) return;
    started_ = false;
    releaseGlobal(F_PesquisaGlobal7);
    releaseGlobal(F_PesquisaGlobal7Report);
    if (Global_Library) {
        r5::session::TGlobal_Library* module = Global_Library;
        Global_Library = nullptr;
        delete module;  // closes its connections: the session ends
    }
    // Windows left open (modeless report windows) hold code of this library.
    for (auto& window : windows_) delete window.data();
    windows_.clear();
    if (ownApplication_) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ownApplication_.reset();
    }
}

void LibraryRuntime::requireStarted() const {
    if (!startFailure_.isEmpty())
        throw SessionError("A inicialização da biblioteca falhou: " + startFailure_);
    if (!started_) throw SessionError("A biblioteca já foi liberada por LibExit.");
}

void LibraryRuntime::adoptWindow(QWidget* window) {
    std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    windows_.emplace_back(window);
}

}  // namespace r5::library
