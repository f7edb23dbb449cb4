// The preview's list of lots over the real report of a generated day: one entry per lot in
// the report's order, then the two summaries; choosing an entry shows where it starts; the
// selection follows the page shown.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "forms/page_viewer.h"
#include "forms/preview_source.h"
#include "forms/preview_window.h"
#include "forms/speed_button.h"
#include "reports/demo_day.h"
#include "reports/window_test_util.h"

using r5::forms::PageViewer;
using r5::forms::TCF_Preview7;

namespace r5::reports::test {
namespace {

class DaySource : public r5::forms::PreviewSource {
  public:
    explicit DaySource(R5Report& report) : report_(report) {}
    r5::engine::Document produce() override { return report_.produce(); }

  private:
    R5Report& report_;
};

// The lots in the report's order as the model has them: "Lote <sequence> - <farmer>".
QStringList lotTitles(RastreabilidadeModel& model) {
    r5::data::Dataset& rows = model.cds_Relatorio();
    const int sequence = rows.fieldByName("SEQUENCIA").index();
    const int farmer = rows.fieldByName("PECUARISTA").index();
    QStringList titles;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString title = QStringLiteral("Lote %1 - %2")
                                  .arg(rows.value(r, sequence).toString(),
                                       rows.value(r, farmer).toString().simplified());
        if (titles.isEmpty() || titles.back() != title) titles << title;
    }
    return titles;
}

// The first page (1-based) whose lot header shows `sequence`.
int firstPageOfLot(const r5::engine::PageSource& pages, const QString& sequence) {
    for (int p = 0; p < pages.pageCount(); ++p)
        if (textRightOf(pages.page(p), QStringLiteral("Lote:")).trimmed() == sequence) return p + 1;
    return 0;
}

QStringList entries(const QListWidget& list) {
    QStringList texts;
    for (int r = 0; r < list.count(); ++r) texts << list.item(r)->text();
    return texts;
}

void click(QListWidget& list, int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(row)).center());
}

TEST(PreviewOutline, LotsThenSummariesChosenAndFollowed) {
    DemoDay day(1200, false, QStringLiteral("Conceição "));
    DaySource source(day.report);
    const QStringList lots = lotTitles(day.model);
    ASSERT_GE(lots.size(), 4);

    TCF_Preview7 w;
    bool ran = false;
    QTimer::singleShot(0, &w, [&] {
        ran = true;
        w.activateWindow();
        (void)QTest::qWaitForWindowActive(&w);
        const auto close = qScopeGuard([&] { w.close(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.executed(); }, 20000));
        auto* list = w.findChild<QListWidget*>(QStringLiteral("ListaLotes"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->isVisible());
        EXPECT_NEAR(list->width(), 220, 40);
        PageViewer& viewer = *w.ppViewer1;
        const QStringList summaries{"Resumo Geral", "Resumo por Faixa Idade"};
        EXPECT_EQ(entries(*list), lots + summaries);
        EXPECT_EQ(list->currentRow(), 0) << "page 1 shows the first lot";
        EXPECT_EQ(viewer.verticalScrollBar()->value(), 0) << "arriving entries move nothing";

        // The third lot: its first page, its header at the top of the view (at a zoom where
        // the page scrolls).
        viewer.setZoomPercentage(150);
        const QString third = lots[2].section(u' ', 1, 1);
        const int thirdPage = firstPageOfLot(viewer.pages(), third);
        ASSERT_GT(thirdPage, 1);
        click(*list, 2);
        EXPECT_EQ(viewer.absolutePageNo(), thirdPage);
        EXPECT_EQ(list->currentRow(), 2);
        const double top = viewer.pages().marks()[2].mark.y;
        ASSERT_GT(viewer.verticalScrollBar()->maximum(), top * viewer.pixelsPerMm());
        EXPECT_LE(
            std::abs(viewer.pageRect().top() + top * viewer.pixelsPerMm() - PageViewer::kDeadSpace),
            1.0);

        // Going to a page selects the last entry starting on or before it.
        const int fourthPage = firstPageOfLot(viewer.pages(), lots[3].section(u' ', 1, 1));
        const int lastPage = viewer.pageCount();
        const struct {
            int page;
            int row;
        } cases[] = {
            {1, 0},
            {thirdPage + 1 < fourthPage ? thirdPage + 1 : thirdPage, 2},
            {fourthPage, 3},
            {lastPage, int(lots.size()) + 1},
        };
        for (const auto& c : cases) {
            viewer.gotoPage(c.page);
            EXPECT_EQ(list->currentRow(), c.row) << "page " << c.page;
        }
        w.SpeedButton3->click();  // first page
        EXPECT_EQ(list->currentRow(), 0);
        // The keys move through the list and the pages with it.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(viewer.absolutePageNo(), viewer.pages().marks()[1].page + 1);
        // Both summaries start on the last page: the one chosen stays chosen there.
        ASSERT_EQ(viewer.pages().marks().back().page, viewer.pages().marks()[lots.size()].page);
        click(*list, int(lots.size()));
        EXPECT_EQ(viewer.absolutePageNo(), lastPage);
        EXPECT_EQ(list->currentRow(), int(lots.size()));
    });
    w.Execute(source);
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace r5::reports::test
