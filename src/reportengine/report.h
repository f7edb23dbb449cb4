#pragma once
// A banded report: a layout read from a file, datasets bound by name,
// before-print handlers per band, and production into a page model.
//
//   Report report = Report::fromFile("r5.json");
//   report.bindDataset("main", cdsRelatorio);
//   report.setBeforePrint("ppDetailBand1", [&](BandEvent& e) { ... });
//   Document doc = report.produce();       // or report.start() for one page at a time
//   writePdf(doc, "out.pdf");
#include <QDateTime>
#include <QHash>
#include <QLocale>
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
class Producer;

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
    // Decimal and group separators of formatted numbers: the user's locale.
    QLocale locale;
};

// A report's pages one at a time: each next() runs the report until one more page is
// complete, so a caller can write or show it while the rest are still to come. The
// report, its datasets and its handlers must outlive the production.
//
//   Production production = report.start();
//   Page page;
//   while (production.next(page)) device.write(page);
class Production {
  public:
    ~Production();
    Production(Production&&) noexcept;
    Production& operator=(Production&&) noexcept;

    // The next finished page; false when the report is complete. Throws as produce() does.
    bool next(Page& page);
    // The share of the report's rows printed so far, 0 to 1: for progress shown on long work.
    double progress() const;

    QMarginsF margins() const;  // mm, the layout's margins
    QString title() const;

  private:
    friend class Report;
    Production(const LayoutDef& layout, std::unique_ptr<Producer> producer);
    const LayoutDef* layout_;
    std::unique_ptr<Producer> producer_;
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

    // Starts a production that hands out one page at a time.
    Production start(const ProduceOptions& options = {});
    // Every page at once, for the screen and the printer.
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
