// A small lots layout over in-memory datasets, produced to PDF and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

#include "dataaccess/dataset.h"
#include "reportengine/devices.h"
#include "reportengine/report.h"
#include "reportengine/report_error.h"
#include "support/page_equality.h"
#include "support/pdf_reader.h"
#include "support/qt_printers.h"

using namespace r5::engine;
using r5::data::Dataset;
using r5::data::DateTime;
using r5::data::FieldDef;
using r5::data::FieldType;
using r5::data::RowSet;
using r5::data::Value;
using r5::test::PdfWord;

namespace {

constexpr double kMargin = 6.35;
const QString kLongName = QStringLiteral("Fazenda Santa Maria do Rio Grande Extremamente Longa");

// Lots of 3, 45 and 26 rows: lot 2 spans two pages, lot 3's legend moves to a further page.
RowSet lotRows() {
    RowSet rs;
    for (auto [name, type] : {std::pair{"LOTE", FieldType::Int32},
                              {"SEQ", FieldType::Int32},
                              {"NOME", FieldType::Text},
                              {"VALOR", FieldType::Float},
                              {"DATA", FieldType::Timestamp},
                              {"SITUACAO", FieldType::Text},
                              {"PESO", FieldType::Float},
                              {"CODIGO", FieldType::Text}})
        rs.fields.push_back(
            FieldDef{QString::fromLatin1(name), type, {}, r5::data::kDefaultFieldFlags, false});
    const DateTime day = DateTime::fromDate(QDate(2024, 3, 5));
    int seq = 0;
    for (auto [lot, count] : {std::pair{1, 3}, {2, 45}, {3, 26}}) {
        for (int i = 0; i < count; ++i) {
            const bool odd = (++seq % 2) == 1;
            rs.rows.push_back(
                {Value(std::int32_t(lot)), Value(std::int32_t(seq)),
                 Value(seq == 2 ? kLongName : QStringLiteral("Fazenda %1").arg(seq)),
                 Value(seq == 2 ? -1234.0 : 12345.0), Value(day),
                 Value(odd ? QStringLiteral("Não Conforme") : QStringLiteral("Conforme")),
                 Value(250.5), Value("SIF 1234")});
        }
    }
    return rs;
}

RowSet legendRows(const std::vector<std::pair<QString, int>>& counts) {
    RowSet rs;
    rs.fields = {
        FieldDef{
            QStringLiteral("CODIGO"), FieldType::Text, {}, r5::data::kDefaultFieldFlags, false},
        FieldDef{
            QStringLiteral("QTDE"), FieldType::Int32, {}, r5::data::kDefaultFieldFlags, false}};
    for (const auto& [code, n] : counts) rs.rows.push_back({Value(code), Value(std::int32_t(n))});
    return rs;
}

// The report with handlers that do what real band handlers do: set a picture,
// colour a text, walk the main dataset and refill the dataset a sub-report reads.
struct LotsReport {
    Dataset main, legend;
    Report report = Report::fromFile(QStringLiteral(R5_ENGINE_FIXTURES "/lots.json"));
    int logoRequests = 0;

    explicit LotsReport(RowSet rows) {
        main.load(std::move(rows));
        legend.load(legendRows({}));
        report.bindDataset(QStringLiteral("main"), main);
        report.bindDataset(QStringLiteral("legend"), legend);
        report.setBeforePrint(QStringLiteral("pageHeader"), [this](BandEvent& e) {
            ElementDef& logo = e.report.element(QStringLiteral("logo"));
            if (logo.picture.isNull() && logoRequests++ == 0) {
                QImage image(200, 100, QImage::Format_RGB32);
                image.fill(Qt::blue);
                logo.picture = image;
            }
        });
        report.setBeforePrint(QStringLiteral("detail"), [](BandEvent& e) {
            const bool red =
                e.dataset->fieldByName(QStringLiteral("SITUACAO")).asString() == u"Não Conforme";
            e.report.element(QStringLiteral("situation")).colour = red ? Qt::red : Qt::black;
        });
        report.setBeforePrint(QStringLiteral("lotFooter"), [this](BandEvent& e) {
            Dataset& ds = *e.dataset;
            const int lot = ds.fieldByName(QStringLiteral("LOTE")).asInteger();
            const auto here = ds.bookmark();
            int conforming = 0, other = 0;
            for (ds.first(); !ds.eof(); ds.next()) {
                if (ds.fieldByName(QStringLiteral("LOTE")).asInteger() != lot) continue;
                (ds.fieldByName(QStringLiteral("SITUACAO")).asString() == u"Conforme" ? conforming
                                                                                      : other)++;
            }
            ds.gotoBookmark(here);
            legend.load(
                legendRows({{QStringLiteral("C"), conforming}, {QStringLiteral("NC"), other}}));
        });
    }

    Document produce() { return report.produce(options()); }

    // A Brazilian user's production: the texts below read "12.345" and "250,5".
    static ProduceOptions options() {
        ProduceOptions options;
        options.printedAt = QDateTime(QDate(2024, 3, 6), QTime(14, 30));
        options.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
        return options;
    }
};

class Production : public ::testing::Test {
  protected:
    QString pdf(const Document& doc, const QString& name = QStringLiteral("out.pdf")) {
        const QString path = dir_.filePath(name);
        writePdf(doc, path);
        return path;
    }
    QTemporaryDir dir_;
};

std::vector<PdfWord> onPage(const std::vector<PdfWord>& words, int page) {
    std::vector<PdfWord> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [&](const PdfWord& w) { return w.page == page; });
    return out;
}

const PdfWord* find(const std::vector<PdfWord>& words, const QString& text, int page) {
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

// The lot number printed after "Lote:" on each page, and how often "Lote:" appears there.
std::vector<QString> lotHeaders(const std::vector<PdfWord>& words, int pages) {
    std::vector<QString> out;
    for (int p = 1; p <= pages; ++p) {
        const auto page = onPage(words, p);
        QStringList lots;
        for (size_t i = 0; i + 1 < page.size(); ++i)
            if (page[i].text == u"Lote:") lots << page[i + 1].text;
        out.push_back(lots.join(u','));
    }
    return out;
}

TEST_F(Production, GroupsPagesSubReportAndSummaryReadBackFromThePdf) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    ASSERT_EQ(doc.pageCount(), 5);
    const QString file = pdf(doc);

    const QString info = r5::test::runTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
    const QStringList fonts =
        r5::test::runTool(QStringLiteral("pdffonts"), {file}).split(u'\n').mid(2);
    int fontLines = 0;
    for (const QString& line : fonts) {
        if (line.trimmed().isEmpty()) continue;
        ++fontLines;
        // An embedded subset: a six-letter tag before the face's name.
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans"))))
            << line.toStdString();
        EXPECT_TRUE(line.contains(
            QRegularExpression(QStringLiteral("\\s+yes\\s+\\S+\\s+\\S+\\s+\\d+\\s+\\d+\\s*$"))))
            << "not embedded: " << line.toStdString();
    }
    EXPECT_GE(fontLines, 2);

    const auto words = r5::test::pdfWords(file);
    // Each lot starts a page; lot 2's and lot 3's headers come back on their further pages.
    EXPECT_EQ(lotHeaders(words, 5), (std::vector<QString>{"1", "2", "2", "3", "3"}));
    const PdfWord* first = find(words, QStringLiteral("Lote:"), 2);
    const PdfWord* again = find(words, QStringLiteral("Lote:"), 3);
    ASSERT_TRUE(first && again);
    EXPECT_NEAR(again->yMin, first->yMin, 0.01);

    // Lot 3's legend does not fit below its rows: the whole block moves to page 5.
    EXPECT_TRUE(find(words, QStringLiteral("Total lote"), 4) ||
                find(words, QStringLiteral("lote"), 4));
    EXPECT_EQ(find(words, QStringLiteral("Legenda"), 4), nullptr);
    const PdfWord* legend = find(words, QStringLiteral("Legenda"), 5);
    const PdfWord* total = find(words, QStringLiteral("Total"), 5);
    const PdfWord* summary = find(words, QStringLiteral("Resumo"), 5);
    ASSERT_TRUE(legend && total && summary);
    EXPECT_GT(legend->yMin, again->yMax);  // below the reprinted lot header
    EXPECT_GT(total->yMin, legend->yMax);
    EXPECT_GT(summary->yMin, total->yMax);  // the summary follows the last lot's footer
    // Legend counts of lot 3 (26 rows, odd sequences are "Não Conforme") and their total.
    const QString page5 = r5::test::pdfPageText(file, 5);
    EXPECT_TRUE(page5.contains(QRegularExpression(QStringLiteral("C\\s+13\\n"))))
        << page5.toStdString();
    EXPECT_TRUE(page5.contains(QRegularExpression(QStringLiteral("NC\\s+13\\n"))));
    EXPECT_TRUE(page5.contains(QRegularExpression(QStringLiteral("Total\\s+26\\n"))));
    // The whole report's sum: 73 rows of 12.345 and one of -1.234.
    EXPECT_TRUE(page5.contains(QRegularExpression(QStringLiteral("Resumo\\s+899.951\\n"))));
    EXPECT_EQ(r.logoRequests, 1);
}

TEST_F(Production, FormatsClippingAndPositions) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    const QString file = pdf(doc);
    const QString page1 = r5::test::pdfPageText(file, 1);
    for (const char* text :
         {"12.345", "-1.234", "05/03/2024", "250,5", "SIF 1234", "06/03/2024 14:30"})
        EXPECT_TRUE(page1.contains(QString::fromUtf8(text))) << text << "\n" << page1.toStdString();
    // Lot 1's footer sum: 12.345 + -1.234 + 12.345.
    EXPECT_TRUE(page1.contains(QRegularExpression(QStringLiteral("Total lote\\s+23.456\\n"))));

    // The long name is cut at its 30 mm box, on its own line, not wrapped.
    const auto words = r5::test::pdfWords(file);
    const PdfWord* santa = find(words, QStringLiteral("Santa"), 1);
    ASSERT_TRUE(santa);
    EXPECT_FALSE(page1.contains(QStringLiteral("Extremamente")));
    EXPECT_FALSE(page1.contains(QStringLiteral("Longa")));
    for (const PdfWord& w : onPage(words, 1)) {
        const bool sameLine = std::abs(w.yMin - santa->yMin) < 0.5;
        if (sameLine && w.xMin >= kMargin + 40 && w.xMin < kMargin + 120) {
            EXPECT_LT(w.xMin, kMargin + 70) << w.text.toStdString();
        }
    }

    // Positions on the paper within 0.5 mm: left, right-aligned and "as wide as its text" texts.
    const PdfWord* title = find(words, QStringLiteral("Relatório"), 1);
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->xMin, kMargin + 100, 0.5);
    EXPECT_NEAR(title->yMin, kMargin + 2, 0.5);
    const PdfWord* pageNo = nullptr;
    const auto page3 = onPage(words, 3);
    for (const PdfWord& w : page3)
        if (w.text == u"3" && w.yMin > 180) pageNo = &w;
    ASSERT_TRUE(pageNo);
    EXPECT_NEAR(pageNo->xMax, kMargin + 279.7, 0.5);
    EXPECT_NEAR(pageNo->yMin, 210 - 19.05 - 5 + 0.8, 0.5);
    const PdfWord* sif = find(words, QStringLiteral("1234"), 1);
    ASSERT_TRUE(sif);
    EXPECT_NEAR(sif->xMax, kMargin + 271.5, 0.5);
    const PdfWord* lotCaption = find(words, QStringLiteral("Lote:"), 1);
    ASSERT_TRUE(lotCaption);
    EXPECT_NEAR(lotCaption->xMax, kMargin + 22, 0.5);
    EXPECT_NEAR(lotCaption->yMin, kMargin + 20 + 1.5, 0.5);
}

TEST_F(Production, ModelColoursAndImageFit) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    // Situation texts in row order: red for "Não Conforme", black again after it.
    std::vector<std::pair<QString, QColor>> situations;
    for (const Primitive& item : doc.pages[0].items)
        if (const auto* t = std::get_if<TextRun>(&item); t && t->text.endsWith(u"Conforme"))
            situations.emplace_back(t->text, t->colour);
    ASSERT_EQ(situations.size(), 3u);
    EXPECT_EQ(situations[0].second, QColor(Qt::red));
    EXPECT_EQ(situations[1], std::make_pair(QStringLiteral("Conforme"), QColor(Qt::black)));
    EXPECT_EQ(situations[2].second, QColor(Qt::red));
    // A 2:1 picture in a 40 x 16 mm box: 32 x 16, centred, on every page.
    for (const Page& page : doc.pages) {
        const auto image =
            std::find_if(page.items.begin(), page.items.end(),
                         [](const Primitive& p) { return std::holds_alternative<Image>(p); });
        ASSERT_NE(image, page.items.end());
        const QRectF target = std::get<Image>(*image).target;
        EXPECT_NEAR(target.left(), kMargin + 4, 1e-9);
        EXPECT_NEAR(target.top(), kMargin + 1, 1e-9);
        EXPECT_NEAR(target.width(), 32, 1e-9);
        EXPECT_NEAR(target.height(), 16, 1e-9);
    }
}

TEST_F(Production, ProducingTwiceGivesTheSamePages) {
    LotsReport r(lotRows());
    std::vector<int> progress;
    ProduceOptions options = LotsReport::options();
    options.progress = [&](int pages) { progress.push_back(pages); };
    const QString a = pdf(r.report.produce(options), QStringLiteral("a.pdf"));
    const QString b = pdf(r.report.produce(options), QStringLiteral("b.pdf"));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    // The boxes of every word; the header's metadata carries each file's creation time.
    const auto boxes = [](const QString& file) {
        QStringList lines = r5::test::runTool(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-bbox"), file, QStringLiteral("-")})
                                .split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return line.trimmed().startsWith("<meta"); });
        return lines;
    };
    EXPECT_EQ(boxes(a), boxes(b));
}

// The preview keeps the pages in a compact store: picture, colours, clipped and aligned
// texts of every page come back as produced.
TEST_F(Production, StoredPagesComeBackAsProduced) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    ASSERT_EQ(doc.pageCount(), 5);
    EXPECT_TRUE(r5::test::samePages(PageStore(doc), doc));
}

// Texts of a page in painting order, to compare pages produced two ways.
QStringList pageTexts(const Page& page) {
    QStringList out;
    for (const Primitive& item : page.items)
        if (const auto* t = std::get_if<TextRun>(&item)) out << t->text;
    return out;
}

TEST_F(Production, PagesComeOneAtATimeAsTheyAreFinished) {
    LotsReport r(lotRows());
    const Document whole = r.produce();
    std::vector<int> closed;
    ProduceOptions options = LotsReport::options();
    options.progress = [&](int pages) { closed.push_back(pages); };
    r5::engine::Production production = r.report.start(options);
    EXPECT_EQ(production.margins(), whole.margins);
    Page page;
    int n = 0;
    while (production.next(page)) {
        // A page is handed out as soon as it is finished: the row that closes it may
        // close one more (a block moving on), never the rest of the report.
        ASSERT_LE(closed.size(), static_cast<size_t>(n + 2));
        ASSERT_LT(n, whole.pageCount());
        EXPECT_EQ(pageTexts(page), pageTexts(whole.pages[n])) << "page " << n + 1;
        EXPECT_EQ(page.items.size(), whole.pages[n].items.size());
        ++n;
    }
    EXPECT_EQ(n, whole.pageCount());
    EXPECT_FALSE(production.next(page));
}

// A PDF that cannot be written is reported, and nothing is left at or beside its path.
TEST_F(Production, UnwritablePdfPathsFailWithoutLeavingAFile) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    QDir(dir_.path()).mkdir(QStringLiteral("folder"));
    for (const QString& path : {dir_.filePath(QStringLiteral("folder")),
                                dir_.filePath(QStringLiteral("missing/out.pdf"))}) {
        const QStringList before =
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_THROW(writePdf(doc, path), ReportError) << path.toStdString();
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(Production, NoRowsGiveOneBlankPage) {
    RowSet empty = lotRows();
    empty.rows.clear();
    LotsReport r(std::move(empty));
    const QString file = pdf(r.produce());
    EXPECT_TRUE(r5::test::runTool(QStringLiteral("pdfinfo"), {file})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    EXPECT_TRUE(r5::test::pdfPageText(file, 1).trimmed().isEmpty());
}

TEST_F(Production, ScreenPaintsAtAnyScale) {
    LotsReport r(lotRows());
    const Document doc = r.produce();
    for (double pxPerMm : {2.0, 4.0}) {
        QImage image(QSize(297, 210) * pxPerMm, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, doc.pages[0], QRectF(QPointF(0, 0), QSizeF(image.size())));
        painter.end();
        // Centre of the grey code box (273.6-283.4 x 9.3-14.5 mm in the page header).
        const QPoint grey((kMargin + 278.5) * pxPerMm, (kMargin + 11.9) * pxPerMm);
        EXPECT_EQ(image.pixelColor(grey), QColor(0xee, 0xee, 0xee)) << pxPerMm;
        // The left rule of the first detail row is drawn in black.
        const int ruleX = static_cast<int>(kMargin * pxPerMm);
        const int rowY = static_cast<int>((kMargin + 20 + 10 + 2.5) * pxPerMm);
        EXPECT_LT(image.pixelColor(ruleX, rowY).lightness(), 100) << pxPerMm;
    }
}

TEST(Layout, ErrorsNameTheFaultyEntry) {
    EXPECT_THROW(Report::fromJson("{ not json"), LayoutError);
    try {
        Report::fromJson(
            R"({"detail": {"name": "d", "height": 4, "elements": [{"type": "arc", "name": "x"}]}})");
        FAIL() << "no error";
    } catch (const LayoutError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("element \"x\"")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("arc")));
    }
}

}  // namespace
