#include "reportengine/pagination.h"

#include <algorithm>

namespace r5::engine {

namespace {
// Heights come from sums of decimal millimetres; ignore rounding dust.
constexpr double kEpsilon = 1e-6;
}  // namespace

bool PageFlow::fitsOnFreshPage(double height, double reprintHeight) const {
    return reprintHeight + height <= body_ + kEpsilon;
}

Placement PageFlow::place(const FlowBlock& block) {
    Placement p;
    if (block.collapsible) {
        p.page = page_;
        p.top = y_;
        p.height = std::clamp(body_ - y_, 0.0, block.height);
        y_ += p.height;
        return p;
    }
    const bool overflows = y_ + block.height > body_ + kEpsilon;
    // A block already first on its page stays there even when too tall: no endless breaks.
    if (!empty_ && (block.newPage || overflows)) {
        ++page_;
        y_ = block.reprintHeight;
        p.opensPage = true;
    }
    p.page = page_;
    p.top = y_;
    p.height = block.height;
    y_ += block.height;
    empty_ = false;
    return p;
}

std::vector<Placement> paginate(std::span<const FlowBlock> blocks, double bodyHeight) {
    PageFlow flow(bodyHeight);
    std::vector<Placement> out;
    out.reserve(blocks.size());
    for (const FlowBlock& b : blocks) out.push_back(flow.place(b));
    return out;
}

}  // namespace r5::engine
