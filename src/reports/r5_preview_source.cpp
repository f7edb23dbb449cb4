/*
 * Adapts R5Report to the preview's source interface. It offers the whole document at once, or a
 * page stream that wraps the engine's Production so pages can be shown as they finish. Row export
 * reuses the model's current data. Fonts are ensured before either kind of production starts.
 */
#include "reports/r5_preview_source.h"

#include "reportengine/fonts.h"
#include "reportengine/report_error.h"
#include "reports/r5_report.h"
#include "reports/rows_export.h"

namespace r5::reports {

namespace {

// Forwards every PageStream call to the Production it owns, keeping that production alive while
// the preview pulls pages.
class ProductionStream : public r5::forms::PageStream {
  public:
    explicit ProductionStream(r5::engine::Production production)
        : production_(std::move(production)) {}
    bool next(r5::engine::Page& page) override { return production_.next(page); }
    QMarginsF margins() const override { return production_.margins(); }
    QString title() const override { return production_.title(); }
    double progress() const override { return production_.progress(); }

  private:
    r5::engine::Production production_;
};

}  // namespace

r5::engine::Document R5PreviewSource::produce() {
    r5::engine::ensureReportFonts();
    return report_.produce();
}

// The preview shows the first pages while the rest are produced.
std::unique_ptr<r5::forms::PageStream> R5PreviewSource::start() {
    r5::engine::ensureReportFonts();
    return std::make_unique<ProductionStream>(report_.start());
}

bool R5PreviewSource::exportRows(QWidget*, const QString& path, const ExportProgress& progress) {
    // The format comes from the path's extension. An unknown extension throws before any file is
    // written.
    const std::optional<SheetFormat> format = sheetFormatFor(path);
    if (!format)
        throw r5::engine::ReportError(
            QStringLiteral("Escolha um arquivo .xlsx ou .csv para exportar: %1").arg(path));
    try {
        r5::reports::exportRows(model_, path, *format, progress);
    } catch (const ExportCancelled&) {
        return false;
    }
    return true;
}

}  // namespace r5::reports
