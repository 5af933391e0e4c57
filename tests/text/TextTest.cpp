/*
 * Pins the text and container helpers by small examples: persistent lists, ordered maps, parsing
 * and formatting, UTF-8 checks and line splitting. Lists are read back as vectors through the
 * shared list helpers, and several tests walk a table of inputs with expected answers. Each test
 * builds its own values, so they can run in any order.
 */
#include "platform/text/List.hpp"
#include "platform/text/OrderedMap.hpp"
#include "platform/text/PackedText.hpp"
#include "platform/text/TextUtil.hpp"
#include "platform/text/Utf8.hpp"
#include "tests/text/ListTestUtil.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

TEST(List, VersionsShareTailsAndStayUnchanged) {
    List<int> base = List<int>{2, 3};
    List<int> one = base.push(1);
    List<int> other = base.push(9);
    EXPECT_EQ(test::items(one), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(test::items(other), (std::vector<int>{9, 2, 3}));
    // Identity, not equality: both pushes put a new cell in front of base's cells, which is why
    // base must still read 2, 3 afterwards.
    EXPECT_TRUE(one.tail().sharesWith(base));
    EXPECT_EQ(test::items(base), (std::vector<int>{2, 3}));
    EXPECT_EQ(test::items(test::reversed(one)), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(List<int>{}, List<int>());
    EXPECT_NE(one, other);
    EXPECT_EQ(one, (List<int>{1, 2, 3}));
}

TEST(List, LongListIsFreedWithoutDeepRecursion) {
    List<int> l;
    // Each assignment drops the previous version, so at the end l alone holds the chain of two
    // million cells and replacing it frees them all at once.
    for (int i = 0; i < 2'000'000; ++i) l = l.push(i);
    EXPECT_EQ(l.head(), 1'999'999);
    l = List<int>(); // would overflow the stack if cells were freed recursively
    EXPECT_TRUE(l.empty());
}

TEST(OrderedMap, LaterPairWinsAndUnionPrefersLeft) {
    auto m = mapFromList<int, std::string>({{3, "c"}, {1, "a"}, {3, "C"}});
    ASSERT_NE(m.find(3), nullptr);
    EXPECT_EQ(*m.find(3), "C");
    EXPECT_EQ(m.find(2), nullptr);
    // Key 1 is in both maps and keeps "a" from the left; "x" is dropped. The entries come back in
    // key order, whatever order the pairs were given in.
    auto u = mapUnion(m, mapFromList<int, std::string>({{1, "x"}, {2, "b"}}));
    std::vector<std::pair<int, std::string>> want{{1, "a"}, {2, "b"}, {3, "C"}};
    EXPECT_EQ(u.entries(), want);
}

TEST(TextUtil, FileNameOf) {
    EXPECT_EQ(fileNameOf("notes/a.txt"), "a.txt");
    EXPECT_EQ(fileNameOf("a.txt"), "a.txt");
    // A trailing slash leaves nothing after it, so the result is empty and not "y".
    EXPECT_EQ(fileNameOf("/x/y/"), "");
    EXPECT_EQ(fileNameOf(""), "");
}

TEST(TextUtil, UnicodeSpace) {
    // Narrower than Unicode's White_Space property: U+0085 and U+2028 have that property but count
    // as false here. 0x08 and 0x0E sit just outside the accepted control range 0x09 to 0x0D.
    struct Case {
        char32_t c;
        bool space;
    } cases[] = {{U' ', true},     {U'\t', true},    {U'\n', true},    {U'\r', true},
                 {0x0B, true},     {0x0C, true},     {0xA0, true},     {0x85, false},
                 {U'a', false},    {0x1680, true},   {0x2003, true},   {0x3000, true},
                 {0x2028, false},  {0x200B, false},  {0x08, false},    {0x0E, false}};
    // The unary plus turns the character into an integer, so that a failure prints its code in
    // hex.
    for (const auto& c : cases) EXPECT_EQ(isUnicodeSpace(c.c), c.space) << std::hex << +c.c;
}

TEST(TextUtil, FormatPrintf) {
    EXPECT_EQ(formatPrintf("%s%s (%s)", {std::string("a.txt"), std::string("+"),
                                          std::string("no path")}),
              "a.txt+ (no path)");
    EXPECT_EQ(formatPrintf("%d:%d %s", {std::int64_t{3}, std::int64_t{-12}, std::string("x")}),
              "3:-12 x");
    EXPECT_EQ(formatPrintf("100%%", {}), "100%");
}

TEST(TextUtil, ParseIntValue) {
    // Outer spaces are dropped, but a space after the sign or between digits fails. Overflow gives
    // nullopt rather than a clamped value, yet INT64_MIN must parse, although its magnitude does
    // not fit a positive int64.
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {{"12", 12},       {" 7 ", 7},         {"-3", -3},      {"+4", 4},
                 {"0", 0},         {"", std::nullopt}, {"a", std::nullopt},
                 {"1a", std::nullopt}, {"- 3", std::nullopt}, {"1 2", std::nullopt},
                 {"99999999999999999999", std::nullopt}, {"-9223372036854775808", INT64_MIN}};
    for (const auto& c : cases) EXPECT_EQ(parseIntValue(c.text), c.value) << c.text;
}

TEST(TextUtil, LazyToLowerUsesFullCaseMapping) {
    EXPECT_EQ(lazyToString(lazyToLower(lazyFromString("YeS"))), "yes");
    // U+0130 lower-cases to two characters: i and a combining dot above.
    EXPECT_EQ(lazyToLower(LazyText(U"\u0130")), LazyText(U"i\u0307"));
}

TEST(Utf8, Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {{"", true},
                 {"plain ascii text, long enough for the word loop", true},
                 {"\xc3\xa9", true},
                 {"\xe2\x82\xac", true},
                 {"\xf0\x9f\x98\x80", true},
                 {"\xc0\xaf", false},         // overlong
                 {"\xe0\x80\xaf", false},     // overlong
                 {"\xed\xa0\x80", false},     // surrogate
                 {"\xf4\x90\x80\x80", false}, // above U+10FFFF
                 {"\xc3", false},             // truncated
                 {"abc\x80", false},
                 {"\xff", false}};
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8Length("a\xc3\xa9\xf0\x9f\x98\x80"), 3);
    EXPECT_EQ(utf8Decode(utf8Encode(U"a\u00e9\U0001F600")), U"a\u00e9\U0001F600");
}

TEST(PackedText, LinesTakeDrop) {
    // A newline ends a line rather than separating two: "a\n" is one line, "\n" is one empty line
    // and "" is none. A carriage return stays in its line.
    auto lines = [](const char32_t* s) {
        std::vector<std::u32string> out;
        for (const auto& l : PackedText(s).lines()) out.push_back(l.toU32());
        return out;
    };
    EXPECT_EQ(lines(U""), std::vector<std::u32string>{});
    EXPECT_EQ(lines(U"\n"), std::vector<std::u32string>{U""});
    EXPECT_EQ(lines(U"a\n\nb"), (std::vector<std::u32string>{U"a", U"", U"b"}));
    EXPECT_EQ(lines(U"a\n"), std::vector<std::u32string>{U"a"});
    EXPECT_EQ(lines(U"a\r\nb"), (std::vector<std::u32string>{U"a\r", U"b"}));
    PackedText t(U"abc");
    // Counts outside the text are clamped: a negative take gives nothing, and a take or drop past
    // the end stops at the end.
    EXPECT_EQ(t.take(-1), PackedText());
    EXPECT_EQ(t.take(5), t);
    EXPECT_EQ(t.drop(1), PackedText(U"bc"));
    EXPECT_EQ(t.drop(9), PackedText());
    EXPECT_EQ(t.snoc(U'd'), PackedText(U"abcd"));
    EXPECT_EQ(t.take(t.length() - 1), PackedText(U"ab"));
}

} // namespace
} // namespace korvel

namespace korvel {
namespace {
TEST(Utf8, DecodeReplacesMalformedBytes) {
    EXPECT_EQ(utf8Decode("a\xc3"), U"a\uFFFD");
    // Each byte of the broken sequence E2 82 gets its own U+FFFD, not one for the pair, and
    // decoding resumes at x, which is kept.
    EXPECT_EQ(utf8Decode("\xe2\x82x\xc3\xa9"), U"\uFFFD\uFFFDx\u00e9");
}
} // namespace
} // namespace korvel
