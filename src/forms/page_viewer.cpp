/*
 * Shows one page of a report at a time on a QAbstractScrollArea. The page comes from a PageStore
 * that setDocument fills at once, or that startDocument, addPage and finishDocument fill bit by
 * bit. relayout turns the page size, viewport and zoom into geometry_ and the scroll ranges.
 * paintEvent draws a cached picture of the page at that scale, plus the find highlights. The
 * finder's match list is shared by find, showMatch and highlights, and each of these moves the
 * view to a match's page through gotoPage. A page asked for before it exists waits in wanted_
 * until addPage or finishDocument serves it.
 */
#include "forms/page_viewer.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <utility>

namespace r5::forms {

namespace {
// Also used by the window's arrow keys and Page Up/Down, which scroll by multiples of singleStep.
constexpr int kLineStep = 20;  // pixels per scroll-bar line
}

PageViewer::PageViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ppViewer1"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Always there, so that fitting the page width never makes it appear.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kLineStep);
    horizontalScrollBar()->setSingleStep(kLineStep);
    // Gives the scroll bars a valid range before any page exists.
    relayout();
}

void PageViewer::setDocument(r5::engine::Document document) {
    pages_ = r5::engine::PageStore(document);
    // The query outlives the document: the finder is reset and then given the old query, so it
    // finds matches in the new pages only.
    const QString query = finder_.query();
    finder_.reset();
    finder_.setQuery(query);
    match_ = -1;
    highlightPage_ = -1;
    // A whole document is complete at once; startDocument clears this flag again after calling
    // here.
    complete_ = true;
    interrupted_ = false;
    wanted_ = 0;
    page_ = 0;
    cachedPage_ = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit documentStarted();
    emit pageChanged();
    showPageStatus();
}

void PageViewer::startDocument(QMarginsF margins, QString title) {
    setDocument({});
    pages_.setMargins(margins);
    pages_.setTitle(std::move(title));
    complete_ = false;
    showPageStatus();
}

void PageViewer::addPage(r5::engine::Page page) {
    pages_.append(page);
    // Only the new page needs scanning, so an active find also covers pages that arrive later.
    if (!finder_.query().isEmpty()) scanForMatches();
    emit pageAdded();
    if (pageCount() == 1) {  // the first page shows at once
        relayout();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        emit pageChanged();
    }
    // wanted_ set by lastPage is INT_MAX, so this never holds for it; that request waits for
    // finishDocument.
    if (wanted_ && wanted_ <= pageCount()) {
        const int wanted = std::exchange(wanted_, 0);
        gotoPage(wanted);
        return;
    }
    showPageStatus();
}

void PageViewer::finishDocument(bool interrupted) {
    complete_ = true;
    interrupted_ = interrupted;
    if (wanted_) {
        const int wanted = std::exchange(wanted_, 0);
        // gotoPage clamps, so an INT_MAX from lastPage, or a number past the final count, lands on
        // the last page.
        gotoPage(wanted);  // the nearest page there is
        return;
    }
    showPageStatus();
}

void PageViewer::scanForMatches() {
    // Read before scanning: when no match was current before, the first match found is shown at
    // once. Later matches only refresh the highlights.
    const bool first = match_ < 0;
    // A false result from scan leaves the highlights, the view and the signals untouched.
    if (!finder_.scan(pages_)) return;
    highlightPage_ = -1;
    if (first) {
        showMatch(0);  // the first occurrence as soon as it is produced
        return;
    }
    viewport()->update();
    emit findChanged();
}

void PageViewer::find(const QString& query) {
    finder_.setQuery(query);
    finder_.scan(pages_);
    match_ = -1;
    highlightPage_ = -1;
    const auto& matches = finder_.matches();
    if (matches.empty()) {
        viewport()->update();
        emit findChanged();
        return;
    }
    // The first match on or after the shown page, for example page 4 when matches sit on pages 2
    // and 5 and page 3 is shown. When none lies after it, the search wraps to match 0.
    const auto at =
        std::find_if(matches.begin(), matches.end(),
                     [this](const r5::engine::TextMatch& m) { return m.page >= page_; });
    showMatch(at == matches.end() ? 0 : int(at - matches.begin()));
}

void PageViewer::findNext() {
    // Wraps both ways: with 3 matches, next from 2 gives 0 and previous from 0 gives 2.
    if (matchCount()) showMatch((match_ + 1) % matchCount());
}

void PageViewer::findPrevious() {
    if (matchCount()) showMatch((match_ + matchCount() - 1) % matchCount());
}

void PageViewer::clearFind() {
    finder_.setQuery({});
    match_ = -1;
    highlightPage_ = -1;
    viewport()->update();
    emit findChanged();
}

const r5::engine::TextMatch* PageViewer::currentMatchInfo() const {
    // The pointer aims into finder_.matches(), so it is read again after each change instead of
    // being kept.
    return match_ >= 0 ? &finder_.matches()[std::size_t(match_)] : nullptr;
}

void PageViewer::showMatch(int index) {
    match_ = index;
    // Clears the highlight cache so that highlights() rebuilds it with this match first.
    highlightPage_ = -1;
    const r5::engine::TextMatch& m = finder_.matches()[std::size_t(index)];
    // Match pages are 0-based and gotoPage is 1-based.
    gotoPage(m.page + 1);
    const auto& rects = highlights();
    if (!rects.empty()) scrollIntoView(rects.front());
    viewport()->update();
    emit findChanged();
}

const std::vector<QRectF>& PageViewer::highlights() {
    // Cached per page; any change to the matches or to the current match sets highlightPage_ to -1
    // to force a rebuild.
    if (highlightPage_ == page_) return highlights_;
    highlights_.clear();
    highlightPage_ = page_;
    const auto& matches = finder_.matches();
    const auto first =
        std::lower_bound(matches.begin(), matches.end(), page_,
                         [](const r5::engine::TextMatch& m, int page) { return m.page < page; });
    if (first == matches.end() || first->page != page_) return highlights_;
    const r5::engine::Page page = pages_.page(page_);
    const r5::engine::TextMatch* current = currentMatchInfo();
    for (auto m = first; m != matches.end() && m->page == page_; ++m) {
        const auto* run = std::get_if<r5::engine::TextRun>(&page.items[std::size_t(m->item)]);
        // Only text runs can hold a match; an item of another kind is skipped.
        if (!run) continue;
        const QRectF rect = r5::engine::matchRect(*run, m->from, m->length);
        // The current match goes to the front, and paintEvent draws the rectangle at index 0 as
        // the current one.
        if (current && *m == *current)
            highlights_.insert(highlights_.begin(), rect);
        else
            highlights_.push_back(rect);
    }
    return highlights_;
}

void PageViewer::scrollIntoView(const QRectF& mm) {
    const double scale = geometry_.pxPerMm;
    // From page mm to content pixels: the page starts kDeadSpace in. Example: y = 100 mm at 4
    // px/mm gives 430 px.
    const QRectF px(kDeadSpace + mm.x() * scale, kDeadSpace + mm.y() * scale, mm.width() * scale,
                    mm.height() * scale);
    const QSize view = viewport()->size();
    QScrollBar* v = verticalScrollBar();
    if (px.top() < v->value() || px.bottom() > v->value() + view.height())
        v->setValue(int(px.center().y() - view.height() / 3.0));
    QScrollBar* h = horizontalScrollBar();
    if (px.left() < h->value() || px.right() > h->value() + view.width())
        h->setValue(int(px.center().x() - view.width() / 2.0));
}

void PageViewer::lastPage() {
    if (!complete_) {
        wanted_ = std::numeric_limits<int>::max();  // shown once the last page exists
        showPageStatus();
        return;
    }
    gotoPage(pageCount());
}

void PageViewer::showPageStatus() {
    if (complete_ && interrupted_) {
        // Four cases: cancelled, complete (with or without pages), waiting for the first page, and
        // still producing.
        setStatus(tr("Página %1 de %2 (geração cancelada)").arg(absolutePageNo()).arg(pageCount()));
    } else if (complete_) {
        setStatus(pageCount() ? tr("Página %1 de %2").arg(absolutePageNo()).arg(pageCount())
                              : tr("Nenhuma página"));
    } else if (!pageCount()) {
        setStatus(tr("Gerando as páginas..."));
    } else {
        setStatus(
            tr("Página %1 de %2 (gerando as demais...)").arg(absolutePageNo()).arg(pageCount()));
    }
}

void PageViewer::gotoPage(int absolutePageNo) {
    // Only an incomplete document defers. For example, asking for page 8 when 5 exist stores 8,
    // and addPage shows it when the eighth page arrives.
    if (!complete_ && absolutePageNo > pageCount()) {
        wanted_ = absolutePageNo;  // shown when it arrives
        showPageStatus();
        return;
    }
    wanted_ = 0;
    if (!pageCount()) return;
    // With all pages present, 0 becomes page 1 and 99 of 12 becomes page 12.
    const int page = std::clamp(absolutePageNo, 1, pageCount()) - 1;
    if (page != page_) {
        page_ = page;
        relayout();  // pages may differ in size
        viewport()->update();
    }
    // Emitted even when the page stays the same, so the page box goes back to the real page number
    // after an out-of-range entry.
    emit pageChanged();
    showPageStatus();
}

void PageViewer::setZoomSetting(ZoomSetting setting) {
    zoom_.setting = setting;
    relayout();
}

void PageViewer::setZoomPercentage(int percentage) {
    zoom_ = {ZoomSetting::Percentage, percentage};
    relayout();
}

void PageViewer::setStatus(const QString& status) {
    // Only a real change emits statusChanged.
    if (status == status_) return;
    status_ = status;
    emit statusChanged();
}

void PageViewer::relayout() {
    // Without pages, a default page's size keeps the geometry and the scroll ranges valid.
    const QSizeF pageMm = pageCount() ? pages_.pageSize(page_) : r5::engine::Page{}.size;
    geometry_ =
        pageViewGeometry(pageMm, viewport()->size(), zoom_, logicalDpiX() / 25.4, kDeadSpace);
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    // The range is the content minus the view, never below 0. Example: content 1300 px in a 600 px
    // view scrolls 0 to 700.
    verticalScrollBar()->setRange(0, std::max(0, geometry_.contentSize.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, geometry_.contentSize.width() - view.width()));
    viewport()->update();
}

QRect PageViewer::pageRect() const {
    const QSize view = viewport()->size();
    int x = kDeadSpace - horizontalScrollBar()->value();
    // When the content is narrower than the view, the page is centred and the horizontal scroll
    // value is ignored.
    if (geometry_.contentSize.width() < view.width())
        x = (view.width() - geometry_.pageSize.width()) / 2;
    return QRect(QPoint(x, kDeadSpace - verticalScrollBar()->value()), geometry_.pageSize);
}

const QPixmap& PageViewer::pagePicture() {
    // The cache is keyed by page and scale, so scrolling repaints from it without painting the
    // page again.
    if (cachedPage_ == page_ && cachedScale_ == geometry_.pxPerMm) return cache_;
    const qreal ratio = devicePixelRatioF();
    // Built at the device pixel ratio so the page stays sharp on high-density screens.
    cache_ = QPixmap(geometry_.pageSize * ratio);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(palette().color(QPalette::Base));
    QPainter painter(&cache_);
    r5::engine::paintPage(painter, pages_.page(page_), QRectF(QPointF(0, 0), geometry_.pageSize));
    cachedPage_ = page_;
    cachedScale_ = geometry_.pxPerMm;
    return cache_;
}

void PageViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!pageCount()) return;
    const QRect page = pageRect();
    // A shadow offset 2 px down and right, drawn under the page picture.
    p.fillRect(page.translated(2, 2), palette().color(QPalette::Shadow));
    p.drawPixmap(page.topLeft(), pagePicture());
    if (finder_.query().isEmpty()) return;
    // Matches as marker pen over the text; the current one stronger and outlined.
    const auto& rects = highlights();
    const double scale = geometry_.pxPerMm;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF& mm = rects[i];
        const QRectF px(page.left() + mm.x() * scale, page.top() + mm.y() * scale,
                        mm.width() * scale, mm.height() * scale);
        const bool current =
            i == 0 && match_ >= 0 && finder_.matches()[std::size_t(match_)].page == page_;
        p.fillRect(px, current ? QColor(255, 140, 0, 120) : QColor(255, 230, 0, 110));
        if (current) {
            p.setPen(QPen(QColor(220, 90, 0), 1));
            p.drawRect(px.adjusted(-1, -1, 0, 0));
        }
    }
}

void PageViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The fitting zooms depend on the viewport size, so a resize changes the scale.
    relayout();
}

// Nothing moves on its own: paintEvent reads the scroll values through pageRect, so a repaint is
// enough.
void PageViewer::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace r5::forms
