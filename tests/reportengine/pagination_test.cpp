// Page breaks as a function of block heights and page space: one table of cases.
#include "reportengine/pagination.h"

#include <gtest/gtest.h>

using r5::engine::FlowBlock;
using r5::engine::paginate;

namespace {

// What one placed block should get: its zero-based page, its top offset within that page's body,
// and whether it opens its page (the first page's first block does not).
struct Expected {
    int page;
    double top;
    bool opensPage;
};

struct Case {
    const char* name;
    double body;
    std::vector<FlowBlock> blocks;
    std::vector<Expected> expected;
};

// Plain block of height h. Each helper below differs in one field: newPage asks for a break before
// the block, reprint gives the space r that reprinted content takes above it on a new page, and
// trailing marks space that is cut at a page end.
FlowBlock b(double h) { return FlowBlock{h, false, 0.0, false}; }
FlowBlock newPage(double h) { return FlowBlock{h, true, 0.0, false}; }
FlowBlock reprint(double h, double r) { return FlowBlock{h, false, r, false}; }
FlowBlock trailing(double h) { return FlowBlock{h, false, 0.0, true}; }

TEST(Pagination, TableOfCases) {
    // In "reprint counts toward the space", 95 + 85 overflows, so the second block opens page 1 at
    // 10 and ends at 95; the third, 95 + 10 > 100, opens page 2, again at 10.
    const std::vector<Case> cases = {
        {"all fit", 100, {b(10), b(10), b(10)}, {{0, 0, false}, {0, 10, false}, {0, 20, false}}},
        {"exact fit stays", 100, {b(50), b(50)}, {{0, 0, false}, {0, 50, false}}},
        {"decimal sums fit",
         99.9,
         {b(33.3), b(33.3), b(33.3)},
         {{0, 0, false}, {0, 33.3, false}, {0, 66.6, false}}},
        {"overflow breaks",
         100,
         {b(40), b(40), b(40)},
         {{0, 0, false}, {0, 40, false}, {1, 0, true}}},
        {"new page ignored on an empty page",
         100,
         {newPage(10), b(10)},
         {{0, 0, false}, {0, 10, false}}},
        {"new page breaks after content",
         100,
         {b(10), newPage(10), b(10)},
         {{0, 0, false}, {1, 0, true}, {1, 10, false}}},
        {"reprinted headers above the moved block",
         100,
         {b(60), reprint(60, 10), reprint(20, 10)},
         {{0, 0, false}, {1, 10, true}, {1, 70, false}}},
        {"reprint counts toward the space",
         100,
         {b(95), reprint(85, 10), reprint(10, 10)},
         {{0, 0, false}, {1, 10, true}, {2, 10, true}}},
        {"too tall first block stays", 100, {b(150), b(10)}, {{0, 0, false}, {1, 0, true}}},
        {"too tall block moves once",
         100,
         {b(10), b(150), b(10)},
         {{0, 0, false}, {1, 0, true}, {2, 0, true}}},
        {"trailing space is cut, never breaks",
         100,
         {b(90), trailing(20), b(5)},
         {{0, 0, false}, {0, 90, false}, {1, 0, true}}},
        {"trailing space that fits is kept",
         100,
         {b(50), trailing(20), b(25)},
         {{0, 0, false}, {0, 50, false}, {0, 70, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = paginate(c.blocks, c.body);
        ASSERT_EQ(placed.size(), c.expected.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(placed[i].page, c.expected[i].page);
            // Tops are compared within 1e-9 because sums like 33.3 + 33.3 are not exact in binary.
            EXPECT_NEAR(placed[i].top, c.expected[i].top, 1e-9);
            EXPECT_EQ(placed[i].opensPage, c.expected[i].opensPage);
        }
    }
}

}  // namespace
