// Printing on a printer set to write a PDF file, read back; the print dialog before the production.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "forms/report_printing.h"
#include "forms/work_progress.h"
#include "reportengine/fonts.h"
#include "support/modal_driver.h"
#include "support/pdf_reader.h"
#include "support/qt_printers.h"

using namespace r5::forms;
using r5::engine::Document;

namespace {

constexpr double kMargin = 6.35;

// The same pages printed from a document and from the store the preview keeps.
struct PrintedSource {
    const char* name;
    std::function<void(const Document&, QPrinter&)> print;
};
const PrintedSource kSources[] = {
    {"document", [](const Document& doc,
                    QPrinter& printer) { printDocument(r5::engine::DocumentPages(doc), printer); }},
    {"store", [](const Document& doc,
                 QPrinter& printer) { printDocument(r5::engine::PageStore(doc), printer); }},
};

// Landscape A4 pages, each with "Página N" 100 mm right of the margin.
Document numberedPages(int count) {
    r5::engine::ensureReportFonts();
    Document doc;
    doc.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    doc.title = QStringLiteral("Páginas");
    for (int n = 1; n <= count; ++n) {
        r5::engine::Page page;
        r5::engine::TextRun run;
        run.box = QRectF(kMargin + 100, kMargin + 10, 60, 6);
        run.origin = QPointF(kMargin + 100, kMargin + 15);
        run.text = QStringLiteral("Página %1").arg(n);
        run.font = r5::engine::makeReportFont({});
        page.items.emplace_back(run);
        doc.pages.push_back(std::move(page));
    }
    return doc;
}

// The page numbers printed, in the order of the file's pages.
QStringList printedNumbers(const std::vector<r5::test::PdfWord>& words) {
    QStringList out;
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i].text == u"Página") out << words[i + 1].text;
    return out;
}

}  // namespace

TEST(Printing, HonoursThePageRangeAndCopies) {
    struct Case {
        int from, to, copies;
        QStringList pages;
    };
    const Case cases[] = {
        {0, 0, 1, {"1", "2", "3", "4"}},  // no range: every page
        {2, 3, 1, {"2", "3"}},
        {3, 9, 1, {"3", "4"}},  // a range past the end stops at the last page
        {2, 2, 2, {"2", "2"}},  // PDF output has no copies of its own
    };
    QTemporaryDir dir;
    const Document doc = numberedPages(4);
    for (const PrintedSource& source : kSources)
        for (const Case& c : cases) {
            const QString file = dir.filePath(QStringLiteral("printed-%1-%2-%3-%4.pdf")
                                                  .arg(source.name)
                                                  .arg(c.from)
                                                  .arg(c.to)
                                                  .arg(c.copies));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(c.from, c.to);
            }
            printer.setCopyCount(c.copies);
            source.print(doc, printer);
            const QString info = r5::test::runTool(QStringLiteral("pdfinfo"), {file});
            EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();
            const auto words = r5::test::pdfWords(file);
            EXPECT_EQ(printedNumbers(words), c.pages)
                << source.name << " " << c.from << "-" << c.to << " x" << c.copies;
            ASSERT_FALSE(words.empty());
            EXPECT_NEAR(words.front().xMin, kMargin + 100, 0.5);
        }
}

// The dialog comes first: a cancelled print produces nothing; an accepted one produces
// the report once and prints those pages.
TEST(Printing, TheDialogComesBeforeTheProduction) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dialog.pdf"));
    int produced = 0;
    const auto produce = [&](r5::forms::WorkProgress&) {
        ++produced;
        return r5::engine::PageStore(numberedPages(3));
    };
    const auto cancelled = r5::test::whenPrintDialog(QString());
    EXPECT_FALSE(printWithDialog(produce));
    EXPECT_TRUE(*cancelled);
    EXPECT_EQ(produced, 0);
    EXPECT_FALSE(QFile::exists(file));

    const r5::engine::PageStore shown(numberedPages(2));
    const auto printed = r5::test::whenPrintDialog(file);
    EXPECT_TRUE(printWithDialog(produce, nullptr, &shown));
    EXPECT_TRUE(*printed);
    EXPECT_EQ(produced, 1);
    EXPECT_EQ(printedNumbers(r5::test::pdfWords(file)), (QStringList{"1", "2", "3"}));
}

// Clicks "Cancelar" on the progress dialog the next time events are processed.
void cancelWhenProgressShows() {
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w);
                progress && progress->isVisible())
                for (auto* button : progress->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Cancelar")) button->click();
    });
}

// Cancelling while the pages are produced or while they are sent prints nothing: no file
// at the target and no temporary beside it; a finished print leaves only its file.
TEST(Printing, CancelLeavesNoFile) {
    WorkProgress::setShowAfterMs(0);
    struct Case {
        const char* when;
        bool whileProducing;
    };
    for (const Case c : {Case{"producing", true}, Case{"sending", false}}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cancelled.pdf"));
        const auto produce = [&](WorkProgress& progress) {
            const Document doc = numberedPages(40);
            cancelWhenProgressShows();
            if (c.whileProducing)
                for (int i = 1; i <= 40; ++i) progress.check(i, 40);
            return r5::engine::PageStore(doc);
        };
        const auto printed = r5::test::whenPrintDialog(file);
        EXPECT_FALSE(printWithDialog(produce)) << c.when;
        EXPECT_TRUE(*printed);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << c.when << ": "
            << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("whole.pdf"));
    const auto printed = r5::test::whenPrintDialog(file);
    EXPECT_TRUE(
        printWithDialog([](WorkProgress&) { return r5::engine::PageStore(numberedPages(5)); }));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.pdf"});
    EXPECT_EQ(printedNumbers(r5::test::pdfWords(file)).size(), 5);
    WorkProgress::setShowAfterMs(500);
}

TEST(Printing, OffersReportPdfInTheDocumentsFolder) {
    EXPECT_TRUE(defaultPrintFileName().endsWith(QStringLiteral("/Report.pdf")));
}
