// The rope's tree nodes; private to platform/rope.
//
// A node is a Leaf (height 0, a run of UTF-8 bytes) or an Inner node (height >= 1) that
// keeps, beside each child pointer, the child's character and newline counts so a descent
// scans one small array. Nodes are built once and never written after they are shared.
#pragma once

#include "platform/rope/RopeText.hpp"
#include "platform/text/Utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

namespace korvel {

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
    [[nodiscard]] std::size_t byteOf(std::int64_t k) const {
        return chars == bytes ? static_cast<std::size_t>(k) : utf8ByteOffset(text(), k);
    }
};

// An inner node of a tree with the capacities Caps: room for Caps::childMax children.
template <class Caps> struct Inner : RopeNode {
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

    std::int64_t childChars[Caps::childMax];
    std::int64_t childNewlines[Caps::childMax];

private:
    NodePtr *slots() { return std::launder(reinterpret_cast<NodePtr *>(storage_)); }
    alignas(NodePtr) unsigned char storage_[Caps::childMax * sizeof(NodePtr)];
};

[[nodiscard]] inline const Leaf &asLeaf(const RopeNode &n) {
    return static_cast<const Leaf &>(n);
}
template <class Caps> [[nodiscard]] const Inner<Caps> &asInner(const RopeNode &n) {
    return static_cast<const Inner<Caps> &>(n);
}

// A leaf holding a copy of bytes (valid UTF-8, whole characters); null when empty.
[[nodiscard]] NodePtr makeLeaf(std::string_view bytes);
// A leaf whose counts are already known.
[[nodiscard]] NodePtr makeLeaf(std::string_view bytes, std::int64_t chars, std::int64_t newlines);
// A leaf over the bytes [from, to) of the concatenation a + b; null when empty.
[[nodiscard]] NodePtr makeLeafOfJoin(std::string_view a, std::string_view b, std::size_t from,
                                     std::size_t to);

} // namespace rope
} // namespace korvel
