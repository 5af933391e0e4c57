/*
 * Checks pattern compiling, searching and capture counting by the matches they give back, whose
 * starts and lengths count characters, not bytes. Each test sets a locale through LocaleGuard
 * before it compiles anything, because a pattern that compiles in one locale may be refused in
 * another; the guard restores the old locale when the test ends. matchesOf compiles and searches
 * in one step for tests that need nothing else from the pattern.
 */
#include "platform/regex/CompiledPattern.hpp"

#include "tests/regex/LocaleGuard.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvel {
namespace {

using Matches = std::vector<PatternMatch>;

} // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of PatternMatch, which skips
// unnamed namespaces, so it has to stand between the two.
void PrintTo(const PatternMatch &m, std::ostream *os) {
    *os << "{" << m.start << ", " << m.length << "}";
}

namespace {

Matches matchesOf(std::string_view pattern, std::string_view subject) {
    auto p = compilePattern(pattern);
    EXPECT_TRUE(p.has_value()) << pattern;
    // A failed compile is recorded above and gives no matches, so an empty optional is not
    // dereferenced and the remaining cases still run.
    return p ? findAllMatches(*p, subject) : Matches{};
}

struct Case {
    const char *name;
    const char *pattern;
    const char *subject;
    Matches expected;
};

TEST(CompiledPattern, FindsEveryMatchInUtf8Locale) {
    LocaleGuard locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    // An empty match may directly follow a longer one: x* on "axxb" gives {1, 2} and then {3, 0}
    // before the b.
    const Case cases[] = {
        {"literal", "ab", "xabyab", {{1, 2}, {4, 2}}},
        {"no match", "q", "abc", {}},
        {"overlapping candidates are not reused", "aa", "aaaaa", {{0, 2}, {2, 2}}},
        // As in PCRE, no line start follows a newline that ends the subject.
        {"caret at every line", "^", "a\nb\n", {{0, 0}, {2, 0}}},
        {"dollar before every newline and at the end", "$", "a\nbc", {{1, 0}, {4, 0}}},
        {"anchored word per line", "^b.", "ab\nbc\nbd", {{3, 2}, {6, 2}}},
        {"empty pattern at every position", "", "abc", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"empty pattern on empty subject", "", "", {{0, 0}}},
        {"star: empty matches around a run", "x*", "axxb", {{0, 0}, {1, 2}, {3, 0}, {4, 0}}},
        {"character offsets after non-ASCII",
         "b",
         "\xC3\xA9\xE2\x82\xAC"
         "b",
         {{2, 1}}},
        {"dot is one character", "\xC3\xA9.", "a\xC3\xA9\xF0\x9F\x98\x80z", {{1, 2}}},
        {"empty matches step over whole characters",
         "",
         "\xC3\xA9\xE2\x82\xAC",
         {{0, 0}, {1, 0}, {2, 0}}},
        {"non-ASCII in pattern and subject",
         "\xE2\x82\xAC+",
         "1\xE2\x82\xAC\xE2\x82\xAC 2",
         {{1, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matchesOf(c.pattern, c.subject), c.expected);
    }
}

TEST(CompiledPattern, InvalidPatternDoesNotCompile) {
    LocaleGuard locale("C.UTF-8");
    // \C would match single bytes of a character.
    for (const char *p : {"(", "a)", "[a", "*", "\\", "\\C", "a\\Cb"}) {
        SCOPED_TRACE(p);
        EXPECT_FALSE(compilePattern(p).has_value());
    }
}

TEST(CompiledPattern, ReportsCaptureCount) {
    LocaleGuard locale("C.UTF-8");
    EXPECT_EQ(captureCount(*compilePattern("abc")), 0);
    // (?:b) groups without capturing, so the three are (a), (c(d)) and the nested (d).
    EXPECT_EQ(captureCount(*compilePattern("(a)(?:b)(c(d))")), 3);
}

TEST(CompiledPattern, MalformedUtf8SubjectIsSearchedSafely) {
    LocaleGuard locale("C.UTF-8");
    // Each stray byte counts as one character, as the text drawing shows it.
    std::string subject = "a\xFF"
                          "b\xC3\x80\xE2\x82";
    // The characters are a, FF, b, C3 80 (a valid pair), E2 and 82, at 0 to 5, so b is at 2 and
    // the last one at 5. The parentheses around Matches keep the macro from splitting its
    // arguments at commas within braces.
    EXPECT_EQ(matchesOf("b", subject), (Matches{{2, 1}}));
    EXPECT_EQ(matchesOf(".$", subject), (Matches{{5, 1}}));
}

TEST(CompiledPattern, CatastrophicBacktrackingGivesUp) {
    LocaleGuard locale("C.UTF-8");
    // Exponential in the run's length without a limit; with one it stops with what it has.
    std::string subject = "ok " + std::string(40, 'a') + "b";
    // The b after the run keeps $ from holding there, so no match is also the right answer for
    // this subject.
    auto p = compilePattern("(a+)+$");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(findAllMatches(*p, subject), Matches{});
    auto q = compilePattern("ok|(a+)+$");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(findAllMatches(*q, subject), (Matches{{0, 2}}));
}

TEST(CompiledPattern, CopiesShareTheCompiledCode) {
    LocaleGuard locale("C.UTF-8");
    std::optional<CompiledPattern> copy;
    {
        auto p = compilePattern("b+");
        // p dies at the end of this block, so the copy has to keep the compiled code alive for the
        // search below.
        copy = p;
    }
    EXPECT_EQ(findAllMatches(*copy, "abbcb"), (Matches{{1, 2}, {4, 1}}));
}

TEST(CompiledPattern, ByteLocaleMatchesEncodedText) {
    LocaleGuard locale("C");
    ASSERT_TRUE(locale.ok());
    // ASCII patterns work; characters the locale cannot encode count as one character each.
    EXPECT_EQ(matchesOf("b", "\xC3\xA9\xE2\x82\xAC"
                             "b"),
              (Matches{{2, 1}}));
    EXPECT_EQ(matchesOf("^.", "x\n\xC3\xA9y"), (Matches{{0, 1}, {2, 1}}));
    EXPECT_EQ(matchesOf("", "\xC3\xA9z"), (Matches{{0, 0}, {1, 0}, {2, 0}}));
    // A pattern the locale cannot represent is no pattern at all.
    EXPECT_FALSE(compilePattern("\xC3\xA9").has_value());
}

} // namespace
} // namespace korvel
