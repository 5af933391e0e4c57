// Building a tree from valid UTF-8: leaves cut at character boundaries, piece by piece (large
// texts in slices on several threads), then joined in order and the levels above built
// bottom-up.
#include <algorithm>

#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/text/Parallel.hpp"

namespace korvel {

namespace {

using rope::asInner;
using rope::limits;

// Below this a single thread is faster than starting others.
constexpr std::size_t kParallelBytes = std::size_t{8} << 20;
constexpr std::size_t kBytesPerSlice = std::size_t{4} << 20;

std::vector<NodePtr> cutLeaves(std::string_view s) {
    const std::size_t max = limits().leafMax;
    std::vector<NodePtr> out;
    out.reserve(s.size() / (max - 3) + 1);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t left = s.size() - pos;
        std::size_t len = left <= max ? left : rope::boundaryAtOrBelow(s.data() + pos, left, max);
        out.push_back(rope::makeLeaf(s.substr(pos, len)));
        pos += len;
    }
    return out;
}

// Replaces the short leaf at the end of leaves by its join with next (or with the leaf
// before it when next is null).
void joinShortTail(std::vector<NodePtr> &leaves, const NodePtr &next) {
    NodePtr a = next ? leaves.back() : leaves[leaves.size() - 2];
    NodePtr b = next ? next : leaves.back();
    leaves.resize(leaves.size() - (next ? 1 : 2));
    NodePtr joined = rope::concat(a, b);
    if (joined->height == 0) {
        leaves.push_back(joined);
    } else {
        const rope::Inner &in = asInner(*joined);
        leaves.insert(leaves.end(), in.kids(), in.kids() + in.count);
    }
}

bool isShort(const NodePtr &leaf) {
    return static_cast<std::size_t>(leaf->bytes) < limits().leafMin;
}

NodePtr treeOver(std::vector<NodePtr> leaves) {
    // The last leaf may be short.
    if (leaves.size() >= 2 && isShort(leaves.back()))
        joinShortTail(leaves, nullptr);
    return rope::buildFromLeaves(std::move(leaves));
}

} // namespace

RopePiece RopePiece::fromValidUtf8(std::string_view utf8) {
    RopePiece p;
    p.leaves_ = cutLeaves(utf8);
    return p;
}

void RopePiece::forEachChunk(const std::function<void(std::string_view)> &f) const {
    for (const NodePtr &leaf : leaves_)
        f(rope::asLeaf(*leaf).text());
}

RopeText ropeFromPieces(std::vector<RopePiece> pieces) {
    std::size_t total = 0;
    for (const RopePiece &p : pieces)
        total += p.leaves_.size();
    std::vector<NodePtr> leaves;
    leaves.reserve(total);
    for (RopePiece &p : pieces) {
        std::vector<NodePtr> part = std::move(p.leaves_);
        if (part.empty())
            continue;
        // A piece may end in a short leaf; join it with the next piece's first leaf.
        if (!leaves.empty() && isShort(leaves.back())) {
            joinShortTail(leaves, part.front());
            leaves.insert(leaves.end(), part.begin() + 1, part.end());
        } else {
            leaves.insert(leaves.end(), part.begin(), part.end());
        }
    }
    return RopeText(treeOver(std::move(leaves)));
}

namespace rope {

NodePtr build(std::string_view utf8) {
    if (utf8.size() < kParallelBytes)
        return treeOver(cutLeaves(utf8));
    std::size_t slices = utf8.size() / kBytesPerSlice;
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < slices; ++k)
        cuts.push_back(std::max(cuts.back(), boundaryAtOrBelow(utf8.data(), utf8.size(),
                                                               utf8.size() / slices * k)));
    cuts.push_back(utf8.size());
    std::vector<RopePiece> pieces(slices);
    parallelFor(slices, [&](std::size_t k) {
        pieces[k] = RopePiece::fromValidUtf8(utf8.substr(cuts[k], cuts[k + 1] - cuts[k]));
    });
    return ropeFromPieces(std::move(pieces)).root();
}

} // namespace rope
} // namespace korvel
