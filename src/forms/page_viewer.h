#pragma once
// The report viewer: shows one page of a produced document at any zoom, with
// a dead margin around the page and scroll bars. Only the shown page is
// painted; its picture at the current scale is cached.
#include <QAbstractScrollArea>
#include <QPixmap>

#include "forms/page_view_geometry.h"
#include "reportengine/page_store.h"
#include "reportengine/text_search.h"

namespace r5::forms {

class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int kDeadSpace = 30;

    explicit PageViewer(QWidget* parent = nullptr);

    // Shows page 1 of `document`.
    void setDocument(r5::engine::Document document);
    // A document whose pages come one at a time: page 1 shows as soon as it is added. Until
    // finishDocument(), a page asked for that does not exist yet (the last page included)
    // is shown when it arrives, and the status says that pages are still being produced.
    void startDocument(QMarginsF margins, QString title);
    void addPage(r5::engine::Page page);
    // `interrupted`: the user stopped the production; the status says so.
    void finishDocument(bool interrupted = false);
    bool complete() const { return complete_; }
    // The pages so far, kept compact; each is expanded when it is painted.
    const r5::engine::PageStore& pages() const { return pages_; }
    int pageCount() const { return pages_.pageCount(); }

    // 1-based; 0 while there are no pages.
    int absolutePageNo() const { return pageCount() ? page_ + 1 : 0; }
    // Out-of-range numbers show the nearest page.
    void gotoPage(int absolutePageNo);
    void firstPage() { gotoPage(1); }
    void priorPage() { gotoPage(absolutePageNo() - 1); }
    void nextPage() { gotoPage(absolutePageNo() + 1); }
    void lastPage();

    ZoomChoice zoom() const { return zoom_; }
    void setZoomSetting(ZoomSetting setting);
    void setZoomPercentage(int percentage);
    double pixelsPerMm() const { return geometry_.pxPerMm; }

    // Find: every occurrence of `query` in the pages so far and in those still to come, case
    // and accents ignored. The current match is shown, scrolled into view and highlighted
    // (the others on its page too). find() starts at the shown page; next and previous wrap.
    void find(const QString& query);
    void findNext();
    void findPrevious();
    void clearFind();
    const QString& findQuery() const { return finder_.query(); }
    int matchCount() const { return int(finder_.matches().size()); }
    int currentMatch() const { return match_; }  // 0-based, -1 when none
    const r5::engine::TextMatch* currentMatchInfo() const;
    // The highlighted rectangles of the shown page, in mm, the current match's first.
    const std::vector<QRectF>& highlights();

    QString status() const { return status_; }
    // The page's rectangle in viewport coordinates.
    QRect pageRect() const;

  signals:
    void pageChanged();
    void statusChanged();
    void documentStarted();  // the pages were replaced: by a whole document or none yet
    void pageAdded();
    void findChanged();  // the matches or the current one changed

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void relayout();
    void setStatus(const QString& status);
    void showPageStatus();
    const QPixmap& pagePicture();
    void scanForMatches();
    void showMatch(int index);
    void scrollIntoView(const QRectF& mm);

    r5::engine::TextFinder finder_;
    int match_ = -1;
    int highlightPage_ = -1;  // the page `highlights_` belong to, -1 when stale
    std::vector<QRectF> highlights_;

    r5::engine::PageStore pages_;
    bool complete_ = true;
    bool interrupted_ = false;
    int wanted_ = 0;  // a page asked for before it was produced (1-based), 0 when none
    int page_ = 0;
    ZoomChoice zoom_;
    PageViewGeometry geometry_;
    QString status_;
    QPixmap cache_;
    int cachedPage_ = -1;
    double cachedScale_ = 0;
};

}  // namespace r5::forms
