#include "forms/preview_source.h"

#include "forms/report_printing.h"

namespace r5::forms {

void PreviewSource::print(const r5::engine::Document& pages, QWidget* parent) {
    printWithDialog(pages, parent);
}

}  // namespace r5::forms
