// Building a tree from valid UTF-8: leaves cut at character boundaries, piece by piece (large
// texts in slices on several threads), then joined in order and the levels above built
// bottom-up. Private to platform/rope.
#pragma once

#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/rope/RopeTree.hpp"
#include "platform/text/Parallel.hpp"

#include <algorithm>
#include <vector>

namespace korvel {

namespace rope {

// Below this a single thread is faster than starting others.
inline constexpr std::size_t kParallelBytes = std::size_t{8} << 20;
inline constexpr std::size_t kBytesPerSlice = std::size_t{4} << 20;

template <class Caps> std::vector<NodePtr> cutLeaves(std::string_view s) {
    constexpr std::size_t max = Caps::leafMax;
    std::vector<NodePtr> out;
    out.reserve(s.size() / (max - 3) + 1);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t left = s.size() - pos;
        std::size_t len = left <= max ? left : boundaryAtOrBelow(s.data() + pos, left, max);
        out.push_back(makeLeaf(s.substr(pos, len)));
        pos += len;
    }
    return out;
}

// Replaces the short leaf at the end of leaves by its join with next (or with the leaf
// before it when next is null).
template <class Caps> void joinShortTail(std::vector<NodePtr> &leaves, const NodePtr &next) {
    NodePtr a = next ? leaves.back() : leaves[leaves.size() - 2];
    NodePtr b = next ? next : leaves.back();
    leaves.resize(leaves.size() - (next ? 1 : 2));
    NodePtr joined = Tree<Caps>::concat(a, b);
    if (joined->height == 0) {
        leaves.push_back(joined);
    } else {
        const Inner<Caps> &in = asInner<Caps>(*joined);
        leaves.insert(leaves.end(), in.kids(), in.kids() + in.count);
    }
}

template <class Caps> bool isShort(const NodePtr &leaf) {
    return static_cast<std::size_t>(leaf->bytes) < Caps::leafMin;
}

template <class Caps> NodePtr treeOver(std::vector<NodePtr> leaves) {
    // The last leaf may be short.
    if (leaves.size() >= 2 && isShort<Caps>(leaves.back()))
        joinShortTail<Caps>(leaves, nullptr);
    return Tree<Caps>::buildFromLeaves(std::move(leaves));
}

// Builds a tree over valid UTF-8 in linear time.
template <class Caps> NodePtr build(std::string_view utf8) {
    if (utf8.size() < kParallelBytes)
        return treeOver<Caps>(cutLeaves<Caps>(utf8));
    std::size_t slices = utf8.size() / kBytesPerSlice;
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < slices; ++k)
        cuts.push_back(std::max(
            cuts.back(), boundaryAtOrBelow(utf8.data(), utf8.size(), utf8.size() / slices * k)));
    cuts.push_back(utf8.size());
    std::vector<BasicRopePiece<Caps>> pieces(slices);
    parallelFor(slices, [&](std::size_t k) {
        pieces[k] =
            BasicRopePiece<Caps>::fromValidUtf8(utf8.substr(cuts[k], cuts[k + 1] - cuts[k]));
    });
    return ropeFromPieces(std::move(pieces)).root();
}

} // namespace rope

template <class Caps>
BasicRopePiece<Caps> BasicRopePiece<Caps>::fromValidUtf8(std::string_view utf8) {
    BasicRopePiece p;
    p.leaves_ = rope::cutLeaves<Caps>(utf8);
    return p;
}

template <class Caps>
void BasicRopePiece<Caps>::forEachChunk(const std::function<void(std::string_view)> &f) const {
    for (const NodePtr &leaf : leaves_)
        f(rope::asLeaf(*leaf).text());
}

template <class C> BasicRopeText<C> ropeFromPieces(std::vector<BasicRopePiece<C>> pieces) {
    std::size_t total = 0;
    for (const BasicRopePiece<C> &p : pieces)
        total += p.leaves_.size();
    std::vector<NodePtr> leaves;
    leaves.reserve(total);
    for (BasicRopePiece<C> &p : pieces) {
        std::vector<NodePtr> part = std::move(p.leaves_);
        if (part.empty())
            continue;
        // A piece may end in a short leaf; join it with the next piece's first leaf.
        if (!leaves.empty() && rope::isShort<C>(leaves.back())) {
            rope::joinShortTail<C>(leaves, part.front());
            leaves.insert(leaves.end(), part.begin() + 1, part.end());
        } else {
            leaves.insert(leaves.end(), part.begin(), part.end());
        }
    }
    return BasicRopeText<C>(rope::treeOver<C>(std::move(leaves)));
}

} // namespace korvel
