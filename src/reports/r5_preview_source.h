#pragma once
// The report "R5" as the preview and the printer see it: its pages one at a time while the
// rest are produced, and its rows exported from the data the pages come from.
#include "forms/preview_source.h"

namespace r5::reports {

class R5Report;
class RastreabilidadeModel;

class R5PreviewSource : public r5::forms::PreviewSource {
  public:
    // Both must outlive the source and every production it starts.
    R5PreviewSource(R5Report& report, RastreabilidadeModel& model)
        : report_(report), model_(model) {}

    r5::engine::Document produce() override;
    std::unique_ptr<r5::forms::PageStream> start() override;
    // The rows of the model's last run, without running the query again; the format follows
    // the file's extension (.xlsx or .csv). False when the progress cancelled it.
    bool exportRows(QWidget* parent, const QString& path, const ExportProgress& progress) override;

  private:
    R5Report& report_;
    RastreabilidadeModel& model_;
};

}  // namespace r5::reports
