#pragma once
// Places one line of text in its box: alignment, "as wide as its text", and
// cutting at the box edges. Widths come from metrics cached per font.
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <deque>
#include <memory>

#include "reportengine/fonts.h"
#include "reportengine/layout.h"
#include "reportengine/page_model.h"

namespace r5::engine {

// A font with its measurements in millimetres, measured at 1200 dpi.
struct ResolvedFont {
    explicit ResolvedFont(const FontSpec& fontSpec);

    double width(const QString& text) const;  // mm
    double advance(QChar c) const;            // mm

    FontSpec fontSpec;
    QFont font;
    double ascent = 0.0;  // mm
    double height = 0.0;  // mm, ascent + descent

  private:
    std::unique_ptr<QFontMetricsF> metrics_;
    double mmPerUnit_ = 0.0;
    std::array<double, 256> latin1_{};  // advances of the first 256 characters
};

// One ResolvedFont per distinct font description, alive as long as the cache.
class FontCache {
  public:
    const ResolvedFont* get(const FontSpec& fontSpec);

  private:
    std::deque<ResolvedFont> fonts_;
};

// The width in mm of `text` in `font`, measured as ResolvedFont measures.
double textWidthMm(const QFont& font, QStringView text);

// The text run of `text` in `box` (mm, page coordinates).
TextRun placeText(const ResolvedFont& font, QString text, QRectF box, HAlign align, bool autoSize,
                  const QColor& colour);

}  // namespace r5::engine
