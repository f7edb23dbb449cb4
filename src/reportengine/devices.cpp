#include "reportengine/devices.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "reportengine/report_error.h"

namespace r5::engine {

namespace {

QPageLayout pageLayoutOf(const Document& doc) {
    const QSizeF paper = doc.pages.empty() ? QSizeF(297, 210) : doc.pages.front().size;
    const bool landscape = paper.width() > paper.height();
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, doc.margins,
                       QPageLayout::Millimeter);
}

// The painter's origin is the corner of the printable area; the model counts from the paper's.
void paintPages(const Document& doc, QPainter& painter, QPagedPaintDevice& device, int resolution,
                const QPageLayout& layout, int fromPage, int toPage) {
    const double pxPerMm = resolution / 25.4;
    const QPointF origin = -QPointF(layout.paintRectPixels(resolution).topLeft());
    ShapedTextCache shapes;
    bool first = true;
    for (int i = fromPage; i <= toPage; ++i) {
        if (!first) device.newPage();
        first = false;
        paintPage(painter, doc.pages[i], origin, pxPerMm, &shapes);
    }
}

}  // namespace

void writePdf(const Document& doc, const QString& path, const PdfOptions& options) {
    QPdfWriter writer(path);
    writer.setResolution(options.resolution);
    writer.setCreator(options.creator);
    writer.setTitle(doc.title);
    const QPageLayout layout = pageLayoutOf(doc);
    writer.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Cannot write the PDF file %1").arg(path));
    paintPages(doc, painter, writer, options.resolution, writer.pageLayout(), 0,
               doc.pageCount() - 1);
    if (!painter.end()) throw ReportError(QStringLiteral("Cannot write the PDF file %1").arg(path));
}

void printDocument(const Document& doc, QPrinter& printer) {
    if (doc.pages.empty()) return;
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Report") : doc.title);
    printer.setPageLayout(pageLayoutOf(doc));
    int from = 0, to = doc.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::clamp(printer.fromPage() - 1, 0, to);
        to = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : to, from, to);
    }
    // Without driver support for copies the job repeats the pages itself.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer)) throw ReportError(QStringLiteral("Cannot start printing"));
    const int resolution = printer.resolution();
    for (int c = 0; c < copies; ++c) {
        if (c > 0) printer.newPage();
        paintPages(doc, painter, printer, resolution, printer.pageLayout(), from, to);
    }
    painter.end();
}

QString defaultPrintFileName() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs.isEmpty() ? QDir::homePath() : docs).filePath(QStringLiteral("Report.pdf"));
}

bool printWithDialog(const Document& doc, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Report") : doc.title);
    printer.setPageLayout(pageLayoutOf(doc));
    // Offered when the user picks printing to a file; the physical printer stays the default
    // choice.
    const QString printerName = printer.printerName();
    printer.setOutputFileName(defaultPrintFileName());
    if (!printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    printer.setFromTo(1, doc.pageCount());
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, doc.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    printDocument(doc, printer);
    return true;
}

}  // namespace r5::engine
