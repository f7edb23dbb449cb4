// korva-db: creates a stand-in database (optionally with demo data) and summarises one.
//   korva-db create --path DIR [--demo] [--animals N] [--days D] [--date YYYY-MM-DD] [--seed S]
//   [--one-line] korva-db summary --path DIR
//   korva-db create --server postgresql://HOST[:PORT]/DBNAME --admin-user NAME --path DIR ...
//   (the same rows on an empty server database; DIR gets only settings.txt)
// The role password comes from the environment variable KORVA_ROLE_PASSWORD; the server
// administrator's password the way libpq takes it (PGPASSWORD or the password file).
#include <sys/stat.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "dataaccess/error.h"
#include "demodata/database_summary.h"
#include "demodata/demo_generator.h"
#include "demodata/server_database.h"
#include "embeddeddb/database.h"
#include "postgres/pg_client.h"
#include "reportengine/atomic_file.h"
#include "session/runtime_folder.h"

namespace {

// A refused argument: exit 2 before anything is created.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A whole number of the option within [min, max], digits only.
qint64 wholeNumber(const QCommandLineParser& args, const char* name, qint64 min, qint64 max) {
    static const QRegularExpression digits("^[0-9]{1,18}$");
    const QString text = args.value(name);
    const qint64 value = text.toLongLong();
    if (!digits.match(text).hasMatch() || value < min || value > max)
        throw UsageError(QString("--%1 needs a whole number from %2 to %3: %4")
                             .arg(name)
                             .arg(min)
                             .arg(max)
                             .arg(text)
                             .toStdString());
    return value;
}

// Every argument of `create`, checked before anything is created.
r5::edb::DemoOptions demoOptions(const QCommandLineParser& args) {
    r5::edb::DemoOptions demo;
    demo.animalsPerDay = static_cast<int>(wholeNumber(args, "animals", 1, 100000));
    demo.days = static_cast<int>(wholeNumber(args, "days", 1, 3660));
    demo.seed = static_cast<quint64>(wholeNumber(args, "seed", 0, 999999999999999999));
    demo.oneLine = args.isSet("one-line");
    if (args.isSet("date")) {
        const QString text = args.value("date");
        demo.lastDay = QDate::fromString(text, Qt::ISODate);
        if (!QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(text).hasMatch() ||
            !demo.lastDay.isValid())
            throw UsageError("--date needs a date YYYY-MM-DD: " + text.toStdString());
    }
    return demo;
}

// The settings file is written whole or not at all, never through a link in its place.
void writeSettingsFile(const QString& directory, const QString& serverName, const QString& user,
                       const QString& password, std::int64_t company) {
    const QString text =
        QString("SERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
            .arg(serverName, user, password, company ? QString::number(company) : QString());
    r5::engine::AtomicFile file(QDir(directory).filePath("settings.txt"), 0600);
    file.create();
    file.write(text.toUtf8());
    file.commit();
}

// The server's URI goes whole into a line of settings.txt, where its prefix selects the
// driver; user and password are the settings' own lines.
QString serverUri(const QCommandLineParser& args) {
    const QString uri = args.value("server").trimmed();
    if (!uri.startsWith("postgresql://", Qt::CaseInsensitive) || uri.contains('\n') ||
        uri.contains('\r'))
        throw UsageError("--server needs a URI postgresql://HOST[:PORT]/DBNAME on one line: " +
                         uri.toStdString());
    try {
        r5::pg::checkServerText(uri);
    } catch (const r5::Error& e) {
        throw UsageError(e.message().toStdString());
    }
    return uri;
}

// A new folder is made private (0700); an existing one keeps its mode. True when made here.
bool makeSettingsFolder(const QString& directory) {
    const QFileInfo info(directory);
    if (info.isDir()) return false;
    if (!QDir().mkpath(info.absolutePath()) ||
        ::mkdir(QFile::encodeName(directory).constData(), 0700) != 0)
        throw std::runtime_error("cannot create the folder " + directory.toStdString());
    return true;
}

// The database goes on the server; DIR gets only the logon, written while the server's
// transaction is still open, so that either both stay or neither does.
int createOnServer(const QCommandLineParser& args, const QString& directory,
                   const QByteArray& rolePassword,
                   const std::optional<r5::edb::DemoOptions>& demo) {
    r5::edb::ServerDatabaseOptions options;
    options.server = serverUri(args);
    options.adminUser = args.value("admin-user").trimmed();
    if (options.adminUser.isEmpty()) throw UsageError("--server needs --admin-user NAME");
    options.rolePassword = QString::fromUtf8(rolePassword);
    options.demo = demo;
    const QString settingsPath = QDir(directory).filePath("settings.txt");
    // Another database's logon is never replaced (a link in its place counts too).
    if (const QFileInfo settings(settingsPath); settings.exists() || settings.isSymLink())
        throw std::runtime_error(settingsPath.toStdString() + " already exists");
    QElapsedTimer timer;
    timer.start();
    bool madeFolder = false, wroteSettings = false;
    try {
        const r5::edb::ServerLogon logon =
            r5::edb::createServerDatabase(options, [&](const r5::edb::ServerLogon& made) {
                madeFolder = makeSettingsFolder(directory);
                writeSettingsFile(directory, made.server, made.userName, made.password,
                                  made.defaultCompany);
                wroteSettings = true;
            });
        if (demo)
            std::printf("korva-db: %lld animals in %d day(s) up to %s\n",
                        static_cast<long long>(logon.animals), demo->days,
                        qPrintable(demo->lastDay.toString(Qt::ISODate)));
    } catch (...) {
        if (wroteSettings) QFile::remove(settingsPath);  // the server refused the commit
        if (madeFolder) QDir().rmdir(directory);
        throw;
    }
    std::printf("korva-db: server database %s filled (%.1f s); logon in %s\n",
                qPrintable(options.server), timer.elapsed() / 1000.0, qPrintable(settingsPath));
    return 0;
}

int create(const QCommandLineParser& args) {
    const QByteArray rolePassword = qgetenv("KORVA_ROLE_PASSWORD");
    if (rolePassword.isEmpty())
        throw UsageError("set KORVA_ROLE_PASSWORD (the role password of the deployment)");
    // The role statement names the password unquoted: a letter first, then letters and digits.
    if (!QRegularExpression("^[A-Za-z][A-Za-z0-9]*$")
             .match(QString::fromUtf8(rolePassword))
             .hasMatch())
        throw UsageError("KORVA_ROLE_PASSWORD must be a letter followed by letters and digits");
    const QString directory = args.value("path");
    // The path goes into a line of settings.txt.
    if (directory.isEmpty() || directory.contains('\n') || directory.contains('\r'))
        throw UsageError("--path must be a folder name without line breaks");
    const std::optional<r5::edb::DemoOptions> demo =
        args.isSet("demo") ? std::optional(demoOptions(args)) : std::nullopt;
    if (args.isSet("server")) return createOnServer(args, directory, rolePassword, demo);

    r5::edb::DatabaseOptions options;
    options.rolePassword = QString::fromUtf8(rolePassword);
    QElapsedTimer timer;
    timer.start();
    const bool newDirectory = !QFileInfo(directory).isDir();
    const r5::edb::Logon logon = r5::edb::createDatabase(directory, options);
    try {
        std::int64_t company = 0;
        if (demo) {
            r5::edb::AdminConnection admin(directory);
            const auto result = r5::edb::generateDemoData(admin, logon.userName, *demo);
            company = result.defaultCompany;
            std::printf("korva-db: %lld animals in %d day(s) up to %s\n",
                        static_cast<long long>(result.animals), demo->days,
                        qPrintable(demo->lastDay.toString(Qt::ISODate)));
        }
        writeSettingsFile(directory, "embedded:" + logon.databasePath, logon.userName,
                          logon.password, company);
    } catch (...) {
        // A database whose logon nobody has is of no use: nothing half-made stays.
        r5::edb::removeDatabaseFiles(directory);
        if (newDirectory) QDir().rmdir(directory);
        throw;
    }
    std::printf("korva-db: database created in %s (%.1f s); logon in %s/settings.txt\n",
                qPrintable(logon.databasePath), timer.elapsed() / 1000.0,
                qPrintable(logon.databasePath));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    r5::session::providePrivateRuntimeFolder();
    QGuiApplication app(argc, argv);  // the logos are drawn with QPainter
    QCommandLineParser args;
    args.setApplicationDescription(
        "Creates and summarises stand-in databases of the Korva system.");
    args.addHelpOption();
    args.addPositionalArgument("command", "create | summary");
    args.addOptions(
        {{"path", "Database directory (with --server: where settings.txt goes).", "DIR"},
         {"server", "Put the database on this empty PostgreSQL database (libpq URI).", "URI"},
         {"admin-user", "The server's administrator (password: PGPASSWORD, ~/.pgpass).", "NAME"},
         {"demo", "Fill the database with demo data."},
         {"animals", "Animals slaughtered per day.", "N", "1200"},
         {"days", "Number of slaughter days.", "D", "3"},
         {"date", "Last slaughter day (default today).", "YYYY-MM-DD"},
         {"seed", "Seed of the demo data.", "S", "1"},
         {"one-line", "Put every lot on line 101 (company with bands)."}});
    args.process(app);
    const QStringList commands = args.positionalArguments();
    if (commands.size() != 1 || !args.isSet("path")) args.showHelp(2);
    try {
        if (commands[0] == "create") return create(args);
        if (commands[0] == "summary") {
            if (!QFile::exists(QDir(args.value("path")).filePath("korva_pec.sqlite"))) {
                std::fprintf(stderr, "korva-db: no database in %s\n",
                             qPrintable(args.value("path")));
                return 1;
            }
            r5::edb::AdminConnection admin(args.value("path"));
            std::printf("%s", qPrintable(r5::edb::databaseSummary(admin)));
            return 0;
        }
        args.showHelp(2);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "korva-db: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korva-db: %s\n", e.what());
        return 1;
    }
}
