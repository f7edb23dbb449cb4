// The report's PDF writer against Qt's PDF engine painting the same pages: the same
// text on every page, nearly the same pixels, embedded font subsets, A4 landscape.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "reportengine/devices.h"
#include "reports/demo_day.h"
#include "support/page_equality.h"
#include "support/pdf_reader.h"

namespace r5::reports {
namespace {

using r5::engine::Document;
using r5::test::PdfOutlineEntry;
using r5::test::runTool;

// Qt's PDF engine behind QPainter, as the report was written before this writer.
void writeWithQt(const Document& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(r5::engine::pageLayoutOf(doc));
    QPainter painter(&writer);
    r5::engine::paintPages(r5::engine::DocumentPages(doc), painter, writer, 1200,
                           writer.pageLayout(), 0, doc.pageCount() - 1);
}

// One generated slaughter day produced into pages.
Document demoDay(int animals, bool oneLine, const QString& farmerPrefix = {}) {
    test::DemoDay day(animals, oneLine, farmerPrefix);
    return day.report.produce();
}

QImage page(const QString& pdf, int number, const QString& prefix) {
    runTool(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"), QStringLiteral("-f"),
         QString::number(number), QStringLiteral("-l"), QString::number(number),
         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The laid-out text with runs of spaces as one: the same words on the same lines in the
// same order. (The width of a column gap in the layout depends on sub-0.02 pt glyph
// positions, which Qt rounds to its own grid.)
QString words(QString layoutText) {
    static const QRegularExpression spaces(QStringLiteral(" +"));
    return layoutText.replace(spaces, QStringLiteral(" "));
}

// Share of pixels whose grey differs by more than a quarter of the range.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) differing += std::abs(p[x] - q[x]) > 64;
    }
    return static_cast<double>(differing) / (static_cast<qint64>(a.width()) * a.height());
}

struct Day {
    const char* name;
    int animals;
    bool oneLine;
};

class PdfFidelity : public ::testing::TestWithParam<Day> {};

TEST_P(PdfFidelity, SameTextAndNearlyTheSamePixelsAsQtsEngine) {
    const Day day = GetParam();
    QTemporaryDir dir;
    const Document doc = demoDay(day.animals, day.oneLine);
    ASSERT_GT(doc.pageCount(), 1);
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    r5::engine::writePdf(doc, ours);
    writeWithQt(doc, qt);

    const QString info = runTool(QStringLiteral("pdfinfo"), {ours});
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc.pageCount()))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+no"))));
    // Every font an embedded subset: "ABCDEF+" names, "yes" under emb and sub.
    const QStringList fonts =
        runTool(QStringLiteral("pdffonts"), {ours}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts)
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(
            "^[A-Z]{6}\\+LiberationSans\\S*\\s+CID TrueType\\s+\\S+\\s+yes\\s+yes"))))
            << line.toStdString();

    double worst = 0.0;
    for (int p = 1; p <= doc.pageCount(); ++p) {
        EXPECT_EQ(words(r5::test::pdfPageText(ours, p)), words(r5::test::pdfPageText(qt, p)))
            << "page " << p;
        const double share = differingShare(page(ours, p, dir.filePath(QStringLiteral("a"))),
                                            page(qt, p, dir.filePath(QStringLiteral("b"))));
        worst = std::max(worst, share);
        EXPECT_LT(share, 0.01) << "page " << p;
    }
    RecordProperty("worstPixelShare", QString::number(worst, 'f', 5).toStdString());
    std::printf("%s: %d pages, at most %.3f%% of a page's pixels differ\n", day.name,
                doc.pageCount(), worst * 100);
}

// What the preview keeps of a produced day gives back every page as produced.
TEST(StoredPages, ComeBackAsProduced) {
    const Document doc = demoDay(1200, false);
    ASSERT_GT(doc.pageCount(), 10);
    EXPECT_TRUE(r5::test::samePages(r5::engine::PageStore(doc), doc));
}

// The bookmarks: each lot where its header first prints, titled with the sequence and the
// farmer the header shows, in the report's order; then the two summaries.
TEST(PdfOutline, LotsInOrderAtTheirFirstPagesThenTheSummaries) {
    QTemporaryDir dir;
    const Document doc = demoDay(1200, false, QStringLiteral("Conceição "));
    const QString pdf = dir.filePath(QStringLiteral("outline.pdf"));
    r5::engine::writePdf(doc, pdf);

    static const QRegularExpression header(
        QStringLiteral(R"(Lote:\s+(\d+)[^\n]*\n\s*Pecuarista:\s+(\S+(?: \S+)*))"));
    std::vector<PdfOutlineEntry> printed;
    for (int p = 1; p <= doc.pageCount(); ++p) {
        const QString text = r5::test::pdfPageText(pdf, p);
        for (auto it = header.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const QString title = QStringLiteral("Lote %1 - %2").arg(m.captured(1), m.captured(2));
            if (std::none_of(printed.begin(), printed.end(),
                             [&](const PdfOutlineEntry& e) { return e.title == title; }))
                printed.push_back({0, p, title});
        }
        for (const char* summary : {"Resumo Geral", "Resumo por Faixa Idade"})
            if (text.contains(QString::fromUtf8(summary)))
                printed.push_back({0, p, QString::fromUtf8(summary)});
    }
    ASSERT_GE(printed.size(), 5u);
    EXPECT_EQ(r5::test::pdfOutline(pdf), printed);
    // Farmers' names with accents come back exactly.
    EXPECT_TRUE(printed.front().title.contains(QStringLiteral(" - Conceição ")))
        << ::testing::PrintToString(printed);
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(doc.pageCount()))))
        << info.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Days, PdfFidelity,
                         ::testing::Values(Day{"demo", 1200, false}, Day{"lot90", 90, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace r5::reports
