// Pages kept in the compact store come back exactly as they were appended.
#include "reportengine/page_store.h"

#include <gtest/gtest.h>

#include <limits>

#include "reportengine/fonts.h"
#include "support/page_equality.h"

using namespace r5::engine;
using r5::test::samePage;
using r5::test::samePages;

namespace {

// Builds a text run with the same box and origin in every case, so cases differ only in text,
// alignment, clipping, colour and boldness.
TextRun run(QString text, Qt::Alignment alignment, bool clipped, QColor colour = Qt::black,
            bool bold = false) {
    TextRun t;
    // Fractions such as 20/3 and 12.7 + 1e-9 have long binary expansions, and the tests expect
    // them back bit for bit rather than rounded.
    t.box = QRectF(10.25, 20.0 / 3.0, 40.1, 4.2);
    t.origin = QPointF(12.7 + 1e-9, 20.0 / 3.0 + 3.3);
    t.text = std::move(text);
    FontSpec spec;
    spec.bold = bold;
    t.font = makeReportFont(spec);
    t.colour = colour;
    t.alignment = alignment;
    t.clipped = clipped;
    return t;
}

// A two-pixel picture with a different colour on each side, so a stored copy with its pixels
// swapped or lost would not compare equal; each call builds a new image with the same pixels.
QImage picture() {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(200, 10, 10));
    image.setPixel(1, 0, qRgb(10, 10, 200));
    return image;
}

struct Case {
    const char* name;
    Primitive item;
};

// One primitive of each kind plus edge values: empty and 20000-character text, negative zero, NaN
// and infinity, 1e300, a negative width, and invalid colours for an absent border or fill.
std::vector<Case> cases() {
    return {
        {"text left", run(QStringLiteral("Lote 12"), Qt::AlignLeft, false)},
        {"text right clipped",
         run(QStringLiteral("1.234,50"), Qt::AlignRight, true, Qt::red, true)},
        {"text centred", run(QStringLiteral("Página 3"), Qt::AlignHCenter, false)},
        {"text aligned on two axes",
         run(QStringLiteral("Habilitação:"), Qt::AlignRight | Qt::AlignVCenter, false)},
        {"empty text", run(QString(), Qt::AlignLeft, false)},
        {"long text", run(QString(20000, QChar(u'ç')), Qt::AlignLeft, true)},
        {"line", Line{QPointF(6.35, 30.0), QPointF(290.65, 30.0)}},
        {"thick coloured line",
         Line{QPointF(-0.0, 0.1 + 0.2), QPointF(0.3, 1e300), 0.5, QColor(1, 2, 3, 4)}},
        {"box with border and fill", Rect{QRectF(5, 6, 7, 8), Qt::blue, 0.2, Qt::yellow}},
        {"box with border only", Rect{QRectF(5, 6, 7, 8), Qt::black, 0.3, QColor()}},
        {"box with fill only", Rect{QRectF(0.0, -0.0, 7, 8), QColor(), 0.0, QColor(9, 9, 9)}},
        {"box with neither", Rect{QRectF(5, 6, -7, 8), QColor(), 0.0, QColor()}},
        {"not a number", Line{QPointF(std::numeric_limits<double>::quiet_NaN(), 1.0),
                              QPointF(std::numeric_limits<double>::infinity(), 2.0)}},
        {"image", Image{QRectF(100, 20, 32, 16), picture()}},
    };
}

// Pages default to 297 x 210; the mixed test also uses 210 x 297, so a store that swapped width
// and height would fail.
Page pageOf(std::vector<Primitive> items, QSizeF size = {297.0, 210.0}) {
    Page page;
    page.size = size;
    page.items = std::move(items);
    return page;
}

}  // namespace

// Each case gets a fresh store holding a one-item page, so a failure points at a single kind of
// primitive.
TEST(PageStore, EachKindOfPrimitiveComesBackExactly) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        PageStore store;
        const Page page = pageOf({c.item});
        store.append(page);
        ASSERT_EQ(store.pageCount(), 1);
        EXPECT_TRUE(samePage(store.page(0), page));
    }
}

// Primitives that repeat some fields of the one before them, in several orders and kinds
// interleaved, over pages of different sizes.
TEST(PageStore, PagesOfMixedPrimitivesComeBackExactly) {
    const std::vector<Case> all = cases();
    Document doc;
    doc.margins = QMarginsF(6.35, 5, 6.35, 5.5);
    doc.title = QStringLiteral("Rastreabilidade");
    std::vector<Primitive> items;
    for (const Case& c : all) items.push_back(c.item);
    // Four pages: every case in order, the same items reversed on a turned page, each item twice
    // in a row, and one page with no items.
    doc.pages.push_back(pageOf(items));
    std::vector<Primitive> reversed(items.rbegin(), items.rend());
    doc.pages.push_back(pageOf(reversed, QSizeF(210.0, 297.0)));
    std::vector<Primitive> twice;
    for (const Primitive& item : items) {
        twice.push_back(item);
        twice.push_back(item);
    }
    doc.pages.push_back(pageOf(twice));
    doc.pages.push_back(pageOf({}));
    // Outline entries travel with their pages; the second and fourth pages have none.
    doc.pages[0].marks = {{QStringLiteral("Lote 1 - João"), 26.75, 0},
                          {QStringLiteral("Lote 2"), 20.0 / 3.0, 1}};
    doc.pages[2].marks = {{QStringLiteral("Resumo Geral"), 0.1 + 0.2, 0}};

    const PageStore store(doc);
    EXPECT_TRUE(samePages(store, doc));
    EXPECT_EQ(store.pageSize(1), QSizeF(210.0, 297.0));
    // Marks of all pages come back in one list in page order, each with its page index: two from
    // page 0, then one from page 2.
    ASSERT_EQ(store.marks().size(), 3u);
    EXPECT_EQ(store.marks()[1].page, 0);
    EXPECT_EQ(store.marks()[1].mark, doc.pages[0].marks[1]);
    EXPECT_EQ(store.marks()[2].page, 2);
    EXPECT_EQ(store.marks()[2].mark, doc.pages[2].marks[0]);

    // Appending one page at a time keeps the earlier pages as they were.
    PageStore growing;
    growing.setMargins(doc.margins);
    growing.setTitle(doc.title);
    // Starts with no pages and the same margins and title, then grows alongside the store so each
    // step compares like with like.
    Document sofar{{}, doc.margins, doc.title};
    for (const Page& page : doc.pages) {
        growing.append(page);
        sofar.pages.push_back(page);
        EXPECT_TRUE(samePages(growing, sofar));
    }
    // The moved-to store must still hold all four pages.
    PageStore moved = std::move(growing);
    EXPECT_TRUE(samePages(moved, doc));
}

// Texts, numbers, fonts, colours and pictures are kept once however many pages repeat them.
TEST(PageStore, RepeatedContentIsKeptOnce) {
    std::vector<Primitive> items;
    for (const Case& c : cases()) items.push_back(c.item);
    PageStore store;
    store.append(pageOf(items));
    // Counts after one page are the baseline; further identical pages must not raise them.
    const PageStore::Usage first = store.usage();
    for (int i = 0; i < 200; ++i) {
        // A picture made anew with the same pixels is the same picture.
        items.back() = Image{QRectF(100, 20, 32, 16), picture()};
        store.append(pageOf(items));
    }
    const PageStore::Usage after = store.usage();
    // One page plus 200 more gives 201, and the last of them is index 200.
    EXPECT_EQ(store.pageCount(), 201);
    EXPECT_EQ(after.numbers, first.numbers);
    EXPECT_EQ(after.texts, first.texts);
    EXPECT_EQ(after.textChars, first.textChars);
    // Two fonts because run() makes one bold text among plain ones; one image because each fresh
    // picture() has the same pixels.
    EXPECT_EQ(after.fonts, 2u);
    EXPECT_EQ(after.images, 1u);
    EXPECT_EQ(after.colours, first.colours);
    EXPECT_TRUE(samePage(store.page(200), pageOf(items)));
}
