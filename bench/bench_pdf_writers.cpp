// r5-bench-pdf-writers: the report "R5" of one day written by one PDF writer, pages
// handed over as they are produced. Figures, not a test; one writer per process so
// that the peak memory is that writer's.
//   r5-bench-pdf-writers --settings FILE --date YYYY-MM-DD --line ID --writer NAME --pdf OUT
// NAME: ours (the report's writer), qt (QPdfWriter behind QPainter), cairo (cairo's PDF
// surface), floor (every page produced first, then only our writer is timed).
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/resource.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <map>

#include "embeddeddb/embedded_driver.h"
#include "reportengine/devices.h"
#include "reportengine/fonts.h"
#include "reports/r5_report.h"
#include "session/connection_settings.h"
#include "session/global_library.h"

using namespace r5::engine;

namespace {

double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int writeWithQt(Production& production, const QString& out) {
    QPdfWriter writer(out);
    writer.setResolution(1200);
    Page page;
    int pages = 0;
    QPainter painter;
    ShapedTextCache shapes;
    while (production.next(page)) {
        if (pages == 0) {
            Document first;
            first.margins = production.margins();
            first.pages.push_back(page);
            writer.setPageLayout(pageLayoutOf(first));
            painter.begin(&writer);
        } else {
            writer.newPage();
        }
        const QPointF origin = -QPointF(writer.pageLayout().paintRectPixels(1200).topLeft());
        paintPage(painter, page, origin, 1200 / 25.4, &shapes);
        ++pages;
    }
    painter.end();
    return pages;
}

// cairo's PDF surface, text through its own font selection and shaping.
class CairoWriter {
  public:
    explicit CairoWriter(const QString& out) : path_(out.toLocal8Bit()) {}
    ~CairoWriter() {
        for (auto& [_, s] : images_) cairo_surface_destroy(s);
        if (cr_) cairo_destroy(cr_);
        if (surface_) {
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
    }

    void add(const Page& page) {
        const double w = page.size.width() * k, h = page.size.height() * k;
        if (!surface_) {
            surface_ = cairo_pdf_surface_create(path_.constData(), w, h);
            cr_ = cairo_create(surface_);
        } else {
            cairo_show_page(cr_);
        }
        for (const Primitive& item : page.items) std::visit(*this, item);
    }

    void operator()(const TextRun& t) {
        const QByteArray utf8 = t.text.toUtf8();
        cairo_save(cr_);
        if (t.clipped) {
            cairo_rectangle(cr_, t.box.left() * k, t.box.top() * k, t.box.width() * k,
                            t.box.height() * k);
            cairo_clip(cr_);
        }
        cairo_select_font_face(cr_, t.font.family().toUtf8().constData(),
                               t.font.italic() ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               t.font.bold() ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, t.font.pointSizeF());
        cairo_set_source_rgb(cr_, t.colour.redF(), t.colour.greenF(), t.colour.blueF());
        cairo_move_to(cr_, t.origin.x() * k, t.origin.y() * k);
        cairo_show_text(cr_, utf8.constData());
        cairo_restore(cr_);
    }
    void operator()(const Line& l) {
        cairo_set_source_rgb(cr_, l.colour.redF(), l.colour.greenF(), l.colour.blueF());
        cairo_set_line_width(cr_, l.width * k);
        cairo_move_to(cr_, l.from.x() * k, l.from.y() * k);
        cairo_line_to(cr_, l.to.x() * k, l.to.y() * k);
        cairo_stroke(cr_);
    }
    void operator()(const Rect& r) {
        cairo_rectangle(cr_, r.box.left() * k, r.box.top() * k, r.box.width() * k,
                        r.box.height() * k);
        if (r.fill.isValid()) {
            cairo_set_source_rgb(cr_, r.fill.redF(), r.fill.greenF(), r.fill.blueF());
            cairo_fill_preserve(cr_);
        }
        if (r.border.isValid()) {
            cairo_set_source_rgb(cr_, r.border.redF(), r.border.greenF(), r.border.blueF());
            cairo_set_line_width(cr_, r.borderWidth * k);
            cairo_stroke(cr_);
        }
        cairo_new_path(cr_);
    }
    void operator()(const Image& i) {
        cairo_surface_t*& s = images_[i.image.cacheKey()];
        if (!s) {
            converted_.push_back(i.image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            const QImage& c = converted_.back();
            s = cairo_image_surface_create_for_data(const_cast<uchar*>(c.constBits()),
                                                    CAIRO_FORMAT_ARGB32, c.width(), c.height(),
                                                    static_cast<int>(c.bytesPerLine()));
        }
        cairo_save(cr_);
        cairo_translate(cr_, i.target.left() * k, i.target.top() * k);
        cairo_scale(cr_, i.target.width() * k / i.image.width(),
                    i.target.height() * k / i.image.height());
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

  private:
    static constexpr double k = 72.0 / 25.4;
    QByteArray path_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::map<qint64, cairo_surface_t*> images_;
    std::vector<QImage> converted_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser args;
    args.addOptions({{"settings", "connection settings file", "FILE"},
                     {"date", "slaughter date", "YYYY-MM-DD"},
                     {"line", "production line", "ID"},
                     {"writer", "ours, qt, cairo or floor", "NAME", "ours"},
                     {"pdf", "output file", "OUT.pdf", "r5-writer.pdf"}});
    args.addHelpOption();
    args.process(app);
    const QString writer = args.value("writer");
    const QString out = args.value("pdf");
    try {
        ensureReportFonts();
        r5::edb::registerEmbeddedDriver();
        r5::session::TGlobal_Library module;
        QFile file(args.value("settings"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the settings");
        r5::session::applyConnectionSettings(
            module.DBXConnection,
            r5::session::parseConnectionSettings(QString::fromUtf8(file.readAll())));
        module.DBXConnection.open();
        r5::reports::RastreabilidadeModel model(module.DBXConnection);
        model.parameters().idLinhaProducao = args.value("line").toDouble();
        model.parameters().dataAbate =
            r5::data::DateTime::fromDate(QDate::fromString(args.value("date"), Qt::ISODate));
        model.run();
        r5::reports::R5Report report(model, module.DBXConnection);

        QElapsedTimer timer;
        timer.start();
        Production production = report.start();
        int pages = 0;
        double writerOnlyMs = -1;
        if (writer == u"ours") {
            pages = writePdf(production, out);
        } else if (writer == u"qt") {
            pages = writeWithQt(production, out);
        } else if (writer == u"cairo") {
            CairoWriter cairo(out);
            Page page;
            while (production.next(page)) {
                cairo.add(page);
                ++pages;
            }
        } else if (writer == u"floor") {
            Document doc;
            Page page;
            while (production.next(page)) doc.pages.push_back(std::move(page));
            QElapsedTimer writing;
            writing.start();
            writePdf(doc, out);
            writerOnlyMs = writing.nsecsElapsed() / 1e6;
            pages = doc.pageCount();
        } else {
            throw std::runtime_error("unknown writer");
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf(
            "%-6s pages %5d  produce+write %7.0f ms  writer only %7.0f ms  %8.0f KB  "
            "peak %6.1f MB\n",
            qPrintable(writer), pages, ms, writerOnlyMs, QFileInfo(out).size() / 1024.0,
            peakRssMb());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r5-bench-pdf-writers: %s\n", e.what());
        return 1;
    }
    return 0;
}
