// Paints one page of the model onto any painter.
//
//   target (device pixels)
//   +--------------------------------------+
//   | paper: every primitive is in mm from |
//   | this corner; x_px = origin + mm * s  |
//   +--------------------------------------+
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "page_model.h"

namespace r5::engine {

namespace {

// Below this scale a rule is a few pixels wide; snapping keeps it sharp.
constexpr double kSnapBelowPxPerMm = 20.0;

class PagePainter {
  public:
    PagePainter(QPainter& p, QPointF origin, double scale)
        : p_(p), origin_(origin), scale_(scale), snap_(scale < kSnapBelowPxPerMm) {
        const QPaintDevice* device = p.device();
        const double dpi = device ? device->logicalDpiY() : 96.0;
        // A point size that gives the glyph height of `scale` on this device.
        fontScale_ = 25.4 * scale / dpi;
    }

    void operator()(const TextRun& t) {
        if (t.text.isEmpty()) return;
        useFont(t.font);
        p_.setPen(t.colour);
        const QPointF at = map(t.origin);
        if (t.clipped) {
            p_.save();
            p_.setClipRect(mapRect(t.box), Qt::IntersectClip);
            p_.drawText(at, t.text);
            p_.restore();
        } else {
            p_.drawText(at, t.text);
        }
    }

    void operator()(const Line& l) {
        const double w = pixels(l.width);
        QPen pen(l.colour, w, Qt::SolidLine, Qt::FlatCap);
        p_.setPen(pen);
        QPointF a = map(l.from), b = map(l.to);
        if (snap_) {
            if (a.x() == b.x()) a.rx() = b.rx() = snapped(a.x(), w);
            if (a.y() == b.y()) a.ry() = b.ry() = snapped(a.y(), w);
        }
        p_.drawLine(a, b);
    }

    void operator()(const Rect& r) {
        QRectF box = mapRect(r.box);
        if (r.fill.isValid()) {
            QRectF fill = snap_ ? QRectF(QPointF(std::round(box.left()), std::round(box.top())),
                                         QPointF(std::round(box.right()), std::round(box.bottom())))
                                : box;
            p_.fillRect(fill, r.fill);
        }
        if (r.border.isValid() && r.borderWidth > 0) {
            const double w = pixels(r.borderWidth);
            p_.setPen(QPen(r.border, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p_.setBrush(Qt::NoBrush);
            if (snap_)
                box = QRectF(QPointF(snapped(box.left(), w), snapped(box.top(), w)),
                             QPointF(snapped(box.right(), w), snapped(box.bottom(), w)));
            p_.drawRect(box);
        }
    }

    void operator()(const Image& i) {
        if (i.image.isNull()) return;
        p_.drawImage(mapRect(i.target), i.image);
    }

  private:
    QPointF map(QPointF mm) const { return origin_ + mm * scale_; }
    QRectF mapRect(const QRectF& mm) const { return QRectF(map(mm.topLeft()), mm.size() * scale_); }

    double pixels(double mm) const {
        const double w = mm * scale_;
        return snap_ ? std::max(1.0, std::round(w)) : w;
    }

    // A rule of odd pixel width is sharp on a pixel centre, an even one on an edge.
    static double snapped(double c, double width) {
        return (static_cast<int>(width) % 2) ? std::floor(c) + 0.5 : std::round(c);
    }

    void useFont(const QFont& font) {
        if (hasFont_ && font == lastFont_) return;
        lastFont_ = font;
        hasFont_ = true;
        QFont scaled = font;
        scaled.setPointSizeF(font.pointSizeF() * fontScale_);
        p_.setFont(scaled);
    }

    QPainter& p_;
    QPointF origin_;
    double scale_;
    bool snap_;
    double fontScale_ = 1.0;
    QFont lastFont_;
    bool hasFont_ = false;
};

}  // namespace

void paintPage(QPainter& painter, const Page& page, QPointF origin, double pxPerMm) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, pxPerMm >= kSnapBelowPxPerMm);
    PagePainter draw(painter, origin, pxPerMm);
    for (const Primitive& item : page.items) std::visit(draw, item);
    painter.restore();
}

void paintPage(QPainter& painter, const Page& page, const QRectF& target) {
    const double scale = page.size.width() > 0 ? target.width() / page.size.width() : 1.0;
    paintPage(painter, page, target.topLeft(), scale);
}

}  // namespace r5::engine
