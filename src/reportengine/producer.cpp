/*
 * Turns a report layout and its datasets into pages that the caller pulls one at a time through
 * next(). Each step handles one main-dataset row: it opens the groups whose break field changed,
 * prints the detail band and closes the groups that end at that row; after the last row it prints
 * the summary and closes the last page. Bands become blocks placed by flow_. When a placement
 * lands on a new page, place() closes the current page with its footer and opens the next with its
 * page header and reprinted group headers. Finished pages wait in finished_ until next() hands
 * them out, and beforePrint/setRow position the shared datasets before each handler and render.
 */
#include "reportengine/producer.h"

#include <algorithm>
#include <utility>

#include "dataaccess/dataset.h"
#include "reportengine/report_error.h"
#include "reportengine/text_layout.h"

namespace r5::engine {

using r5::data::Dataset;

namespace {

// Render filters. Sub-reports print through printSubReport, never through render.
// The band's fixed part: neither a sub-report nor kept below one.
bool fixedPart(const ElementDef& e) {
    // Elements anchored below a sub-report are left out here; printBandWithSubReports draws them
    // after the sub-report they follow.
    return e.kind != ElementKind::SubReport && e.below.isEmpty();
}
// Everything that a band draws itself.
bool allButSubReports(const ElementDef& e) { return e.kind != ElementKind::SubReport; }

// An inactive dataset counts as empty, so its fields and sums print nothing or zero.
int rowCount(const Dataset& ds) { return ds.isActive() ? ds.recordCount() : 0; }

// For example, paper 297, margins 10 and 10, page header 20 and footer 15 give 242 for the flow to
// fill per page.
double bodyHeightOf(const LayoutDef& l) {
    return l.paper.height() - l.margins.top() - l.margins.bottom() - l.pageHeader.height -
           l.pageFooter.height;
}

// Scales uniformly and centres: a 200x100 image in a 100x100 box gives s = 0.5, a 100x50 rectangle
// 25 below the box top. A null or zero-sized image keeps the box.
QRectF fitted(const QImage& image, const QRectF& box) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return box;
    const double s = std::min(box.width() / image.width(), box.height() / image.height());
    QRectF r(0, 0, image.width() * s, image.height() * s);
    r.moveCenter(box.center());
    return r;
}

}  // namespace

// printedAt_ is fixed once, so every date variable in a run shows the same instant; groupStart_
// holds -1 for each group that is not open.
Producer::Producer(Report& report, const ProduceOptions& options)
    : report_(report),
      layout_(report.layout()),
      options_(options),
      printedAt_(options.printedAt.isValid() ? options.printedAt : QDateTime::currentDateTime()),
      flow_(bodyHeightOf(report.layout())),
      bodyTop_(report.layout().margins.top() + report.layout().pageHeader.height),
      groupStart_(report.layout().groups.size(), -1) {}

// One step may finish zero, one or several pages, so steps repeat until one is queued or
// production is done.
bool Producer::next(Page& page) {
    while (finished_.empty() && !done_) step();
    if (finished_.empty()) return false;
    page = std::move(finished_.front());
    finished_.pop_front();
    return true;
}

// One main row with the groups it opens and closes; the first step also starts, the
// last one also ends the report.
double Producer::progress() const {
    // For example, row_ 3 of 10 rows gives 0.3; before the first step rows_ is 0 and the result is
    // 0.
    if (done_) return 1.0;
    return rows_ > 0 ? double(row_) / rows_ : 0.0;
}

void Producer::step() {
    if (!started_) {
        started_ = true;
        // Without a named main dataset main_ stays null and rows_ is 0.
        if (!layout_.dataset.isEmpty()) main_ = &report_.dataset(layout_.dataset);
        rows_ = main_ ? rowCount(*main_) : 0;
        // The blank page is queued directly, without page header or footer.
        if (rows_ == 0) {
            // Nothing to report: one blank page.
            finished_.push_back(Page{layout_.paper, {}, {}});
            pages_ = 1;
            done_ = true;
            return;
        }
        // all_ spans every main row; page headers, footers and the summary use it, so their sums
        // total the whole report.
        all_ = Scope{main_, 0, rows_ - 1};
        row_ = 0;
    }
    const int groups = static_cast<int>(layout_.groups.size());
    // The first row opens every group; later rows reopen only from the outermost changed group
    // inward. With groups country and city, a row that changes only city gets breakLevel 1 and
    // restarts just city.
    for (int g = row_ == 0 ? 0 : breakLevel(row_); g < groups; ++g) startGroup(g, row_);
    beforePrint(layout_.detail, main_, row_);
    // Passing the group count lets every open group's header reprint if the detail lands on a new
    // page.
    printBand(layout_.detail, groups, Scope{main_, row_, row_});
    // After the last row all groups close; otherwise those at or inside the next row's break level
    // close, innermost first so footers nest.
    const int endLevel = row_ == rows_ - 1 ? 0 : breakLevel(row_ + 1);
    for (int g = groups - 1; g >= endLevel; --g) endGroup(g, row_);
    // The summary waits until the last row has been stepped.
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    beforePrint(layout_.summary, main_, row_);
    printBand(layout_.summary, 0, all_);
    closePage();
    done_ = true;
}

// The outermost group whose break field differs between `row` and the row before.
int Producer::breakLevel(int row) {
    const int groups = static_cast<int>(layout_.groups.size());
    for (int g = 0; g < groups; ++g) {
        const GroupDef& def = layout_.groups[g];
        const int col = column(&def, def.breakField, *main_, def.name);
        // Requires row >= 1; compares the two rows' values in the group's break column, outermost
        // group first.
        if (!(main_->value(row, col) == main_->value(row - 1, col))) return g;
    }
    return groups;
}

void Producer::startGroup(int g, int row) {
    const GroupDef& def = layout_.groups[g];
    // The start row lets the footer sum the group's rows and lets a new page reprint this header.
    groupStart_[g] = row;
    // The flag is consumed by the next band that prints, even when this group has no header.
    if (def.newPage) pendingNewPage_ = true;
    if (!def.header.present) return;
    beforePrint(def.header, main_, row);
    printBand(def.header, g, Scope{main_, row, row});
}

void Producer::endGroup(int g, int row) {
    const GroupDef& def = layout_.groups[g];
    if (def.footer.present) {
        beforePrint(def.footer, main_, row);
        // The footer scope runs from the group's first row to this row, so Sum elements total the
        // group; limit g + 1 reprints headers up to and including this group.
        printBand(def.footer, g + 1, Scope{main_, groupStart_[g], row});
    }
    // Marking the group closed stops its header from reprinting on later pages.
    groupStart_[g] = -1;
}

// Prints a band of the main flow; groups below `reprintLimit` reprint their headers on a new page.
void Producer::printBand(const BandDef& band, int reprintLimit, const Scope& scope) {
    // An absent band leaves pendingNewPage_ set for the next band that prints.
    if (!band.present) return;
    FlowBlock block{band.height, pendingNewPage_, reprintHeight(reprintLimit), false};
    pendingNewPage_ = false;
    const bool hasSubReports = std::any_of(
        band.elements.begin(), band.elements.end(),
        [](const ElementDef& e) { return e.kind == ElementKind::SubReport && e.visible; });
    // Only visible sub-reports make the band grow; with none, it is placed as one block of its
    // design height.
    if (hasSubReports) return printBandWithSubReports(band, block, reprintLimit, scope);
    const Placement p = place(block, reprintLimit);
    // Fields then show the scope's last row, for example a group footer shows its group's last
    // row.
    setRow(scope.dataset, scope.last);
    markOutline(band, bodyY(p), scope.dataset);
    render(band, QPointF(layout_.margins.left(), bodyY(p)), scope, allButSubReports);
}

// A band that grows: its fixed part, then each visible sub-report as a block that
// moves to the next page when it does not fit, then the band's space below them.
void Producer::printBandWithSubReports(const BandDef& band, FlowBlock block, int reprintLimit,
                                       const Scope& scope) {
    struct Slot {
        // Band-relative start and end of a placed sub-report, for those kept below it.
        double start = 0.0, bottom = 0.0;
    };
    QHash<QString, Slot> placed;
    // The lowest sub-report bottom in the design; the band's space under it prints after the last
    // sub-report.
    double designBottom = 0.0;
    double end = 0.0;  // band-relative end of what has been placed
    bool first = true;
    const double x = layout_.margins.left();
    for (const ElementDef& e : band.elements) {
        if (e.kind != ElementKind::SubReport) continue;
        designBottom = std::max(designBottom, e.box.bottom());
        // A sub-report starts at its design top but never above what has already been placed.
        double start = std::max(e.box.top(), end);
        if (!e.below.isEmpty() && placed.contains(e.below)) {
            const Slot ref = placed.value(e.below);
            // Kept below another: start after its bottom plus the gap, e.g. bottom 90, gap 5 gives
            // 95; when that one took no space, start where it began.
            start = ref.bottom > ref.start ? ref.bottom + e.gap : ref.start;
        }
        if (!e.visible) {
            // A hidden sub-report takes no space but still records a slot for those kept below it.
            placed.insert(e.name, Slot{start, start});
            continue;
        }
        if (first) {
            // The fixed part of the band, up to the first sub-report.
            block.height = start;
            const Placement p = place(block, reprintLimit);
            setRow(scope.dataset, scope.last);
            markOutline(band, bodyY(p), scope.dataset);
            render(band, QPointF(x, bodyY(p)), scope, fixedPart);
            end = start;
            first = false;
        }
        const SubReportDef& sub = *e.subReport;
        Dataset& ds = report_.dataset(sub.dataset);
        const double blockHeight =
            sub.title.height + rowCount(ds) * sub.detail.height + sub.summary.height;
        // The chunk includes the space from the end of the last placement to this start, so the
        // gap moves with the sub-report.
        FlowBlock chunk{start - end + blockHeight, false, reprintHeight(reprintLimit), false};
        // A sub-report taller than a fresh page is printed band by band; otherwise it is placed
        // whole so it moves to the next page as one block.
        const bool split = !flow_.fitsOnFreshPage(chunk.height, chunk.reprintHeight);
        Placement p{};
        if (!split) p = place(chunk, reprintLimit);
        printSubReport(e, x + e.box.left(), start - end, p, reprintLimit, split);
        end = start + blockHeight;
        placed.insert(e.name, Slot{start, end});
        // Elements kept below this sub-report follow it at their gap.
        for (const ElementDef& f : band.elements) {
            if (f.kind == ElementKind::SubReport || f.below != e.name || !f.visible) continue;
            const double h = f.gap + f.box.height();
            const Placement q =
                place(FlowBlock{h, false, reprintHeight(reprintLimit), false}, reprintLimit);
            setRow(scope.dataset, scope.last);
            // The origin puts the element's top exactly `gap` below its placed block.
            renderElement(f, QPointF(x, bodyY(q) + f.gap - f.box.top()), scope);
            end += h;
        }
    }
    if (first) {
        // Every sub-report is hidden: the band prints at its own height.
        const Placement p = place(block, reprintLimit);
        setRow(scope.dataset, scope.last);
        markOutline(band, bodyY(p), scope.dataset);
        render(band, QPointF(x, bodyY(p)), scope, fixedPart);
        return;
    }
    // Space the design leaves under the lowest sub-report, e.g. band 100 and designBottom 80 place
    // 20; no headers are reprinted for it.
    place(FlowBlock{std::max(0.0, band.height - designBottom), false, 0.0, true}, reprintLimit);
}

// Title band, one detail band per row, closing band. As one block placed at `chunk`
// (after `offset`), or band by band when the block is taller than a page.
void Producer::printSubReport(const ElementDef& e, double x, double offset, Placement chunk,
                              int reprintLimit, bool split) {
    const SubReportDef& sub = *e.subReport;
    Dataset& ds = report_.dataset(sub.dataset);
    const int rows = rowCount(ds);
    // When not split, bands stack from the chunk's top plus the offset.
    double y = bodyY(chunk) + offset;
    bool firstPiece = true;
    // Returns the y of the next band and advances y. When split, each band is placed as its own
    // block, and the first one also carries the offset so the gap stays with it.
    auto next = [&](double height) {
        if (split) {
            const double h = firstPiece ? offset + height : height;
            const Placement p =
                place(FlowBlock{h, false, reprintHeight(reprintLimit), false}, reprintLimit);
            y = bodyY(p) + (firstPiece ? offset : 0.0);
        }
        firstPiece = false;
        const double at = y;
        y += height;
        return at;
    };
    // The scope spans the whole sub-report dataset, so its Sum elements total every row.
    const Scope scope{&ds, 0, rows - 1};
    auto band = [&](const BandDef& b, int row) {
        if (!b.present) return;
        beforePrint(b, &ds, row);
        const double at = next(b.height);
        markOutline(b, at, &ds);
        render(b, QPointF(x, at), scope, allButSubReports);
    };
    // Row -1 for an empty dataset makes setRow leave it where it is.
    band(sub.title, rows > 0 ? 0 : -1);
    for (int r = 0; r < rows; ++r) band(sub.detail, r);
    band(sub.summary, rows > 0 ? rows - 1 : -1);
}

Placement Producer::place(FlowBlock block, int reprintLimit) {
    const Placement p = flow_.place(block);
    // A placement at or beyond pageNumber() closes the open page with its footer and opens a new
    // one; opensPage decides whether group headers reprint.
    if (p.page >= pageNumber()) {
        if (pageOpen_) closePage();
        openPage(p.opensPage, reprintLimit);
    }
    return p;
}

double Producer::reprintHeight(int limit) const {
    double h = 0.0;
    // For example, two open groups with reprinting headers of 12 and 8 and limit 2 give 20; this
    // must match what openPage draws.
    for (int g = 0; g < limit && g < static_cast<int>(groupStart_.size()); ++g) {
        const GroupDef& def = layout_.groups[g];
        if (groupStart_[g] >= 0 && def.reprintHeader && def.header.present) h += def.header.height;
    }
    return h;
}

void Producer::openPage(bool reprint, int reprintLimit) {
    current_ = Page{layout_.paper, {}, {}};
    // Reserving the previous page's item count saves reallocations on similar pages.
    current_.items.reserve(lastItemCount_);
    pageOpen_ = true;
    ++pages_;
    const Scope page{main_, all_.first, all_.last};
    if (layout_.pageHeader.present) {
        beforePrint(layout_.pageHeader, main_, row_);
        render(layout_.pageHeader, QPointF(layout_.margins.left(), layout_.margins.top()), page,
               allButSubReports);
    }
    if (!reprint) return;
    // Reprinted headers stack from the top of the body in group order, each scoped from its
    // group's start row to the current row.
    double y = bodyTop_;
    for (int g = 0; g < reprintLimit && g < static_cast<int>(groupStart_.size()); ++g) {
        const GroupDef& def = layout_.groups[g];
        if (groupStart_[g] < 0 || !def.reprintHeader || !def.header.present) continue;
        beforePrint(def.header, main_, row_);
        render(def.header, QPointF(layout_.margins.left(), y), Scope{main_, groupStart_[g], row_},
               fixedPart);
        y += def.header.height;
    }
}

// Page numbers are final here: the footer is drawn when its page is complete.
void Producer::closePage() {
    if (layout_.pageFooter.present) {
        // The footer is drawn only when its page is complete.
        beforePrint(layout_.pageFooter, main_, row_);
        const double top =
            layout_.paper.height() - layout_.margins.bottom() - layout_.pageFooter.height;
        render(layout_.pageFooter, QPointF(layout_.margins.left(), top), all_, allButSubReports);
    }
    // Remembered so that the next page reserves this much.
    lastItemCount_ = current_.items.size();
    finished_.push_back(std::move(current_));
    pageOpen_ = false;
    if (options_.progress) options_.progress(pageNumber());
}

void Producer::render(const BandDef& band, QPointF origin, const Scope& scope,
                      bool (*filter)(const ElementDef&)) {
    // Hidden elements and those the filter rejects draw nothing.
    for (const ElementDef& e : band.elements)
        if (e.visible && filter(e)) renderElement(e, origin, scope);
}

void Producer::renderElement(const ElementDef& e, QPointF origin, const Scope& scope) {
    std::vector<Primitive>& items = current_.items;
    const QRectF box = e.box.translated(origin);
    switch (e.kind) {
        case ElementKind::Line:
            // Lines use their own end points, shifted by the origin, not the box.
            items.emplace_back(Line{e.from + origin, e.to + origin, e.lineWidth, e.colour});
            return;
        case ElementKind::Rect:
            items.emplace_back(Rect{box, e.border, e.lineWidth, e.fill});
            return;
        case ElementKind::Image:
            if (!e.picture.isNull()) items.emplace_back(Image{fitted(e.picture, box), e.picture});
            return;
        case ElementKind::SubReport:
            return;
        default:
            break;
    }
    QString text = elementText(e, scope);
    // Empty text adds no primitive.
    if (text.isEmpty()) return;
    items.emplace_back(
        placeText(*e.resolvedFont, std::move(text), box, e.align, e.autoSize, e.colour));
}

QString Producer::elementText(const ElementDef& e, const Scope& scope) {
    switch (e.kind) {
        case ElementKind::Text:
            return e.text;
        case ElementKind::Field: {
            // A dataset named on the element overrides the scope's; the value is read from its
            // current record.
            Dataset* ds = e.dataset.isEmpty() ? scope.dataset : &report_.dataset(e.dataset);
            if (!ds) throw ReportError(QStringLiteral("Element %1 has no dataset").arg(e.name));
            if (rowCount(*ds) == 0 || ds->eof()) return {};
            return e.format.format(ds->value(ds->recNo(), column(&e, e.field, *ds, e.name)),
                                   options_.locale);
        }
        case ElementKind::Sum: {
            Dataset* ds = e.dataset.isEmpty() ? scope.dataset : &report_.dataset(e.dataset);
            if (!ds) throw ReportError(QStringLiteral("Element %1 has no dataset").arg(e.name));
            // Only a sum over the scope's own dataset is limited to the scope's rows, e.g. rows 4
            // to 7 in a group footer; another dataset is summed over all its rows.
            const bool own = ds == scope.dataset;
            const int first = own ? scope.first : 0;
            const int last = own ? scope.last : rowCount(*ds) - 1;
            double sum = 0.0;
            if (last >= first) {
                const int col = column(&e, e.field, *ds, e.name);
                for (int r = first; r <= last; ++r) sum += ds->value(r, col).toDouble();
            }
            return e.format.formatNumber(sum, options_.locale);
        }
        case ElementKind::SystemVariable: {
            static const DisplayFormat date(QStringLiteral("dd/mm/yyyy"));
            static const DisplayFormat time(QStringLiteral("hh:nn:ss"));
            static const DisplayFormat dateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
            const auto when = r5::data::DateTime::fromQDateTime(printedAt_);
            // The element's own format wins; the static defaults apply only when it is empty.
            const DisplayFormat* f = &e.format;
            switch (e.variable) {
                case SystemVariable::PageNumber:
                    return QString::number(pageNumber());
                case SystemVariable::PrintDate:
                    if (f->isEmpty()) f = &date;
                    break;
                case SystemVariable::PrintTime:
                    if (f->isEmpty()) f = &time;
                    break;
                case SystemVariable::PrintDateTime:
                    if (f->isEmpty()) f = &dateTime;
                    break;
            }
            return f->formatDateTime(when);
        }
        default:
            return {};
    }
}

// The column of `field` in `ds`, looked up once per element or group and checked by
// name on each use (a handler may reopen a dataset).
int Producer::column(const void* owner, const QString& field, const Dataset& ds,
                     const QString& ownerName) {
    const auto& defs = ds.fieldDefs();
    // The cache is keyed by the owner's address and trusted only while that index still names the
    // field, compared case-insensitively.
    const auto cached = columns_.find(owner);
    if (cached != columns_.end() && cached->second < static_cast<int>(defs.size()) &&
        defs[cached->second].name.compare(field, Qt::CaseInsensitive) == 0)
        return cached->second;
    const auto index = ds.fieldIndex(field);
    // A missing field stops production with a report error.
    if (!index)
        throw ReportError(QStringLiteral("Report %1: field \"%2\" not found (element %3)")
                              .arg(layout_.name, field, ownerName));
    columns_[owner] = *index;
    return *index;
}

// Reprinted headers do not come here: an entry marks the first page of its band only.
void Producer::markOutline(const BandDef& band, double y, const Dataset* ds) {
    if (!band.outline.isEmpty())
        current_.marks.push_back(OutlineMark{outlineTitle(band, ds), y, band.outlineLevel});
}

// The band's outline title with each "{FIELD}" replaced by the field's value in the current
// row, formatted as the band's own element for that field prints it.
QString Producer::outlineTitle(const BandDef& band, const Dataset* ds) const {
    const QString& pattern = band.outline;
    QString title;
    qsizetype from = 0;
    for (;;) {
        // An opening brace without a closing one ends the loop, and the rest of the pattern is
        // copied as it stands.
        const qsizetype open = pattern.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(u'}', open);
        if (close < 0) break;
        title += QStringView(pattern).mid(from, open - from);
        const QString field = pattern.mid(open + 1, close - open - 1);
        const auto index = ds ? ds->fieldIndex(field) : std::nullopt;
        // A null dataset also throws here.
        if (!index)
            throw ReportError(QStringLiteral("Report %1: field \"%2\" not found (outline of %3)")
                                  .arg(layout_.name, field, band.name));
        // For an empty dataset or one past its end, the field is replaced by nothing.
        if (rowCount(*ds) > 0 && !ds->eof()) {
            const auto shown =
                std::find_if(band.elements.begin(), band.elements.end(), [&](const ElementDef& e) {
                    return e.kind == ElementKind::Field && e.dataset.isEmpty() &&
                           e.field.compare(field, Qt::CaseInsensitive) == 0;
                });
            const DisplayFormat plain;
            const DisplayFormat& format = shown != band.elements.end() ? shown->format : plain;
            title += format.format(ds->value(ds->recNo(), *index), options_.locale);
        }
        from = close + 1;
    }
    title += QStringView(pattern).mid(from);
    // For example, "Customer {NAME}" with NAME "Ann" gives "Customer Ann"; simplified() also
    // collapses the double space left by an empty field.
    return title.simplified();
}

// Runs the band's handler with `ds` on `row`, then puts the row back for the band
// (a handler may move it).
void Producer::beforePrint(const BandDef& band, Dataset* ds, int row) {
    // Position the row before the handler so it sees the band's row, and again afterwards in case
    // it moved it.
    setRow(ds, row);
    report_.runHandler(band, ds, pageNumber());
    setRow(ds, row);
}

void Producer::setRow(Dataset* ds, int row) const {
    // A null dataset, a negative or out-of-range row, or a row already current changes nothing.
    if (ds && row >= 0 && row < rowCount(*ds) && ds->recNo() != row) ds->setRecNo(row);
}

}  // namespace r5::engine
