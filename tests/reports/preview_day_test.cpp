// The preview over a real produced report of a generated day. The find bar: a SISBOV on a
// later page found and highlighted at any zoom, case and accents ignored, next and previous
// wrapping, nothing found said clearly, and Esc closing the bar but not the window. The
// export's progress: "Cancelar" leaves no file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "demodata/demo_generator.h"
#include "forms/find_bar.h"
#include "forms/num_edit.h"
#include "forms/page_viewer.h"
#include "forms/preview_source.h"
#include "forms/preview_window.h"
#include "forms/work_progress.h"
#include "reportengine/fonts.h"
#include "reports/r5_preview_source.h"
#include "reports/r5_report.h"
#include "support/modal_driver.h"
#include "support/test_database.h"

namespace r5::reports {
namespace {

using r5::forms::TCF_Preview7;

const QDate kFindDay{2024, 5, 20};

class PreviewDay : public ::testing::Test {
  protected:
    // Runs once per suite, so every test shares one generated day of 600 one-line animals. Fonts
    // are ensured before any report is produced.
    static void SetUpTestSuite() {
        r5::engine::ensureReportFonts();
        db_ = new r5::test::TestDatabase;
        r5::edb::AdminConnection admin = db_->admin();
        r5::edb::DemoOptions demo;
        demo.animalsPerDay = 600;
        demo.days = 1;
        demo.lastDay = kFindDay;
        demo.oneLine = true;
        // Kept so each test's SetUp can configure its own connection for the generated company.
        company_ =
            double(r5::edb::generateDemoData(admin, db_->logon.userName, demo).defaultCompany);
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    // Each test gets a fresh connection, model and report over the shared database. The report is
    // built only after the model has run. Because `report` is declared after `model`, it is
    // destroyed first.
    void SetUp() override {
        db_->configure(connection, company_);
        model = std::make_unique<RastreabilidadeModel>(connection);
        model->parameters().idLinhaProducao = 101;
        model->parameters().dataAbate = r5::data::DateTime::fromDate(kFindDay);
        model->run();
        report = std::make_unique<R5Report>(*model, connection);
    }

    // Shows the preview, waits for every page, runs `body`, closes it.
    void withPreview(const std::function<void(TCF_Preview7&)>& body) {
        // The body is queued on a zero timer, so it runs from the event loop during Execute. It
        // waits up to 30 s for every page, and closing the window lets Execute return. Source and
        // window are locals, so `body` must not keep references to them.
        R5PreviewSource source(*report, *model);
        TCF_Preview7 w;
        QTimer::singleShot(0, &w, [&] {
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.executed(); }, 30000));
            body(w);
            w.close();
        });
        w.Execute(source);
    }

    // Static because SetUpTestSuite and TearDownTestSuite are static.
    static r5::test::TestDatabase* db_;
    static double company_;
    r5::data::Connection connection;
    std::unique_ptr<RastreabilidadeModel> model;
    std::unique_ptr<R5Report> report;
};

r5::test::TestDatabase* PreviewDay::db_ = nullptr;
double PreviewDay::company_ = 0;

// Every text run of the pages with its page.
struct Printed {
    int page;
    r5::engine::TextRun run;
};
// Page indices here are 0-based, while the viewer's page numbers are 1-based.
std::vector<Printed> printedRuns(const r5::engine::PageSource& pages) {
    std::vector<Printed> runs;
    for (int p = 0; p < pages.pageCount(); ++p)
        for (const auto& item : pages.page(p).items)
            if (const auto* run = std::get_if<r5::engine::TextRun>(&item))
                runs.push_back({p, *run});
    return runs;
}

void typeAndEnter(QLineEdit* box, const QString& text, Qt::KeyboardModifiers mods = {}) {
    // Selecting first makes the typed text replace the previous query instead of appending to it.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return, mods);
}

// The share of the current match's pixels on screen that show the paper through the current
// match's orange (the rest are the text's strokes); the match must be in view.
double currentMatchOrangeShare(r5::forms::PageViewer& viewer) {
    // The first highlight is taken as the current match. Its millimetre rectangle is scaled by
    // pixelsPerMm and offset by the page's on-screen position, then shrunk by 1 px per side to
    // drop blended edge pixels. For example, a 10 × 4 mm match at 4 px/mm becomes 40 × 16 px, then
    // 38 × 14 px.
    const QRectF mm = viewer.highlights().front();
    const double scale = viewer.pixelsPerMm();
    const QRect onScreen =
        QRectF(QPointF(viewer.pageRect().topLeft()) + mm.topLeft() * scale, mm.size() * scale)
            .toAlignedRect()
            .adjusted(1, 1, -1, -1);
    EXPECT_TRUE(viewer.viewport()->rect().contains(onScreen)) << "the match is scrolled into view";
    const QImage shot = viewer.viewport()->grab().toImage();
    int orange = 0, all = 0;
    for (int y = onScreen.top(); y <= onScreen.bottom(); ++y)
        for (int x = onScreen.left(); x <= onScreen.right(); ++x, ++all) {
            const QColor c = shot.pixelColor(x, y);
            // Orange here means red above 230, green strictly between 170 and 225, and blue under
            // 160. Dark text strokes fail this test.
            orange += c.red() > 230 && c.green() > 170 && c.green() < 225 && c.blue() < 160;
        }
    // An empty rectangle gives 0 instead of dividing by zero.
    return all ? double(orange) / all : 0.0;
}

TEST_F(PreviewDay, SisbovOnALaterPageIsFoundShownAndHighlighted) {
    withPreview([&](TCF_Preview7& w) {
        const auto& pages = w.ppViewer1->pages();
        ASSERT_GT(pages.pageCount(), 4);
        // A SISBOV (printed on each band of its animal) whose rows are all on one page after
        // the first few.
        r5::data::Dataset& rows = model->cds_Relatorio();
        const int column = rows.fieldByName(QStringLiteral("DIA")).index();
        const auto runs = printedRuns(pages);
        QString sisbov;
        int expectedPage = -1;
        std::size_t occurrences = 0;
        // Searching starts at the last quarter of the rows to favour later pages. The loop stops
        // at the first value that qualifies.
        for (int r = rows.recordCount() * 3 / 4; r < rows.recordCount() && sisbov.isEmpty(); ++r) {
            const QString value = rows.value(r, column).toString();
            std::vector<int> on;
            for (const Printed& p : runs)
                if (p.run.text.contains(value)) on.push_back(p.page);
            // The runs are in page order, so equal first and last pages mean every occurrence is
            // on one page, which must be the fourth or later (index 3 and up).
            if (!on.empty() && on.front() == on.back() && on[0] >= 3) {
                sisbov = value;
                expectedPage = on[0];
                occurrences = on.size();
            }
        }
        ASSERT_FALSE(sisbov.isEmpty());

        QTest::keyClick(w.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(w.findBar->isVisible());
        QLineEdit* box = w.findBar->textBox();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
        typeAndEnter(box, sisbov);
        // The viewer counts pages from 1, and printedRuns counts them from 0.
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), expectedPage + 1);
        EXPECT_EQ(w.findBar->countLabel()->text(), QStringLiteral("1 de %1").arg(occurrences));
        ASSERT_EQ(w.ppViewer1->highlights().size(), occurrences);

        // Highlighted at page width and at 150 %, scrolled into view each time.
        for (const char* zoom : {"Largura da Página", "150%"}) {
            w.AdrockComboBox1->setCurrentText(QString::fromUtf8(zoom));
            // setCurrentText does not emit activated, so the signal is emitted by hand for the
            // window to apply the zoom.
            emit w.AdrockComboBox1->activated(w.AdrockComboBox1->currentIndex());
            w.findBar->findNow();  // the same text again: to its next match
            // More than 10 % of the match's inner pixels must show the highlight colour.
            EXPECT_GT(currentMatchOrangeShare(*w.ppViewer1), 0.1)
                << zoom << ": no pixel shows the mark";
        }
    });
}

TEST_F(PreviewDay, CaseAndAccentsIgnoredNextAndPreviousWrapNothingFoundAndEsc) {
    withPreview([&](TCF_Preview7& w) {
        const auto runs = printedRuns(w.ppViewer1->pages());
        int printed = 0, lastPage = -1;
        for (const Printed& p : runs) {
            // Counting is case-insensitive but accent-exact. The finder should find exactly this
            // many, since it folds the query "SITUACAO" the same way.
            const auto n = p.run.text.count(QStringLiteral("Situação"), Qt::CaseInsensitive);
            printed += int(n);
            if (n) lastPage = p.page;
        }
        ASSERT_GT(printed, 2);
        const QString all = QString::number(printed);

        w.B_Localiza->click();
        QLineEdit* box = w.findBar->textBox();
        typeAndEnter(box, QStringLiteral("SITUACAO"));
        EXPECT_EQ(w.findBar->countLabel()->text(), QStringLiteral("1 de ") + all);
        // Shift+Return from the first match wraps back to the last one, "N de N", on the last page
        // that prints the word.
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(w.findBar->countLabel()->text(), all + QStringLiteral(" de ") + all);
        EXPECT_EQ(w.ppViewer1->currentMatchInfo()->page, lastPage);
        // Return from the last match wraps forward to the first.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(w.findBar->countLabel()->text(), QStringLiteral("1 de ") + all);
        w.findBar->nextButton()->click();
        EXPECT_EQ(w.findBar->countLabel()->text(), QStringLiteral("2 de ") + all);

        // A failed search keeps the current page and clears every highlight.
        const int page = w.ppViewer1->absolutePageNo();
        typeAndEnter(box, QStringLiteral("zzz-nada-disso"));
        EXPECT_EQ(w.findBar->countLabel()->text(), QStringLiteral("Texto não encontrado"));
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), page);
        EXPECT_TRUE(w.ppViewer1->highlights().empty());

        // Esc hides the bar, clears the viewer's query and returns focus to the page-number edit.
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(w.findBar->isVisible());
        EXPECT_TRUE(w.isVisible()) << "Esc in the find bar closes the bar, not the window";
        EXPECT_TRUE(w.ppViewer1->findQuery().isEmpty());
        EXPECT_TRUE(w.NumEdit1->hasFocus());
    });
}

// Cancelling the export's progress, in either format, leaves no file and no message.
TEST_F(PreviewDay, CancelledExportLeavesNoFile) {
    // The progress dialog must appear at once, so the zero timer finds it visible. The 500 ms
    // delay is restored at the end.
    r5::forms::WorkProgress::setShowAfterMs(0);
    QTemporaryDir dir;
    auto& chooser = TCF_Preview7::exportPathChooser();
    const auto saved = chooser;
    QString answer;
    // The save dialog is replaced by one returning `answer`. The previous chooser is restored
    // after the preview closes.
    chooser = [&](QWidget*) { return answer; };
    QStringList messages;
    int cancelClicks = 0;
    withPreview([&](TCF_Preview7& w) {
        for (const char* name : {"linhas.xlsx", "linhas.csv"}) {
            answer = dir.filePath(QString::fromUtf8(name));
            // Queued before the click, so it fires while the export processes events with its
            // progress showing. It clicks each visible "Cancelar".
            QTimer::singleShot(0, &w, [&] {
                for (auto* progress : w.findChildren<QProgressDialog*>())
                    if (progress->isVisible())
                        for (auto* button : progress->findChildren<QPushButton*>())
                            if (button->text() == QStringLiteral("Cancelar")) {
                                ++cancelClicks;
                                button->click();
                            }
            });
            messages << r5::test::messageBoxesDuring([&] { w.B_Exporta->click(); });
        }
    });
    chooser = saved;
    r5::forms::WorkProgress::setShowAfterMs(500);
    // One cancel per format means both exports did show their progress.
    EXPECT_EQ(cancelClicks, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Hidden files are listed too, so a partial or temporary file left behind would also fail the
    // check.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

}  // namespace
}  // namespace r5::reports
