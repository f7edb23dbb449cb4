// r5-bench-pdf-writers: the report "R5" of one day written by one PDF writer, pages
// handed over as they are produced. Figures, not a test; one writer per process so
// that the peak memory is that writer's.
//   r5-bench-pdf-writers --settings FILE --date YYYY-MM-DD --line ID --writer NAME --pdf OUT
// NAME: ours (the report's writer), qt (QPdfWriter behind QPainter, as before it),
// floor (every page produced first, then only our writer is timed). docs/benchmarks.md
// holds the figures, with those of the candidates that were not kept.

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

#include "bench_process.h"
#include "bench_r5_day.h"
#include "reportengine/devices.h"

using namespace r5::engine;

namespace {

int writeWithQt(Production& production, const QString& out) {
    QPdfWriter writer(out);
    writer.setResolution(1200);
    Page page;
    int pages = 0;
    QPainter painter;
    ShapedTextCache shapes;
    while (production.next(page)) {
        if (pages == 0) {
            Document first;
            first.margins = production.margins();
            first.pages.push_back(page);
            writer.setPageLayout(pageLayoutOf(first));
            painter.begin(&writer);
        } else {
            writer.newPage();
        }
        const QPointF origin = -QPointF(writer.pageLayout().paintRectPixels(1200).topLeft());
        paintPage(painter, page, origin, 1200 / 25.4, &shapes);
        ++pages;
    }
    painter.end();
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    r5::bench::prepareProcess();
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions(r5::bench::dayOptions());
    args.addOptions({{"writer", "ours, qt or floor", "NAME", "ours"},
                     {"pdf", "output file", "OUT.pdf", "r5-writer.pdf"}});
    args.addHelpOption();
    args.process(app);
    const QString writer = args.value("writer");
    const QString out = args.value("pdf");
    try {
        r5::bench::R5Day day(args.value("settings"), args.value("date"),
                             args.value("line").toDouble());

        QElapsedTimer timer;
        timer.start();
        Production production = day.report.start();
        int pages = 0;
        double writerOnlyMs = -1;
        if (writer == u"ours") {
            pages = writePdf(production, out);
        } else if (writer == u"qt") {
            pages = writeWithQt(production, out);
        } else if (writer == u"floor") {
            Document doc;
            Page page;
            while (production.next(page)) doc.pages.push_back(std::move(page));
            QElapsedTimer writing;
            writing.start();
            writePdf(doc, out);
            writerOnlyMs = writing.nsecsElapsed() / 1e6;
            pages = doc.pageCount();
        } else {
            throw std::runtime_error("unknown writer");
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf(
            "%-6s pages %5d  produce+write %7.0f ms  writer only %7.0f ms  %8.0f KB  "
            "peak %6.1f MB\n",
            qPrintable(writer), pages, ms, writerOnlyMs, QFileInfo(out).size() / 1024.0,
            r5::bench::peakRssMb());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-pdf-writers: %s\n", e.what());
        return 1;
    }
    return 0;
}
