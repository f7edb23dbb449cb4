// Paints one page of the model onto any painter.
//
//   target (device pixels)
//   +--------------------------------------+
//   | paper: every primitive is in mm from |
//   | this corner; x_px = origin + mm * s  |
//   +--------------------------------------+
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "reportengine/page_model.h"

namespace r5::engine {

// Shaped text per font. Glyph positions are relative to the start of the baseline.
struct ShapedTextCache::Store {
    struct FontShapes {
        QFont font;  // as in the model, unscaled
        QHash<QString, QList<QGlyphRun>> shapes;
    };
    // Enough for the texts that repeat over many pages, small next to the document.
    static constexpr qsizetype kMaxShapes = 4096;

    const QPaintDevice* device = nullptr;
    double fontScale = 0.0;
    std::vector<FontShapes> fonts;  // a report uses a handful of fonts
    qsizetype count = 0;

    void startFor(const QPaintDevice* d, double scale) {
        if (d == device && scale == fontScale) return;
        device = d;
        fontScale = scale;
        fonts.clear();
        count = 0;
    }
    std::size_t indexOf(const QFont& font) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].font == font) return i;
        fonts.push_back({font, {}});
        return fonts.size() - 1;
    }
    void makeRoom() {
        if (count < kMaxShapes) return;
        for (FontShapes& f : fonts) f.shapes.clear();
        count = 0;
    }
};

ShapedTextCache::ShapedTextCache() : store_(std::make_unique<Store>()) {}
ShapedTextCache::~ShapedTextCache() = default;

namespace {

// Below this scale a rule is a few pixels wide; snapping keeps it sharp.
constexpr double kSnapBelowPxPerMm = 20.0;

// Text that QPainter::drawText and a one-line text layout place alike: left to
// right whatever the painter's direction (no letters of right-to-left scripts,
// which start at U+0590), no tabs, line breaks or other control characters, no
// trailing space.
bool layoutMatchesDrawText(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() >= 0x0590) return false;
    return !text.back().isSpace();
}

// Device coordinates in the 1/64 steps that Qt's text engine truncates to.
double fixedPoint(double v) { return std::trunc(v * 64.0) / 64.0; }

class PagePainter {
  public:
    PagePainter(QPainter& p, QPointF origin, double scale, ShapedTextCache::Store& shapes)
        : p_(p), origin_(origin), scale_(scale), snap_(scale < kSnapBelowPxPerMm), shapes_(shapes) {
        const QPaintDevice* device = p.device();
        const double dpi = device ? device->logicalDpiY() : 96.0;
        // A point size that gives the glyph height of `scale` on this device.
        fontScale_ = 25.4 * scale / dpi;
        shapes_.startFor(device, fontScale_);
    }

    void operator()(const TextRun& t) {
        if (t.text.isEmpty()) return;
        useFont(t.font);
        useTextColour(t.colour);
        const QPointF at = map(t.origin);
        if (t.clipped) {
            p_.save();
            p_.setClipRect(mapRect(t.box), Qt::IntersectClip);
            drawText(at, t.text);
            p_.restore();
        } else {
            drawText(at, t.text);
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
        fontIndex_ = shapes_.indexOf(font);
        // Decorations are drawn by drawText only.
        shapeable_ = !font.underline() && !font.overline() && !font.strikeOut();
    }

    // Text needs only the pen's colour; keeping a rule's pen saves a state change.
    void useTextColour(const QColor& colour) {
        const QPen& pen = p_.pen();
        if (pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern &&
            pen.color() == colour)
            return;
        p_.setPen(colour);
    }

    // Draws the glyphs of the cached shape where drawText would put them.
    void drawText(QPointF at, const QString& text) {
        const QList<QGlyphRun>* runs = shaped(text);
        if (!runs) {
            p_.drawText(at, text);
            return;
        }
        const QPointF baseline(fixedPoint(at.x()), fixedPoint(at.y()));
        for (const QGlyphRun& run : *runs) p_.drawGlyphRun(baseline, run);
    }

    const QList<QGlyphRun>* shaped(const QString& text) {
        if (!shapeable_ || p_.layoutDirection() == Qt::RightToLeft) return nullptr;
        auto* table = &shapes_.fonts[fontIndex_].shapes;
        if (auto it = table->constFind(text); it != table->cend()) return &*it;
        if (!layoutMatchesDrawText(text)) return nullptr;
        shapes_.makeRoom();
        ++shapes_.count;
        return &*table->insert(text, shape(text));
    }

    QList<QGlyphRun> shape(const QString& text) const {
        QTextLayout layout(text, p_.font(), p_.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        QList<QGlyphRun> runs = line.glyphRuns();
        const double ascent = line.ascent();
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& pos : positions) pos.ry() -= ascent;
            run.setPositions(positions);
        }
        return runs;
    }

    QPainter& p_;
    QPointF origin_;
    double scale_;
    bool snap_;
    double fontScale_ = 1.0;
    QFont lastFont_;
    bool hasFont_ = false;
    ShapedTextCache::Store& shapes_;
    std::size_t fontIndex_ = 0;
    bool shapeable_ = false;
};

}  // namespace

void paintPage(QPainter& painter, const Page& page, QPointF origin, double pxPerMm,
               ShapedTextCache* cache) {
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, pxPerMm >= kSnapBelowPxPerMm);
    ShapedTextCache pageOnly;
    PagePainter draw(painter, origin, pxPerMm, (cache ? cache : &pageOnly)->store());
    for (const Primitive& item : page.items) std::visit(draw, item);
    painter.restore();
}

void paintPage(QPainter& painter, const Page& page, const QRectF& target) {
    const double scale = page.size.width() > 0 ? target.width() / page.size.width() : 1.0;
    paintPage(painter, page, target.topLeft(), scale);
}

}  // namespace r5::engine
