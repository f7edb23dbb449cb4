#pragma once
// What the preview window needs of a report: its pages, produced on demand,
// printing it, and exporting its rows.
#include <functional>
#include <memory>

#include "reportengine/page_store.h"

class QWidget;

namespace r5::forms {

// A report's pages handed out one at a time while the rest are still to come.
class PageStream {
  public:
    virtual ~PageStream() = default;
    // The next page; false when the report is complete. Throws with the failure's text.
    virtual bool next(r5::engine::Page& page) = 0;
    virtual QMarginsF margins() const = 0;  // mm
    virtual QString title() const = 0;
    // The share of the work done, 0 to 1, or a negative number when unknown.
    virtual double progress() const { return -1.0; }
};

class PreviewSource {
  public:
    virtual ~PreviewSource() = default;
    // Produces the report's pages; throws (with the failure's text) when it cannot.
    virtual r5::engine::Document produce() = 0;
    // Starts producing the pages one at a time; by default they all come from produce().
    virtual std::unique_ptr<PageStream> start();
    // Prints the report through the print dialog, producing it again once the dialog is
    // accepted: the paper shows the data and the time of the print, not the pages on screen.
    // `shown` (the pages on screen, or null) gives the dialog its paper and page range.
    // False when the user cancels.
    virtual bool print(QWidget* parent, const r5::engine::PageSource* shown = nullptr);

    // Rows written so far of the total; returning false cancels the export.
    using ExportProgress = std::function<bool(int done, int total)>;
    // Writes the report's rows to the spreadsheet `path` (.xlsx or .csv). False when the
    // progress hook cancelled it (no file is left); throws on failure. A report without rows
    // to export says so by throwing.
    virtual bool exportRows(QWidget* parent, const QString& path, const ExportProgress& progress);
};

}  // namespace r5::forms
