#include "forms/page_viewer.h"

#include <QPainter>
#include <QScrollBar>
#include <limits>
#include <utility>

namespace r5::forms {

namespace {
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
    relayout();
}

void PageViewer::setDocument(r5::engine::Document document) {
    pages_ = r5::engine::PageStore(document);
    complete_ = true;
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
    emit pageAdded();
    if (pageCount() == 1) {  // the first page shows at once
        relayout();
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        emit pageChanged();
    }
    if (wanted_ && wanted_ <= pageCount()) {
        const int wanted = std::exchange(wanted_, 0);
        gotoPage(wanted);
        return;
    }
    showPageStatus();
}

void PageViewer::finishDocument() {
    complete_ = true;
    if (wanted_) {
        const int wanted = std::exchange(wanted_, 0);
        gotoPage(wanted);  // the nearest page there is
        return;
    }
    showPageStatus();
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
    if (complete_) {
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
    if (!complete_ && absolutePageNo > pageCount()) {
        wanted_ = absolutePageNo;  // shown when it arrives
        showPageStatus();
        return;
    }
    wanted_ = 0;
    if (!pageCount()) return;
    const int page = std::clamp(absolutePageNo, 1, pageCount()) - 1;
    if (page != page_) {
        page_ = page;
        relayout();  // pages may differ in size
        viewport()->update();
    }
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
    if (status == status_) return;
    status_ = status;
    emit statusChanged();
}

void PageViewer::relayout() {
    const QSizeF pageMm = pageCount() ? pages_.pageSize(page_) : r5::engine::Page{}.size;
    geometry_ =
        pageViewGeometry(pageMm, viewport()->size(), zoom_, logicalDpiX() / 25.4, kDeadSpace);
    const QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setRange(0, std::max(0, geometry_.contentSize.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, geometry_.contentSize.width() - view.width()));
    viewport()->update();
}

QRect PageViewer::pageRect() const {
    const QSize view = viewport()->size();
    int x = kDeadSpace - horizontalScrollBar()->value();
    if (geometry_.contentSize.width() < view.width())
        x = (view.width() - geometry_.pageSize.width()) / 2;
    return QRect(QPoint(x, kDeadSpace - verticalScrollBar()->value()), geometry_.pageSize);
}

const QPixmap& PageViewer::pagePicture() {
    if (cachedPage_ == page_ && cachedScale_ == geometry_.pxPerMm) return cache_;
    const qreal ratio = devicePixelRatioF();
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
    p.fillRect(page.translated(2, 2), palette().color(QPalette::Shadow));
    p.drawPixmap(page.topLeft(), pagePicture());
}

void PageViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PageViewer::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace r5::forms
