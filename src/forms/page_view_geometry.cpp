/*
 * Turns a page's size in mm, the visible area and a zoom choice into the page's scale on screen
 * and its pixel sizes. The viewer uses these for its layout and scroll ranges.
 */
#include "forms/page_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace r5::forms {

PageViewGeometry pageViewGeometry(QSizeF pageMm, QSize viewport, ZoomChoice zoom,
                                  double realPxPerMm, int margin) {
    PageViewGeometry g;
    // QSizeF::isEmpty is true when either side is zero or less, so the divisions below never see a
    // zero page size. Such a page gets a zero scale and empty sizes.
    if (pageMm.isEmpty()) return g;
    // Example: a 210 mm wide page in a 900 px viewport with 30 px margins gives (900 − 60) / 210 =
    // 4 px per mm.
    const double fitWidth = (viewport.width() - 2.0 * margin) / pageMm.width();
    const double fitHeight = (viewport.height() - 2.0 * margin) / pageMm.height();
    switch (zoom.setting) {
        case ZoomSetting::PageWidth:
            g.pxPerMm = fitWidth;
            break;
        case ZoomSetting::WholePage:
            g.pxPerMm = std::min(fitWidth, fitHeight);
            break;
        case ZoomSetting::Percentage:
            g.pxPerMm = realPxPerMm * zoom.percentage / 100.0;
            break;
    }
    // A viewport smaller than the margins still shows a sliver of the page.
    g.pxPerMm = std::max(g.pxPerMm, 1.0 / pageMm.width());
    g.pageSize = QSize(int(std::lround(pageMm.width() * g.pxPerMm)),
                       int(std::lround(pageMm.height() * g.pxPerMm)));
    g.contentSize = g.pageSize + QSize(2 * margin, 2 * margin);
    return g;
}

}  // namespace r5::forms
