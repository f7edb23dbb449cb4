#pragma once
// Where a page goes in the viewer: the scale for a zoom choice and the size
// of the scrolled area (the page plus a dead margin around it).
#include <QSize>
#include <QSizeF>

namespace r5::forms {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

struct ZoomChoice {
    ZoomSetting setting = ZoomSetting::PageWidth;
    int percentage = 100;  // used with ZoomSetting::Percentage
};

struct PageViewGeometry {
    double pxPerMm = 0;  // the page's scale on screen
    QSize pageSize;      // the page in pixels
    QSize contentSize;   // page plus margins: what the scroll bars scroll
};

// `realPxPerMm` is the screen's scale at 100%; `viewport` the visible area.
PageViewGeometry pageViewGeometry(QSizeF pageMm, QSize viewport, ZoomChoice zoom,
                                  double realPxPerMm, int margin);

}  // namespace r5::forms
