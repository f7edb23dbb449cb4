// r5-lookup-shot: opens the destination lookup over a database and saves a
// picture of it.  Usage: r5-lookup-shot --settings FILE [--out FILE.png]
// FILE holds the host's connection settings (SERVER NAME=embedded:<dir>, USER NAME,
// PASSWORD); the role password comes from KORVA_ROLE_PASSWORD.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "dataaccess/query.h"
#include "embeddeddb/embedded_driver.h"
#include "lookup/pesquisa_global7_report.h"
#include "reports/report_sql.h"
#include "session/connection_settings.h"
#include "session/deployment_settings.h"
#include "session/runtime_folder.h"

namespace {

// Prints the message to stderr with the tool's prefix and returns 1, so each caller can return it
// as the exit status or store it in status.
int fail(const QString& message) {
    std::fprintf(stderr, "r5-lookup-shot: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    r5::session::providePrivateRuntimeFolder();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"settings", "Connection settings file (name=value lines).", "file"});
    parser.addOption({"out", "PNG file to write.", "file", "lookup-shot.png"});
    parser.addHelpOption();
    parser.process(app);
    if (!parser.isSet("settings")) return fail("--settings FILE is required");

    QFile file(parser.value("settings"));
    if (!file.open(QIODevice::ReadOnly)) return fail("cannot read " + file.fileName());
    // The embedded driver is registered before the settings are applied and the connection opened.
    r5::edb::registerEmbeddedDriver();
    r5::data::Connection connection;
    r5::session::applyConnectionSettings(
        connection, r5::session::parseConnectionSettings(QString::fromUtf8(file.readAll())));
    // The hook is set before open, so the role statement runs on the new connection; the role
    // password is appended to the statement text as it is.
    connection.setAfterConnect([](r5::data::Connection& c) {
        r5::data::Query role(c);
        role.setText("SET ROLE KORVA_USER IDENTIFIED BY " + r5::session::rolePassword());
        role.execute();
    });

    // A failed open, including a refused role statement, ends the tool with its message and status
    // 1.
    try {
        connection.open();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }

    r5::lookup::TF_PesquisaGlobal7Report dialog(connection);
    dialog.parametrosPesquisa.Sql = r5::reports::destinationLookupSql();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const QString out = parser.value("out");
    int status = 0;
    bool taken = false;
    // After 300 ms the open dialog is pictured. With two or more rows, row 1 (the second) is
    // checked. taken is set before the grab, so a failed write is reported apart from a dialog
    // that never opened. Rejecting closes the dialog, letting Open return.
    QTimer::singleShot(300, &dialog, [&] {
        // One checked row shows the check column at work.
        if (dialog.model().rowCount() > 1)
            dialog.model().setData(dialog.model().index(1, 0), Qt::Checked, Qt::CheckStateRole);
        taken = true;
        if (!dialog.grab().save(out, "PNG")) status = fail("cannot write " + out);
        dialog.reject();
    });
    QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });  // never hang
    dialog.Open();
    // taken stays false if Open returned before the 300 ms timer fired.
    if (!taken) return fail("the lookup did not open (the database rejected its statement?)");
    if (status == 0) std::printf("%s\n", qPrintable(out));
    return status;
}
