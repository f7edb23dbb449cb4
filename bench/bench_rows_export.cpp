// r5-bench-rows-export: the rows of the report "R5" of one day written to XLSX and CSV as
// the preview's "Exporta" and r5-host --xlsx / --csv write them: rows, wall time, file size,
// and the peak memory before and after each file. Figures, not a test.
//   r5-bench-rows-export --settings FILE --date YYYY-MM-DD --line ID [--dir DIR] [--runs N]

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "bench_process.h"
#include "bench_r5_day.h"
#include "reports/rows_export.h"

using r5::reports::SheetFormat;

int main(int argc, char** argv) {
    r5::bench::prepareProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(r5::bench::dayOptions());
    args.addOptions({{"dir", "folder of the files", "DIR", QDir::tempPath()},
                     {"runs", "how many times to write each file", "N", "1"}});
    args.addHelpOption();
    args.process(app);
    try {
        QElapsedTimer timer;
        timer.start();
        r5::bench::R5Day day(args.value("settings"), args.value("date"),
                             args.value("line").toDouble());
        day.model.openSummaries();
        std::printf("rows read and summaries opened in %.0f ms, peak %.1f MB\n",
                    timer.nsecsElapsed() / 1e6, r5::bench::peakRssMb());
        std::printf("%4s %5s %8s %9s %10s %8s\n", "run", "file", "rows", "ms", "KB", "peak MB");
        const QDir dir(args.value("dir"));
        for (int run = 1; run <= std::max(1, args.value("runs").toInt()); ++run) {
            for (const auto& [format, name] :
                 {std::pair{SheetFormat::Xlsx, "xlsx"}, std::pair{SheetFormat::Csv, "csv"}}) {
                const QString path = dir.filePath(QStringLiteral("r5-bench-rows.") + name);
                timer.restart();
                const int rows = r5::reports::exportRows(day.model, path, format);
                std::printf("%4d %5s %8d %9.0f %10.0f %8.1f\n", run, name, rows,
                            timer.nsecsElapsed() / 1e6, QFileInfo(path).size() / 1024.0,
                            r5::bench::peakRssMb());
                std::fflush(stdout);
            }
        }
        std::printf("files in %s\n", qPrintable(dir.path()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-rows-export: %s\n", e.what());
        return 1;
    }
    return 0;
}
