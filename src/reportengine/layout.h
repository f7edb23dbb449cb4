#pragma once
// A report layout as data: page, bands, groups, sub-reports and elements,
// all positions and sizes in millimetres from the top-left of their band.
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "reportengine/display_format.h"
#include "reportengine/fonts.h"

namespace r5::engine {

struct ResolvedFont;
struct SubReportDef;

enum class ElementKind { Text, Field, Sum, SystemVariable, Image, Line, Rect, SubReport };
enum class SystemVariable { PageNumber, PrintDate, PrintTime, PrintDateTime };
enum class HAlign { Left, Centre, Right };

struct ElementDef {
    QString name;
    ElementKind kind = ElementKind::Text;
    QRectF box;  // mm within the band
    bool visible = true;

    // Texts (static, field, sum, system variable).
    FontSpec font;
    QColor colour = Qt::black;
    HAlign align = HAlign::Left;
    bool autoSize = false;  // as wide as its text, anchored at the aligned edge
    QString text;
    QString dataset;  // empty: the band's own dataset
    QString field;
    DisplayFormat format;
    SystemVariable variable = SystemVariable::PageNumber;

    // Images: scaled to fit with proportions kept, centred.
    QImage picture;

    // Lines and boxes.
    QPointF from, to;                       // line ends, mm within the band
    double lineWidth = 0.75 * 25.4 / 72.0;  // mm
    QColor border = Qt::black;              // invalid: no border
    QColor fill;                            // invalid: no fill

    // Sub-reports; `below` places the element `gap` mm under another one that may grow.
    std::shared_ptr<SubReportDef> subReport;
    QString below;
    double gap = 0.0;

    const ResolvedFont* resolvedFont = nullptr;  // set when the report is built
};

struct BandDef {
    QString name;
    double height = 0.0;
    std::vector<ElementDef> elements;
    bool present = false;  // the layout defines this band
    // Where the band prints, the document's outline gets an entry with this title; "{FIELD}"
    // stands for the field's value in the band's row. Empty: no entry.
    QString outline;
    int outlineLevel = 0;
};

struct GroupDef {
    QString name;
    QString breakField;
    bool newPage = false;
    bool reprintHeader = false;
    BandDef header;
    BandDef footer;
};

struct SubReportDef {
    QString dataset;
    BandDef title;
    BandDef detail;
    BandDef summary;
};

struct LayoutDef {
    QString name;
    QSizeF paper{297.0, 210.0};  // mm, as oriented
    QMarginsF margins{6.35, 6.35, 6.35, 19.05};
    QString dataset;
    BandDef pageHeader;
    BandDef pageFooter;
    std::vector<GroupDef> groups;  // outermost first
    BandDef detail;
    BandDef summary;
};

// Reads a layout file (JSON); throws LayoutError naming the file and the faulty entry.
LayoutDef readLayoutFile(const QString& path);
// `baseDir` resolves relative image file names.
LayoutDef parseLayout(const QByteArray& json, const QString& baseDir = {});

}  // namespace r5::engine
