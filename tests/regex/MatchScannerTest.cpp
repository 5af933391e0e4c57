// Scans over a text in windows against findAllMatches over the same stretch as one subject.
#include "platform/regex/MatchScanner.hpp"

#include "tests/regex/LocaleGuard.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace korvel {

void PrintTo(const ScanMatch &m, std::ostream *os) {
    *os << "{" << m.start << ", " << m.end << (m.coversLineStart ? ", line" : "") << "}";
}

namespace {

using namespace std::chrono_literals;

// A UTF-8 text handed out in pieces of at most `piece` characters, as a rope's leaves are.
class TextSubject : public MatchSubject {
public:
    TextSubject(std::string text, std::int64_t piece) : piece_(piece) {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            chars_.push_back(text.substr(i, n));
            i += n;
        }
    }
    [[nodiscard]] std::int64_t length() const { return static_cast<std::int64_t>(chars_.size()); }
    [[nodiscard]] std::string slice(std::int64_t from, std::int64_t to) const {
        std::string s;
        for (std::int64_t i = from; i < to; ++i)
            s += chars_[static_cast<std::size_t>(i)];
        return s;
    }
    void pieces(std::int64_t from, std::int64_t to,
                const std::function<void(std::string_view, std::int64_t)> &f) const override {
        for (std::int64_t i = from; i < to; i += piece_) {
            const std::int64_t end = std::min(to, i + piece_);
            f(slice(i, end), end - i);
        }
    }

private:
    std::vector<std::string> chars_;
    std::int64_t piece_;
};

// Windows of a few characters, so that every scan crosses window ends.
constexpr ScanSizes kTiny{3, 16, 5};

// What a scan must give: findAllMatches over [from, to) as the subject.
std::vector<ScanMatch> expected(const CompiledPattern &p, const TextSubject &text,
                                std::int64_t from, std::int64_t to) {
    const std::string subject = text.slice(from, to);
    std::vector<ScanMatch> out;
    for (const PatternMatch &m : findAllMatches(p, subject)) {
        const std::int64_t start = from + m.start;
        const std::int64_t end = start + m.length;
        const std::string inside = text.slice(start, end);
        const bool covers = inside.size() > 1 &&
                            inside.substr(0, inside.size() - 1).find('\n') != std::string::npos;
        out.push_back({start, end, covers});
    }
    return out;
}

std::vector<ScanMatch> scanned(MatchScanner &scan, std::int64_t limit, bool nonEmpty) {
    std::vector<ScanMatch> out;
    while (auto m = nonEmpty ? scan.nextNonEmpty(limit) : scan.next(limit))
        out.push_back(*m);
    return out;
}

std::string randomText(std::mt19937 &rng, int length) {
    static const char *const pieces[] = {"a", "a", "b", "c", " ", "\n", "\xC3\xA9", "\xE2\x82\xAC"};
    std::string s;
    for (int i = 0; i < length; ++i)
        s += pieces[rng() % std::size(pieces)];
    return s;
}

// Patterns with every kind of trouble at a window's end: lookbehind, assertions on the next
// character, "$", empty matches, alternatives of different lengths, matches across lines,
// and ones that depend on where a search starts.
const char *const kPatterns[] = {
    "a",       "ab",       "a|ab",   "b*",    "(?<=a)b", "(?<=a b)c|\\bc", "\\b",           "$",
    "^",       "^a",       "a$",     "",      "x*",      "(?=b)",          "a.b",           "[^a]+",
    "\\s+\\w", "(?<!b)a+", "ab|\\n", "a\\nb", "c\\s*a",  "(a|aa)+$",       "\xC3\xA9",      ".",
    "(?s).b",  "|a",       "a|",     "\\Ga",  "a\\Kb",   "(*COMMIT)b|a",   "(?<=(?<!b)a)a", "a\\z",
};

TEST(MatchScanner, GivesTheStretchsMatchesThroughSmallWindows) {
    LocaleGuard locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    std::mt19937 rng(7);
    for (const char *pattern : kPatterns) {
        auto p = compilePattern(pattern);
        ASSERT_TRUE(p.has_value()) << pattern;
        for (int round = 0; round < 40; ++round) {
            const TextSubject text(randomText(rng, static_cast<int>(rng() % 40)),
                                   1 + static_cast<std::int64_t>(rng() % 4));
            const auto below = [&rng](std::int64_t n) {
                return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(n));
            };
            const std::int64_t from = below(text.length() + 1);
            const std::int64_t to = from + below(text.length() - from + 1);
            SCOPED_TRACE(testing::Message()
                         << "/" << pattern << "/ on \"" << text.slice(0, text.length()) << "\" ["
                         << from << ", " << to << ")");
            const std::vector<ScanMatch> all = expected(*p, text, from, to);
            MatchSession session(*p, 10s, round % 2 ? kTiny : ScanSizes{});
            MatchScanner scan(session, text, from, to);
            EXPECT_EQ(scanned(scan, to, false), all);

            std::vector<ScanMatch> nonEmpty;
            for (const ScanMatch &m : all)
                if (m.start < m.end)
                    nonEmpty.push_back(m);
            MatchScanner skipping(session, text, from, to);
            EXPECT_EQ(scanned(skipping, to, true), nonEmpty);

            // From any position that no non-empty match covers, the rest of the sequence.
            const std::int64_t at = from + below(to - from + 1);
            bool covered = false;
            for (const ScanMatch &m : nonEmpty)
                covered = covered || (m.start < at && at < m.end);
            if (!covered) {
                std::vector<ScanMatch> rest;
                for (const ScanMatch &m : all)
                    if (m.start >= at)
                        rest.push_back(m);
                MatchScanner resumed(session, text, from, to);
                resumed.seek(at);
                EXPECT_EQ(scanned(resumed, to, false), rest) << "from " << at;
            }
            EXPECT_FALSE(session.exhausted());
        }
    }
}

TEST(MatchScanner, StopsAtTheStartLimit) {
    LocaleGuard locale("C.UTF-8");
    auto p = compilePattern("b|");
    const TextSubject text("abab", 2);
    MatchSession session(*p, 10s, kTiny);
    MatchScanner scan(session, text, 0, text.length());
    EXPECT_EQ(scan.next(1), (ScanMatch{0, 0}));
    EXPECT_EQ(scan.next(1), (ScanMatch{1, 2}));
    EXPECT_EQ(scan.next(1), std::nullopt);
    scan.seek(3);
    EXPECT_EQ(scan.next(3), (ScanMatch{3, 4}));
    EXPECT_EQ(scan.next(3), std::nullopt);

    // A limit before where a scan stands leaves it there.
    MatchScanner late(session, text, 2, text.length());
    EXPECT_EQ(late.nextNonEmpty(0), std::nullopt);
    EXPECT_EQ(late.nextNonEmpty(4), (ScanMatch{3, 4}));

    // The limit falls inside a two-byte character, where the engine's own limit is not exact.
    auto dollar = compilePattern("$");
    const TextSubject accents("\xC3\xA9"
                              "a"
                              "\xC3\xA9"
                              "\n",
                              1);
    MatchSession other(*dollar, 10s);
    MatchScanner line(other, accents, 0, accents.length());
    EXPECT_EQ(line.next(2), std::nullopt);
    EXPECT_EQ(line.next(4), (ScanMatch{3, 3}));
}

TEST(MatchScanner, EncodedLocaleMatchesThroughWindows) {
    LocaleGuard locale("C");
    ASSERT_TRUE(locale.ok());
    std::mt19937 rng(11);
    for (const char *pattern : {"a", "b.", "\\b", "", "a$", "(?<=a)b", "^.", "[^a]"}) {
        auto p = compilePattern(pattern);
        ASSERT_TRUE(p.has_value()) << pattern;
        for (int round = 0; round < 20; ++round) {
            const TextSubject text(randomText(rng, static_cast<int>(rng() % 30)), 3);
            SCOPED_TRACE(testing::Message()
                         << "/" << pattern << "/ on \"" << text.slice(0, text.length()) << "\"");
            MatchSession session(*p, 10s, kTiny);
            MatchScanner scan(session, text, 0, text.length());
            EXPECT_EQ(scanned(scan, text.length(), false), expected(*p, text, 0, text.length()));
        }
    }
}

// An encoding with characters of several bytes that is not UTF-8: positions then stand
// inside characters too, and the stretch ends after the last one's last byte.
TEST(MatchScanner, MultiByteLocaleMatchesThroughWindows) {
    BuiltLocale eucJp("ja_JP", "EUC-JP");
    LocaleGuard locale(eucJp.name().c_str());
    ASSERT_TRUE(locale.ok()) << "localedef could not build " << eucJp.name();
    const char *const kanji = "\xE6\x97\xA5";
    std::vector<std::string> texts = {std::string("ab") + kanji + "x", kanji,
                                      std::string("a") + kanji + "\n" + kanji};
    std::mt19937 rng(13);
    for (int round = 0; round < 20; ++round) {
        static const char *const pieces[] = {"a", "b", "x", "\n", "\xE6\x97\xA5", "\xE2\x82\xAC"};
        std::string s;
        for (int i = static_cast<int>(rng() % 20); i > 0; --i)
            s += pieces[rng() % std::size(pieces)];
        texts.push_back(s);
    }
    for (const char *pattern : {"$", "x*", "", "a$", "\\b", "b.", ".", "(?<=a)b", "^."}) {
        auto p = compilePattern(pattern);
        ASSERT_TRUE(p.has_value()) << pattern;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const TextSubject text(texts[i], 2);
            SCOPED_TRACE(testing::Message() << "/" << pattern << "/ on \"" << texts[i] << "\"");
            MatchSession session(*p, 10s, i % 2 ? kTiny : ScanSizes{});
            MatchScanner scan(session, text, 0, text.length());
            EXPECT_EQ(scanned(scan, text.length(), false), expected(*p, text, 0, text.length()));
            EXPECT_FALSE(session.exhausted());
        }
    }
}

TEST(MatchScanner, SpentBudgetEndsEveryScan) {
    LocaleGuard locale("C.UTF-8");
    // Each line costs the engine millions of steps and never matches; the budget runs out
    // long before the "z" at the end.
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += std::string(25, 'a') + "!\n";
    const TextSubject text(lines + "z", 4096);
    auto p = compilePattern("(a|aa)+$|z");
    MatchSession session(*p, 20ms);
    MatchScanner scan(session, text, 0, text.length());
    EXPECT_EQ(scan.next(text.length()), std::nullopt);
    EXPECT_TRUE(session.exhausted());
    MatchScanner later(session, text, text.length() - 1, text.length());
    EXPECT_EQ(later.next(text.length()), std::nullopt);
}

// A pattern that depends on where a search starts is matched over the whole stretch in one
// engine call, which must still end once the budget is spent, not at the stretch's end.
TEST(MatchScanner, SpentBudgetAbandonsAWholeStretchCall) {
    LocaleGuard locale("C.UTF-8");
    // Every start in a run of "a" costs thousands of steps, under the engine's own limit for
    // one start; the "x" at the end is a match.
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += std::string(12, 'a') + "\n";
    const TextSubject text(lines + "x", 4096);
    auto p = compilePattern("\\K(?:(a+)+b|x)");
    ASSERT_TRUE(p.has_value());
    MatchSession session(*p, -1h); // spent long before the scan
    MatchScanner scan(session, text, 0, text.length());
    EXPECT_EQ(scan.next(text.length()), std::nullopt);
    EXPECT_TRUE(session.exhausted());
}

} // namespace
} // namespace korvel
