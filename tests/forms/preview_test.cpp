// The preview window over a report produced from a tiny layout: paging,
// zooming, the page box's keys, the menu's shortcuts, failures.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <map>
#include <stdexcept>

#include "dataaccess/dataset.h"
#include "forms/num_edit.h"
#include "forms/outline_list.h"
#include "forms/page_view_geometry.h"
#include "forms/page_viewer.h"
#include "forms/preview_source.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"
#include "forms/work_progress.h"
#include "reportengine/report.h"
#include "support/modal_driver.h"
#include "support/pdf_reader.h"
#include "support/qt_printers.h"

using namespace r5::forms;

namespace {

// One row per 20 mm band: 9 rows fit a landscape page, 60 rows make 7 pages.
const char* kTinyLayout = R"({
  "name": "Tiny", "dataset": "main",
  "font": { "family": "Arial", "size": 10 },
  "page": { "size": "A4", "orientation": "landscape",
            "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
  "detail": { "name": "detail", "height": 20, "elements": [
      { "type": "field", "field": "N", "x": 0, "y": 2, "w": 40 },
      { "type": "line", "x1": 0, "y1": 19, "x2": 277, "y2": 19 } ] }
})";
constexpr int kRows = 60;
constexpr int kPages = 7;

class TinyReport : public PreviewSource {
  public:
    TinyReport() : report_(r5::engine::Report::fromJson(kTinyLayout)) {
        load(1);
        report_.bindDataset("main", data_);
    }
    // Rows numbered from `first`: the data as it stands when the report is next produced.
    void load(int first) {
        r5::data::RowSet rows;
        rows.fields = {r5::data::FieldDef{
            "N", r5::data::FieldType::Int32, {}, r5::data::kDefaultFieldFlags, false}};
        for (int i = 0; i < kRows; ++i)
            rows.rows.push_back({r5::data::Value(std::int32_t(first + i))});
        data_.load(std::move(rows));
    }
    r5::engine::Document produce() override {
        ++produced;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw std::runtime_error("Falha ao gerar o relatório");
        }
        data_.first();
        return report_.produce();
    }
    // Records the pages on screen; with `realPrint`, prints through the print dialog.
    bool print(QWidget* parent, const r5::engine::PageSource* shown) override {
        printedPages << (shown ? shown->pageCount() : 0);
        return realPrint ? PreviewSource::print(parent, shown) : true;
    }

    int produced = 0;
    int failuresLeft = 0;
    bool realPrint = false;
    QList<int> printedPages;

  protected:
    // The report at its first row, for a production of its own.
    r5::engine::Report& report() {
        data_.first();
        return report_;
    }

  private:
    r5::data::Dataset data_;
    r5::engine::Report report_;
};

// Runs `body` while the preview is shown modally; a deadline closes it.
// Returns false when the deadline had to close the window.
bool runPreview(TinyReport& report, const std::function<void(TCF_Preview7&)>& body,
                bool waitForPages = true) {
    TCF_Preview7 w;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &w, [&] {
        timedOut = true;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &w)
            modal->close();
        w.close();
    });
    deadline.start(20000);
    QTimer::singleShot(0, &w, [&] {
        w.activateWindow();
        (void)QTest::qWaitForWindowActive(&w);  // a failing production's error box may be up
        if (waitForPages) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.executed(); }, 5000));
        }
        body(w);
        w.close();
    });
    w.Execute(report);
    return !timedOut;
}

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
}

// The tiny report handed out a page at a time, as the real report does; counts the pages
// asked for and whether the production still exists.
class StreamedReport : public TinyReport {
  public:
    std::unique_ptr<PageStream> start() override {
        ++produced;
        alive = true;
        return std::make_unique<Stream>(*this, report().start());
    }
    int nextCalls = 0;
    bool alive = false;
    int pageMs = 0;  // time each page takes to produce

  private:
    class Stream : public PageStream {
      public:
        Stream(StreamedReport& owner, r5::engine::Production production)
            : owner_(owner), production_(std::move(production)) {}
        ~Stream() override { owner_.alive = false; }
        bool next(r5::engine::Page& page) override {
            ++owner_.nextCalls;
            QThread::msleep(owner_.pageMs);
            return production_.next(page);
        }
        QMarginsF margins() const override { return production_.margins(); }
        QString title() const override { return production_.title(); }

      private:
        StreamedReport& owner_;
        r5::engine::Production production_;
    };
};

// Shows the streamed report; `onFirstPage` runs from the event loop right after page 1 is
// shown (before the next pages are produced), `atEnd` once all pages exist or the window
// closed. False when the deadline had to close the window.
bool runStreamed(StreamedReport& report, const std::function<void(TCF_Preview7&)>& onFirstPage,
                 const std::function<void(TCF_Preview7&)>& atEnd) {
    TCF_Preview7 w;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &w, [&] {
        timedOut = true;
        w.close();
    });
    deadline.start(20000);
    bool first = true;
    QObject::connect(w.ppViewer1, &PageViewer::pageChanged, &w, [&] {
        if (!first || w.ppViewer1->pageCount() != 1) return;
        first = false;
        QTimer::singleShot(0, &w, [&] { onFirstPage(w); });
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!w.executed()) return;
        poll.stop();
        atEnd(w);
        w.close();
    });
    poll.start(5);
    w.Execute(report);
    return !timedOut;
}

// Page 1 is shown while the rest are produced and the status says so; the last-page command
// and a page typed in the box wait for their page; at the end all is as usual.
TEST(Preview, FirstPageShowsWhileTheRestAreProduced) {
    struct Case {
        const char* what;
        std::function<void(TCF_Preview7&)> ask;
        int shown;
    };
    const std::vector<Case> cases = {
        {"nothing asked", [](TCF_Preview7&) {}, 1},
        {"last page", [](TCF_Preview7& w) { QTest::mouseClick(w.SpeedButton6, Qt::LeftButton); },
         kPages},
        {"page 6 typed",
         [](TCF_Preview7& w) {
             w.NumEdit1->selectAll();
             QTest::keyClicks(w.NumEdit1, "6");
             QTest::keyClick(w.NumEdit1, Qt::Key_Return);
         },
         6},
        {"page 60 typed",
         [](TCF_Preview7& w) {
             w.NumEdit1->selectAll();
             QTest::keyClicks(w.NumEdit1, "60");
             QTest::keyClick(w.NumEdit1, Qt::Key_Return);
         },
         kPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamedReport report;
        bool completeAtFirstPage = true;
        QString statusAtFirstPage, statusAfterAsking;
        int pageAfterAsking = 0;
        bool ended = false;
        EXPECT_TRUE(runStreamed(
            report,
            [&](TCF_Preview7& w) {
                completeAtFirstPage = w.ppViewer1->complete();
                statusAtFirstPage = w.L_Status->text();
                c.ask(w);
                pageAfterAsking = w.ppViewer1->absolutePageNo();
                statusAfterAsking = w.L_Status->text();
            },
            [&](TCF_Preview7& w) {
                ended = true;
                EXPECT_EQ(w.ppViewer1->pageCount(), kPages);
                EXPECT_EQ(w.ppViewer1->absolutePageNo(), c.shown);
                EXPECT_EQ(w.NumEdit1->text(), QString::number(c.shown));
                EXPECT_EQ(w.L_Status->text(), QString("Página %1 de %2").arg(c.shown).arg(kPages));
            }));
        EXPECT_TRUE(ended);
        EXPECT_FALSE(completeAtFirstPage);
        EXPECT_EQ(statusAtFirstPage, "Página 1 de 1 (gerando as demais...)");
        EXPECT_EQ(pageAfterAsking, 1);  // the page asked for does not exist yet
        EXPECT_TRUE(statusAfterAsking.contains("gerando")) << statusAfterAsking.toStdString();
        EXPECT_EQ(report.produced, 1);
        EXPECT_EQ(report.nextCalls, kPages + 1);
        EXPECT_FALSE(report.alive);
    }
}

// Pages come a slice at a time: a timer started at page 1 gets its turn before the last page.
TEST(Preview, TimersRunBetweenTheSlicesOfPages) {
    StreamedReport report;
    report.pageMs = 40;  // about three pages a slice
    QTimer other;
    other.setSingleShot(true);
    int pagesWhenTimerRan = -1;
    EXPECT_TRUE(runStreamed(
        report,
        [&](TCF_Preview7& w) {
            QObject::connect(&other, &QTimer::timeout, &w,
                             [&] { pagesWhenTimerRan = w.ppViewer1->pageCount(); });
            other.start(1);
        },
        [](TCF_Preview7&) {}));
    EXPECT_GE(pagesWhenTimerRan, 1);
    EXPECT_LT(pagesWhenTimerRan, kPages);
}

// Closing the window while pages are still to come ends the production there.
TEST(Preview, ClosingStopsTheProduction) {
    StreamedReport report;
    EXPECT_TRUE(runStreamed(
        report, [](TCF_Preview7& w) { w.close(); }, [](TCF_Preview7&) {}));
    EXPECT_FALSE(report.alive);
    EXPECT_EQ(report.nextCalls, 1);
}

// "Cancelar" on the production's progress stops it: the pages so far stay, the status says
// the production was cancelled, the window stays usable and does not start it again.
TEST(Preview, CancellingTheProductionKeepsThePagesSoFar) {
    WorkProgress::setShowAfterMs(0);
    StreamedReport report;
    report.pageMs = 40;
    int pages = -1;
    QString status;
    bool aliveAfter = true;
    int shownAfterNext = 0;
    EXPECT_TRUE(runStreamed(
        report,
        [&](TCF_Preview7& w) {
            auto* progress = w.findChild<QProgressDialog*>();
            ASSERT_TRUE(progress && progress->isVisible());
            for (auto* button : progress->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancelar")) button->click();
            QTimer::singleShot(300, &w, [&] {
                pages = w.ppViewer1->pageCount();
                status = w.L_Status->text();
                aliveAfter = report.alive;
                w.NumEdit1->setFocus();  // the focus gain that first started the production
                QTest::mouseClick(w.SpeedButton5, Qt::LeftButton);
                shownAfterNext = w.ppViewer1->absolutePageNo();
                QTimer::singleShot(50, &w, [&] { w.close(); });
            });
        },
        [](TCF_Preview7&) {}));
    WorkProgress::setShowAfterMs(500);
    EXPECT_FALSE(aliveAfter);
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, kPages);
    EXPECT_TRUE(status.endsWith(QStringLiteral("(geração cancelada)"))) << status.toStdString();
    EXPECT_EQ(shownAfterNext, std::min(2, pages));
    EXPECT_EQ(report.produced, 1) << "not produced again";
}

// "Imprime" while pages are still to come produces them with a progress of its own;
// "Cancelar" there stops the production and prints nothing.
TEST(Preview, CancellingThePagesBeforeAPrintPrintsNothing) {
    WorkProgress::setShowAfterMs(0);
    StreamedReport report;
    report.pageMs = 60;  // a slice of pages at a time, then the progress
    int pages = -1;
    QString status;
    EXPECT_TRUE(runStreamed(
        report,
        [&](TCF_Preview7& w) {
            QTimer::singleShot(0, &w, [&w] {
                for (auto* progress : w.findChildren<QProgressDialog*>())
                    if (progress->isVisible() && progress->isModal())
                        for (auto* button : progress->findChildren<QPushButton*>())
                            if (button->text() == QStringLiteral("Cancelar")) button->click();
            });
            w.B_Imprime->click();
            pages = w.ppViewer1->pageCount();
            status = w.L_Status->text();
            w.close();
        },
        [](TCF_Preview7&) {}));
    WorkProgress::setShowAfterMs(500);
    EXPECT_TRUE(report.printedPages.isEmpty()) << report.printedPages.size();
    EXPECT_LT(pages, kPages);
    EXPECT_TRUE(status.endsWith(QStringLiteral("(geração cancelada)"))) << status.toStdString();
}

}  // namespace

TEST(PageViewGeometry, ScaleForEachZoomChoice) {
    const QSizeF a4(297, 210);
    const QSize view(1000, 700);
    const double real = 96 / 25.4;
    struct Case {
        ZoomChoice zoom;
        double pxPerMm;
    };
    for (const Case& c : std::vector<Case>{{{ZoomSetting::PageWidth, 0}, 940.0 / 297},
                                           {{ZoomSetting::WholePage, 0}, 640.0 / 210},
                                           {{ZoomSetting::Percentage, 100}, real},
                                           {{ZoomSetting::Percentage, 150}, 1.5 * real}}) {
        const PageViewGeometry g = pageViewGeometry(a4, view, c.zoom, real, 30);
        EXPECT_NEAR(g.pxPerMm, c.pxPerMm, 1e-9);
        EXPECT_EQ(g.contentSize, g.pageSize + QSize(60, 60));
    }
}

TEST(Preview, OpeningProducesThePagesOnceAndShowsPageOne) {
    TinyReport report;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        EXPECT_EQ(w.ppViewer1->pageCount(), kPages);
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(w.NumEdit1->text(), "1");
        EXPECT_TRUE(w.NumEdit1->hasFocus());
        EXPECT_EQ(w.L_Status->text(), w.ppViewer1->status());
        EXPECT_NE(w.L_Status->text(), "...");
        EXPECT_FALSE(w.ListaLotes->isVisible()) << "a layout without outline entries has no list";
        key(Qt::Key_Z, Qt::ControlModifier);
        key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(w.NumEdit1->hasFocus());
    }));
    EXPECT_EQ(report.produced, 1);
}

TEST(Preview, TypedPageIsShownOnEnterAndOnLeavingTheBox) {
    TinyReport report;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        QTest::keyClicks(w.NumEdit1, "5");
        key(Qt::Key_Return);
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), 5);
        EXPECT_EQ(w.NumEdit1->text(), "5");

        w.NumEdit1->selectAll();
        QTest::keyClicks(w.NumEdit1, "3");
        QTest::mouseClick(w.AdrockComboBox1, Qt::LeftButton);
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), 3);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }));
}

TEST(Preview, PageButtonsMoveAndUpdateTheBox) {
    TinyReport report;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        const std::vector<std::pair<TSpeedButton*, const char*>> steps = {
            {w.SpeedButton6, "7"}, {w.SpeedButton4, "6"}, {w.SpeedButton3, "1"},
            {w.SpeedButton5, "2"}, {w.SpeedButton4, "1"}, {w.SpeedButton4, "1"}};
        for (const auto& [button, expected] : steps) {
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(w.NumEdit1->text(), expected) << button->objectName().toStdString();
            EXPECT_EQ(w.ppViewer1->absolutePageNo(), QString(expected).toInt());
        }
    }));
}

TEST(Preview, PageBoxKeysScrollAndPage) {
    TinyReport report;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        w.AdrockComboBox1->setCurrentText("150%");
        emit w.AdrockComboBox1->activated(w.AdrockComboBox1->currentIndex());
        QScrollBar* v = w.ppViewer1->verticalScrollBar();
        ASSERT_GT(v->maximum(), 20 * v->singleStep()) << "the page must need scrolling";
        struct Step {
            int key;
            Qt::KeyboardModifiers mods;
            int page;
            int position;  // -1: the bottom
        };
        const int line = v->singleStep();
        const std::vector<Step> steps = {
            {Qt::Key_Down, {}, 1, line},
            {Qt::Key_Up, {}, 1, 0},
            {Qt::Key_End, {}, 1, -1},
            {Qt::Key_PageDown, {}, 2, 0},  // at the bottom: top of the next page
            {Qt::Key_PageUp, {}, 1, -1},   // at the top: bottom of the previous page
            {Qt::Key_Home, {}, 1, 0},
            {Qt::Key_PageDown, {}, 1, 10 * line},
            {Qt::Key_End, Qt::ControlModifier, kPages, -2},
            {Qt::Key_Home, Qt::ControlModifier, 1, -2},
            {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 1, -1},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
            key(s.key, s.mods);
            EXPECT_EQ(w.ppViewer1->absolutePageNo(), s.page);
            EXPECT_EQ(w.NumEdit1->text(), QString::number(s.page));
            if (s.position != -2) {
                EXPECT_EQ(v->value(), s.position == -1 ? v->maximum() : s.position);
            }
        }
    }));
}

TEST(Preview, ZoomListAppliesTheChoiceAndGivesTheFocusBack) {
    TinyReport report;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        const double pageWidth = w.ppViewer1->pixelsPerMm();
        std::map<QString, double> scales;
        for (int i = 1; i < w.AdrockComboBox1->count(); ++i) {
            key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(w.AdrockComboBox1->hasFocus());
            key(Qt::Key_Down);
            EXPECT_TRUE(w.NumEdit1->hasFocus()) << i;
            scales[w.AdrockComboBox1->currentText()] = w.ppViewer1->pixelsPerMm();
        }
        EXPECT_LE(scales["Página Inteira"], pageWidth);
        EXPECT_DOUBLE_EQ(scales["Tamanho Normal"], scales["100%"]);
        EXPECT_DOUBLE_EQ(scales["50%"] * 3, scales["150%"]);
        EXPECT_DOUBLE_EQ(scales["10%"] * 10, scales["100%"]);
        // Page Down works at once after picking a zoom.
        key(Qt::Key_End);
        key(Qt::Key_PageDown);
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), 2);
    }));
}

TEST(Preview, MenuShortcutsPrintAndCloseFromAnywhere) {
    TinyReport report;
    bool closedByEscape = false;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        key(Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(report.printedPages, QList<int>{kPages});
        key(Qt::Key_Z, Qt::ControlModifier);
        key(Qt::Key_Escape);
        closedByEscape = QTest::qWaitFor([&] { return !w.isVisible(); }, 2000);
    }));
    EXPECT_TRUE(closedByEscape);
}

// "Exporta" sits right of "Imprime", the tool strip's panel moved along; a report that has
// no rows to export says so, and a user who gives up in the dialog exports nothing.
TEST(Preview, ExportaAsksForAFileAndAReportWithoutRowsSaysItCannot) {
    TinyReport report;
    int asked = 0;
    QString answer;
    auto& chooser = TCF_Preview7::exportPathChooser();
    const auto saved = chooser;
    chooser = [&](QWidget*) {
        ++asked;
        return answer;
    };
    QStringList refusals, givingUp;
    QRect exporta, panel;
    QStringList menu;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        exporta = w.B_Exporta->geometry();
        panel = w.findChild<QWidget*>("Panel4")->geometry();
        for (QAction* a : w.PopupMenu1->actions())
            if (!a->isSeparator()) menu << a->objectName() + " " + a->shortcut().toString();
        givingUp = r5::test::messageBoxesDuring([&] { w.B_Exporta->click(); });
        answer = "/tmp/linhas.xlsx";
        refusals = r5::test::messageBoxesDuring([&] { key(Qt::Key_E, Qt::ControlModifier); });
    }));
    chooser = saved;
    EXPECT_EQ(exporta, QRect(138, 2, 65, 50));
    EXPECT_EQ(panel, QRect(211, 2, 543, 50));
    EXPECT_EQ(menu.mid(0, 2), (QStringList{"Imprime1 Ctrl+P", "Exporta1 Ctrl+E"}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(givingUp.isEmpty()) << givingUp.join('|').toStdString();
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals[0].contains("não pode ser exportado")) << refusals[0].toStdString();
    EXPECT_FALSE(QFile::exists("/tmp/linhas.xlsx"));
}

// Printing produces the report again: rows changed after the preview reach the paper;
// the pages on screen stay those of the preview.
TEST(Preview, PrintingProducesTheReportAgain) {
    TinyReport report;
    report.realPrint = true;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("impresso.pdf");
    std::shared_ptr<bool> printed;
    QStringList onScreen;
    EXPECT_TRUE(runPreview(report, [&](TCF_Preview7& w) {
        report.load(1001);
        printed = r5::test::whenPrintDialog(pdf);
        key(Qt::Key_P, Qt::ControlModifier);
        const r5::engine::Page first = w.ppViewer1->pages().page(0);
        for (const auto& item : first.items)
            if (const auto* run = std::get_if<r5::engine::TextRun>(&item)) onScreen << run->text;
    }));
    ASSERT_TRUE(printed && *printed);
    EXPECT_EQ(report.produced, 2);
    EXPECT_EQ(report.printedPages, QList<int>{kPages});
    EXPECT_EQ(onScreen.value(0), "1");
    const QString page1 = r5::test::pdfPageText(pdf, 1);
    EXPECT_TRUE(page1.contains("1001")) << page1.toStdString();
    EXPECT_FALSE(page1.contains(QRegularExpression("(?m)^\\s*1\\s*$"))) << page1.toStdString();
    EXPECT_TRUE(r5::test::pdfPageText(pdf, kPages).contains("1060"));
}

TEST(Preview, FailedProductionIsRetriedOnTheNextFocusGain) {
    TinyReport report;
    report.failuresLeft = 1;
    QString shownError;
    QTimer errorBoxCloser;  // the error box runs its own loop: watch for it from a timer
    QObject::connect(&errorBoxCloser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shownError = box->text();
            box->close();
        }
    });
    errorBoxCloser.start(10);
    EXPECT_TRUE(runPreview(
        report,
        [&](TCF_Preview7& w) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !shownError.isEmpty(); }, 5000));
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
            EXPECT_TRUE(w.NumEdit1->hasFocus());
            EXPECT_FALSE(w.executed());
            EXPECT_EQ(report.produced, 1);
            key(Qt::Key_Z, Qt::ControlModifier);
            key(Qt::Key_G, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.executed(); }, 5000));
            EXPECT_EQ(report.produced, 2);
            EXPECT_EQ(w.NumEdit1->text(), "1");
        },
        false));
    EXPECT_EQ(shownError, "Falha ao gerar o relatório");
}
