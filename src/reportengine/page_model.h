#pragma once
// The produced report: pages of primitives positioned in millimetres from the
// top-left corner of the paper. The screen, the printer and the PDF writer all
// paint this one model; nothing in it depends on a device.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace r5::engine {

// One line of text. The producer has already placed it: `origin` is the start
// of the baseline, so painting needs no layout. Text outside `box` is cut off
// when `clipped` is set (the producer sets it only when the text overflows).
struct TextRun {
    // QFont's move is not declared noexcept in Qt 6.4, though it cannot throw;
    // saying so lets page vectors grow by moving instead of copying.
    TextRun() = default;
    TextRun(const TextRun&) = default;
    TextRun(TextRun&&) noexcept = default;
    TextRun& operator=(const TextRun&) = default;
    TextRun& operator=(TextRun&&) noexcept = default;

    QRectF box;      // mm, the element's box
    QPointF origin;  // mm, left end of the baseline
    QString text;
    QFont font;  // family already mapped to an installed face; size in points
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool clipped = false;
};

// A straight rule; `width` is its thickness in mm.
struct Line {
    QPointF from;  // mm
    QPointF to;    // mm
    double width = 0.75 * 25.4 / 72.0;
    QColor colour = Qt::black;
};

// A box; an invalid colour means no border or no fill.
struct Rect {
    QRectF box;  // mm
    QColor border = Qt::black;
    double borderWidth = 0.75 * 25.4 / 72.0;  // mm
    QColor fill;
};

// A picture drawn into `target` (already fitted and centred by the producer).
struct Image {
    QRectF target;  // mm
    QImage image;
};

using Primitive = std::variant<TextRun, Line, Rect, Image>;

// An entry of the document's outline: where a band that the layout names as one printed.
struct OutlineMark {
    QString title;
    double y = 0.0;  // mm, the band's top from the top of the paper
    int level = 0;   // 0 at the top; deeper entries belong to the previous shallower one
    bool operator==(const OutlineMark&) const = default;
};

// One page: primitives in painting order (later ones on top), and the outline entries
// that start on it, top to bottom.
struct Page {
    QSizeF size{297.0, 210.0};  // mm
    std::vector<Primitive> items;
    std::vector<OutlineMark> marks;
};

struct Document {
    std::vector<Page> pages;
    QMarginsF margins;  // mm, the layout's margins, for devices that ask for them
    QString title;      // print job and PDF title
    int pageCount() const { return static_cast<int>(pages.size()); }
};

// Text already shaped for one device and scale, kept while several pages are
// painted: each distinct text in each font is shaped once, not once per drawing.
// A cache met with another device or scale starts afresh; its size is bounded.
class ShapedTextCache {
  public:
    ShapedTextCache();
    ~ShapedTextCache();
    ShapedTextCache(const ShapedTextCache&) = delete;
    ShapedTextCache& operator=(const ShapedTextCache&) = delete;

    struct Store;
    Store& store() { return *store_; }

  private:
    std::unique_ptr<Store> store_;
};

// Paints `page` so that the whole paper fills `target` (device pixels of the
// painter). Text is antialiased, rules and boxes snap to whole pixels when the
// scale is small enough for that to matter. The painter's state is restored.
void paintPage(QPainter& painter, const Page& page, const QRectF& target);

// Same, with the scale given directly; `origin` is where the paper's top-left
// corner goes, in device pixels. Pass a `cache` when painting many pages onto
// one device.
void paintPage(QPainter& painter, const Page& page, QPointF origin, double pxPerMm,
               ShapedTextCache* cache = nullptr);

}  // namespace r5::engine
