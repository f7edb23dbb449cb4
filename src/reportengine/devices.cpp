#include "reportengine/devices.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "reportengine/report_error.h"

namespace r5::engine {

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

}  // namespace r5::engine
