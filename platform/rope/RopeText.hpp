// RopeText: an immutable Unicode text held as a balanced tree of UTF-8 chunks.
//
// Nodes are reference-counted and shared between versions; once a node is reachable
// from a published RopeText it is never written again. Every node caches its
// character count and newline count, so lengths are O(1) and positional operations
// O(log n). Offsets, counts and lengths are in characters (code points), signed 64-bit,
// and clamp as documented on each operation.
//
// The tree's node capacities are a parameter of the type: the editor's texts are RopeText,
// BasicRopeText<DefaultCapacities>, compiled once in RopeText.cpp; tests instantiate tiny
// capacities from the definitions in the private RopeTextImpl.hpp to get deep trees from
// small texts. Texts of different capacities are different types and never share nodes.
#pragma once

#include "platform/text/Utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

class PackedText;

struct RopeNode; // defined in RopeNode.hpp, private to the rope

class InvalidUtf8 : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes of a leaf and children of an inner node: at most the first, and at least the second
// in every node but the root (a lone leaf may hold fewer bytes).
template <std::size_t LeafMax, std::size_t LeafMin, int ChildMax, int ChildMin>
struct RopeCapacities {
    static constexpr std::size_t leafMax = LeafMax;
    static constexpr std::size_t leafMin = LeafMin;
    static constexpr int childMax = ChildMax;
    static constexpr int childMin = ChildMin;
    // Two leaves joined and cut at a character boundary near their middle are each at
    // least leafMin; two inner nodes' children shared out likewise each hold childMin.
    static_assert(LeafMin >= 1 && 2 * LeafMin + 5 <= LeafMax);
    static_assert(ChildMin >= 2 && 2 * ChildMin <= ChildMax + 1);
};

// The editor's: leaves of a page, eight children.
using DefaultCapacities = RopeCapacities<4096, 1024, 8, 4>;

template <class Caps> class BasicRopeText {
public:
    BasicRopeText(); // the empty text

    // From outside bytes: validates, throws InvalidUtf8 on malformed input. Linear.
    [[nodiscard]] static BasicRopeText fromUtf8(std::string_view utf8);
    // From bytes already known to be valid UTF-8 (checked only by assert). Linear.
    [[nodiscard]] static BasicRopeText fromValidUtf8(std::string_view utf8);
    // Takes ownership of a large valid UTF-8 buffer without copying it twice.
    [[nodiscard]] static BasicRopeText fromValidUtf8(std::string &&utf8);
    [[nodiscard]] static BasicRopeText fromChar(char32_t c);

    [[nodiscard]] std::int64_t length() const;   // characters, O(1)
    [[nodiscard]] std::int64_t newlines() const; // "\n" count, O(1)
    [[nodiscard]] std::int64_t byteSize() const; // UTF-8 bytes, O(1)
    [[nodiscard]] bool empty() const { return length() == 0; }

    // The character at offset, or NUL outside 0..length-1. O(log n).
    [[nodiscard]] char32_t at(std::int64_t offset) const;
    // Newlines among the characters before offset (clamped to 0..length). O(log n).
    [[nodiscard]] std::int64_t newlinesBefore(std::int64_t offset) const;
    // Offset of the first character of line `line` (0-based): 0 for line <= 0,
    // length() when the text has fewer than `line` newlines. O(log n).
    [[nodiscard]] std::int64_t lineStart(std::int64_t line) const;

    // UTF-8 of the whole text or of [from, to) (clamped). Linear in the range.
    [[nodiscard]] std::string toUtf8() const;
    [[nodiscard]] std::string toUtf8(std::int64_t from, std::int64_t to) const;
    [[nodiscard]] std::u32string toU32() const;
    // Calls f with the UTF-8 chunks covering [from, to) in order (clamped); no copy.
    void forEachChunk(std::int64_t from, std::int64_t to,
                      const std::function<void(std::string_view)> &f) const;
    // The same, with the characters in each chunk, from the counts the tree keeps.
    void forEachCountedChunk(std::int64_t from, std::int64_t to,
                             const std::function<void(std::string_view, std::int64_t)> &f) const;

    // Walks characters from a position in either direction; O(log n) set-up, then
    // amortised O(1) per character. The iterator keeps the text alive.
    class Iter {
    public:
        Iter(const BasicRopeText &text, std::int64_t offset); // offset clamped to 0..length
        [[nodiscard]] std::int64_t offset() const { return offset_; }
        [[nodiscard]] bool hasNext() const;
        [[nodiscard]] bool hasPrev() const;
        // The character at offset(), then offset() + 1. Only when hasNext().
        char32_t next();
        // The character before offset(), then offset() - 1. Only when hasPrev().
        char32_t prev();
        // The character at offset() without moving (NUL at the end).
        [[nodiscard]] char32_t peek() const;
        // Moves over the run of characters at offset() (before it, for skipBackward) for
        // which inRun holds, reading the leaves in place; gives the run's length.
        template <class Pred> std::int64_t skipForward(Pred inRun);
        template <class Pred> std::int64_t skipBackward(Pred inRun);

    private:
        void seek(std::int64_t offset);
        void toNextLeaf();
        void toPrevLeaf();
        struct Step {
            const RopeNode *node; // an inner node on the path from the root
            int index;            // the child taken
        };
        std::shared_ptr<const RopeNode> root_; // keeps every node below alive
        std::int64_t offset_ = 0;
        std::int64_t length_ = 0;
        std::vector<Step> path_;
        // The leaf holding offset_ (the last leaf at the end), its bytes, and the byte of
        // offset_ in it; byte_ is below leafBytes_ except at the end of the text.
        const char *leaf_ = nullptr;
        std::size_t leafBytes_ = 0;
        std::size_t byte_ = 0;
    };

    // Checks the tree's shape and cached counts; aborts on a broken invariant.
    void checkInvariants() const;
    // Depth of the tree (a leaf is depth 1); for tests and benchmarks.
    [[nodiscard]] int depth() const;
    // Approximate heap bytes held (nodes and chunks), for memory checks.
    [[nodiscard]] std::int64_t heapBytes() const;

    // Same characters in the same order.
    [[nodiscard]] bool operator==(const BasicRopeText &other) const;

    explicit BasicRopeText(std::shared_ptr<const RopeNode> root);
    [[nodiscard]] const std::shared_ptr<const RopeNode> &root() const { return root_; }

private:
    std::shared_ptr<const RopeNode> root_;
};

// The leaves of one piece of a text being built: consecutive pieces of valid UTF-8, each cut
// at character boundaries, can be made on several threads and then joined in order.
template <class Caps> class BasicRopePiece {
public:
    BasicRopePiece() = default;
    [[nodiscard]] static BasicRopePiece fromValidUtf8(std::string_view utf8); // linear
    // Calls f with the piece's bytes, chunk by chunk in order.
    void forEachChunk(const std::function<void(std::string_view)> &f) const;

private:
    template <class C> friend BasicRopeText<C> ropeFromPieces(std::vector<BasicRopePiece<C>>);
    std::vector<std::shared_ptr<const RopeNode>> leaves_;
};

using RopeText = BasicRopeText<DefaultCapacities>;
using RopePiece = BasicRopePiece<DefaultCapacities>;

extern template class BasicRopeText<DefaultCapacities>;
extern template class BasicRopePiece<DefaultCapacities>;

// The operations below are defined in RopeTextImpl.hpp and compiled for DefaultCapacities in
// RopeText.cpp.

// The text of the pieces in order, in time linear in their number of leaves.
template <class C>
[[nodiscard]] BasicRopeText<C> ropeFromPieces(std::vector<BasicRopePiece<C>> pieces);

// The operations the editor is written in; each is a function from old texts to new.
template <class C = DefaultCapacities> [[nodiscard]] BasicRopeText<C> emptyRope();
template <class C> [[nodiscard]] std::int64_t ropeLength(const BasicRopeText<C> &t);   // O(1)
template <class C> [[nodiscard]] std::int64_t newlineCount(const BasicRopeText<C> &t); // O(1)
template <class C> [[nodiscard]] bool ropeIsEmpty(const BasicRopeText<C> &t);
// (first n characters, rest): n <= 0 gives (empty, t), n >= length gives (t, empty).
template <class C>
[[nodiscard]] std::pair<BasicRopeText<C>, BasicRopeText<C>> splitRopeAt(std::int64_t n,
                                                                        const BasicRopeText<C> &t);
// (lines 0..k with the newline ending line k, rest); (t, empty) when t has <= k newlines.
// k < 0 gives (empty, t).
template <class C>
[[nodiscard]] std::pair<BasicRopeText<C>, BasicRopeText<C>>
splitRopeAfterLine(std::int64_t k, const BasicRopeText<C> &t);
template <class C>
[[nodiscard]] BasicRopeText<C> ropeTake(std::int64_t n, const BasicRopeText<C> &t);
template <class C>
[[nodiscard]] BasicRopeText<C> ropeDrop(std::int64_t n, const BasicRopeText<C> &t);
// [from, to) clamped; empty when to <= from.
template <class C>
[[nodiscard]] BasicRopeText<C> ropeSlice(std::int64_t from, std::int64_t to,
                                         const BasicRopeText<C> &t);
template <class C> [[nodiscard]] std::optional<char32_t> ropeHead(const BasicRopeText<C> &t);
// Longest beginning (end) whose characters all pass the test; scans only that part.
template <class C>
[[nodiscard]] BasicRopeText<C> ropeTakeWhile(const std::function<bool(char32_t)> &p,
                                             const BasicRopeText<C> &t);
template <class C>
[[nodiscard]] BasicRopeText<C> ropeTakeWhileEnd(const std::function<bool(char32_t)> &p,
                                                const BasicRopeText<C> &t);
template <class C> // O(log n)
[[nodiscard]] BasicRopeText<C> ropeAppend(const BasicRopeText<C> &a, const BasicRopeText<C> &b);
template <class C> [[nodiscard]] BasicRopeText<C> ropeReverse(const BasicRopeText<C> &t); // linear
// All the parts joined in order: linear in the bytes of the short parts, O(log n) per long one.
template <class C>
[[nodiscard]] BasicRopeText<C> ropeConcat(const std::vector<BasicRopeText<C>> &parts);
// Split at every "\n", dropping the newlines; a final "\n" gives no empty last line,
// the empty text gives no lines. Each line shares the rope's nodes.
template <class C> [[nodiscard]] std::vector<BasicRopeText<C>> ropeLines(const BasicRopeText<C> &t);
// The lines joined with one "\n" between them and none after the last.
template <class C>
[[nodiscard]] BasicRopeText<C> ropeJoinLines(const std::vector<BasicRopeText<C>> &lines);
template <class C> [[nodiscard]] PackedText ropeToPackedText(const BasicRopeText<C> &t);

// ---- Iter's run skipping, inline since the predicate is the caller's

template <class C>
template <class Pred>
std::int64_t BasicRopeText<C>::Iter::skipForward(Pred inRun) {
    std::int64_t n = 0;
    for (;;) {
        while (byte_ < leafBytes_) {
            std::size_t after = byte_ + 1;
            const auto lead = static_cast<unsigned char>(leaf_[byte_]);
            char32_t c = lead;
            if (lead >= 0x80) {
                after = byte_;
                c = utf8DecodeValid(std::string_view(leaf_, leafBytes_), after);
            }
            if (!inRun(c))
                return n;
            byte_ = after;
            ++offset_;
            ++n;
        }
        if (offset_ >= length_)
            return n;
        toNextLeaf();
    }
}

template <class C>
template <class Pred>
std::int64_t BasicRopeText<C>::Iter::skipBackward(Pred inRun) {
    std::int64_t n = 0;
    while (offset_ > 0) {
        const bool crossed = byte_ == 0;
        if (crossed)
            toPrevLeaf();
        std::size_t start = byte_ - 1;
        while (isContinuationByte(leaf_[start]))
            --start;
        std::size_t end = start;
        const char32_t c = utf8DecodeValid(std::string_view(leaf_, leafBytes_), end);
        if (!inRun(c)) {
            if (crossed) // back to the leaf holding offset_
                toNextLeaf();
            return n;
        }
        byte_ = start;
        --offset_;
        ++n;
    }
    return n;
}

} // namespace korvel
