/*
 * Measures fonts in millimetres on a fixed 1200-dpi image so measured widths agree with drawn
 * ones, and places one line of text in a box. FontCache keeps one ResolvedFont per FontSpec. Each
 * ResolvedFont precomputes the advances of the first 256 code points. width() sums those advances
 * and measures the whole string through the font metrics only when a character lies beyond that
 * table. placeText uses these widths to align the text, optionally fit the box to it, and drop
 * characters lying wholly outside the box.
 */
#include "reportengine/text_layout.h"

#include <QImage>

namespace r5::engine {

namespace {

constexpr double kMeasureDpi = 1200.0;
// Tolerance so a text whose width equals the box width up to rounding is not treated as
// overflowing.
constexpr double kEpsilon = 1e-6;

// A device at the PDF's resolution, so measured widths match the drawn ones.
const QPaintDevice* measuringDevice() {
    // Built once on first use; its dots-per-metre fix the logical DPI that all metrics here are
    // taken at.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 1200 / 0.0254 = 47244.09, rounded to 47244 dots per metre on each axis.
        const int dotsPerMetre = static_cast<int>(kMeasureDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

}  // namespace

ResolvedFont::ResolvedFont(const FontSpec& s)
    : fontSpec(s),
      font(makeReportFont(s)),
      metrics_(std::make_unique<QFontMetricsF>(font, measuringDevice())),
      mmPerUnit_(25.4 / measuringDevice()->logicalDpiY()) {
    ascent = metrics_->ascent() * mmPerUnit_;
    height = (metrics_->ascent() + metrics_->descent()) * mmPerUnit_;
    for (int c = 0; c < 256; ++c) latin1_[c] = metrics_->horizontalAdvance(QChar(c)) * mmPerUnit_;
}

double ResolvedFont::advance(QChar c) const {
    return c.unicode() < 256 ? latin1_[c.unicode()] : metrics_->horizontalAdvance(c) * mmPerUnit_;
}

double ResolvedFont::width(const QString& text) const {
    double w = 0.0;
    for (QChar c : text) {
        // A single character at 256 or above discards the partial sum, and the whole string is
        // measured in one call.
        if (c.unicode() >= 256) return metrics_->horizontalAdvance(text) * mmPerUnit_;
        w += latin1_[c.unicode()];
    }
    return w;
}

double textWidthMm(const QFont& font, QStringView text) {
    if (text.isEmpty()) return 0.0;
    const QFontMetricsF metrics(font, measuringDevice());
    // Builds its metrics on each call instead of using the cache, converting with the same 25.4 /
    // dpi factor.
    return metrics.horizontalAdvance(text.toString()) * 25.4 / measuringDevice()->logicalDpiY();
}

const ResolvedFont* FontCache::get(const FontSpec& fontSpec) {
    // Linear search by equality. emplace_back on a deque leaves existing elements in place, so
    // pointers handed out earlier stay valid.
    for (const ResolvedFont& f : fonts_)
        if (f.fontSpec == fontSpec) return &f;
    return &fonts_.emplace_back(fontSpec);
}

TextRun placeText(const ResolvedFont& font, QString text, QRectF box, HAlign align, bool autoSize,
                  const QColor& colour) {
    TextRun run;
    run.font = font.font;
    run.colour = colour;
    run.alignment = align == HAlign::Left    ? Qt::AlignLeft
                    : align == HAlign::Right ? Qt::AlignRight
                                             : Qt::AlignHCenter;
    // A box without height takes the font's line height, so the run always has a usable box and
    // baseline.
    if (box.height() <= 0) box.setHeight(font.height);
    double width = font.width(text);
    // Example: right-aligned, box right edge 100, text width 30: the box becomes 70 to 100.
    if (autoSize) {
        // The box takes the text's width, anchored at its aligned edge.
        const double anchor = align == HAlign::Left    ? box.left()
                              : align == HAlign::Right ? box.right() - width
                                                       : box.center().x() - width / 2;
        box = QRectF(anchor, box.top(), width, box.height());
    }
    // Centred example: box left 10, width 50, text width 20 gives x = 10 + 15 = 25.
    double x = align == HAlign::Left    ? box.left()
               : align == HAlign::Right ? box.right() - width
                                        : box.left() + (box.width() - width) / 2;
    if (width > box.width() + kEpsilon) {
        // Drop the characters wholly outside the box; the painter cuts the ones on its edges.
        qsizetype first = 0;
        // Only right or centred text that overflows starts left of the box. Example: box 10 to 40,
        // right-aligned width 50 gives x = -10. Leading characters ending at or before 10 are
        // dropped, and x moves to the first kept one.
        while (first < text.size() && x + font.advance(text[first]) <= box.left()) {
            x += font.advance(text[first]);
            ++first;
        }
        double end = x;
        qsizetype last = first;
        while (last < text.size() && end < box.right()) end += font.advance(text[last++]);
        text = text.mid(first, last - first);
        run.clipped = true;
    }
    run.box = box;
    // The origin is the baseline: the box top plus the font's ascent.
    run.origin = QPointF(x, box.top() + font.ascent);
    run.text = std::move(text);
    return run;
}

}  // namespace r5::engine
