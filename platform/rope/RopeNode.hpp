// The rope's tree nodes and the tree algorithms on them; private to platform/rope.
//
// A node is a Leaf (height 0, a run of UTF-8 bytes) or an Inner node (height >= 1) that
// keeps, beside each child pointer, the child's character and newline counts so a descent
// scans one small array. Nodes are built once and never written after they are shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

namespace rope {

// Upper bound of children per inner node; the limit in use may be lower.
inline constexpr int kChildCapacity = 8;

// Node capacities. The defaults suit large texts; tests shrink them to get deep trees
// from small texts. Set only while no rope built under other limits is in use.
struct Limits {
    std::size_t leafMax = 4096; // bytes
    std::size_t leafMin = 1024; // bytes, for leaves other than a lone root
    int childMax = 8;           // at most kChildCapacity
    int childMin = 4;           // for inner nodes other than the root
};
[[nodiscard]] const Limits &limits();
// Checks that the limits can hold every invariant; returns false and changes nothing if not.
bool setLimits(const Limits &l);
[[nodiscard]] Limits defaultLimits();

} // namespace rope

struct RopeNode {
    std::int64_t chars = 0;
    std::int64_t newlines = 0;
    std::int64_t bytes = 0;
    int height = 0; // 0 for a leaf
    int count = 0;  // children of an inner node
};

using NodePtr = std::shared_ptr<const RopeNode>;

namespace rope {

struct Leaf : RopeNode {
    std::unique_ptr<char[]> data;
    [[nodiscard]] std::string_view text() const {
        return {data.get(), static_cast<std::size_t>(bytes)};
    }
    // Byte index where character k (0 <= k <= chars) begins; no scan in an ASCII leaf.
    [[nodiscard]] std::size_t byteOf(std::int64_t k) const;
};

struct Inner : RopeNode {
    // Only the first count entries are ever set: not clearing the arrays makes building
    // a node several times cheaper.
    Inner() {}
    ~Inner() {
        for (int i = 0; i < count; ++i)
            slots()[i].~NodePtr();
    }
    Inner(const Inner &) = delete;
    Inner &operator=(const Inner &) = delete;

    [[nodiscard]] const NodePtr *kids() const {
        return std::launder(reinterpret_cast<const NodePtr *>(storage_));
    }
    // Sets child i of a node under construction; children are set in order.
    void initChild(int i, NodePtr c) {
        childChars[i] = c->chars;
        childNewlines[i] = c->newlines;
        new (&slots()[i]) NodePtr(std::move(c));
    }

    std::int64_t childChars[kChildCapacity];
    std::int64_t childNewlines[kChildCapacity];

private:
    NodePtr *slots() { return std::launder(reinterpret_cast<NodePtr *>(storage_)); }
    alignas(NodePtr) unsigned char storage_[kChildCapacity * sizeof(NodePtr)];
};

[[nodiscard]] inline const Leaf &asLeaf(const RopeNode &n) {
    return static_cast<const Leaf &>(n);
}
[[nodiscard]] inline const Inner &asInner(const RopeNode &n) {
    return static_cast<const Inner &>(n);
}

// A leaf holding a copy of bytes (valid UTF-8, whole characters); null when empty.
[[nodiscard]] NodePtr makeLeaf(std::string_view bytes);
// A leaf whose counts are already known.
[[nodiscard]] NodePtr makeLeaf(std::string_view bytes, std::int64_t chars, std::int64_t newlines);
// An inner node over children[0..count) of one height.
[[nodiscard]] NodePtr makeInner(const NodePtr *children, int count);

// Joins two trees (either may be null); the result is balanced. O(|height difference| + 1).
[[nodiscard]] NodePtr concat(const NodePtr &a, const NodePtr &b);
// (first k characters, rest), 0 <= k <= chars.
[[nodiscard]] std::pair<NodePtr, NodePtr> split(const NodePtr &t, std::int64_t k);
// One side of split, at about half the cost.
[[nodiscard]] NodePtr take(const NodePtr &t, std::int64_t k);
[[nodiscard]] NodePtr drop(const NodePtr &t, std::int64_t k);
// Builds a tree over valid UTF-8 in linear time.
[[nodiscard]] NodePtr build(std::string_view utf8);
// Builds the levels above an ordered run of leaves.
[[nodiscard]] NodePtr buildFromLeaves(std::vector<NodePtr> leaves);

// Descends to the leaf holding character k (0 <= k < chars, or k == chars for the last leaf).
// Returns the leaf and the character offset of its first character.
struct LeafHit {
    const Leaf *leaf = nullptr;
    std::int64_t start = 0;    // characters before the leaf
    std::int64_t newlines = 0; // newlines before the leaf
};
[[nodiscard]] LeafHit findChar(const RopeNode *root, std::int64_t k);

// Aborts with a message on a broken invariant.
void checkTree(const RopeNode *root);

} // namespace rope
} // namespace korvel
