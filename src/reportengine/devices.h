#pragma once
// Devices that paint a produced document: a PDF file, or any paged device
// (the windows' printing uses the latter). The screen device is the document's
// page list itself, painted with paintPage().
#include <QPageLayout>
#include <QString>
#include <functional>

#include "reportengine/page_store.h"

class QPagedPaintDevice;

namespace r5::engine {

class Production;

struct PdfOptions {
    QString creator = QStringLiteral("R5");
};

// Writes every page to `path`; throws ReportError when the file cannot be written.
// The file appears only when complete: it is written beside `path` and renamed.
void writePdf(const Document& doc, const QString& path, const PdfOptions& options = {});

// Writes the pages as the production hands them out, keeping none; returns the page
// count. Same errors and the same complete-or-nothing file as above.
int writePdf(Production& production, const QString& path, const PdfOptions& options = {});

// The paper (that of the first page), orientation and margins of the pages.
QPageLayout pageLayoutOf(const PageSource& pages);
QPageLayout pageLayoutOf(const Document& doc);

// Paints pages `fromPage` to `toPage` (0-based, inclusive) on a paged device whose
// painter is active, a new page between them; each page is read only when it is painted.
// `layout` is the device's page layout, whose printable area's corner is the painter's origin.
// `painted`, when given, is called after each page with the number painted so far; returning
// false stops before the next page. False when stopped so.
bool paintPages(const PageSource& pages, QPainter& painter, QPagedPaintDevice& device,
                int resolution, const QPageLayout& layout, int fromPage, int toPage,
                const std::function<bool(int painted)>& painted = {});

}  // namespace r5::engine
