#pragma once
// What the preview window needs of a report: its pages, produced on demand,
// and printing it.
#include "reportengine/page_model.h"

class QWidget;

namespace r5::forms {

class PreviewSource {
  public:
    virtual ~PreviewSource() = default;
    // Produces the report's pages; throws (with the failure's text) when it cannot.
    virtual r5::engine::Document produce() = 0;
    // Prints the report through the print dialog, producing it again once the dialog is
    // accepted: the paper shows the data and the time of the print, not the pages on screen.
    // `shown` (the pages on screen, or null) gives the dialog its paper and page range.
    // False when the user cancels.
    virtual bool print(QWidget* parent, const r5::engine::Document* shown = nullptr);
};

}  // namespace r5::forms
