#include "forms/preview_source.h"

#include "forms/report_printing.h"

namespace r5::forms {

bool PreviewSource::print(QWidget* parent, const r5::engine::Document* shown) {
    return printWithDialog([this] { return produce(); }, parent, shown);
}

}  // namespace r5::forms
