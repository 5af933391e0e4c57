// The byte-level UTF-8 helpers, against each other and against the encoder.
#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace korvel {
namespace {

// One row per kind of start a string can have; every helper's answer for it.
TEST(Utf8, EachHelperReadsTheStartOfAStringAlike) {
    struct Case {
        const char *name;
        std::string bytes;
        std::size_t validPrefix; // utf8ValidPrefix
        std::size_t charLength;  // utf8CharLength
        char32_t decoded;        // utf8DecodeAt(bytes, 0).first
        bool valid;              // isValidUtf8
    } const cases[] = {
        {"empty", "", 0, 0, 0, true},
        {"ASCII", "a\xC3\xA9", 1, 1, U'a', true},
        {"NUL", std::string(1, '\0'), 1, 1, U'\0', true},
        {"two bytes", "\xC3\xA9z", 2, 2, U'\u00E9', true},
        {"three bytes", "\xE2\x82\xAC", 3, 3, U'\u20AC', true},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 4, U'\U0001F600', true},
        {"highest", "\xF4\x8F\xBF\xBF", 4, 4, U'\U0010FFFF', true},
        {"lowest three-byte", "\xE0\xA0\x80", 3, 3, U'\u0800', true},
        {"continuation byte", "\x80z", 0, 0, U'\uFFFD', false},
        {"last continuation byte", "\xBF", 0, 0, U'\uFFFD', false},
        {"overlong lead C0", "\xC0\xAF", 0, 0, U'\uFFFD', false},
        {"overlong lead C1", "\xC1\xBF", 0, 0, U'\uFFFD', false},
        {"lead above U+10FFFF", "\xF5\x80\x80\x80", 0, 0, U'\uFFFD', false},
        {"lead F8", "\xF8\x88\x80\x80\x80", 0, 0, U'\uFFFD', false},
        {"byte FF", "\xFFz", 0, 0, U'\uFFFD', false},
        {"overlong three-byte", "\xE0\x80\xAF", 1, 0, U'\uFFFD', false},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", 1, 0, U'\uFFFD', false},
        {"surrogate", "\xED\xA0\x80", 1, 0, U'\uFFFD', false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 1, 0, U'\uFFFD', false},
        {"cut short", "\xE2\x82", 2, 0, U'\uFFFD', false},
        {"lead alone", "\xF0", 1, 0, U'\uFFFD', false},
        {"ASCII where a continuation belongs", "\xE2\x82x", 2, 0, U'\uFFFD', false},
        {"lead where a continuation belongs", "\xC3\xC3\xA9", 1, 0, U'\uFFFD', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ValidPrefix(c.bytes), c.validPrefix);
        EXPECT_EQ(utf8CharLength(c.bytes), c.charLength);
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
        if (c.bytes.empty())
            continue;
        auto [decoded, length] = utf8DecodeAt(c.bytes, 0);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(length, std::max<std::size_t>(c.charLength, 1));
        // After ASCII that the fast loops skip.
        std::string after = std::string(37, 'x') + c.bytes;
        EXPECT_EQ(isValidUtf8(after), c.valid);
        EXPECT_EQ(utf8Decode(after)[37], c.decoded);
    }
}

// The lead-byte table against the encoder: a byte begins a character of n bytes exactly when
// the encoding of some code point begins with it and has n bytes.
TEST(Utf8, SequenceLengthsAreThoseOfEncodedCharacters) {
    std::map<unsigned char, std::size_t> begun;
    for (char32_t c = 0; c <= 0x10FFFF; c = c == 0xD7FF ? 0xE000 : c + 1) {
        std::string s = utf8Encode(c);
        begun[static_cast<unsigned char>(s[0])] = s.size();
        ASSERT_EQ(utf8CharLength(s), s.size()) << std::hex << static_cast<std::uint32_t>(c);
        std::size_t i = 0;
        ASSERT_EQ(utf8DecodeValid(s, i), c);
    }
    for (int b = 0; b < 256; ++b) {
        auto lead = static_cast<unsigned char>(b);
        SCOPED_TRACE(b);
        EXPECT_EQ(utf8SequenceLength(lead), begun.contains(lead) ? begun[lead] : 0);
        EXPECT_EQ(isContinuationByte(static_cast<char>(b)), b >= 0x80 && b < 0xC0);
    }
}

// The counts against one byte at a time, at every length and offset the blocks of sixteen,
// eight and the lane sums of 255 blocks meet.
TEST(Utf8, CountsAgreeWithTheBytesOneByOne) {
    std::mt19937 rng(5);
    const std::string pieces[] = {"a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (std::size_t length :
         {0u, 1u, 7u, 8u, 15u, 16u, 17u, 63u, 64u, 65u, 200u, 4079u, 4080u, 4081u, 9000u}) {
        for (int mostlyAscii = 0; mostlyAscii < 2; ++mostlyAscii) {
            std::string s;
            std::vector<std::size_t> starts;
            while (s.size() < length) {
                starts.push_back(s.size());
                std::size_t k = std::uniform_int_distribution<std::size_t>(0, 4)(rng);
                s += mostlyAscii && k > 1 && rng() % 20 != 0 ? pieces[0] : pieces[k];
            }
            SCOPED_TRACE(::testing::Message() << "length " << s.size() << " ascii " << mostlyAscii);
            const auto chars = static_cast<std::int64_t>(starts.size());
            EXPECT_EQ(utf8Length(s), chars);
            std::size_t ascii = 0;
            while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80)
                ++ascii;
            EXPECT_EQ(asciiPrefixLength(s), ascii);
            EXPECT_EQ(isAscii(s), ascii == s.size());
            for (std::int64_t k :
                 {std::int64_t{-1}, std::int64_t{0}, chars / 3, chars - 1, chars, chars + 5}) {
                std::size_t expected = k <= 0       ? 0
                                       : k >= chars ? s.size()
                                                    : starts[static_cast<std::size_t>(k)];
                EXPECT_EQ(utf8ByteOffset(s, k), expected) << "character " << k;
            }
            EXPECT_TRUE(isValidUtf8(s));
        }
    }
    // Of malformed bytes the count takes every byte that continues nothing.
    EXPECT_EQ(utf8Length(std::string(40, '\x80') + "\xFF\xC3"), 2);
}

} // namespace
} // namespace korvel
