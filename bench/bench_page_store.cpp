// r5-bench-page-store: the report "R5" of one day kept in a page store as the preview keeps
// it: what the store holds (bytes, shared tables), what the same pages take as texts
// without sharing, and the time spent appending. Figures, not a test.
//   r5-bench-page-store --settings FILE --date YYYY-MM-DD --line ID
// Appending's instruction count, which does not vary from run to run:
//   valgrind --tool=callgrind --toggle-collect='r5::engine::PageStore::append*'
//            r5-bench-page-store ...

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "bench_connection.h"
#include "bench_process.h"
#include "embeddeddb/embedded_driver.h"
#include "reportengine/fonts.h"
#include "reportengine/page_store.h"
#include "reports/r5_report.h"
#include "session/global_library.h"
#include "session/runtime_folder.h"

using namespace r5::engine;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    r5::session::providePrivateRuntimeFolder();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions({{"settings", "connection settings file", "FILE"},
                     {"date", "slaughter date", "YYYY-MM-DD"},
                     {"line", "production line", "ID"}});
    args.addHelpOption();
    args.process(app);
    try {
        ensureReportFonts();
        r5::edb::registerEmbeddedDriver();
        r5::session::TGlobal_Library module;
        r5::bench::openFromSettingsFile(module.DBXConnection, args.value("settings"));
        r5::reports::RastreabilidadeModel model(module.DBXConnection);
        model.parameters().idLinhaProducao = args.value("line").toDouble();
        model.parameters().dataAbate =
            r5::data::DateTime::fromDate(QDate::fromString(args.value("date"), Qt::ISODate));
        model.run();
        r5::reports::R5Report report(model, module.DBXConnection);
        const double peakBefore = r5::bench::peakRssMb();

        Production production = report.start();
        PageStore store;
        Page page;
        std::size_t items = 0, runs = 0, runChars = 0;
        double appendMs = 0;
        QElapsedTimer total, appending;
        total.start();
        while (production.next(page)) {
            items += page.items.size();
            for (const Primitive& item : page.items) {
                if (const auto* t = std::get_if<TextRun>(&item)) {
                    ++runs;
                    runChars += std::size_t(t->text.size());
                }
            }
            appending.start();
            store.append(page);
            appendMs += appending.nsecsElapsed() / 1e6;
        }
        const double totalMs = total.nsecsElapsed() / 1e6;
        const PageStore::Usage u = store.usage();
        const double kb = 1024.0;
        std::printf("pages %d  primitives %zu  text runs %zu\n", store.pageCount(), items, runs);
        std::printf("store: pages %.0f KB + tables %.0f KB = %.1f bytes per primitive\n",
                    u.pageBytes / kb, u.tableBytes / kb,
                    double(u.pageBytes + u.tableBytes) / double(items));
        std::printf(
            "shared: %zu numbers, %zu texts (%zu chars; %zu chars unshared), "
            "%zu fonts, %zu colours, %zu images\n",
            u.numbers, u.texts, u.textChars, runChars, u.fonts, u.colours, u.images);
        std::printf("produce+append %.0f ms, append %.0f ms (%.1f us a page)\n", totalMs, appendMs,
                    1000 * appendMs / std::max(1, store.pageCount()));
        std::printf("peak %.1f MB (%.1f MB before producing)\n", r5::bench::peakRssMb(),
                    peakBefore);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-page-store: %s\n", e.what());
        return 1;
    }
    return 0;
}
