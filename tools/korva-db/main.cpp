// korva-db: creates a stand-in database (optionally with demo data) and summarises one.
//   korva-db create --path DIR [--demo] [--animals N] [--days D] [--date YYYY-MM-DD] [--seed S]
//   [--one-line] korva-db summary --path DIR
// The role password comes from the environment variable KORVA_ROLE_PASSWORD.
#include <sys/stat.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>

#include "demodata/database_summary.h"
#include "demodata/demo_generator.h"
#include "embeddeddb/database.h"

namespace {

void writeSettings(const QString& directory, const r5::edb::Logon& logon, std::int64_t company) {
    const QString path = QDir(directory).filePath("settings.txt");
    QFile file(path);
    const mode_t previous = ::umask(0077);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ::umask(previous);
    if (!opened) throw std::runtime_error("cannot write " + path.toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text =
        QString("SERVER NAME=embedded:%1\nUSER NAME=%2\nPASSWORD=%3\nDEFAULT COMPANY=%4\n")
            .arg(logon.databasePath, logon.userName, logon.password,
                 company ? QString::number(company) : QString());
    file.write(text.toUtf8());
}

int create(const QCommandLineParser& args) {
    const QByteArray rolePassword = qgetenv("KORVA_ROLE_PASSWORD");
    if (rolePassword.isEmpty()) {
        std::fprintf(stderr,
                     "korva-db: set KORVA_ROLE_PASSWORD (the role password of the deployment)\n");
        return 2;
    }
    // The role statement names the password unquoted: a letter first, then letters and digits.
    if (!QRegularExpression("^[A-Za-z][A-Za-z0-9]*$")
             .match(QString::fromUtf8(rolePassword))
             .hasMatch()) {
        std::fprintf(
            stderr,
            "korva-db: KORVA_ROLE_PASSWORD must be a letter followed by letters and digits\n");
        return 2;
    }
    r5::edb::DatabaseOptions options;
    options.rolePassword = QString::fromUtf8(rolePassword);
    QElapsedTimer timer;
    timer.start();
    const QString directory = args.value("path");
    const r5::edb::Logon logon = r5::edb::createDatabase(directory, options);
    std::int64_t company = 0;
    if (args.isSet("demo")) {
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = args.value("animals").toInt();
        demo.days = args.value("days").toInt();
        demo.seed = args.value("seed").toULongLong();
        demo.oneLine = args.isSet("one-line");
        if (args.isSet("date")) demo.lastDay = QDate::fromString(args.value("date"), Qt::ISODate);
        if (!demo.lastDay.isValid() || demo.animalsPerDay < 1 || demo.days < 1) {
            std::fprintf(stderr, "korva-db: invalid --date, --animals or --days\n");
            return 2;
        }
        r5::edb::AdminConnection admin(directory);
        const auto result = r5::edb::generateDemoData(admin, logon.userName, demo);
        company = result.defaultCompany;
        std::printf("korva-db: %lld animals in %d day(s) up to %s\n",
                    static_cast<long long>(result.animals), demo.days,
                    qPrintable(demo.lastDay.toString(Qt::ISODate)));
    }
    writeSettings(directory, logon, company);
    std::printf("korva-db: database created in %s (%.1f s); logon in %s/settings.txt\n",
                qPrintable(logon.databasePath), timer.elapsed() / 1000.0,
                qPrintable(logon.databasePath));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);  // the logos are drawn with QPainter
    QCommandLineParser args;
    args.setApplicationDescription(
        "Creates and summarises stand-in databases of the Korva system.");
    args.addHelpOption();
    args.addPositionalArgument("command", "create | summary");
    args.addOptions({{"path", "Database directory.", "DIR"},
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
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korva-db: %s\n", e.what());
        return 1;
    }
}
