/*
 * Builds a report from a layout definition, keeps its datasets and before-print handlers in hash
 * tables, and hands production to a Producer. The constructor indexes every named element and
 * resolves each element's font once, so handlers can look elements up by name and the producer
 * never measures a font again. start() wraps a new Producer in a Production that pulls finished
 * pages through next(). produce() drains such a production into a Document. The Producer, a
 * friend, calls runHandler for each band it prints.
 */
#include "reportengine/report.h"

#include "dataaccess/dataset.h"
#include "reportengine/producer.h"
#include "reportengine/report_error.h"
#include "reportengine/text_layout.h"

namespace r5::engine {

Report::Report(LayoutDef layout)
    : layout_(std::move(layout)), fonts_(std::make_unique<FontCache>()) {
    // The four top-level bands and each group's header and footer are indexed; sub-report bands
    // are reached through index's own recursion.
    for (BandDef* band :
         {&layout_.pageHeader, &layout_.pageFooter, &layout_.detail, &layout_.summary})
        index(*band);
    for (GroupDef& g : layout_.groups) {
        index(g.header);
        index(g.footer);
    }
}

Report::~Report() = default;
Report::Report(Report&&) noexcept = default;
Report& Report::operator=(Report&&) noexcept = default;

Report Report::fromFile(const QString& path) { return Report(readLayoutFile(path)); }

Report Report::fromJson(const QByteArray& json, const QString& baseDir) {
    return Report(parseLayout(json, baseDir));
}

// Registers the band's elements by name and measures their fonts once.
void Report::index(BandDef& band) {
    for (ElementDef& e : band.elements) {
        if (!e.name.isEmpty()) {
            // All bands share elements_, so a name must be unique across the whole layout,
            // sub-reports included. An unnamed element is not registered but still gets its font.
            if (elements_.contains(e.name))
                throw LayoutError(QStringLiteral("Layout %1: element name \"%2\" is used twice")
                                      .arg(layout_.name, e.name));
            elements_.insert(e.name, &e);
        }
        // The cache returns one ResolvedFont per distinct FontSpec, so elements with equal specs
        // share one pointer, valid while fonts_ lives.
        e.resolvedFont = fonts_->get(e.font);
        if (e.subReport) {
            index(e.subReport->title);
            index(e.subReport->detail);
            index(e.subReport->summary);
        }
    }
}

void Report::bindDataset(const QString& name, r5::data::Dataset& dataset) {
    // Names are lowered on both bind and lookup, so "Main" and "main" name one dataset; binding a
    // name again replaces the earlier dataset.
    datasets_.insert(name.toLower(), &dataset);
}

r5::data::Dataset& Report::dataset(const QString& name) const {
    r5::data::Dataset* ds = datasets_.value(name.toLower());
    if (!ds)
        throw ReportError(
            QStringLiteral("Report %1: no dataset bound as \"%2\"").arg(layout_.name, name));
    return *ds;
}

void Report::setBeforePrint(const QString& bandName, BandHandler handler) {
    // Band names are matched exactly, unlike dataset names; a second handler for the same band
    // replaces the first.
    handlers_.insert(bandName, std::move(handler));
}

ElementDef& Report::element(const QString& name) {
    ElementDef* e = elements_.value(name);
    if (!e)
        throw ReportError(QStringLiteral("Report %1: no element \"%2\"").arg(layout_.name, name));
    return *e;
}

void Report::runHandler(const BandDef& band, r5::data::Dataset* dataset, int pageNumber) {
    const auto it = handlers_.constFind(band.name);
    // An empty std::function is skipped along with a missing one, since calling it would throw
    // std::bad_function_call.
    if (it == handlers_.constEnd() || !*it) return;
    BandEvent event{*this, band, dataset, pageNumber};
    (*it)(event);
}

Production Report::start(const ProduceOptions& options) {
    // The Producer holds a reference to this report, so the report must outlive the returned
    // Production.
    return Production(layout_, std::make_unique<Producer>(*this, options));
}

Document Report::produce(const ProduceOptions& options) {
    Production production = start(options);
    Document doc;
    doc.margins = production.margins();
    doc.title = production.title();
    Page page;
    while (production.next(page)) doc.pages.push_back(std::move(page));
    return doc;
}

Production::Production(const LayoutDef& layout, std::unique_ptr<Producer> producer)
    : layout_(&layout), producer_(std::move(producer)) {}
Production::~Production() = default;
Production::Production(Production&&) noexcept = default;
Production& Production::operator=(Production&&) noexcept = default;

bool Production::next(Page& page) { return producer_->next(page); }
double Production::progress() const { return producer_->progress(); }
QMarginsF Production::margins() const { return layout_->margins; }
QString Production::title() const { return layout_->name; }

}  // namespace r5::engine
