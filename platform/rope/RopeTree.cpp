// Building, joining and splitting rope trees.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/rope/NodePool.hpp"
#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeScan.hpp"
#include "platform/text/Utf8.hpp"

namespace korvel::rope {

namespace {

// Joins, splits, builds, searches and checks balanced trees of text leaves, under size limits held
// in one process-wide object. Joining descends the edge of the taller tree until heights match,
// merges there, and passes one or two nodes of equal height back up, which treeOf turns into a
// single root. Splitting walks down to the leaf at the cut and reassembles each side on the way
// back with the same append and prepend helpers. Existing nodes are left unchanged: results are
// new nodes that share untouched subtrees. A null pointer is the empty tree.
Limits &mutableLimits() {
    static Limits l;
    return l;
}

std::string_view textOf(const NodePtr &n) {
    return asLeaf(*n).text();
}

// A leaf over the bytes [from, to) of the concatenation a + b.
NodePtr leafOf2(std::string_view a, std::string_view b, std::size_t from, std::size_t to) {
    if (from >= to)
        return nullptr;
    auto leaf = std::make_shared<Leaf>();
    std::size_t n = to - from;
    leaf->data = std::make_unique_for_overwrite<char[]>(n);
    char *out = leaf->data.get();
    // Both ends index the joined bytes. With a of 3 bytes, b of 5 and the range [2, 6), one byte
    // comes from a, from moves to 3, and the other 3 bytes come from the start of b.
    if (from < a.size()) {
        std::size_t take = std::min(a.size(), to) - from;
        std::memcpy(out, a.data() + from, take);
        out += take;
        from += take;
    }
    if (from < to)
        std::memcpy(out, b.data() + (from - a.size()), to - from);
    // Counted afresh, because the cut need not fall where a ended, so the totals of neither input
    // fit this piece.
    ByteCounts c = countText(leaf->data.get(), n);
    leaf->chars = c.chars;
    leaf->newlines = c.newlines;
    leaf->bytes = static_cast<std::int64_t>(n);
    return leaf;
}

// One or two nodes of one height; second is null when there is one.
struct Nodes {
    NodePtr first;
    NodePtr second;
};

// A new inner node over children[0..count) (one height, count >= 1): moved in when the
// array is ours to take, shared otherwise.
template <class Ptr> NodePtr innerOf(Ptr *children, int count) {
    auto node = std::allocate_shared<Inner>(PoolAllocator<Inner>());
    node->height = children[0]->height + 1;
    for (int i = 0; i < count; ++i) {
        const RopeNode &c = *children[i];
        node->chars += c.chars;
        node->newlines += c.newlines;
        node->bytes += c.bytes;
        // A const element type means a borrowed array, so the pointer is copied and the child
        // gains an owner. c refers to the node, not the array slot, so the sums above hold in both
        // cases.
        if constexpr (std::is_const_v<Ptr>)
            node->initChild(i, children[i]);
        else
            node->initChild(i, std::move(children[i]));
    }
    node->count = count;
    return node;
}

// The non-const pointer selects the moving branch of innerOf, which takes the pointers out of the
// array. Callers therefore pass scratch arrays of their own, not the children of a live node.
NodePtr innerMoving(NodePtr *children, int count) { return innerOf(children, count); }

// One node from the children, or two halves when there are more than fit in one.
Nodes innerFrom(NodePtr *children, int count) {
    if (count <= limits().childMax)
        return {innerMoving(children, count), nullptr};
    // With childMax 8, nine children become 4 and 5. The limits require 2 * childMin <= childMax +
    // 1, so even the smaller half reaches childMin.
    int half = count / 2;
    return {innerMoving(children, half), innerMoving(children + half, count - half)};
}

// The tree over one or two nodes; a node with a single child stands for that child.
NodePtr treeOf(Nodes r) {
    // Two nodes need a parent, and this is where a tree grows by one level.
    if (r.second) {
        NodePtr pair[2] = {std::move(r.first), std::move(r.second)};
        return innerMoving(pair, 2);
    }
    // A split may keep just one child of a node. Returning that child makes the tree one level
    // shorter and keeps the rule that an inner root has at least 2 children.
    if (r.first && r.first->height > 0 && r.first->count == 1)
        return asInner(*r.first).kids()[0];
    return std::move(r.first);
}

// Joins two neighbouring leaves into one if the bytes fit, keeps both if each is big enough, and
// otherwise shares the bytes out again so that a short leaf is topped up from its neighbour.
Nodes mergeLeaves(const NodePtr &a, const NodePtr &b) {
    const Limits &l = limits();
    auto ta = textOf(a), tb = textOf(b);
    std::size_t total = ta.size() + tb.size();
    if (total <= l.leafMax) {
        auto leaf = std::make_shared<Leaf>();
        leaf->data = std::make_unique_for_overwrite<char[]>(total);
        std::memcpy(leaf->data.get(), ta.data(), ta.size());
        std::memcpy(leaf->data.get() + ta.size(), tb.data(), tb.size());
        // The counts can be added without a rescan because a leaf starts on a character boundary,
        // so no character spans the two.
        leaf->chars = a->chars + b->chars;
        leaf->newlines = a->newlines + b->newlines;
        leaf->bytes = static_cast<std::int64_t>(total);
        return {leaf, nullptr};
    }
    if (ta.size() >= l.leafMin && tb.size() >= l.leafMin)
        return {a, b};
    // Move the cut to a character boundary near the middle of the joined bytes.
    auto byteAt = [&](std::size_t i) { return i < ta.size() ? ta[i] : tb[i - ta.size()]; };
    // Backing up passes at most 3 continuation bytes in valid UTF-8. The total is at least 2 *
    // leafMin + 6 here, so the left piece keeps leafMin bytes: with leafMin 1 and leafMax 7, a
    // total of 8 cuts at 4 and moves back to 1 at worst.
    std::size_t m = total / 2;
    while (m > 0 && isContinuationByte(byteAt(m)))
        --m;
    return {leafOf2(ta, tb, 0, m), leafOf2(ta, tb, m, total)};
}

// Joins two nodes of equal height into one or two of that same height. Inner nodes are reused if
// they are too full to combine and neither is thin; otherwise their children are pooled and
// divided again, so with childMax 8, counts of 8 and 3 become 5 and 6.
Nodes mergeSame(const NodePtr &a, const NodePtr &b) {
    if (a->height == 0)
        return mergeLeaves(a, b);
    const Limits &l = limits();
    if (a->count + b->count > l.childMax && a->count >= l.childMin && b->count >= l.childMin)
        return {a, b};
    std::array<NodePtr, 2 * kChildCapacity> all;
    const Inner &ia = asInner(*a);
    const Inner &ib = asInner(*b);
    std::copy(ia.kids(), ia.kids() + ia.count, all.begin());
    std::copy(ib.kids(), ib.kids() + ib.count, all.begin() + ia.count);
    return innerFrom(all.data(), ia.count + ib.count);
}

Nodes joinRight(const NodePtr &a, const NodePtr &b);
Nodes joinLeft(const NodePtr &a, const NodePtr &b);

// The valid nodes kids[0..n) (n >= 1) followed by the tree b, which is no taller than
// they are; b may be null. One or two nodes one level above the kids.
Nodes appendTo(const NodePtr *kids, int n, const NodePtr &b) {
    // One slot more than a full node, since joining b to the last kid may give two nodes in its
    // place.
    std::array<NodePtr, kChildCapacity + 1> out;
    std::copy(kids, kids + n - 1, out.begin());
    int m = n - 1;
    const NodePtr &last = kids[n - 1];
    if (!b) {
        out[m++] = last;
    } else {
        // Either call returns nodes as tall as last, so everything in out has one height. A
        // shorter b goes on down the right edge through joinRight, which calls back into this
        // function one level lower.
        Nodes r = last->height == b->height ? mergeSame(last, b) : joinRight(last, b);
        out[m++] = std::move(r.first);
        if (r.second)
            out[m++] = std::move(r.second);
    }
    return innerFrom(out.data(), m);
}

// The tree a followed by the valid nodes kids[0..n); the mirror of appendTo.
Nodes prependTo(const NodePtr &a, const NodePtr *kids, int n) {
    std::array<NodePtr, kChildCapacity + 1> out;
    int m = 0;
    const NodePtr &first = kids[0];
    if (!a) {
        out[m++] = first;
    } else {
        Nodes r = first->height == a->height ? mergeSame(a, first) : joinLeft(a, first);
        out[m++] = std::move(r.first);
        if (r.second)
            out[m++] = std::move(r.second);
    }
    // The joined first kid took one or two slots, so the remaining n - 1 kids start at m.
    std::copy(kids + 1, kids + n, out.begin() + m);
    return innerFrom(out.data(), m + n - 1);
}

// a is taller than b: b joins the right spine of a.
Nodes joinRight(const NodePtr &a, const NodePtr &b) {
    const Inner &ia = asInner(*a);
    return appendTo(ia.kids(), ia.count, b);
}

// a is shorter than b: a joins the left spine of b.
Nodes joinLeft(const NodePtr &a, const NodePtr &b) {
    const Inner &ib = asInner(*b);
    return prependTo(a, ib.kids(), ib.count);
}

// Checks the subtree at n recursively and returns its height. The root is exempt from the minimum
// sizes, because a short text or a fresh two-child root cannot meet them; the first broken rule
// aborts the process.
int checkNode(const RopeNode *n, bool isRoot) {
    const Limits &l = limits();
    auto fail = [](const char *what) {
        std::fprintf(stderr, "rope invariant broken: %s\n", what);
        std::abort();
    };
    if (n->height == 0) {
        auto text = asLeaf(*n).text();
        if (text.empty())
            fail("empty leaf");
        if (text.size() > l.leafMax)
            fail("leaf too large");
        if (!isRoot && text.size() < l.leafMin)
            fail("leaf too small");
        if (isContinuationByte(text[0]))
            fail("leaf splits a character");
        // The stored counts are compared with a full rescan of the text, so a check costs time
        // linear in the size of the tree's text.
        ByteCounts c = countText(text.data(), text.size());
        if (c.chars != n->chars || c.newlines != n->newlines)
            fail("leaf counts");
        return 0;
    }
    const Inner &in = asInner(*n);
    if (in.count > l.childMax)
        fail("too many children");
    if (in.count < (isRoot ? 2 : l.childMin))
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

} // namespace

std::size_t Leaf::byteOf(std::int64_t k) const {
    // Equal counts mean one byte per character, so the character index is already the byte offset
    // and no scan is needed.
    if (chars == bytes)
        return static_cast<std::size_t>(k);
    return utf8ByteOffset(text(), k);
}

const Limits &limits() {
    return mutableLimits();
}

// Built anew on each call, so the result does not reflect what setLimits stored.
Limits defaultLimits() {
    return Limits{};
}

// Replaces the shared limits if they are consistent; otherwise returns false and leaves them as
// they were. Existing trees are not reshaped, yet later joins and checks measure them by the new
// values.
bool setLimits(const Limits &l) {
    // The 5 spare bytes leave room for moving a leaf cut to a character boundary, the childMax + 1
    // bound lets an overfull node split into two valid halves, and kChildCapacity bounds the fixed
    // arrays used in joins.
    bool ok = l.leafMin >= 1 && 2 * l.leafMin + 5 <= l.leafMax && l.childMin >= 2 &&
              2 * l.childMin <= l.childMax + 1 && l.childMax <= kChildCapacity;
    if (ok)
        mutableLimits() = l;
    return ok;
}

// Copies the bytes and stores the counts as given, so a caller that already knows them avoids a
// rescan. Empty input gives null, which keeps empty leaves out of trees.
NodePtr makeLeaf(std::string_view bytes, std::int64_t chars, std::int64_t newlines) {
    if (bytes.empty())
        return nullptr;
    auto leaf = std::make_shared<Leaf>();
    leaf->data = std::make_unique_for_overwrite<char[]>(bytes.size());
    std::memcpy(leaf->data.get(), bytes.data(), bytes.size());
    leaf->chars = chars;
    leaf->newlines = newlines;
    leaf->bytes = static_cast<std::int64_t>(bytes.size());
    return leaf;
}

NodePtr makeLeaf(std::string_view bytes) {
    ByteCounts c = countText(bytes.data(), bytes.size());
    return makeLeaf(bytes, c.chars, c.newlines);
}

NodePtr makeInner(const NodePtr *children, int count) {
    if (count == 0)
        return nullptr;
    assert(count <= kChildCapacity);
    return innerOf(children, count);
}

NodePtr concat(const NodePtr &a, const NodePtr &b) {
    if (!a)
        return b;
    if (!b)
        return a;
    // With heights 3 and 1, joinRight runs twice, reaches nodes of height 1, and mergeSame joins b
    // there.
    Nodes r = a->height == b->height  ? mergeSame(a, b)
              : a->height > b->height ? joinRight(a, b)
                                      : joinLeft(a, b);
    return treeOf(std::move(r));
}

namespace {

// Splits t after k characters, building only the sides asked for.
template <bool wantLeft, bool wantRight>
std::pair<NodePtr, NodePtr> splitSides(const NodePtr &t, std::int64_t k) {
    // Cuts at or beyond either end return t itself without copying, whichever sides were asked
    // for.
    if (!t || k <= 0)
        return {nullptr, t};
    if (k >= t->chars)
        return {t, nullptr};
    std::pair<NodePtr, NodePtr> out;
    if (t->height == 0) {
        auto text = asLeaf(*t).text();
        std::size_t b = asLeaf(*t).byteOf(k);
        // Only the left part is scanned; the right part gets the leaf's total minus this. Either
        // piece may be shorter than leafMin, which the join one level up repairs.
        std::int64_t nl = countNewlines(text.data(), b);
        if (wantLeft)
            out.first = makeLeaf(text.substr(0, b), k, nl);
        if (wantRight)
            out.second = makeLeaf(text.substr(b), t->chars - k, t->newlines - nl);
        return out;
    }
    // Each side keeps the untouched children of this node and takes in the piece of
    // the split child; that costs one copy of the children per level.
    const Inner &in = asInner(*t);
    // Finds the child that holds the cut and makes k relative to it. With children of 10, 20 and
    // 30 characters, k = 30 stops at the second with 20 left, its full length, while k = 35 stops
    // at the third with 5 left.
    int i = 0;
    while (k > in.childChars[i])
        k -= in.childChars[i++];
    const NodePtr *kids = in.kids();
    int after = in.count - i - 1;
    // The cut falls between two children, so no child needs splitting.
    if (k == in.childChars[i]) {
        if (wantLeft)
            out.first = treeOf(appendTo(kids, i + 1, nullptr));
        if (wantRight && after > 0)
            out.second = treeOf(prependTo(nullptr, kids + i + 1, after));
        return out;
    }
    auto [l, r] = splitSides<wantLeft, wantRight>(kids[i], k);
    // Without a left sibling the piece is the whole left side, and appendTo needs at least one
    // kid. Otherwise the piece, perhaps thin or shorter than its siblings, is joined to the
    // nearest one.
    if (wantLeft)
        out.first = i == 0 ? std::move(l) : treeOf(appendTo(kids, i, l));
    if (wantRight)
        out.second = after == 0 ? std::move(r) : treeOf(prependTo(r, kids + i + 1, after));
    return out;
}

} // namespace

std::pair<NodePtr, NodePtr> split(const NodePtr &t, std::int64_t k) {
    return splitSides<true, true>(t, k);
}

NodePtr take(const NodePtr &t, std::int64_t k) {
    return splitSides<true, false>(t, k).first;
}

NodePtr drop(const NodePtr &t, std::int64_t k) {
    return splitSides<false, true>(t, k).second;
}

// Groups nodes level by level until one is left. The leaves are not merged or resized, so they
// must be non-null and within the size limits already.
NodePtr buildFromLeaves(std::vector<NodePtr> level) {
    const Limits &l = limits();
    while (level.size() > 1) {
        std::vector<NodePtr> up;
        std::size_t n = level.size();
        up.reserve(n / static_cast<std::size_t>(l.childMax) + 2);
        std::size_t max = static_cast<std::size_t>(l.childMax);
        std::size_t i = 0;
        while (i < n) {
            std::size_t take = std::min(max, n - i);
            // With childMax 8 and childMin 4, ten nodes would group as 8 and 2; the 2 is too few,
            // so the groups become 5 and 5.
            std::size_t rest = n - i - take;
            // Share the last two groups out evenly rather than leave a thin one.
            if (rest > 0 && rest < static_cast<std::size_t>(l.childMin))
                take = (take + rest) / 2;
            up.push_back(makeInner(level.data() + i, static_cast<int>(take)));
            i += take;
        }
        level = std::move(up);
    }
    return level.empty() ? nullptr : level[0];
}

// The tree must not be empty. The leaf in the result is a plain pointer that owns nothing, so the
// tree has to outlive it; k minus start is the character's index within the leaf.
LeafHit findChar(const RopeNode *n, std::int64_t k) {
    LeafHit hit;
    while (n->height > 0) {
        const Inner &in = asInner(*n);
        int i = 0;
        // A k on a boundary goes to the following child: with children of 10 and 20 characters, k
        // = 10 gives the second child and start 10. Stopping at the last child lets k equal to the
        // total land in the last leaf.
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

void checkTree(const RopeNode *root) {
    if (root)
        checkNode(root, true);
}

} // namespace korvel::rope
