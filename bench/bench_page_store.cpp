// r5-bench-page-store: the report "R5" of one day kept page by page as a preview keeps it,
// in a page store (--keep store) or as the produced pages themselves (--keep pages, how the
// preview kept them before the store): peak memory, time spent keeping, and for the store
// what it holds (bytes, shared tables) and what the texts would take without sharing.
// Figures, not a test.
//   r5-bench-page-store --settings FILE --date YYYY-MM-DD --line ID [--keep store|pages]
// With the store, the find of the preview is timed too (--find TEXT, repeatable; by default a
// word on every page and a text on none): the first search folds every distinct text once.
// The instruction count of keeping, which does not vary from run to run:
//   valgrind --tool=callgrind --toggle-collect='*keepProducedPage*' r5-bench-page-store ...

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "bench_process.h"
#include "bench_r5_day.h"
#include "reportengine/page_store.h"
#include "reportengine/text_search.h"

using namespace r5::engine;

namespace {

struct Kept {
    bool inStore = true;
    PageStore store;
    Document pages;
};

// The page kept as the preview keeps it; not inlined, so that callgrind can count it alone.
[[gnu::noinline]] void keepProducedPage(Kept& kept, Page& page) {
    if (kept.inStore) {
        kept.store.append(page);
    } else {
        page.items.shrink_to_fit();
        kept.pages.pages.push_back(std::move(page));
    }
}

void printStoreUsage(const PageStore& store, std::size_t items, std::size_t runChars) {
    const PageStore::Usage u = store.usage();
    const double kb = 1024.0;
    std::printf("store: pages %.0f KB + tables %.0f KB = %.1f bytes per primitive\n",
                u.pageBytes / kb, u.tableBytes / kb,
                double(u.pageBytes + u.tableBytes) / double(items));
    std::printf(
        "shared: %zu numbers, %zu texts (%zu chars; %zu chars unshared), "
        "%zu fonts, %zu colours, %zu images\n",
        u.numbers, u.texts, u.textChars, runChars, u.fonts, u.colours, u.images);
}

}  // namespace

int main(int argc, char** argv) {
    r5::bench::prepareProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(r5::bench::dayOptions());
    args.addOptions({{"keep", "store or pages", "HOW", "store"},
                     {"find", "Text searched in the stored pages (repeatable).", "TEXT"}});
    args.addHelpOption();
    args.process(app);
    try {
        r5::bench::R5Day day(args.value("settings"), args.value("date"),
                             args.value("line").toDouble());
        const double peakBefore = r5::bench::peakRssMb();

        Production production = day.report.start();
        Kept kept;
        kept.inStore = args.value("keep") != u"pages";
        Page page;
        int pages = 0;
        std::size_t items = 0, runs = 0, runChars = 0;
        double keepMs = 0;
        QElapsedTimer total, keeping;
        total.start();
        while (production.next(page)) {
            ++pages;
            items += page.items.size();
            for (const Primitive& item : page.items) {
                if (const auto* t = std::get_if<TextRun>(&item)) {
                    ++runs;
                    runChars += std::size_t(t->text.size());
                }
            }
            keeping.start();
            keepProducedPage(kept, page);
            keepMs += keeping.nsecsElapsed() / 1e6;
        }
        const double totalMs = total.nsecsElapsed() / 1e6;
        std::printf("pages %d  primitives %zu  text runs %zu  kept in %s\n", pages, items, runs,
                    kept.inStore ? "a store" : "pages");
        if (kept.inStore) printStoreUsage(kept.store, items, runChars);
        std::printf("produce+keep %.0f ms, keep %.0f ms (%.1f us a page)\n", totalMs, keepMs,
                    1000 * keepMs / std::max(1, pages));
        std::printf("peak %.1f MB (%.1f MB before producing)\n", r5::bench::peakRssMb(),
                    peakBefore);
        if (kept.inStore) {
            QStringList finds = args.values("find");
            if (finds.isEmpty()) finds = {QStringLiteral("conforme"), QStringLiteral("zzz-nada")};
            TextFinder finder;
            for (const QString& text : finds) {
                QElapsedTimer clock;
                clock.start();
                finder.setQuery(text);
                finder.scan(kept.store);
                std::printf("find \"%s\": %zu matches on %d pages in %.1f ms\n", qPrintable(text),
                            finder.matches().size(), kept.store.pageCount(),
                            clock.nsecsElapsed() / 1e6);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-page-store: %s\n", e.what());
        return 1;
    }
    return 0;
}
