#include "platform/text/LocaleEncoding.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Kanji in ISO-2022-JP: ESC $ B switches to JIS X 0208, ESC ( B back to ASCII.
const std::string kToJis = "\x1B$B";
const std::string kToAscii = "\x1B(B";

TEST(LocaleEncoding, StrictEncodesTheWholeTextEndingInTheInitialShiftState) {
    struct Case {
        const char *codeset;
        std::vector<std::string_view> pieces;
        std::string expected;
    } cases[] = {
        {"ISO-8859-1", {"caf\xC3\xA9 \xC2\xB1"}, "caf\xE9 \xB1"},
        {"ANSI_X3.4-1968", {"plain"}, "plain"},
        {"EUC-JP", {"a\xE6\x97\xA5\xE6\x9C\xAC"}, "a\xC6\xFC\xCB\xDC"},
        {"GB18030", {"x\xF0\x9F\x98\x80"}, "x\x94\x39\xFC\x36"},
        {"ISO-2022-JP",
         {"a\xE6\x97\xA5\xE6\x9C\xAC"
          "b\xE6\x97\xA5"},
         "a" + kToJis + "\x46\x7C\x4B\x5C" + kToAscii + "b" + kToJis + "\x46\x7C" + kToAscii},
        // Pieces may split a character, and the shift state carries over from one to the next.
        {"ISO-8859-1", {"caf\xC3", "\xA9!"}, "caf\xE9!"},
        {"ISO-2022-JP",
         {"\xE6\x97", "\xA5", "\xE6\x9C\xAC"},
         kToJis + "\x46\x7C\x4B\x5C" + kToAscii},
        {"ISO-2022-JP", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codeset + (": " + c.expected));
        std::string out = "kept:";
        EXPECT_FALSE(encodeStrictInto(c.codeset, c.pieces, out).has_value());
        EXPECT_EQ(out, "kept:" + c.expected);
    }
}

TEST(LocaleEncoding, StrictNamesTheFirstCharacterItCannotEncode) {
    struct Case {
        const char *codeset;
        const char *text;
        char32_t character;
    } cases[] = {
        {"ANSI_X3.4-1968", "abc \xC3\xA9 \xC3\xBC", U'\u00E9'},
        {"ISO-8859-1", "ok \xF0\x9F\x98\x80", U'\U0001F600'},
        // ICU's own substitution would drop this one silently.
        {"ISO-8859-1", "zero\xE2\x80\x8Bwidth", U'\u200B'},
        {"EUC-JP", "\xE6\x97\xA5 \xE2\x82\xAC", U'\u20AC'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        auto failure = encodeStrictInto(c.codeset, {c.text}, out);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->character, c.character);
        EXPECT_EQ(encodeStrict(c.codeset, c.text), std::nullopt);
    }
    for (const char *unknown : {"NO-SUCH-CODESET", ""}) {
        std::string out;
        auto failure = encodeStrictInto(unknown, {"abc"}, out);
        ASSERT_TRUE(failure.has_value()) << unknown;
        EXPECT_EQ(failure->character, std::nullopt);
    }
}

TEST(LocaleEncoding, LenientSubstitutesAndKeepsEachCharactersLength) {
    struct Case {
        const char *codeset;
        std::string text;
        std::string bytes;
        std::vector<std::uint8_t> charBytes;
    } cases[] = {
        // One byte each: the lengths stay implicit.
        {"ISO-8859-1",
         "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\x8B"
         "b",
         "a\xE9\x1A\x1A"
         "b",
         {}},
        {"ISO-8859-1",
         "a\x80"
         "b",
         "a\x1A"
         "b",
         {}},
        // A byte that begins no whole character is one character, and takes nothing after it.
        {"ISO-8859-1",
         "\xC3z\xF8"
         "ab\xE2\x82",
         "\x1Az\x1A"
         "ab\x1A\x1A",
         {}},
        {"EUC-JP", "\xE6\x97z", "\x1A\x1Az", {}},
        {"NO-SUCH-CODESET", "a\xC3\xA9", "\x1A\x1A", {}},
        {"ISO-8859-1", "", "", {}},
        {"EUC-JP", "a\xE6\x97\xA5\xF0\x9F\x98\x80", "a\xC6\xFC\x1A", {1, 2, 1}},
        // A shift sequence counts with the character it comes before, the final one with the
        // last character.
        {"ISO-2022-JP",
         "a\xE6\x97\xA5\xE6\x9C\xAC"
         "b\xE6\x97\xA5",
         "a" + kToJis + "\x46\x7C\x4B\x5C" + kToAscii + "b" + kToJis + "\x46\x7C" + kToAscii,
         {1, 5, 2, 4, 8}},
        {"ISO-2022-JP", "\xE6\x97\xA5\xC3\xA9", kToJis + "\x46\x7C" + kToAscii + "\x1A", {5, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.codeset) + ": " + c.text);
        EncodedText e = encodeLenient(c.codeset, c.text);
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_EQ(e.charBytes, c.charBytes);
    }
}

// Long texts go through in parts; lengths and shift states must stay in step across them.
TEST(LocaleEncoding, LenientLongTextAgreesWithTheStrictEncoding) {
    const std::string unit = "ab\xE6\x97\xA5\n\xE6\x9C\xAC";
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += unit;
    const std::size_t chars = 30000 * 5;
    for (const char *codeset : {"EUC-JP", "ISO-2022-JP"}) {
        SCOPED_TRACE(codeset);
        EncodedText e = encodeLenient(codeset, text);
        auto strict = encodeStrict(codeset, text);
        ASSERT_TRUE(strict.has_value());
        EXPECT_TRUE(e.bytes == *strict);
        ASSERT_EQ(e.charBytes.size(), chars);
        EXPECT_EQ(std::accumulate(e.charBytes.begin(), e.charBytes.end(), std::size_t{0}),
                  e.bytes.size());
    }
    EncodedText euc = encodeLenient("EUC-JP", text);
    for (std::size_t i = 0; i < chars; ++i) {
        static constexpr std::uint8_t kLengths[] = {1, 1, 2, 1, 2};
        ASSERT_EQ(euc.charBytes[i], kLengths[i % 5]) << "character " << i;
    }
}

} // namespace
} // namespace korvel
