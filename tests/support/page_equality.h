/*
 * Google Test predicates that compare produced pages exactly. Each double is compared by its bit
 * pattern, so no tolerance applies. `difference` walks one primitive field by field and returns
 * the first that differs. `samePage` checks a page's size, then its primitives in order, then its
 * outline marks. `samePages` first checks page count, margins and title, then compares each page
 * and prefixes the failure with its 1-based number.
 */
#pragma once
// Exact comparison of produced pages: every number to the last bit, every text, font,
// colour and picture; a failure names the page, the primitive and the field.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "reportengine/page_store.h"

namespace r5::test {

namespace page_equality {

inline bool same(double a, double b) {
    // Comparing bits makes 0.0 and -0.0 differ and makes a NaN equal to a NaN with the same bits,
    // unlike `==`.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same(QPointF a, QPointF b) { return same(a.x(), b.x()) && same(a.y(), b.y()); }
inline bool same(const QRectF& a, const QRectF& b) {
    // A rectangle is compared by its top-left corner and its size, field by field.
    return same(a.topLeft(), b.topLeft()) && same(a.width(), b.width()) &&
           same(a.height(), b.height());
}
inline bool same(QSizeF a, QSizeF b) {
    return same(a.width(), b.width()) && same(a.height(), b.height());
}

// The first field in which two primitives differ, or empty.
inline std::string difference(const r5::engine::Primitive& a, const r5::engine::Primitive& b) {
    using namespace r5::engine;
    // Different alternatives end the comparison here, so each branch below can read `b` as the
    // same alternative as `a`.
    if (a.index() != b.index()) return "kind";
    if (const auto* t = std::get_if<TextRun>(&a)) {
        const auto& u = std::get<TextRun>(b);
        if (!same(t->box, u.box)) return "text box";
        if (!same(t->origin, u.origin)) return "text origin";
        if (t->text != u.text) return "text";
        if (t->font != u.font) return "font";
        if (t->colour != u.colour) return "text colour";
        if (t->alignment != u.alignment) return "alignment";
        if (t->clipped != u.clipped) return "clipped";
    } else if (const auto* l = std::get_if<Line>(&a)) {
        const auto& m = std::get<Line>(b);
        if (!same(l->from, m.from) || !same(l->to, m.to)) return "line ends";
        if (!same(l->width, m.width)) return "line width";
        if (l->colour != m.colour) return "line colour";
    } else if (const auto* r = std::get_if<Rect>(&a)) {
        const auto& s = std::get<Rect>(b);
        if (!same(r->box, s.box)) return "box";
        if (r->border != s.border) return "border";
        if (!same(r->borderWidth, s.borderWidth)) return "border width";
        if (r->fill != s.fill) return "fill";
    } else {
        const auto& i = std::get<Image>(a);
        const auto& j = std::get<Image>(b);
        if (!same(i.target, j.target)) return "image target";
        if (i.image != j.image) return "image";
    }
    return {};
}

}  // namespace page_equality

inline ::testing::AssertionResult samePage(const r5::engine::Page& a, const r5::engine::Page& b) {
    // The counts are checked before the loop, so indexing `b.items` stays in range.
    if (!page_equality::same(a.size, b.size)) return ::testing::AssertionFailure() << "size";
    if (a.items.size() != b.items.size())
        return ::testing::AssertionFailure()
               << a.items.size() << " primitives against " << b.items.size();
    // Primitives are compared by position, so the same primitives in a different order fail at the
    // first mismatch.
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (const std::string d = page_equality::difference(a.items[i], b.items[i]); !d.empty())
            return ::testing::AssertionFailure() << "primitive " << i << ": " << d;
    if (a.marks.size() != b.marks.size())
        return ::testing::AssertionFailure()
               << a.marks.size() << " outline marks against " << b.marks.size();
    // Marks match when their title, their bitwise `y` and their level all agree.
    for (std::size_t i = 0; i < a.marks.size(); ++i)
        if (a.marks[i].title != b.marks[i].title ||
            !page_equality::same(a.marks[i].y, b.marks[i].y) ||
            a.marks[i].level != b.marks[i].level)
            return ::testing::AssertionFailure() << "outline mark " << i;
    return ::testing::AssertionSuccess();
}

// Every page of `pages` equal to the document's, with its margins and title.
inline ::testing::AssertionResult samePages(const r5::engine::PageSource& pages,
                                            const r5::engine::Document& doc) {
    // The counts are checked first, so `doc.pages` is indexed only within range.
    if (pages.pageCount() != doc.pageCount())
        return ::testing::AssertionFailure()
               << pages.pageCount() << " pages against " << doc.pageCount();
    if (pages.margins() != doc.margins || pages.title() != doc.title)
        return ::testing::AssertionFailure() << "margins or title";
    for (int p = 0; p < doc.pageCount(); ++p) {
        // The size the source reports for a page is checked separately from the size stored in the
        // page it returns.
        if (!page_equality::same(pages.pageSize(p), doc.pages[std::size_t(p)].size))
            return ::testing::AssertionFailure() << "page " << p + 1 << ": size";
        if (auto r = samePage(pages.page(p), doc.pages[std::size_t(p)]); !r)
            return ::testing::AssertionFailure() << "page " << p + 1 << ": " << r.message();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace r5::test
