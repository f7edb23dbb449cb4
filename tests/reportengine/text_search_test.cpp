// Finding text in stored pages: case and accents ignored, reading order, pages added later,
// and where a match lies on its run.
#include "reportengine/text_search.h"

#include <gtest/gtest.h>

#include "reportengine/fonts.h"
#include "reportengine/text_layout.h"

using namespace r5::engine;

namespace {

// Builds a page whose item 0 is a short rule line, so text runs start at item index 1. The runs
// are stacked 5 mm apart from y = 10, each in an 80 × 4 mm box at x = 20, with its origin 3 mm
// below the box top.
Page textPage(const QStringList& texts) {
    Page page;
    Line rule;
    rule.to = QPointF(10, 0);
    // The rule is why match item indices start at 1: the second text given becomes item 2.
    page.items.emplace_back(rule);
    double y = 10;
    for (const QString& text : texts) {
        TextRun t;
        t.box = QRectF(20, y, 80, 4);
        t.origin = QPointF(20, y + 3);
        t.text = text;
        t.font = makeReportFont(FontSpec{});
        page.items.emplace_back(std::move(t));
        y += 5;
    }
    return page;
}

TEST(TextSearch, FoldingIgnoresCaseAndAccentsAndKeepsPositions) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"JOÃO", "joao"},
        {"Situação", "situacao"},
        {"Não Conforme", "nao conforme"},
        {"ÇÉÍÕÜ àèìòù", "ceiou aeiou"},
        {"000123-BR", "000123-br"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(foldForSearch(text), QString::fromUtf8(c.folded)) << c.text;
        // Folding must keep the length, so an offset into the folded text is also an offset into
        // the printed text. For example, "JOÃO" (4 characters) folds to "joao" (4 characters).
        EXPECT_EQ(foldForSearch(text).size(), text.size()) << c.text;
    }
}

TEST(TextSearch, MatchesInReadingOrderOnPagesSoFarAndLater) {
    PageStore store;
    store.append(textPage({"Lote: 1", "Pecuarista: JOÃO DA SILVA", "Não Conforme"}));
    store.append(textPage({"nada aqui"}));
    TextFinder finder;
    finder.setQuery(QStringLiteral("joao"));
    EXPECT_TRUE(finder.scan(store));
    ASSERT_EQ(finder.matches().size(), 1u);
    // Traced: page 0, item 2 ("Pecuarista: JOÃO DA SILVA"), start 12 (the length of "Pecuarista:
    // "), length 4. Page 1 has no match.
    EXPECT_EQ(finder.matches()[0], (TextMatch{0, 2, 12, 4}));

    // Two occurrences in one run, and a page appended after the first scan.
    store.append(textPage({"joão e JOAO", "0001234"}));
    EXPECT_TRUE(finder.scan(store));
    ASSERT_EQ(finder.matches().size(), 3u);
    // "joão e " is 7 characters, so the second occurrence in the same run starts at 7. Only page 2
    // was scanned again.
    EXPECT_EQ(finder.matches()[1], (TextMatch{2, 1, 0, 4}));
    EXPECT_EQ(finder.matches()[2], (TextMatch{2, 1, 7, 4}));
    // A scan with no pages appended since the last one finds nothing new and returns false.
    EXPECT_FALSE(finder.scan(store)) << "nothing new to search";

    // Leading zeros as printed; a new query starts again from the first page.
    finder.setQuery(QStringLiteral("0001234"));
    // Leading zeros are matched as printed. "0001234" occurs only as item 2 of page 2.
    finder.scan(store);
    ASSERT_EQ(finder.matches().size(), 1u);
    EXPECT_EQ(finder.matches()[0], (TextMatch{2, 2, 0, 7}));

    finder.setQuery(QStringLiteral("não conforme"));
    finder.scan(store);
    EXPECT_EQ(finder.matches().size(), 1u);
    finder.setQuery(QStringLiteral("inexistente"));
    EXPECT_FALSE(finder.scan(store));
    finder.setQuery({});
    // An empty query matches nothing and leaves the match list empty.
    EXPECT_FALSE(finder.scan(store));
    EXPECT_TRUE(finder.matches().empty());

    // Another store is searched from its start.
    PageStore other;
    other.append(textPage({"JOAO"}));
    finder.setQuery(QStringLiteral("joao"));
    // Switching stores restarts from page 0, even with the same finder.
    finder.scan(other);
    ASSERT_EQ(finder.matches().size(), 1u);
    EXPECT_EQ(finder.matches()[0].page, 0);
}

TEST(TextSearch, MatchRectSpansTheMatchedCharacters) {
    const Page page = textPage({"Pecuarista: JOÃO"});
    // Item 1 is the only run, since item 0 is the rule.
    const auto& run = std::get<TextRun>(page.items[1]);
    // A whole-run rectangle starts at the origin, not the box left. Its width is the measured text
    // width, and its height is the box's height.
    const QRectF whole = matchRect(run, 0, int(run.text.size()));
    EXPECT_DOUBLE_EQ(whole.left(), run.origin.x());
    EXPECT_NEAR(whole.width(), textWidthMm(run.font, run.text), 1e-9);
    EXPECT_EQ(whole.top(), run.box.top());
    EXPECT_EQ(whole.height(), run.box.height());
    // The left edge sits at the origin plus the width of the 12 characters before the match. The
    // match ends the run, so its right edge equals the whole run's right edge.
    const QRectF name = matchRect(run, 12, 4);
    EXPECT_NEAR(name.left(), run.origin.x() + textWidthMm(run.font, QStringLiteral("Pecuarista: ")),
                1e-9);
    EXPECT_NEAR(name.right(), whole.right(), 1e-6);
}

}  // namespace
