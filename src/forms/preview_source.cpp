#include "forms/preview_source.h"

#include "reportengine/devices.h"

namespace r5::forms {

void PreviewSource::print(const r5::engine::Document& pages, QWidget* parent) {
    r5::engine::printWithDialog(pages, parent);
}

}  // namespace r5::forms
