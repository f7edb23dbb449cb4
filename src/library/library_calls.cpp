/*
 * Carries out the session exports. synchronizeConnection starts the runtime again when it was
 * released without a start failure, applies the parsed settings to Global_Library's connection and
 * opens it. setCompany and checkConnection require a started runtime and act on that same
 * connection. checkConnection reads the server clock and the session company in one query and
 * returns both as text. runUntilWindowsClosed spins a local event loop until no top-level widget
 * is visible.
 */
#include "library/library_calls.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "dataaccess/dataset.h"
#include "dataaccess/query.h"
#include "library/library_runtime.h"
#include "session/connection_settings.h"
#include "session/format_settings.h"
#include "session/global_library.h"
#include "session/korva7.h"

namespace r5::library {

using r5::session::Global_Library;

void synchronizeConnection(const QByteArray& settingsText) {
    auto& runtime = LibraryRuntime::instance();
    // A recorded start failure blocks a retry here, so requireStarted below reports that failure
    // instead of starting again.
    if (!runtime.isStarted() && runtime.startFailure().isEmpty())
        runtime.start();  // a host that loads the library again after LibExit
    runtime.requireStarted();
    // The settings arrive in the locale's 8-bit encoding, not UTF-8, so they are decoded with
    // fromLocal8Bit.
    const auto settings =
        r5::session::parseConnectionSettings(QString::fromLocal8Bit(settingsText));
    auto& connection = Global_Library->DBXConnection;
    r5::session::applyConnectionSettings(connection, settings);
    connection.open();
}

void setCompany(double codigoEmpresa) {
    LibraryRuntime::instance().requireStarted();
    Global_Library->SetEmpresa(codigoEmpresa);
}

QString checkConnection() {
    LibraryRuntime::instance().requireStarted();
    auto& connection = Global_Library->DBXConnection;
    connection.open();
    const auto server = r5::session::GetDataServidor(connection);
    r5::data::Query query(connection);
    query.setText("SELECT KORVA.PKG_KORVA.GET_EMPRESA \"Empresa\" FROM DUAL");
    r5::data::Dataset result(query);
    result.open();
    const QString company = result.fieldByName("Empresa").asString();
    return QString("Data/hora do servidor: %1\nEmpresa da sessão: %2")
        .arg(server.toQDateTime().toString(r5::session::shortDateFormat() + " hh:mm:ss"), company);
}

void runUntilWindowsClosed() {
    const auto anyShown = [] {
        const auto windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](QWidget* w) { return w->isVisible(); });
    };
    // Returns at once when nothing is shown, so exec is never entered with no window left to close
    // it.
    if (!anyShown()) return;
    // Polled, because a modal dialog's nested loop may close the last window at any time.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!anyShown()) loop.quit();
    });
    // Every 100 ms the lambda checks visibility again, and the loop quits on the first tick that
    // finds no visible window.
    poll.start(100);
    loop.exec();
}

}  // namespace r5::library
