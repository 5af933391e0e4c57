// RopeText: an immutable Unicode text held as a balanced tree of UTF-8 chunks.
//
// Nodes are reference-counted and shared between versions; once a node is reachable
// from a published RopeText it is never written again. Every node caches its
// character count and newline count, so lengths are O(1) and positional operations
// O(log n). Offsets, counts and lengths are in characters (code points), signed 64-bit,
// and clamp as documented on each operation.
#pragma once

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

class RopeText {
public:
    RopeText(); // the empty text

    // From outside bytes: validates, throws InvalidUtf8 on malformed input. Linear.
    [[nodiscard]] static RopeText fromUtf8(std::string_view utf8);
    // From bytes already known to be valid UTF-8 (checked only by assert). Linear.
    [[nodiscard]] static RopeText fromValidUtf8(std::string_view utf8);
    // Takes ownership of a large valid UTF-8 buffer without copying it twice.
    [[nodiscard]] static RopeText fromValidUtf8(std::string &&utf8);
    [[nodiscard]] static RopeText fromChar(char32_t c);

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
        Iter(const RopeText &text, std::int64_t offset); // offset clamped to 0..length
        [[nodiscard]] std::int64_t offset() const { return offset_; }
        [[nodiscard]] bool hasNext() const;
        [[nodiscard]] bool hasPrev() const;
        // The character at offset(), then offset() + 1. Only when hasNext().
        char32_t next();
        // The character before offset(), then offset() - 1. Only when hasPrev().
        char32_t prev();
        // The character at offset() without moving (NUL at the end).
        [[nodiscard]] char32_t peek() const;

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
    friend bool operator==(const RopeText &a, const RopeText &b);

    explicit RopeText(std::shared_ptr<const RopeNode> root);
    [[nodiscard]] const std::shared_ptr<const RopeNode> &root() const { return root_; }

private:
    std::shared_ptr<const RopeNode> root_;
};

// The leaves of one piece of a text being built: consecutive pieces of valid UTF-8, each cut
// at character boundaries, can be made on several threads and then joined in order.
class RopePiece {
public:
    RopePiece() = default;
    [[nodiscard]] static RopePiece fromValidUtf8(std::string_view utf8); // linear
    // Calls f with the piece's bytes, chunk by chunk in order.
    void forEachChunk(const std::function<void(std::string_view)> &f) const;

private:
    friend RopeText ropeFromPieces(std::vector<RopePiece> pieces);
    std::vector<std::shared_ptr<const RopeNode>> leaves_;
};

// The text of the pieces in order, in time linear in their number of leaves.
[[nodiscard]] RopeText ropeFromPieces(std::vector<RopePiece> pieces);

// The operations the editor is written in; each is a function from old texts to new.
[[nodiscard]] RopeText emptyRope();
[[nodiscard]] std::int64_t ropeLength(const RopeText &t);   // O(1)
[[nodiscard]] std::int64_t newlineCount(const RopeText &t); // O(1)
[[nodiscard]] bool ropeIsEmpty(const RopeText &t);
// (first n characters, rest): n <= 0 gives (empty, t), n >= length gives (t, empty).
[[nodiscard]] std::pair<RopeText, RopeText> splitRopeAt(std::int64_t n, const RopeText &t);
// (lines 0..k with the newline ending line k, rest); (t, empty) when t has <= k newlines.
// k < 0 gives (empty, t).
[[nodiscard]] std::pair<RopeText, RopeText> splitRopeAfterLine(std::int64_t k, const RopeText &t);
[[nodiscard]] RopeText ropeTake(std::int64_t n, const RopeText &t);
[[nodiscard]] RopeText ropeDrop(std::int64_t n, const RopeText &t);
// [from, to) clamped; empty when to <= from.
[[nodiscard]] RopeText ropeSlice(std::int64_t from, std::int64_t to, const RopeText &t);
[[nodiscard]] std::optional<char32_t> ropeHead(const RopeText &t);
// Longest beginning (end) whose characters all pass the test; scans only that part.
[[nodiscard]] RopeText ropeTakeWhile(const std::function<bool(char32_t)> &p, const RopeText &t);
[[nodiscard]] RopeText ropeTakeWhileEnd(const std::function<bool(char32_t)> &p, const RopeText &t);
[[nodiscard]] RopeText ropeAppend(const RopeText &a, const RopeText &b); // O(log n)
[[nodiscard]] RopeText ropeReverse(const RopeText &t);                   // linear
// All the parts joined in order: linear in the bytes of the short parts, O(log n) per long one.
[[nodiscard]] RopeText ropeConcat(const std::vector<RopeText> &parts);
// Split at every "\n", dropping the newlines; a final "\n" gives no empty last line,
// the empty text gives no lines. Each line shares the rope's nodes.
[[nodiscard]] std::vector<RopeText> ropeLines(const RopeText &t);
// The lines joined with one "\n" between them and none after the last.
[[nodiscard]] RopeText ropeJoinLines(const std::vector<RopeText> &lines);
[[nodiscard]] PackedText ropeToPackedText(const RopeText &t);

} // namespace korvel
