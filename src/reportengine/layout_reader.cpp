// Reads layout files: JSON with the page, bands, groups, sub-reports and elements.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "reportengine/layout.h"
#include "reportengine/report_error.h"

namespace r5::engine {

namespace {

// Builds a LayoutDef from the parsed JSON in one pass. where_ names the page, group, band or
// element being read, so fail() can say where a bad entry is. defaultFont_ holds the layout's own
// font, which every element's font starts from.
class LayoutReader {
  public:
    explicit LayoutReader(QString baseDir) : baseDir_(std::move(baseDir)) {}

    LayoutDef read(const QJsonObject& root) {
        LayoutDef l;
        l.name = root.value(u"name").toString();
        l.dataset = root.value(u"dataset").toString();
        // Read before any band, because every element's font is built on it.
        defaultFont_ = readFont(root.value(u"font").toObject(), FontSpec{});
        readPage(root.value(u"page").toObject(), l);
        l.pageHeader = readBand(root.value(u"pageHeader"), QStringLiteral("pageHeader"));
        l.pageFooter = readBand(root.value(u"pageFooter"), QStringLiteral("pageFooter"));
        l.detail = readBand(root.value(u"detail"), QStringLiteral("detail"));
        l.summary = readBand(root.value(u"summary"), QStringLiteral("summary"));
        // Groups keep the file's order, outermost first.
        for (const QJsonValue& g : root.value(u"groups").toArray())
            l.groups.push_back(readGroup(g));
        return l;
    }

  private:
    [[noreturn]] void fail(const QString& what) const {
        // Messages look like: Layout band "detail", element "total": "field" is required.
        throw LayoutError(QStringLiteral("Layout %1: %2").arg(where_, what));
    }

    // An absent key gives the fallback; any present value that is not a number, null included,
    // fails.
    double number(const QJsonObject& o, QStringView key, double fallback = 0.0) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) return fallback;
        if (!v.isDouble()) fail(QStringLiteral("\"%1\" must be a number").arg(key));
        return v.toDouble();
    }

    QColor colour(const QJsonObject& o, QStringView key, const QColor& fallback) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) return fallback;
        // null or "none" gives an invalid colour, meaning no border or fill; any other text must
        // parse as a colour or the read fails.
        if (v.isNull() || v.toString() == u"none") return QColor();
        const QColor c = QColor::fromString(v.toString());
        if (!c.isValid()) fail(QStringLiteral("bad colour \"%1\"").arg(v.toString()));
        return c;
    }

    void readPage(const QJsonObject& p, LayoutDef& l) {
        where_ = QStringLiteral("page");
        // Any size name other than A4 fails; A4 means 210 x 297 mm unless width or height override
        // it.
        if (p.value(u"size").toString(QStringLiteral("A4")).compare(u"A4", Qt::CaseInsensitive) !=
            0)
            fail(QStringLiteral("only A4 or explicit width and height are supported"));
        QSizeF size(number(p, u"width", 210.0), number(p, u"height", 297.0));
        const QString orientation = p.value(u"orientation").toString(QStringLiteral("portrait"));
        // Width and height are given as portrait; landscape swaps them, so 210 x 297 becomes 297 x
        // 210.
        if (orientation == u"landscape")
            size.transpose();
        else if (orientation != u"portrait")
            fail(QStringLiteral("bad orientation"));
        l.paper = size;
        const QJsonObject m = p.value(u"margins").toObject();
        // Absent margins read as 0 rather than LayoutDef's defaults, because this line always sets
        // them.
        l.margins = QMarginsF(number(m, u"left", 0), number(m, u"top", 0), number(m, u"right", 0),
                              number(m, u"bottom", 0));
    }

    FontSpec readFont(const QJsonObject& f, const FontSpec& base) {
        FontSpec s = base;
        // Each key absent here keeps the base's value, so an element may change only the size of
        // the layout font.
        s.family = f.value(u"family").toString(base.family);
        s.pointSize = number(f, u"size", base.pointSize);
        s.bold = f.value(u"bold").toBool(base.bold);
        s.italic = f.value(u"italic").toBool(base.italic);
        s.underline = f.value(u"underline").toBool(base.underline);
        return s;
    }

    GroupDef readGroup(const QJsonValue& value) {
        const QJsonObject o = value.toObject();
        GroupDef g;
        g.name = o.value(u"name").toString();
        where_ = QStringLiteral("group \"%1\"").arg(g.name);
        g.breakField = o.value(u"breakField").toString();
        // where_ is set first so that this error names the group.
        if (g.breakField.isEmpty()) fail(QStringLiteral("\"breakField\" is required"));
        g.newPage = o.value(u"newPage").toBool();
        g.reprintHeader = o.value(u"reprintHeader").toBool();
        g.header = readBand(o.value(u"header"), g.name + QStringLiteral(".header"));
        g.footer = readBand(o.value(u"footer"), g.name + QStringLiteral(".footer"));
        return g;
    }

    BandDef readBand(const QJsonValue& value, const QString& fallbackName) {
        BandDef b;
        // An absent or null band stays not present, with no height and no elements.
        if (value.isUndefined() || value.isNull()) return b;
        const QJsonObject o = value.toObject();
        // Any other value marks the band present, even with no height or elements.
        b.present = true;
        b.name = o.value(u"name").toString(fallbackName);
        where_ = QStringLiteral("band \"%1\"").arg(b.name);
        b.height = number(o, u"height");
        b.outline = o.value(u"outline").toString();
        // Truncated to an int, so 1.9 reads as 1.
        b.outlineLevel = static_cast<int>(number(o, u"outlineLevel"));
        if (b.outlineLevel < 0) fail(QStringLiteral("\"outlineLevel\" must not be negative"));
        for (const QJsonValue& e : o.value(u"elements").toArray()) {
            b.elements.push_back(readElement(e.toObject()));
            // readElement appends the element to where_, so only the band is restored before the
            // next element.
            where_ = QStringLiteral("band \"%1\"").arg(b.name);
        }
        return b;
    }

    ElementDef readElement(const QJsonObject& o) {
        static const std::pair<const char*, ElementKind> kinds[] = {
            {"text", ElementKind::Text},   {"field", ElementKind::Field},
            {"sum", ElementKind::Sum},     {"system", ElementKind::SystemVariable},
            {"image", ElementKind::Image}, {"line", ElementKind::Line},
            {"rect", ElementKind::Rect},   {"subreport", ElementKind::SubReport}};
        ElementDef e;
        e.name = o.value(u"name").toString();
        where_ += QStringLiteral(", element \"%1\"").arg(e.name);
        const QString type = o.value(u"type").toString();
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
            return type == QLatin1String(k.first);
        });
        // An absent "type" reads as empty text and fails as unknown type "".
        if (kind == std::end(kinds)) fail(QStringLiteral("unknown type \"%1\"").arg(type));
        e.kind = kind->second;
        // Every key is read whatever the kind; only the switch below checks the kind-specific
        // ones.
        e.box = QRectF(number(o, u"x"), number(o, u"y"), number(o, u"w"), number(o, u"h"));
        e.visible = o.value(u"visible").toBool(true);
        e.font = readFont(o.value(u"font").toObject(), defaultFont_);
        e.colour = colour(o, u"colour", Qt::black);
        e.align = readAlign(o.value(u"align").toString(QStringLiteral("left")));
        e.autoSize = o.value(u"autoSize").toBool();
        e.text = o.value(u"text").toString();
        e.dataset = o.value(u"dataset").toString();
        e.field = o.value(u"field").toString();
        e.format = DisplayFormat(o.value(u"format").toString());
        e.below = o.value(u"below").toString();
        e.gap = number(o, u"gap");
        // Width is given in points: the default 0.75 pt is 0.75 * 25.4 / 72, about 0.265 mm.
        e.lineWidth = number(o, u"lineWidthPt", 0.75) * 25.4 / 72.0;
        switch (e.kind) {
            case ElementKind::Field:
            case ElementKind::Sum:
                if (e.field.isEmpty()) fail(QStringLiteral("\"field\" is required"));
                break;
            case ElementKind::SystemVariable:
                e.variable = readVariable(o.value(u"variable").toString());
                break;
            case ElementKind::Image:
                // An image without "file" keeps an empty picture.
                if (o.contains(u"file")) e.picture = loadImage(o.value(u"file").toString());
                break;
            case ElementKind::Line:
                e.from = QPointF(number(o, u"x1"), number(o, u"y1"));
                e.to = QPointF(number(o, u"x2"), number(o, u"y2"));
                break;
            case ElementKind::Rect:
                e.border = colour(o, u"border", Qt::black);
                e.fill = colour(o, u"fill", QColor());
                break;
            case ElementKind::SubReport:
                // Sub-report bands are read like the main ones, so they may hold further
                // sub-reports.
                e.subReport = readSubReport(o, e.name);
                break;
            case ElementKind::Text:
                break;
        }
        return e;
    }

    std::shared_ptr<SubReportDef> readSubReport(const QJsonObject& o, const QString& name) {
        auto s = std::make_shared<SubReportDef>();
        s->dataset = o.value(u"dataset").toString();
        if (s->dataset.isEmpty()) fail(QStringLiteral("\"dataset\" is required"));
        // The sub-report's bands overwrite where_, so it is put back to name this element again.
        const QString saved = where_;
        s->title = readBand(o.value(u"title"), name + QStringLiteral(".title"));
        s->detail = readBand(o.value(u"detail"), name + QStringLiteral(".detail"));
        s->summary = readBand(o.value(u"summary"), name + QStringLiteral(".summary"));
        where_ = saved;
        return s;
    }

    // "centre" and "center" both read as centred; anything but the listed names fails.
    HAlign readAlign(const QString& a) {
        if (a == u"left") return HAlign::Left;
        if (a == u"right") return HAlign::Right;
        if (a == u"centre" || a == u"center") return HAlign::Centre;
        // fail() never returns, so no value is needed after it.
        fail(QStringLiteral("bad alignment \"%1\"").arg(a));
    }

    SystemVariable readVariable(const QString& v) {
        // A system element without "variable" fails as an unknown system variable.
        if (v == u"pageNumber") return SystemVariable::PageNumber;
        if (v == u"printDate") return SystemVariable::PrintDate;
        if (v == u"printTime") return SystemVariable::PrintTime;
        if (v == u"printDateTime") return SystemVariable::PrintDateTime;
        fail(QStringLiteral("unknown system variable \"%1\"").arg(v));
    }

    QImage loadImage(const QString& file) {
        // Relative names resolve against baseDir_; absolute ones stay as they are.
        const QString path = QDir(baseDir_).filePath(file);
        QImage image(path);
        // A missing or unreadable file fails with the joined path in the message.
        if (image.isNull()) fail(QStringLiteral("cannot read image \"%1\"").arg(path));
        return image;
    }

    // Empty: image names resolve against the current directory.
    QString baseDir_;
    QString where_;
    FontSpec defaultFont_;
};

}  // namespace

LayoutDef parseLayout(const QByteArray& json, const QString& baseDir) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A parse failure gives a null document; valid JSON whose top level is not an object is
    // refused too.
    if (doc.isNull() || !doc.isObject())
        throw LayoutError(QStringLiteral("Layout is not valid JSON: %1 at offset %2")
                              .arg(error.errorString())
                              .arg(error.offset));
    // A fresh reader per call, so where_ and defaultFont_ start empty.
    return LayoutReader(baseDir).read(doc.object());
}

LayoutDef readLayoutFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LayoutError(
            QStringLiteral("Cannot read layout file %1: %2").arg(path, file.errorString()));
    try {
        // Images resolve against the layout file's own folder.
        return parseLayout(file.readAll(), QFileInfo(path).absolutePath());
    } catch (const LayoutError& e) {
        // The file's path is put before the message's "Layout ..." part.
        throw LayoutError(path + QStringLiteral(": ") + e.message());
    }
}

}  // namespace r5::engine
