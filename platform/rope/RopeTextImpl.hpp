// The definitions behind RopeText.hpp: a text's own queries, conversions and character
// iterator, and (through the headers included) the tree, building and the free operations.
// Private to platform/rope: RopeText.cpp compiles them for DefaultCapacities, and the rope
// tests for capacities of their own.
#pragma once

#include "platform/rope/LeafWalker.hpp"
#include "platform/rope/RopeBuild.hpp"
#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeOps.hpp"
#include "platform/rope/RopeScan.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/rope/RopeTree.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cassert>

namespace korvel {

namespace rope {

// Answers a text's queries by walking its tree from the root. Positions are found by descending
// with the counts an inner node keeps for its children, so that just the leaf reached has to be
// scanned. Range reads end in visitChunks, after forEachCountedChunk has clamped the range. The
// iterator seeks once, then moves between neighbouring leaves through its saved path. A null root
// counts as the empty text, with length, newlines and bytes all 0.
inline std::int64_t clampTo(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::max(lo, std::min(v, hi));
}

// Needs 0 <= from < to <= n.chars, counted from the node's own first character, so a child is
// given the range rebased to its start. With two children of 10 characters, 8..13 becomes 8..10 in
// the first and 0..3 in the second.
template <class Caps>
void visitChunks(const RopeNode &n, std::int64_t from, std::int64_t to,
                 const std::function<void(std::string_view, std::int64_t)> &f) {
    if (n.height == 0) {
        auto text = asLeaf(n).text();
        // A leaf covered whole needs no byteOf lookups; only the leaves at the two ends of a range
        // can be cut.
        if (from == 0 && to == n.chars) {
            f(text, n.chars);
            return;
        }
        std::size_t b = asLeaf(n).byteOf(from);
        std::size_t e = asLeaf(n).byteOf(to);
        f(text.substr(b, e - b), to - from);
        return;
    }
    const Inner<Caps> &in = asInner<Caps>(n);
    std::int64_t start = 0;
    for (int i = 0; i < in.count && start < to; ++i) {
        std::int64_t end = start + in.childChars[i];
        if (end > from) {
            visitChunks<Caps>(*in.kids()[i], std::max(from, start) - start,
                              std::min(to, end) - start, f);
        }
        start = end;
    }
}

// Rough heap cost of one allocation of n bytes under glibc malloc.
inline std::int64_t allocated(std::size_t n) {
    // Adds 8 bytes of overhead and rounds up to a multiple of 16: 100 bytes count as 112.
    return static_cast<std::int64_t>((n + 8 + 15) / 16 * 16);
}

// Sums the whole tree, so a node shared by two texts is counted in full for each of them.
template <class Caps> std::int64_t heapOf(const RopeNode &n) {
    constexpr std::size_t controlBlock = 16; // make_shared keeps the counts beside the node
    if (n.height == 0)
        return allocated(controlBlock + sizeof(Leaf)) +
               allocated(static_cast<std::size_t>(n.bytes));
    const Inner<Caps> &in = asInner<Caps>(n);
    std::int64_t sum = allocated(controlBlock + sizeof(Inner<Caps>));
    for (int i = 0; i < in.count; ++i)
        sum += heapOf<Caps>(*in.kids()[i]);
    return sum;
}

} // namespace rope

template <class C> BasicRopeText<C>::BasicRopeText() = default;

template <class C>
BasicRopeText<C>::BasicRopeText(std::shared_ptr<const RopeNode> root) : root_(std::move(root)) {}

template <class C> BasicRopeText<C> BasicRopeText<C>::fromUtf8(std::string_view utf8) {
    if (!isValidUtf8(utf8))
        throw InvalidUtf8("text is not valid UTF-8");
    return BasicRopeText(rope::build<C>(utf8));
}

template <class C> BasicRopeText<C> BasicRopeText<C>::fromValidUtf8(std::string_view utf8) {
    assert(isValidUtf8(utf8));
    return BasicRopeText(rope::build<C>(utf8));
}

template <class C> BasicRopeText<C> BasicRopeText<C>::fromValidUtf8(std::string &&utf8) {
    std::string owned = std::move(utf8);
    return fromValidUtf8(std::string_view(owned));
}

template <class C> BasicRopeText<C> BasicRopeText<C>::fromChar(char32_t c) {
    return BasicRopeText(rope::build<C>(utf8Encode(c)));
}

template <class C> std::int64_t BasicRopeText<C>::length() const {
    return root_ ? root_->chars : 0;
}

template <class C> std::int64_t BasicRopeText<C>::newlines() const {
    return root_ ? root_->newlines : 0;
}

template <class C> std::int64_t BasicRopeText<C>::byteSize() const {
    return root_ ? root_->bytes : 0;
}

template <class C> char32_t BasicRopeText<C>::at(std::int64_t offset) const {
    // Also turns away every offset of an empty text, so root_ is not null below.
    if (offset < 0 || offset >= length())
        return 0;
    rope::LeafHit hit = rope::Tree<C>::findChar(root_.get(), offset);
    auto text = hit.leaf->text();
    std::size_t b = hit.leaf->byteOf(offset - hit.start);
    return utf8DecodeValid(text, b);
}

template <class C> std::int64_t BasicRopeText<C>::newlinesBefore(std::int64_t offset) const {
    if (offset <= 0)
        return 0;
    if (offset >= length())
        return newlines();
    rope::LeafHit hit = rope::Tree<C>::findChar(root_.get(), offset);
    auto text = hit.leaf->text();
    std::size_t b = hit.leaf->byteOf(offset - hit.start);
    // hit.newlines covers the leaves before this one; in this leaf only the bytes ahead of offset
    // are counted.
    return hit.newlines + rope::countNewlines(text.data(), b);
}

template <class C> std::int64_t BasicRopeText<C>::lineStart(std::int64_t line) const {
    if (line <= 0)
        return 0;
    if (line > newlines())
        return length();
    const RopeNode *n = root_.get();
    std::int64_t start = 0;
    while (n->height > 0) {
        const rope::Inner<C> &in = rope::asInner<C>(*n);
        int i = 0;
        while (i < in.count - 1 && line > in.childNewlines[i]) {
            line -= in.childNewlines[i];
            start += in.childChars[i];
            ++i;
        }
        n = in.kids()[i].get();
    }
    auto text = rope::asLeaf(*n).text();
    std::size_t b = rope::byteAfterNewline(text.data(), text.size(), line);
    // The byte index is turned into a character count, since start is in characters.
    return start + utf8Length(text.substr(0, b));
}

template <class C> std::string BasicRopeText<C>::toUtf8() const {
    return toUtf8(0, length());
}

template <class C> std::string BasicRopeText<C>::toUtf8(std::int64_t from, std::int64_t to) const {
    std::string out;
    if (from <= 0 && to >= length())
        out.reserve(static_cast<std::size_t>(byteSize()));
    forEachChunk(from, to, [&out](std::string_view chunk) { out.append(chunk); });
    return out;
}

template <class C> std::u32string BasicRopeText<C>::toU32() const {
    std::u32string out;
    out.reserve(static_cast<std::size_t>(length()));
    forEachChunk(0, length(), [&out](std::string_view chunk) {
        for (std::size_t i = 0; i < chunk.size();)
            out.push_back(utf8DecodeValid(chunk, i));
    });
    return out;
}

template <class C>
void BasicRopeText<C>::forEachChunk(std::int64_t from, std::int64_t to,
                                    const std::function<void(std::string_view)> &f) const {
    forEachCountedChunk(from, to, [&f](std::string_view chunk, std::int64_t) { f(chunk); });
}

template <class C>
void BasicRopeText<C>::forEachCountedChunk(
    std::int64_t from, std::int64_t to,
    const std::function<void(std::string_view, std::int64_t)> &f) const {
    from = rope::clampTo(from, 0, length());
    // Using from as the lower bound makes a reversed range empty: in a text of 10 characters, 7..3
    // becomes 7..7.
    to = rope::clampTo(to, from, length());
    if (from < to)
        rope::visitChunks<C>(*root_, from, to, f);
}

template <class C> void BasicRopeText<C>::checkInvariants() const {
    rope::Tree<C>::checkTree(root_.get());
}

template <class C> int BasicRopeText<C>::depth() const {
    return root_ ? root_->height + 1 : 0;
}

template <class C> std::int64_t BasicRopeText<C>::heapBytes() const {
    return root_ ? rope::heapOf<C>(*root_) : 0;
}

template <class C> bool BasicRopeText<C>::operator==(const BasicRopeText &b) const {
    const BasicRopeText &a = *this;
    // Copies of one text share a root, and two null roots are both empty, so neither case needs a
    // walk.
    if (a.root_ == b.root_)
        return true;
    if (a.length() != b.length() || a.byteSize() != b.byteSize() || a.newlines() != b.newlines())
        return false;
    // Equal UTF-8 means equal characters, so compare the byte streams chunk by chunk.
    rope::LeafWalker<C> wa(a.root_.get()), wb(b.root_.get());
    std::string_view ca, cb;
    while (true) {
        // Equal texts may be cut into leaves at different places, so each side refills only when
        // its own chunk is used up. "abc", "de" against "ab", "cde" compares 2, 1 and 2 bytes.
        if (ca.empty())
            ca = wa.next();
        if (cb.empty())
            cb = wb.next();
        if (ca.empty() || cb.empty())
            return ca.empty() && cb.empty();
        std::size_t n = std::min(ca.size(), cb.size());
        if (ca.substr(0, n) != cb.substr(0, n))
            return false;
        ca.remove_prefix(n);
        cb.remove_prefix(n);
    }
}

// ---- Iter

template <class C>
BasicRopeText<C>::Iter::Iter(const BasicRopeText &text, std::int64_t offset)
    : root_(text.root_), length_(text.length()) {
    seek(rope::clampTo(offset, 0, length_));
}

template <class C> void BasicRopeText<C>::Iter::seek(std::int64_t offset) {
    offset_ = offset;
    path_.clear();
    if (!root_)
        return;
    const RopeNode *n = root_.get();
    std::int64_t k = offset;
    while (n->height > 0) {
        const rope::Inner<C> &in = rope::asInner<C>(*n);
        int i = 0;
        // An offset on a boundary goes to the start of the later child, while stopping at the last
        // child lets offset == length land at that child's end. With children of 5 and 5
        // characters, offset 5 gives child 1 with k = 0, and offset 10 gives child 1 with k = 5.
        while (i < in.count - 1 && k >= in.childChars[i])
            k -= in.childChars[i++];
        path_.push_back({n, i});
        n = in.kids()[i].get();
    }
    auto text = rope::asLeaf(*n).text();
    leaf_ = text.data();
    leafBytes_ = text.size();
    byte_ = rope::asLeaf(*n).byteOf(k);
}

// Climbs until an ancestor has a child further right, then goes down that child's leftmost edge.
// Needs a later leaf to exist, otherwise path_ would run empty; next() checks offset_ < length_
// for this reason.
template <class C> void BasicRopeText<C>::Iter::toNextLeaf() {
    while (path_.back().index + 1 >= path_.back().node->count)
        path_.pop_back();
    ++path_.back().index;
    const RopeNode *n = rope::asInner<C>(*path_.back().node).kids()[path_.back().index].get();
    while (n->height > 0) {
        path_.push_back({n, 0});
        n = rope::asInner<C>(*n).kids()[0].get();
    }
    leaf_ = rope::asLeaf(*n).data.get();
    leafBytes_ = static_cast<std::size_t>(n->bytes);
    byte_ = 0;
}

template <class C> void BasicRopeText<C>::Iter::toPrevLeaf() {
    while (path_.back().index == 0)
        path_.pop_back();
    --path_.back().index;
    const RopeNode *n = rope::asInner<C>(*path_.back().node).kids()[path_.back().index].get();
    while (n->height > 0) {
        path_.push_back({n, n->count - 1});
        n = rope::asInner<C>(*n).kids()[n->count - 1].get();
    }
    leaf_ = rope::asLeaf(*n).data.get();
    leafBytes_ = static_cast<std::size_t>(n->bytes);
    // One past the leaf's last byte, so the caller must step back before decoding.
    byte_ = leafBytes_;
}

template <class C> bool BasicRopeText<C>::Iter::hasNext() const {
    return offset_ < length_;
}

template <class C> bool BasicRopeText<C>::Iter::hasPrev() const {
    return offset_ > 0;
}

template <class C> char32_t BasicRopeText<C>::Iter::next() {
    assert(hasNext());
    char32_t c = utf8DecodeValid(std::string_view(leaf_, leafBytes_), byte_);
    ++offset_;
    // Crosses over at once rather than on the next call, so byte_ stays below leafBytes_ until the
    // end of the text and peek() can decode in place. At the very end there is no next leaf, and
    // byte_ rests at leafBytes_.
    if (byte_ == leafBytes_ && offset_ < length_)
        toNextLeaf();
    return c;
}

template <class C> char32_t BasicRopeText<C>::Iter::prev() {
    assert(hasPrev());
    // With offset_ > 0, byte_ at 0 means the character before lies in the previous leaf.
    if (byte_ == 0)
        toPrevLeaf();
    do {
        --byte_;
    } while (isContinuationByte(leaf_[byte_]));
    --offset_;
    // A copy, because decoding advances the index it is given, and byte_ must stay on the
    // character just returned.
    std::size_t b = byte_;
    return utf8DecodeValid(std::string_view(leaf_, leafBytes_), b);
}

template <class C> char32_t BasicRopeText<C>::Iter::peek() const {
    // The 0 returned here looks the same as a NUL in the text; hasNext() tells them apart.
    if (offset_ >= length_)
        return 0;
    std::size_t b = byte_;
    return utf8DecodeValid(std::string_view(leaf_, leafBytes_), b);
}

} // namespace korvel
