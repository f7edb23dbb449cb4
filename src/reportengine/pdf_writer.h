#pragma once
// A PDF writer for the page model: pages are written as they come and then let go,
// so a document of any length is written in the memory of a few pages.
//
//   file.pdf: header | per page: content stream, page object | images as met |
//             fonts (subsets of the glyphs used) | outline, page tree, catalog | xref
//
// Text is drawn with the report's TrueType faces embedded as subsets (Identity-H
// with a ToUnicode map, so any text is extractable); content streams are deflated.
// Building and compressing page N runs on a second thread while the caller produces
// page N+1; the bytes written do not depend on that timing.
#include <QSizeF>
#include <QString>
#include <memory>

#include "reportengine/page_model.h"

class QIODevice;

namespace r5::engine {

struct PdfDocumentInfo {
    QString title;
    QString creator = QStringLiteral("R5");
};

class PdfWriter {
  public:
    // Writes to `out`, which must be open for writing and outlive the writer.
    PdfWriter(QIODevice& out, PdfDocumentInfo info);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Queues one page; waits while two pages are still being written. Throws
    // ReportError when an earlier page could not be written.
    void addPage(Page page);
    // Writes fonts, page tree and cross-reference table; throws ReportError on failure.
    // The document holds at least one page: an empty one is added when none came.
    void finish();

    int pageCount() const;  // after finish()

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace r5::engine
