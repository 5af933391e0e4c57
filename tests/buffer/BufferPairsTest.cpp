/*
 * Checks the search for the pair of delimiters around an offset. The result runs from the opening
 * delimiter to just past the closing one, or is empty when there is no such pair.
 */
#include "tests/buffer/BufferTestUtil.hpp"

namespace korvel {
namespace {

using test::rope;

// Nested pairs are balanced, and brackets of other kinds are ignored: in ([a)] the parentheses
// still pair as {0, 4}. An offset on an opening bracket counts as inside its pair.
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

// With equal delimiters there is no nesting. The quotes sit at 0, 2, 6 and 8, so offset 4 pairs 2
// with 6, and 8 has no partner after it.
TEST(BufferPairs, QuotesPairWithTheNearestOnEachSide) {
    RopeText t = rope("\"a\" b \"c\"");
    const std::pair<std::int64_t, std::optional<Range>> cases[] = {
        {4, Range{2, 7}}, {1, Range{0, 3}}, {2, Range{2, 7}}, {8, std::nullopt}};
    for (const auto &[offset, pair] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(findPairAt(U'"', U'"', offset, t), pair);
    }
}

TEST(BufferPairs, BufferFormSearchesAtThePoint) {
    EXPECT_EQ(findPair(U'[', U']', test::buf("x[a|b]")), (Range{1, 5}));
}

} // namespace
} // namespace korvel
