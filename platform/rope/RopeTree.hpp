// Joining and splitting rope trees, and checking their shape; private to platform/rope.
#pragma once

#include "platform/rope/NodePool.hpp"
#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace korvel::rope {

// Descends to the leaf holding character k (0 <= k < chars, or k == chars for the last leaf).
struct LeafHit {
    const Leaf *leaf = nullptr;
    std::int64_t start = 0;    // characters before the leaf
    std::int64_t newlines = 0; // newlines before the leaf
};

// The tree algorithms for the capacities Caps. A null NodePtr is the empty tree.
template <class Caps> class Tree {
public:
    using Inner = rope::Inner<Caps>;

    // An inner node over children[0..count) of one height; null when count is 0.
    [[nodiscard]] static NodePtr makeInner(const NodePtr *children, int count) {
        if (count == 0)
            return nullptr;
        assert(count <= Caps::childMax);
        return innerOf(children, count);
    }

    // Joins two trees (either may be null); the result is balanced. O(|height difference| + 1).
    [[nodiscard]] static NodePtr concat(const NodePtr &a, const NodePtr &b) {
        if (!a)
            return b;
        if (!b)
            return a;
        Nodes r = a->height == b->height  ? mergeSame(a, b)
                  : a->height > b->height ? joinRight(a, b)
                                          : joinLeft(a, b);
        return treeOf(std::move(r));
    }

    // (first k characters, rest), 0 <= k <= chars.
    [[nodiscard]] static std::pair<NodePtr, NodePtr> split(const NodePtr &t, std::int64_t k) {
        return splitSides<true, true>(t, k);
    }
    // One side of split, at about half the cost.
    [[nodiscard]] static NodePtr take(const NodePtr &t, std::int64_t k) {
        return splitSides<true, false>(t, k).first;
    }
    [[nodiscard]] static NodePtr drop(const NodePtr &t, std::int64_t k) {
        return splitSides<false, true>(t, k).second;
    }

    // Builds the levels above an ordered run of leaves.
    [[nodiscard]] static NodePtr buildFromLeaves(std::vector<NodePtr> level) {
        constexpr auto max = static_cast<std::size_t>(Caps::childMax);
        constexpr auto min = static_cast<std::size_t>(Caps::childMin);
        while (level.size() > 1) {
            std::vector<NodePtr> up;
            std::size_t n = level.size();
            up.reserve(n / max + 2);
            std::size_t i = 0;
            while (i < n) {
                std::size_t take = std::min(max, n - i);
                std::size_t rest = n - i - take;
                // Share the last two groups out evenly rather than leave a thin one.
                if (rest > 0 && rest < min)
                    take = (take + rest) / 2;
                up.push_back(makeInner(level.data() + i, static_cast<int>(take)));
                i += take;
            }
            level = std::move(up);
        }
        return level.empty() ? nullptr : level[0];
    }

    // The leaf holding character k, and where it starts.
    [[nodiscard]] static LeafHit findChar(const RopeNode *n, std::int64_t k) {
        LeafHit hit;
        while (n->height > 0) {
            const Inner &in = asInner<Caps>(*n);
            int i = 0;
            while (i < in.count - 1 && k >= in.childChars[i]) {
                k -= in.childChars[i];
                hit.start += in.childChars[i];
                hit.newlines += in.childNewlines[i];
                ++i;
            }
            n = in.kids()[i].get();
        }
        hit.leaf = &asLeaf(*n);
        return hit;
    }

    // Aborts with a message on a broken invariant.
    static void checkTree(const RopeNode *root) {
        if (root)
            checkNode(root, true);
    }

private:
    // One or two nodes of one height; second is null when there is one.
    struct Nodes {
        NodePtr first;
        NodePtr second;
    };

    static std::string_view textOf(const NodePtr &n) { return asLeaf(*n).text(); }

    // A new inner node over children[0..count) (one height, count >= 1): moved in when the
    // array is ours to take, shared otherwise.
    template <class Ptr> static NodePtr innerOf(Ptr *children, int count) {
        auto node = std::allocate_shared<Inner>(PoolAllocator<Inner>());
        node->height = children[0]->height + 1;
        for (int i = 0; i < count; ++i) {
            const RopeNode &c = *children[i];
            node->chars += c.chars;
            node->newlines += c.newlines;
            node->bytes += c.bytes;
            if constexpr (std::is_const_v<Ptr>)
                node->initChild(i, children[i]);
            else
                node->initChild(i, std::move(children[i]));
        }
        node->count = count;
        return node;
    }

    static NodePtr innerMoving(NodePtr *children, int count) { return innerOf(children, count); }

    // One node from the children, or two halves when there are more than fit in one.
    static Nodes innerFrom(NodePtr *children, int count) {
        if (count <= Caps::childMax)
            return {innerMoving(children, count), nullptr};
        int half = count / 2;
        return {innerMoving(children, half), innerMoving(children + half, count - half)};
    }

    // The tree over one or two nodes; a node with a single child stands for that child.
    static NodePtr treeOf(Nodes r) {
        if (r.second) {
            NodePtr pair[2] = {std::move(r.first), std::move(r.second)};
            return innerMoving(pair, 2);
        }
        if (r.first && r.first->height > 0 && r.first->count == 1)
            return asInner<Caps>(*r.first).kids()[0];
        return std::move(r.first);
    }

    static Nodes mergeLeaves(const NodePtr &a, const NodePtr &b) {
        auto ta = textOf(a), tb = textOf(b);
        std::size_t total = ta.size() + tb.size();
        if (total <= Caps::leafMax) {
            auto leaf = std::make_shared<Leaf>();
            leaf->data = std::make_unique_for_overwrite<char[]>(total);
            std::memcpy(leaf->data.get(), ta.data(), ta.size());
            std::memcpy(leaf->data.get() + ta.size(), tb.data(), tb.size());
            leaf->chars = a->chars + b->chars;
            leaf->newlines = a->newlines + b->newlines;
            leaf->bytes = static_cast<std::int64_t>(total);
            return {leaf, nullptr};
        }
        if (ta.size() >= Caps::leafMin && tb.size() >= Caps::leafMin)
            return {a, b};
        // Move the cut to a character boundary near the middle of the joined bytes.
        auto byteAt = [&](std::size_t i) { return i < ta.size() ? ta[i] : tb[i - ta.size()]; };
        std::size_t m = total / 2;
        while (m > 0 && isContinuationByte(byteAt(m)))
            --m;
        return {makeLeafOfJoin(ta, tb, 0, m), makeLeafOfJoin(ta, tb, m, total)};
    }

    static Nodes mergeSame(const NodePtr &a, const NodePtr &b) {
        if (a->height == 0)
            return mergeLeaves(a, b);
        if (a->count + b->count > Caps::childMax && a->count >= Caps::childMin &&
            b->count >= Caps::childMin)
            return {a, b};
        std::array<NodePtr, 2 * Caps::childMax> all;
        const Inner &ia = asInner<Caps>(*a);
        const Inner &ib = asInner<Caps>(*b);
        std::copy(ia.kids(), ia.kids() + ia.count, all.begin());
        std::copy(ib.kids(), ib.kids() + ib.count, all.begin() + ia.count);
        return innerFrom(all.data(), ia.count + ib.count);
    }

    // The valid nodes kids[0..n) (n >= 1) followed by the tree b, which is no taller than
    // they are; b may be null. One or two nodes one level above the kids.
    static Nodes appendTo(const NodePtr *kids, int n, const NodePtr &b) {
        std::array<NodePtr, Caps::childMax + 1> out;
        NodePtr *slot = out.data(); // indexed by the signed counts the nodes keep
        std::copy(kids, kids + n - 1, slot);
        int m = n - 1;
        const NodePtr &last = kids[n - 1];
        if (!b) {
            slot[m++] = last;
        } else {
            Nodes r = last->height == b->height ? mergeSame(last, b) : joinRight(last, b);
            slot[m++] = std::move(r.first);
            if (r.second)
                slot[m++] = std::move(r.second);
        }
        return innerFrom(out.data(), m);
    }

    // The tree a followed by the valid nodes kids[0..n); the mirror of appendTo.
    static Nodes prependTo(const NodePtr &a, const NodePtr *kids, int n) {
        std::array<NodePtr, Caps::childMax + 1> out;
        NodePtr *slot = out.data();
        int m = 0;
        const NodePtr &first = kids[0];
        if (!a) {
            slot[m++] = first;
        } else {
            Nodes r = first->height == a->height ? mergeSame(a, first) : joinLeft(a, first);
            slot[m++] = std::move(r.first);
            if (r.second)
                slot[m++] = std::move(r.second);
        }
        std::copy(kids + 1, kids + n, slot + m);
        return innerFrom(out.data(), m + n - 1);
    }

    // a is taller than b: b joins the right spine of a.
    static Nodes joinRight(const NodePtr &a, const NodePtr &b) {
        const Inner &ia = asInner<Caps>(*a);
        return appendTo(ia.kids(), ia.count, b);
    }

    // a is shorter than b: a joins the left spine of b.
    static Nodes joinLeft(const NodePtr &a, const NodePtr &b) {
        const Inner &ib = asInner<Caps>(*b);
        return prependTo(a, ib.kids(), ib.count);
    }

    // Splits t after k characters, building only the sides asked for.
    template <bool wantLeft, bool wantRight>
    static std::pair<NodePtr, NodePtr> splitSides(const NodePtr &t, std::int64_t k) {
        if (!t || k <= 0)
            return {nullptr, t};
        if (k >= t->chars)
            return {t, nullptr};
        std::pair<NodePtr, NodePtr> out;
        if (t->height == 0) {
            auto text = asLeaf(*t).text();
            std::size_t b = asLeaf(*t).byteOf(k);
            std::int64_t nl = countNewlines(text.data(), b);
            if (wantLeft)
                out.first = makeLeaf(text.substr(0, b), k, nl);
            if (wantRight)
                out.second = makeLeaf(text.substr(b), t->chars - k, t->newlines - nl);
            return out;
        }
        // Each side keeps the untouched children of this node and takes in the piece of
        // the split child; that costs one copy of the children per level.
        const Inner &in = asInner<Caps>(*t);
        int i = 0;
        while (k > in.childChars[i])
            k -= in.childChars[i++];
        const NodePtr *kids = in.kids();
        int after = in.count - i - 1;
        if (k == in.childChars[i]) {
            if (wantLeft)
                out.first = treeOf(appendTo(kids, i + 1, nullptr));
            if (wantRight && after > 0)
                out.second = treeOf(prependTo(nullptr, kids + i + 1, after));
            return out;
        }
        auto [l, r] = splitSides<wantLeft, wantRight>(kids[i], k);
        if (wantLeft)
            out.first = i == 0 ? std::move(l) : treeOf(appendTo(kids, i, l));
        if (wantRight)
            out.second = after == 0 ? std::move(r) : treeOf(prependTo(r, kids + i + 1, after));
        return out;
    }

    static int checkNode(const RopeNode *n, bool isRoot) {
        auto fail = [](const char *what) {
            std::fprintf(stderr, "rope invariant broken: %s\n", what);
            std::abort();
        };
        if (n->height == 0) {
            auto text = asLeaf(*n).text();
            if (text.empty())
                fail("empty leaf");
            if (text.size() > Caps::leafMax)
                fail("leaf too large");
            if (!isRoot && text.size() < Caps::leafMin)
                fail("leaf too small");
            if (isContinuationByte(text[0]))
                fail("leaf splits a character");
            ByteCounts c = countText(text.data(), text.size());
            if (c.chars != n->chars || c.newlines != n->newlines)
                fail("leaf counts");
            return 0;
        }
        const Inner &in = asInner<Caps>(*n);
        if (in.count > Caps::childMax)
            fail("too many children");
        if (in.count < (isRoot ? 2 : Caps::childMin))
            fail("too few children");
        std::int64_t chars = 0, newlines = 0, bytes = 0;
        for (int i = 0; i < in.count; ++i) {
            const RopeNode *c = in.kids()[i].get();
            if (!c)
                fail("null child");
            if (c->height != n->height - 1)
                fail("leaves at different depths");
            if (checkNode(c, false) != n->height - 1)
                fail("height");
            if (in.childChars[i] != c->chars || in.childNewlines[i] != c->newlines)
                fail("child counts");
            chars += c->chars;
            newlines += c->newlines;
            bytes += c->bytes;
        }
        if (chars != n->chars || newlines != n->newlines || bytes != n->bytes)
            fail("inner counts");
        return n->height;
    }
};

} // namespace korvel::rope
