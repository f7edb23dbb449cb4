#pragma once
// A banded report: a layout read from a file, datasets bound by name,
// before-print handlers per band, and production into a page model.
//
//   Report report = Report::fromFile("r5.json");
//   report.bindDataset("main", cdsRelatorio);
//   report.setBeforePrint("ppDetailBand1", [&](BandEvent& e) { ... });
//   Document doc = report.produce();
//   writePdf(doc, "out.pdf");
#include <QDateTime>
#include <QHash>
#include <functional>
#include <memory>

#include "reportengine/layout.h"
#include "reportengine/page_model.h"

namespace r5::data {
class Dataset;
}

namespace r5::engine {

class Report;
class FontCache;

// What a handler sees just before its band prints.
struct BandEvent {
    Report& report;
    const BandDef& band;
    r5::data::Dataset* dataset;  // the band's dataset, on the row about to print (may be null)
    int pageNumber;              // 1-based, the page the band goes to as far as known
};
using BandHandler = std::function<void(BandEvent&)>;

struct ProduceOptions {
    // The production time shown by the date and time variables; invalid means now.
    QDateTime printedAt;
    // Called after each page is closed, with the number of pages so far.
    std::function<void(int pages)> progress;
};

class Report {
  public:
    explicit Report(LayoutDef layout);
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    static Report fromFile(const QString& path);
    static Report fromJson(const QByteArray& json, const QString& baseDir = {});

    const LayoutDef& layout() const { return layout_; }

    // The dataset read by pipelines of that name; the report keeps a reference.
    void bindDataset(const QString& name, r5::data::Dataset& dataset);
    r5::data::Dataset& dataset(const QString& name) const;  // throws ReportError when unbound

    // Runs `handler` before each print of the band (or sub-report band) of that name.
    void setBeforePrint(const QString& bandName, BandHandler handler);

    // An element by name, for handlers: visibility, font colour, picture. Throws when unknown.
    ElementDef& element(const QString& name);
    bool hasElement(const QString& name) const { return elements_.contains(name); }

    Document produce(const ProduceOptions& options = {});

  private:
    friend class Producer;
    void index(BandDef& band);
    void runHandler(const BandDef& band, r5::data::Dataset* dataset, int pageNumber);

    LayoutDef layout_;
    QHash<QString, ElementDef*> elements_;
    QHash<QString, r5::data::Dataset*> datasets_;
    QHash<QString, BandHandler> handlers_;
    std::unique_ptr<FontCache> fonts_;
};

}  // namespace r5::engine
