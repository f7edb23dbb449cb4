#include "forms/report_printing.h"

#include <QDir>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <algorithm>

#include "reportengine/devices.h"
#include "reportengine/report_error.h"

namespace r5::forms {

using r5::engine::Document;
using r5::engine::DocumentPages;
using r5::engine::PageSource;

namespace {
QString docName(const PageSource& pages) {
    const QString title = pages.title();
    return title.isEmpty() ? QStringLiteral("Report") : title;
}
}  // namespace

void printDocument(const PageSource& pages, QPrinter& printer) {
    if (!pages.pageCount()) return;
    printer.setDocName(docName(pages));
    printer.setPageLayout(r5::engine::pageLayoutOf(pages));
    int from = 0, to = pages.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : to, from, to);
    }
    // Without driver support for copies the job repeats the pages itself.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw r5::engine::ReportError(QStringLiteral("Cannot start printing"));
    const int resolution = printer.resolution();
    for (int c = 0; c < copies; ++c) {
        if (c > 0) printer.newPage();
        r5::engine::paintPages(pages, painter, printer, resolution, printer.pageLayout(), from, to);
    }
    painter.end();
}

QString defaultPrintFileName() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs.isEmpty() ? QDir::homePath() : docs).filePath(QStringLiteral("Report.pdf"));
}

bool printWithDialog(const std::function<r5::engine::PageStore()>& produce, QWidget* parent,
                     const PageSource* shown) {
    // The page count of a production still to come is unknown: any range may be asked for.
    constexpr int kMostPages = 99999;
    const Document none;
    const DocumentPages nothingShown(none);
    const PageSource& seen = shown ? *shown : nothingShown;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(docName(seen));
    printer.setPageLayout(r5::engine::pageLayoutOf(seen));
    // Offered when the user picks printing to a file; the physical printer stays the default
    // choice.
    const QString printerName = printer.printerName();
    printer.setOutputFileName(defaultPrintFileName());
    if (!printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    printer.setFromTo(1, std::max(1, seen.pageCount()));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, kMostPages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    printDocument(produce(), printer);
    return true;
}

}  // namespace r5::forms
