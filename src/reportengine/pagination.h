#pragma once
// Where the blocks of a report fall on its pages: a pure function of block
// heights and the page space, so the rules are tested without painting.
#include <span>
#include <vector>

namespace r5::engine {

// A piece of the report that never splits across pages (a band, a sub-report block).
struct FlowBlock {
    double height = 0.0;         // mm
    bool newPage = false;        // starts a new page unless the page holds nothing yet
    double reprintHeight = 0.0;  // headers printed above it when it opens a further page
    bool collapsible = false;    // trailing space: cut at the page end, never breaks a page
};

struct Placement {
    int page = 0;            // zero-based
    double top = 0.0;        // mm from the top of the page body
    double height = 0.0;     // as placed (a collapsible block may be cut)
    bool opensPage = false;  // a break happened just before it (not for the first page)
};

// The incremental form that production drives block by block.
class PageFlow {
  public:
    explicit PageFlow(double bodyHeight) : body_(bodyHeight) {}

    Placement place(const FlowBlock& block);
    // True when a block of `height` fits on a page that starts with `reprintHeight` of headers.
    bool fitsOnFreshPage(double height, double reprintHeight) const;
    double bodyHeight() const { return body_; }
    int page() const { return page_; }

  private:
    double body_;
    int page_ = 0;
    double y_ = 0.0;
    bool empty_ = true;  // nothing but reprinted headers on the page yet
};

std::vector<Placement> paginate(std::span<const FlowBlock> blocks, double bodyHeight);

}  // namespace r5::engine
