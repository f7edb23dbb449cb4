#pragma once
// What the preview window needs of a report: its pages, produced on demand,
// and printing them.
#include "reportengine/page_model.h"

class QWidget;

namespace r5::forms {

class PreviewSource {
  public:
    virtual ~PreviewSource() = default;
    // Produces the report's pages; throws (with the failure's text) when it cannot.
    virtual r5::engine::Document produce() = 0;
    // Prints the produced pages; by default through the print dialog.
    virtual void print(const r5::engine::Document& pages, QWidget* parent);
};

}  // namespace r5::forms
