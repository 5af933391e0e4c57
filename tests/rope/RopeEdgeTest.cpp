// The results at the edges: counts at or beyond either end, lines that do not exist,
// the iterator at both ends, and malformed UTF-8.
#include <gtest/gtest.h>

#include "platform/rope/RopeText.hpp"
#include "platform/text/PackedText.hpp"
#include "tests/rope/RopeModel.hpp"

namespace korvel::testing {
namespace {

RopeText rope(std::u32string_view s) {
    return ropeOf(s);
}

// Plain strings let the expectations compare characters without relying on the rope's own ==.
std::pair<std::u32string, std::u32string> u32(const std::pair<RopeText, RopeText> &p) {
    return {p.first.toU32(), p.second.toU32()};
}

// n is a count of characters in the first test and a line number from 0 in the second. In each row
// first and rest joined give text back, so a split neither loses nor repeats anything.
struct SplitCase {
    const char *name;
    std::u32string text;
    std::int64_t n;
    std::u32string first, rest;
};

TEST(RopeEdges, SplitAtClampsTheCount) {
    const SplitCase cases[] = {
        {"negative", U"ab\ncd", -3, U"", U"ab\ncd"},
        {"zero", U"ab\ncd", 0, U"", U"ab\ncd"},
        {"one", U"ab\ncd", 1, U"a", U"b\ncd"},
        {"length - 1", U"ab\ncd", 4, U"ab\nc", U"d"},
        {"length", U"ab\ncd", 5, U"ab\ncd", U""},
        {"beyond", U"ab\ncd", 9, U"ab\ncd", U""},
        {"empty text", U"", 1, U"", U""},
        {"most negative", U"ab", INT64_MIN, U"", U"ab"},
        {"largest", U"ab", INT64_MAX, U"ab", U""},
        {"inside multi-byte run", U"\u00e9\u20ac\U0001F600", 2, U"\u00e9\u20ac", U"\U0001F600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RopeText t = rope(c.text);
        // Taking and dropping have to agree with the two halves of the split, with the count
        // clamped to 0 and the length: 9 acts as 5 on "ab\ncd".
        EXPECT_EQ(u32(splitRopeAt(c.n, t)), std::make_pair(c.first, c.rest));
        EXPECT_EQ(ropeTake(c.n, t).toU32(), c.first);
        EXPECT_EQ(ropeDrop(c.n, t).toU32(), c.rest);
    }
}

TEST(RopeEdges, SplitAfterLineKeepsTheNewlineAndHandlesMissingLines) {
    const SplitCase cases[] = {
        {"negative line", U"ab\ncd", -1, U"", U"ab\ncd"},
        {"line 0", U"ab\ncd", 0, U"ab\n", U"cd"},
        {"last line without newline", U"ab\ncd", 1, U"ab\ncd", U""},
        {"line past the end", U"ab\ncd", 7, U"ab\ncd", U""},
        {"last line with newline", U"ab\ncd\n", 1, U"ab\ncd\n", U""},
        {"empty line", U"\n\nx", 1, U"\n\n", U"x"},
        {"empty text", U"", 0, U"", U""},
        {"largest line", U"a\nb", INT64_MAX, U"a\nb", U""},
        {"most negative line", U"a\nb", INT64_MIN, U"", U"a\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(u32(splitRopeAfterLine(c.n, rope(c.text))), std::make_pair(c.first, c.rest));
    }
}

TEST(RopeEdges, PositionQueriesAtTheEnds) {
    RopeText t = rope(U"ab\ncd\n");
    struct Case {
        std::int64_t arg;
        char32_t at;
        std::int64_t newlinesBefore, lineStart;
    } const cases[] = {
        {-2, 0, 0, 0},   {0, U'a', 0, 0},  {1, U'b', 0, 3}, {2, U'\n', 0, 6},
        {3, U'c', 1, 6}, {5, U'\n', 1, 6}, {6, 0, 2, 6},    {7, 0, 2, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(t.at(c.arg), c.at);
        EXPECT_EQ(t.newlinesBefore(c.arg), c.newlinesBefore);
        EXPECT_EQ(t.lineStart(c.arg), c.lineStart);
    }
    RopeText empty;
    EXPECT_EQ(empty.at(0), U'\0');
    EXPECT_EQ(empty.newlinesBefore(3), 0);
    EXPECT_EQ(empty.lineStart(1), 0);
    EXPECT_EQ(ropeHead(empty), std::nullopt);
    EXPECT_EQ(ropeHead(t), U'a');
    // The second number is an end, not a count; read as a count, 4 and 2 would give "d\n" here.
    EXPECT_EQ(ropeSlice(4, 2, t).toU32(), U"");
    EXPECT_EQ(ropeSlice(-3, 4, t).toU32(), U"ab\nc");
    EXPECT_EQ(ropeSlice(4, 99, t).toU32(), U"d\n");
    // The bounds have to be clamped before one is subtracted from the other, as the difference of
    // these two overflows.
    EXPECT_EQ(ropeSlice(INT64_MIN, INT64_MAX, t).toU32(), U"ab\ncd\n");
    EXPECT_EQ(t.toUtf8(INT64_MIN, INT64_MAX), "ab\ncd\n");
    EXPECT_EQ(t.toUtf8(-1, 2), "ab");
    EXPECT_EQ(t.toUtf8(4, 2), "");
}

TEST(RopeEdges, IteratorClampsItsStartAndStopsAtBothEnds) {
    RopeText t = rope(U"x\u20ac");
    RopeText::Iter before(t, -4);
    EXPECT_EQ(before.offset(), 0);
    EXPECT_FALSE(before.hasPrev());
    EXPECT_EQ(before.peek(), U'x');
    RopeText::Iter after(t, 10);
    EXPECT_EQ(after.offset(), 2);
    EXPECT_FALSE(after.hasNext());
    // peek gives NUL at the end, while prev steps back and returns the character it passed, so two
    // calls from offset 2 reach the start.
    EXPECT_EQ(after.peek(), U'\0');
    EXPECT_EQ(after.prev(), U'\u20ac');
    EXPECT_EQ(after.prev(), U'x');
    EXPECT_FALSE(after.hasPrev());
    RopeText::Iter none(RopeText(), 3);
    EXPECT_EQ(none.offset(), 0);
    EXPECT_FALSE(none.hasNext() || none.hasPrev());
    EXPECT_EQ(none.peek(), U'\0');
}

TEST(RopeEdges, LinesDropNewlinesAndJoinBack) {
    struct Case {
        std::u32string text;
        std::vector<std::u32string> lines;
    } const cases[] = {
        {U"", {}},
        {U"a", {U"a"}},
        {U"a\n", {U"a"}},
        {U"\n", {U""}},
        {U"a\n\nb\u20ac", {U"a", U"", U"b\u20ac"}},
    };
    for (const auto &c : cases) {
        std::vector<std::u32string> got;
        for (const RopeText &l : ropeLines(rope(c.text)))
            got.push_back(l.toU32());
        EXPECT_EQ(got, c.lines);
        std::u32string joined = ropeJoinLines(ropeLines(rope(c.text))).toU32();
        // A newline ends a line, but joining writes newlines only between lines, so one final
        // newline is lost: "a\n" comes back as "a" and "\n" as the empty text.
        std::u32string expected = c.text;
        if (!expected.empty() && expected.back() == U'\n')
            expected.pop_back();
        EXPECT_EQ(joined, expected);
    }
}

TEST(RopeEdges, WholeTextConversions) {
    std::u32string s = U"a\u00e9\n\u20ac\U0001F600";
    EXPECT_EQ(ropeReverse(rope(s)).toU32(), std::u32string(s.rbegin(), s.rend()));
    EXPECT_EQ(ropeReverse(RopeText()).toU32(), U"");
    EXPECT_EQ(ropeToPackedText(rope(s)), PackedText(s));
    EXPECT_EQ(RopeText::fromChar(U'\U0001F600').toUtf8(), "\xf0\x9f\x98\x80");
}

TEST(RopeEdges, EqualityComparesCharactersWhateverTheTreeShape) {
    using Caps = RopeCapacities<7, 1, 3, 2>;
    using Tiny = BasicRopeText<Caps>;
    std::u32string s = U"one\ntwo \u20ac\nthree \U0001F600 four five six";
    Tiny whole = ropeOf<Caps>(s);
    // Appending one character at a time builds the same text by another route than ropeOf, so the
    // trees may differ in shape, which == must not notice.
    Tiny pieced;
    for (char32_t c : s)
        pieced = ropeAppend(pieced, Tiny::fromChar(c));
    EXPECT_NE(whole.depth(), 1);
    EXPECT_TRUE(whole == pieced);
    std::u32string other = s;
    other[10] = U'x'; // same length, one character differs
    EXPECT_FALSE(whole == ropeOf<Caps>(other));
    EXPECT_FALSE(whole == ropeTake(5, whole));
    // s has 31 characters, so dropping 99 leaves nothing, which must equal a rope that never held
    // text.
    EXPECT_TRUE(Tiny() == ropeDrop(99, whole));
}

TEST(RopeEdges, FromUtf8RejectsMalformedInput) {
    const char *bad[] = {
        "\xc0\x80",         // overlong NUL
        "a\xe0\x80\xafz",   // overlong '/'
        "\xed\xa0\x80",     // surrogate
        "ab\xe2\x82",       // truncated at the end
        "\xe2\x82x",        // truncated before ASCII
        "\xf4\x90\x80\x80", // above U+10FFFF
        "\x80",             // stray continuation byte
        "\xff",
    };
    for (const char *b : bad) {
        // The leading :: is needed because plain testing means korvel::testing here. PrintToString
        // escapes the bytes, so the trace stays readable.
        SCOPED_TRACE(::testing::PrintToString(b));
        EXPECT_THROW((void)RopeText::fromUtf8(b), InvalidUtf8);
    }
    // U+10FFFF is the last code point, one below the rejected F4 90 80 80, and must still be
    // accepted.
    EXPECT_EQ(RopeText::fromUtf8("a\xf4\x8f\xbf\xbf\n").toU32(), U"a\U0010FFFF\n");
}

TEST(RopeEdges, LargeTextBuiltInSlicesKeepsCharactersWhole) {
    // Big enough to be cut on several threads; three-byte characters put the slice
    // cuts inside characters.
    std::string text;
    while (text.size() < (std::size_t{24} << 20))
        text += "line \xe2\x82\xac\xe2\x82\xac with euros\n";
    text += "\xf0\x9f\x98\x80";
    RopeText t = RopeText::fromValidUtf8(std::string_view(text));
    t.checkInvariants();
    EXPECT_EQ(t.byteSize(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(t.newlines(), std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(t.at(t.length() - 1), U'\U0001F600');
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings of 24 MiB.
    EXPECT_TRUE(t.toUtf8() == text);
    // The tree has to stay within a tenth over its text's size. Multiplying comes first because 11
    // / 10 alone is 1 in integers.
    EXPECT_LT(t.heapBytes(), t.byteSize() * 11 / 10);
}

} // namespace
} // namespace korvel::testing
