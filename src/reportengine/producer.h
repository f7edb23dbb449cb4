#pragma once
// Fills the page model from a report and its datasets: walks the main rows,
// runs the before-print handlers, breaks pages and renders the bands. Pages are
// handed out as they are finished; the producer keeps none of them.
#include <deque>
#include <unordered_map>
#include <vector>

#include "reportengine/pagination.h"
#include "reportengine/report.h"

namespace r5::engine {

class Producer {
  public:
    Producer(Report& report, const ProduceOptions& options);
    // The next finished page; false when the report is complete.
    bool next(Page& page);
    // The share of the main rows printed so far, 0 to 1.
    double progress() const;

  private:
    // Rows over which sums of a band are taken.
    struct Scope {
        r5::data::Dataset* dataset = nullptr;
        int first = 0;
        int last = -1;
    };

    void step();
    int breakLevel(int row);
    void startGroup(int g, int row);
    void endGroup(int g, int row);
    void printBand(const BandDef& band, int reprintLimit, const Scope& scope);
    void printBandWithSubReports(const BandDef& band, FlowBlock block, int reprintLimit,
                                 const Scope& scope);
    void printSubReport(const ElementDef& sub, double x, double startOffset, Placement chunk,
                        int reprintLimit, bool split);

    Placement place(FlowBlock block, int reprintLimit);
    double reprintHeight(int limit) const;
    void openPage(bool reprint, int reprintLimit);
    void closePage();
    int pageNumber() const { return pages_; }
    double bodyY(const Placement& p) const { return bodyTop_ + p.top; }

    void render(const BandDef& band, QPointF origin, const Scope& scope,
                bool (*filter)(const ElementDef&));
    void renderElement(const ElementDef& e, QPointF origin, const Scope& scope);
    QString elementText(const ElementDef& e, const Scope& scope);
    int column(const void* owner, const QString& field, const r5::data::Dataset& ds,
               const QString& ownerName);
    void markOutline(const BandDef& band, double y, const r5::data::Dataset* ds);
    QString outlineTitle(const BandDef& band, const r5::data::Dataset* ds) const;
    void beforePrint(const BandDef& band, r5::data::Dataset* ds, int row);
    void setRow(r5::data::Dataset* ds, int row) const;

    Report& report_;
    const LayoutDef& layout_;
    ProduceOptions options_;
    QDateTime printedAt_;
    Page current_;               // the page being filled, while pageOpen_
    std::deque<Page> finished_;  // closed pages not yet handed out
    bool pageOpen_ = false;
    int pages_ = 0;  // pages opened so far
    std::size_t lastItemCount_ = 256;
    bool started_ = false;
    bool done_ = false;
    int rows_ = 0;
    PageFlow flow_;
    double bodyTop_ = 0.0;
    r5::data::Dataset* main_ = nullptr;
    Scope all_;
    int row_ = 0;
    bool pendingNewPage_ = false;
    std::vector<int> groupStart_;                   // first row of each open group, -1 when closed
    std::unordered_map<const void*, int> columns_;  // column per element or group
};

}  // namespace r5::engine
