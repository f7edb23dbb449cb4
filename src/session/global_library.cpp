/*
 * Implements the data module that owns the main and second connections. The constructor lays out
 * both and installs the second's before-connect hook and the main's after-connect hook, so each
 * new main session runs runSessionSetUp: role, language settings, then company from "DEFAULT
 * COMPANY". Free functions reach the main connection through the Global_Library pointer, parse and
 * bound company codes, and find the log folder beside the host program.
 */
#include "session/global_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "dataaccess/db_error.h"
#include "dataaccess/query.h"
#include "session/activity_log.h"
#include "session/deployment_settings.h"
#include "session/session_error.h"

namespace r5::session {

using r5::data::Connection;
using r5::data::DatabaseError;
using r5::data::Query;

// A QPointer becomes null when the module object is destroyed, which is what mainConnection tests.
QPointer<TGlobal_Library> Global_Library;

TGlobal_Library::TGlobal_Library(QObject* owner) : QObject(owner) {
    setObjectName("Global_Library");
    // The second connection as laid out; its before-connect handler rewrites it before any use.
    static const std::pair<const char*, const char*> threadsLayout[] = {
        {"ConnectionName", "OracleConnection"},
        {"DriverName", "Oracle"},
        {"DataBase", "Database Name"},
        {"User_Name", "user"},
        {"Password", ""},
        {"RowsetSize", "20"},
        {"BlobSize", "-1"},
        {"ErrorResourceFile", ""},
        {"Oracle TransIsolation", "ReadCommited"},
        {"OS Authentication", "False"},
        {"Multiple Transaction", "False"},
        {"Trim Char", "False"}};
    for (const auto& [name, value] : threadsLayout) SQLconectionThreads.setParam(name, value);
    SQLconectionThreads.setBeforeConnect(
        [this](Connection& c) { SQLconectionThreadsBeforeConnect(c); });

    // The main connection carries no database, user or password until the host sends them.
    DBXConnection.setParam("ConnectionName", "OracleConnection");
    DBXConnection.setDriverId("Ora");
    DBXConnection.setAfterConnect([this](Connection& c) { DBXConnectionAfterConnect(c); });
    // FormCreate closes the second connection, so it starts closed.
    FormCreate(this);
}

TGlobal_Library::~TGlobal_Library() {
    DBXConnection.close();
    SQLconectionThreads.close();
}

void TGlobal_Library::FormCreate(QObject*) { SQLconectionThreads.close(); }

void TGlobal_Library::runSessionSetUp(Connection& connection) {
    // In offline point-of-sale mode the whole set-up is skipped, so no role or company is set.
    if (FePDVOFFLine) return;
    Query query(connection);
    // Read before any statement runs, so a missing or malformed password throws SessionError and
    // nothing is executed.
    const QString password = rolePassword();
    query.setText("SET ROLE KORVA_USER IDENTIFIED BY " + password);
    try {
        query.execute();
    } catch (const DatabaseError& e) {
        // Only DatabaseError is rethrown, now with the password masked; other exception types pass
        // through unchanged.
        throw DatabaseError(redacted(e.message(), password));  // the driver may quote the statement
    }
    query.setText("BEGIN KORVA.SET_NLS_PARAMETERS; END;");
    query.execute();
    query.setText(kSetEmpresaSql);
    // A missing or unparsable "DEFAULT COMPANY" gives company 0, which is still sent.
    query.setFloat("empresa", checkedCompanyCode(
                                  companyFromText(connection.params().value("DEFAULT COMPANY"))));
    query.execute();
}

void TGlobal_Library::DBXConnectionAfterConnect(Connection& Sender) { runSessionSetUp(Sender); }

void TGlobal_Library::SQLconectionThreadsAfterConnect(Connection& Sender) {
    runSessionSetUp(Sender);
}

void TGlobal_Library::SQLconectionThreadsBeforeConnect(Connection& Sender) {
    // Offline, the second connection takes the main connection's database and company but the
    // offline user and password; otherwise it copies every main parameter.
    if (FePDVOFFLine) {
        Sender.setParam("DriverName", "Oracle (Core Lab)");
        Sender.setParam("ConnectionName", "Oracle (Core Lab)");
        Sender.setParam("LibraryName", "dbexpoda.dll");
        Sender.setParam("GetDriverFunc", "getSQLDriverORA");
        Sender.setParam("DATABASE", DBXConnection.database());
        Sender.setParam("USER_NAME", "KORVA$PDV");
        Sender.setParam("PASSWORD", pdvPassword());
        Sender.setParam("DEFAULT COMPANY", DBXConnection.params().valueOr("DEFAULT COMPANY"));
    } else {
        Sender.setParams(DBXConnection.params());
    }
    // Set after either branch, so it overrides any copied value.
    Sender.setParam("EnableBCD", "False");
}

void TGlobal_Library::SetEmpresa(double codigo_empresa) {
    Query query(DBXConnection);
    query.setText(kSetEmpresaSql);
    query.setFloat("empresa", checkedCompanyCode(codigo_empresa));
    query.execute();
}

QString TGlobal_Library::logFolder() const {
    // Without a test folder, the log goes to LogPDV beside the host executable.
    return logFolder_.isEmpty() ? QDir(hostProgramFolder()).filePath("LogPDV") : logFolder_;
}

void TGlobal_Library::SaveLog(const QString& msg, const QString& Nome) {
    // The clock hook gives both the file's date and the lines' timestamps.
    appendActivityLog(logFolder(), Nome, msg, clock_());
}

Connection& mainConnection() {
    if (!Global_Library)
        throw SessionError("O módulo de dados Global_Library não existe (biblioteca liberada).");
    return Global_Library->DBXConnection;
}

double companyFromText(const std::optional<QString>& text) {
    if (!text) return 0;
    QLocale locale;
    // In a locale whose group separator is '.', "1.000" is refused here and yields 0.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(*text, &ok);
    // NaN and infinite parses also give 0.
    return ok && std::isfinite(value) ? value : 0;
}

double checkedCompanyCode(double codigo) {
    // The message prints the value with 17 significant digits so the refused code shows in full.
    if (!std::isfinite(codigo) || std::abs(codigo) > 9007199254740991.0)
        throw SessionError(
            QString("Código de empresa fora do intervalo: %1").arg(codigo, 0, 'g', 17));
    return codigo;
}

QString hostProgramFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // With no Qt application object, the path comes from the Linux link /proc/self/exe.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

}  // namespace r5::session
