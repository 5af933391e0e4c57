/*
 * Checks the search for the pair of brackets or quotes around an offset, which yields a half-open
 * range that includes both delimiters, or nothing. Small tables fix the edge cases: offsets
 * outside the text, offsets on a delimiter, nesting and unbalanced text. A slow search that walks
 * one character at a time then serves as the reference for long random texts, so a change to the
 * rules has to be made in both places.
 */
#include "tests/buffer/BufferTestUtil.hpp"

#include "platform/text/Utf8.hpp"

#include <random>
#include <string>

namespace korvel {
namespace {

using test::rope;

// Offsets and ranges count characters, not bytes: "(é日)" gives {0, 4}. Brackets of another kind
// are ignored, so in "([a)]" the round pair is found across the open square one.
TEST(BufferPairs, FindsTheEnclosingPair) {
    struct Case {
        const char *text;
        std::int64_t offset;
        std::optional<Range> pair;
    };
    const std::optional<Range> none;
    const Case cases[] = {
        {"", 0, none},
        {"(a)", -1, none},
        {"(a)", 3, none},
        {"(a)", 7, none},
        {"(a)", 1, Range{0, 3}},
        {"(a)", 0, Range{0, 3}}, // on the opening bracket
        {"(a)", 2, none},        // on the closing one: nothing encloses that pair
        {"(a(b)c)", 1, Range{0, 7}},
        {"(a(b)c)", 3, Range{2, 5}},
        {"(a(b)c)", 4, Range{0, 7}}, // the inner closing bracket: the pair around it
        {"(a(b)c)", 5, Range{0, 7}},
        {"((a))", 2, Range{1, 4}},
        {"(a", 1, none},
        {"a)", 0, none},
        {"(a)b", 3, none},
        {"(a]", 1, none},
        {"([a)]", 2, Range{0, 4}},
        {"(é日)", 2, Range{0, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.offset);
        EXPECT_EQ(findPairAt(U'(', U')', c.offset, rope(c.text)), c.pair);
    }
}

TEST(BufferPairs, QuotesPairWithTheNearestOnEachSide) {
    // The quotes stand at 0, 2, 6 and 8. From offset 4 the nearest ones are 2 and 6, hence {2, 7},
    // although they belong to different quoted words. A quote under the offset counts as the
    // opening one, so 8 has no partner left to its right.
    RopeText t = rope("\"a\" b \"c\"");
    const std::pair<std::int64_t, std::optional<Range>> cases[] = {
        {4, Range{2, 7}}, {1, Range{0, 3}}, {2, Range{2, 7}}, {8, std::nullopt}};
    for (const auto &[offset, pair] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(findPairAt(U'"', U'"', offset, t), pair);
    }
}

TEST(BufferPairs, BufferFormSearchesAtThePoint) {
    // The bar is taken out first, so the text is "x[ab]" with the point at 3, between the brackets
    // at 1 and 4.
    EXPECT_EQ(findPair(U'[', U']', test::buf("x[a|b]")), (Range{1, 5}));
}

// The pair by walking one character at a time, as the search is defined.
std::optional<Range> pairByWalking(char32_t open, char32_t close, std::int64_t offset,
                                   const std::u32string &s) {
    const auto n = static_cast<std::int64_t>(s.size());
    if (offset < 0 || offset >= n)
        return std::nullopt;
    // The scan to the left starts on the offset itself. An opening bracket there is the start at
    // once, while a closing one raises depth and so skips its own pair: in "(a(b)c)" from 4, the
    // bracket at 2 brings depth back to 0 and the one at 0 becomes the start.
    std::int64_t depth = 0, start = -1;
    for (std::int64_t i = offset; i >= 0 && start < 0; --i) {
        const char32_t c = s[static_cast<std::size_t>(i)];
        if (c == open && depth == 0)
            start = i;
        else if (c == open)
            --depth;
        else if (c == close)
            ++depth;
    }
    if (start < 0)
        return std::nullopt;
    depth = 0;
    // The scan to the right starts one past the offset, so a quote already taken as the start is
    // not taken again as the end. Close is tested before open, which lets equal delimiters end at
    // the first one met.
    for (std::int64_t i = offset + 1; i < n; ++i) {
        const char32_t c = s[static_cast<std::size_t>(i)];
        if (c == close && depth == 0)
            return Range{start, i + 1};
        if (c == close)
            --depth;
        else if (c == open)
            ++depth;
    }
    return std::nullopt;
}

// Texts long enough that both scans cross several blocks, with pairs far apart, multi-byte
// characters between them, quotes that open and close alike, and a pair outside ASCII.
TEST(BufferPairs, FarPairsAsByWalkingTheText) {
    const std::pair<char32_t, char32_t> pairs[] = {{U'(', U')'}, {U'"', U'"'}, {U'«', U'»'}};
    const std::u32string alphabet = U"ab\né日😀()\"«»";
    // A fixed seed gives the same texts and probes on every run, so the round and offset in a
    // trace are enough to find a failure again.
    std::mt19937 random(7);
    for (int round = 0; round < 24; ++round) {
        const std::size_t length = 1 + random() % 40000;
        // Sparse brackets, so that pairs lie thousands of characters apart.
        const unsigned sparse = 1u << (random() % 12);
        std::u32string s;
        for (std::size_t i = 0; i < length; ++i)
            s += random() % sparse == 0 ? alphabet[5 + random() % 5] : alphabet[random() % 5];
        const RopeText t = RopeText::fromUtf8(utf8Encode(s));
        for (int probe = 0; probe < 20; ++probe) {
            // Offsets run from -1 to length inclusive, so both sides just outside the text are
            // probed too.
            const auto offset = static_cast<std::int64_t>(random() % (length + 2)) - 1;
            for (const auto &[open, close] : pairs) {
                SCOPED_TRACE(testing::Message() << "round " << round << " at " << offset << " pair "
                                                << static_cast<int>(open));
                EXPECT_EQ(findPairAt(open, close, offset, t),
                          pairByWalking(open, close, offset, s));
            }
        }
    }
}

} // namespace
} // namespace korvel
