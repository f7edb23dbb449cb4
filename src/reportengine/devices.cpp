/*
 * Turns a page sequence into output. PDF files go through PdfWriter on an AtomicFile, and any
 * paged device is painted directly using a page layout taken from the first page.
 */
#include "reportengine/devices.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include "reportengine/atomic_file.h"
#include "reportengine/pdf_writer.h"
#include "reportengine/report.h"
#include "reportengine/report_error.h"

namespace r5::engine {

QPageLayout pageLayoutOf(const PageSource& pages) {
    // With no pages, the size of a default Page stands in.
    const QSizeF paper = pages.pageCount() ? pages.pageSize(0) : Page{}.size;
    const bool landscape = paper.width() > paper.height();
    // QPageSize takes portrait dimensions: 297 x 210 paper becomes 210 x 297 together with the
    // landscape orientation.
    const QSizeF portrait = landscape ? paper.transposed() : paper;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, pages.margins(),
                       QPageLayout::Millimeter);
}

QPageLayout pageLayoutOf(const Document& doc) { return pageLayoutOf(DocumentPages(doc)); }

// The painter's origin is the corner of the printable area; the model counts from the paper's.
bool paintPages(const PageSource& pages, QPainter& painter, QPagedPaintDevice& device,
                int resolution, const QPageLayout& layout, int fromPage, int toPage,
                const std::function<bool(int painted)>& painted) {
    const double pxPerMm = resolution / 25.4;
    // At 300 dpi pxPerMm is about 11.81, and a 6.35 mm left and top margin puts the origin near
    // (-75, -75). Model coordinates measured from the paper's corner then land where they belong.
    const QPointF origin = -QPointF(layout.paintRectPixels(resolution).topLeft());
    ShapedTextCache shapes;
    bool first = true;
    for (int i = fromPage; i <= toPage; ++i) {
        if (!first) device.newPage();
        first = false;
        paintPage(painter, pages.page(i), origin, pxPerMm, &shapes);
        // With fromPage 2, the first call gets 1.
        if (painted && !painted(i - fromPage + 1)) return false;
    }
    return true;
}

namespace {

// Runs `writePages` on a writer over an AtomicFile: `path` is replaced only on success.
template <typename WritePages>
int writePdfFile(const QString& path, const QString& title, const PdfOptions& options,
                 WritePages writePages) {
    AtomicFile file(path);
    file.create();
    PdfWriter writer(file, PdfDocumentInfo{title, options.creator});
    // Anything thrown before commit() leaves the AtomicFile destructor to delete the temporary, so
    // the target stays untouched.
    writePages(writer);
    writer.finish();
    file.commit();
    return writer.pageCount();
}

}  // namespace

void writePdf(const Document& doc, const QString& path, const PdfOptions& options) {
    writePdfFile(path, doc.title, options, [&](PdfWriter& writer) {
        for (const Page& page : doc.pages) writer.addPage(page);
    });
}

int writePdf(Production& production, const QString& path, const PdfOptions& options) {
    return writePdfFile(path, production.title(), options, [&](PdfWriter& writer) {
        Page page;
        while (production.next(page)) writer.addPage(std::move(page));
    });
}

}  // namespace r5::engine
