#pragma once
// Report fonts: the faces that stand in for the layout's font names are loaded
// from files, so every machine measures and draws the same glyphs.
#include <QFont>
#include <QString>

namespace r5::engine {

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

// Loads the bundled faces once; safe to call repeatedly. Needs a QGuiApplication.
void ensureReportFonts();

// The installed family that draws `family` ("Arial" -> "Liberation Sans").
QString mapFontFamily(const QString& family);

// The TrueType file that draws `family` (requested or installed name) in that style;
// the sans-serif face for a family that is not one of the report's.
QString reportFontFile(const QString& family, bool bold, bool italic);

// A font for the page model: mapped family, size in points, no hinting so that
// widths scale linearly from the PDF to any zoom on screen.
QFont makeReportFont(const FontSpec& fontSpec);

}  // namespace r5::engine
