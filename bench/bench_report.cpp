// r5-bench-report: the report "R5" of one slaughter day and line, produced to a PDF as the
// headless job does, with the wall time of each step, pages, PDF size and peak memory.
//   r5-bench-report --settings FILE --date YYYY-MM-DD --line ID [--pdf OUT.pdf] [--runs N]
// FILE is the connection settings text (korva-db writes one beside each database); the
// role password comes from the deployment settings (KORVA_ROLE_PASSWORD).

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "bench_connection.h"
#include "bench_process.h"
#include "embeddeddb/embedded_driver.h"
#include "postgres/pg_driver.h"
#include "reports/r5_job.h"
#include "session/connection_settings.h"
#include "session/global_library.h"

int main(int argc, char** argv) {
    r5::bench::prepareProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(r5::bench::dayOptions());
    args.addOptions({{"pdf", "output file", "OUT.pdf", QDir::temp().filePath("r5-bench.pdf")},
                     {"runs", "how many times to run the job", "N", "1"}});
    args.addHelpOption();
    args.process(app);
    r5::reports::R5JobOptions options;
    options.dataAbate = QDate::fromString(args.value("date"), Qt::ISODate);
    options.idLinhaProducao = args.value("line").toDouble();
    if (!args.isSet("settings") || !options.dataAbate.isValid() || options.idLinhaProducao <= 0) {
        std::fprintf(stderr, "r5-bench-report: --settings, --date and --line are required\n");
        return 2;
    }
    try {
        r5::edb::registerEmbeddedDriver();
        r5::pg::registerPostgresDriver();     // settings naming a server: SERVER NAME=postgresql://
        r5::session::TGlobal_Library module;  // the session set-up of each new session
        r5::bench::openFromSettingsFile(module.DBXConnection, args.value("settings"));
        std::printf("%4s %8s %9s %9s %9s %9s %9s %9s %6s %10s %8s\n", "run", "rows", "query",
                    "legends", "summary", "pages", "pdf", "total", "pages", "PDF KB", "peak MB");
        for (int run = 1; run <= std::max(1, args.value("runs").toInt()); ++run) {
            QElapsedTimer total;
            total.start();
            const auto r = r5::reports::produceR5Pdf(
                module.DBXConnection, options, args.value("pdf"), [](int pages) {
                    if (pages % 500 == 0) std::fprintf(stderr, "%d pages\n", pages);
                });
            std::printf("%4d %8d %9.0f %9.0f %9.0f %9.0f %9.0f %9.0f %6d %10.0f %8.1f\n", run,
                        r.rows, r.queryMs, r.lotLegendsMs, r.summariesMs, r.productionMs, r.pdfMs,
                        total.nsecsElapsed() / 1e6, r.pages, r.pdfBytes / 1024.0,
                        r5::bench::peakRssMb());
            std::fflush(stdout);
        }
        std::printf("times in ms; PDF in %s\n", qPrintable(args.value("pdf")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-report: %s\n", e.what());
        return 1;
    }
    return 0;
}
