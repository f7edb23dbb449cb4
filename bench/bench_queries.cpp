// r5-bench-queries: creates (or reuses) a demo slaughter day on one production line with
// half-carcass bands and prints, for each statement of the report, its rows, wall time
// and the process's peak memory so far, beginning with the floor of the main query and
// ending with the time to the first page (the run, then page 1 produced).
//   r5-bench-queries [--path DIR] [--animals N] [--date YYYY-MM-DD] [--plan | --sql FILE]
//                    [--server URI --admin-user NAME] [--only TEXT]
// Default DIR: <build>/bench/demo-<N>; a database already there is reused. With --server the
// same rows are copied into that empty PostgreSQL database (administrator's password from
// PGPASSWORD or the password file) and the statements run there (--plan and --sql are
// for the embedded database).
#include <sys/resource.h>
#include <sys/stat.h>

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <functional>
#include <set>

#include "dataaccess/cells.h"
#include "dataaccess/query.h"
#include "demodata/demo_generator.h"
#include "demodata/server_database.h"
#include "embeddeddb/database.h"
#include "embeddeddb/embedded_driver.h"
#include "embeddeddb/password_hash.h"
#include "postgres/pg_client.h"
#include "postgres/pg_driver.h"
#include "reports/r5_report.h"
#include "reports/rastreabilidade_model.h"
#include "reports/report_sql.h"
#include "session/runtime_folder.h"

namespace {

constexpr double kLinha = 101;  // the demo's line of company 1 (bands)
constexpr double kEmpresa = 1;

struct BenchLogon {
    r5::edb::Logon logon;
    QString rolePassword;
};

// The logon of a benchmark database, kept beside it, readable by its owner only.
void saveLogon(const QString& path, const BenchLogon& b) {
    const mode_t previous = ::umask(0077);
    QFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ::umask(previous);
    if (!opened) throw std::runtime_error("cannot write " + path.toStdString());
    file.write(
        QStringList({b.logon.databasePath, b.logon.userName, b.logon.password, b.rolePassword})
            .join('\n')
            .toUtf8());
}

std::optional<BenchLogon> loadLogon(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList l = QString::fromUtf8(file.readAll()).split('\n');
    if (l.size() != 4) return std::nullopt;
    return BenchLogon{{l[0], l[1], l[2]}, l[3]};
}

BenchLogon createOrReuse(const QString& dir, int animals, const QDate& date) {
    const QString logonPath = QDir(dir).filePath("logon.txt");
    if (auto existing = loadLogon(logonPath)) {
        std::printf("reusing %s\n", qPrintable(dir));
        return *existing;
    }
    QDir().mkpath(dir);
    QElapsedTimer timer;
    timer.start();
    BenchLogon b;
    // The role statement takes the password unquoted: a letter first.
    b.rolePassword = "R" + r5::edb::generatePassword(19);
    r5::edb::DatabaseOptions options;
    options.rolePassword = b.rolePassword;
    b.logon = r5::edb::createDatabase(QDir(dir).filePath("db"), options);
    r5::edb::AdminConnection admin(b.logon.databasePath);
    r5::edb::DemoOptions demo;
    demo.animalsPerDay = animals;
    demo.days = 1;
    demo.lastDay = date;
    demo.oneLine = true;
    r5::edb::generateDemoData(admin, b.logon.userName, demo);
    saveLogon(logonPath, b);
    std::printf("created %s: %d animals on %s (%.1f s)\n", qPrintable(dir), animals,
                qPrintable(date.toString(Qt::ISODate)), timer.elapsed() / 1000.0);
    return b;
}

rusage usageNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double cpuMilliseconds(const rusage& u) {
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// Wall time, processor time (the machine may be shared) and peak resident memory so far.
// Steps whose name holds this text are measured; the others are left out (all by default).
QString onlySteps;

void measure(const char* name, const std::function<long()>& step) {
    if (!QString::fromUtf8(name).contains(onlySteps)) return;
    const rusage before = usageNow();
    QElapsedTimer timer;
    timer.start();
    const long rows = step();
    const double ms = timer.nsecsElapsed() / 1e6;
    const rusage after = usageNow();
    std::printf("%-44s %8ld %10.1f %10.1f %12.1f\n", name, rows, ms,
                cpuMilliseconds(after) - cpuMilliseconds(before), after.ru_maxrss / 1024.0);
    std::fflush(stdout);
}

// The main query's two row sets with plain columns in place of the computed ones: the same
// sources, joins and conditions, each made distinct, in the report's order.
QString floorStatement(const QString& report) {
    static const QString kColumns =
        "R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.SEQUENCIA_ABATE, L.SEQUENCIA, L.NUMERO_LOTE, "
        "R.NUMERO_BRINCO, D.NUMERO_DIA, LI.DESCRICAO, DA.SIGLA, DA.ID_DESTINO_ABATE, LI.SIF, "
        "LI.LOCAL_PRODUCAO, E.SIF AS SIF_EMPRESA, E.CIDADE, E.UF, R.PROCEDENCIA_CURRAL, "
        "R.PROCEDENCIA_CLASSFINAL, R.PROCEDENCIA_CLASSFINAL_B, PR.UTILIZA_DESCLASSIFICACAO_BANDA";
    const QString from = "FROM KORVA_PEC.REGISTRO_ABATE R";
    const QString end = "WHERE K.CHAVE = 3))";
    QStringList sets;
    for (qsizetype at = report.indexOf(from); at >= 0; at = report.indexOf(from, at + 1)) {
        const qsizetype stop = report.indexOf(end, at);
        if (stop < 0) break;
        sets << report.mid(at, stop + end.size() - at);
    }
    if (sets.size() != 2) throw std::runtime_error("main query: its two row sets not found");
    return "SELECT * FROM (SELECT DISTINCT 'A' AS BANDA, " + kColumns + "\n" + sets[0] +
           "\nUNION ALL\nSELECT DISTINCT 'B' AS BANDA, " + kColumns + "\n" + sets[1] +
           ") B ORDER BY B.SEQUENCIA, B.SEQUENCIA_ABATE, B.BANDA";
}

// EXPLAIN QUERY PLAN of a statement as the driver hands it to SQLite.
void printPlan(r5::data::Connection& connection, const QString& text,
               const std::function<void(r5::data::Query&)>& bind) {
    r5::data::Query q(connection);
    q.setText("EXPLAIN QUERY PLAN " + text);
    bind(q);
    for (const auto& row : q.fetchAll().rows) {
        std::printf("%4lld %4lld  %s\n", static_cast<long long>(row[0].toInt64()),
                    static_cast<long long>(row[1].toInt64()), qPrintable(row[3].toString()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    r5::session::providePrivateRuntimeFolder();
    QGuiApplication app(argc, argv);  // the demo generator draws the logos
    QCommandLineParser args;
    args.addOptions({{"path", "database folder", "DIR"},
                     {"animals", "animals on the day", "N", "20000"},
                     {"date", "slaughter date", "YYYY-MM-DD", "2024-06-03"},
                     {"server", "empty PostgreSQL database to run on (libpq URI)", "URI"},
                     {"admin-user", "the server's administrator", "NAME"},
                     {"sql", "time the statement in FILE instead (run parameters bound)", "FILE"},
                     {"plan", "print the query plans of the main query and the summaries"},
                     {"only", "measure only the steps whose name holds TEXT", "TEXT"}});
    args.addHelpOption();
    args.process(app);
    onlySteps = args.value("only");
    const int animals = args.value("animals").toInt();
    const QDate date = QDate::fromString(args.value("date"), Qt::ISODate);
    if (args.isSet("server") && (args.isSet("plan") || args.isSet("sql"))) {
        std::fprintf(stderr, "r5-bench-queries: --plan and --sql are for the embedded database\n");
        return 2;
    }
    if (animals < 1 || !date.isValid()) {
        std::fprintf(stderr, "r5-bench-queries: invalid --animals or --date\n");
        return 2;
    }
    const QString dir = args.isSet("path") ? args.value("path")
                                           : QString(R5_BUILD_DIR "/bench/demo-%1").arg(animals);
    try {
        const BenchLogon b = createOrReuse(dir, animals, date);
        r5::edb::registerEmbeddedDriver();
        r5::pg::registerPostgresDriver();
        r5::data::Connection connection;
        connection.setDriverId(r5::edb::kEmbeddedDriverId);
        connection.setDatabase(b.logon.databasePath);
        if (args.isSet("server")) {
            QElapsedTimer copy;
            copy.start();
            auto admin = r5::pg::openConnection(args.value("server"), args.value("admin-user"), {});
            r5::edb::copyDatabaseToServer(b.logon.databasePath, admin.get(), b.rolePassword,
                                          b.logon);
            std::printf("copied to %s (%.1f s)\n", qPrintable(args.value("server")),
                        copy.elapsed() / 1000.0);
            connection.setDriverId(r5::pg::kPostgresDriverId);
            connection.setDatabase(args.value("server"));
        }
        connection.setUserName(b.logon.userName);
        connection.setPassword(b.logon.password);
        const QString rolePassword = b.rolePassword;
        connection.setAfterConnect([rolePassword](r5::data::Connection& c) {
            r5::data::Query role(c);
            role.setText("SET ROLE KORVA_USER IDENTIFIED BY " + rolePassword);
            role.execute();
            r5::data::Query company(c);
            company.setText("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:EMPRESA); END;");
            company.setFloat("EMPRESA", kEmpresa);
            company.execute();
        });
        connection.open();

        r5::reports::RastreabilidadeModel model(connection);
        auto& p = model.parameters();
        p.idLinhaProducao = kLinha;
        p.dataAbate = r5::data::DateTime::fromDate(date);

        const auto bindRun = [&](r5::data::Query& q) {
            q.setFloat("ID_LINHA_PRODUCAO", p.idLinhaProducao);
            q.setDateTime("DATA_ABATE", p.dataAbate);
            q.setFloat("SITUACAO", 2);
            q.setFloat("ID_LOTE_ABATE", 0);
            q.setFloat("FILTRAR_DESTINO", 0);
        };
        if (args.isSet("plan")) {
            for (const char* name : {"Q_Relatorio", "Q_RESUMO", "Q_Resumo_Idade", "Q_Legenda",
                                     "qLegendaHabilitacao"}) {
                std::printf("\n%s\n", name);
                printPlan(connection, r5::reports::reportSqlLines(name).join('\n'), bindRun);
            }
            return 0;
        }
        if (args.isSet("sql")) {
            QFile file(args.value("sql"));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read " + args.value("sql").toStdString());
            const QString text = QString::fromUtf8(file.readAll());
            printPlan(connection, text, bindRun);
            r5::data::Query q(connection);
            q.setText(text);
            bindRun(q);
            measure(qPrintable(QFileInfo(args.value("sql")).fileName()), [&] {
                r5::data::Cells cells;
                q.fetchInto(cells);  // as a dataset is filled
                return long(cells.rowCount());
            });
            return 0;
        }
        std::printf("\n%-44s %8s %10s %10s %12s\n", "statement", "rows", "wall ms", "cpu ms",
                    "peak RSS MB");
        measure("Q_LinhaProducao", [&] {
            model.loadProductionLines();
            return long(model.cds_LinhaProducao().recordCount());
        });
        measure("Q_Lote", [&] {
            model.loadLots(kEmpresa, p.dataAbate);
            return long(model.cds_Lote().recordCount());
        });
        // The floor: the main query's rows through the same joins and conditions, with plain
        // columns only (no routine, no correlated test, no window), fetched as the report
        // fetches; and the same counted inside the database without handing rows over.
        const QString floor = floorStatement(r5::reports::reportSqlLines("Q_Relatorio").join('\n'));
        for (const auto& [name, text] : {std::pair{"floor (plain columns, fetched)", floor},
                                         std::pair{"floor (plain columns, counted in database)",
                                                   "SELECT COUNT(*) FROM (" + floor + ") F"}}) {
            r5::data::Query q(connection);
            q.setText(text);
            bindRun(q);
            measure(name, [&] {
                r5::data::Cells cells;
                q.fetchInto(cells);  // as a dataset is filled
                return cells.rowCount() == 1 ? long(cells.value(0, 0).toInt64())
                                             : long(cells.rowCount());
            });
        }
        const std::pair<const char*, r5::reports::Situacao> runs[] = {
            {"Q_Relatorio (Todas, run)", r5::reports::Situacao::Todas},
            {"Q_Relatorio (Conforme)", r5::reports::Situacao::Conforme},
            {"Q_Relatorio (Nao Conforme)", r5::reports::Situacao::NaoConforme},
        };
        for (const auto& [name, situacao] : runs) {
            p.situacao = situacao;
            measure(name, [&] {
                model.run();
                return long(model.cds_Relatorio().recordCount());
            });
        }
        p.destinos = {"UE"};
        measure("Q_Relatorio (Todas, destination UE)", [&] {
            model.run();
            return long(model.cds_Relatorio().recordCount());
        });
        p.destinos = {};
        p.situacao = r5::reports::Situacao::Todas;
        model.run();

        // Every lot footer: keys 5 and 6 rewritten, both legends reopened.
        long legendRows = 0;
        auto& rel = model.cds_Relatorio();
        measure("lot legends, all lots (keys 5/6, 2 queries)", [&] {
            std::set<int> seen;
            long lots = 0;
            for (int row = 0; row < rel.recordCount(); ++row) {
                rel.setRecNo(row);
                if (!seen.insert(rel.fieldByName("SEQUENCIA").asInteger()).second) continue;
                model.loadLotLegends();
                legendRows +=
                    model.cdsLegendaHabilitacao().recordCount() + model.cds_Legenda().recordCount();
                ++lots;
            }
            return lots;
        });
        std::printf("%-44s %8ld\n", "  (legend rows over all lots)", legendRows);
        measure("qLegendaHabilitacao (last lot)", [&] {
            model.cdsLegendaHabilitacao().refresh();
            return long(model.cdsLegendaHabilitacao().recordCount());
        });
        measure("Q_Legenda (last lot)", [&] {
            model.cds_Legenda().refresh();
            return long(model.cds_Legenda().recordCount());
        });
        p.resumoIdade = false;
        measure("Q_RESUMO", [&] {
            model.openSummaries();
            return long(model.CDS_RESUMO().recordCount());
        });
        measure("Q_Resumo_Idade", [&] {
            auto& q = model.Q_Resumo_Idade();
            q.setFloat("ID_LINHA_PRODUCAO", p.idLinhaProducao);
            q.setDateTime("DATA_ABATE", p.dataAbate);
            q.setFloat("SITUACAO", 2);
            q.setFloat("ID_LOTE_ABATE", 0);
            q.setFloat("FILTRAR_DESTINO", 0);
            model.cds_Resumo_Idade().refresh();
            return long(model.cds_Resumo_Idade().recordCount());
        });
        // What the preview waits for after the click: the run, then page 1 produced (the
        // window's own part, showing it, is measured by r5-shot).
        p.resumoIdade = true;
        measure("first page (run, page 1 produced)", [&] {
            model.run();
            r5::reports::R5Report report(model, connection);
            r5::engine::Production production = report.start();
            r5::engine::Page page;
            return long(production.next(page) ? page.items.size() : 0);
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-queries: %s\n", e.what());
        return 1;
    }
    return 0;
}
