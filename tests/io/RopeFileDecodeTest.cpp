// The direct route for UTF-8 and ASCII must give what the detector and ICU give.
#include "platform/io/RopeFile.hpp"

#include "platform/text/Utf8.hpp"
#include "tests/io/DecodeRoutes.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvel {
namespace {

using namespace std::literals;

std::string describe(const RopeFileResult &r) {
    if (const auto *failure = std::get_if<std::string>(&r))
        return "failure: " + *failure;
    const auto &read = std::get<RopeFileRead>(r);
    return read.encoding + ": " + read.text.toUtf8();
}

std::string randomText(std::mt19937 &rng, std::u32string_view pieces, std::size_t kinds,
                       std::size_t length = 400) {
    kinds = std::min(kinds, pieces.size());
    std::string s;
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, length)(rng);
    for (std::size_t i = 0; i < n; ++i)
        utf8Append(s, pieces[std::uniform_int_distribution<std::size_t>(0, kinds - 1)(rng)]);
    return s;
}

// Plain ASCII from the first 8 pieces, ASCII with escape sequences from 12, or anything.
std::string randomText(std::mt19937 &rng, std::size_t kinds) {
    static const std::u32string_view pieces =
        U"aZ \n\r\t\0~{\x1B$(éß\u00A0日\uFEFF😀\u2003Ж\uFFFF\x7F"sv;
    return randomText(rng, pieces, kinds);
}

// Mostly four-byte characters, the text the detector is slowest on; from 6 pieces on also
// NUL, byte-order mark and escape.
std::string emojiText(std::mt19937 &rng, std::size_t kinds, std::size_t length = 400) {
    static const std::u32string_view pieces = U"😀🎉👍\U0001F3FD𝄞\n\0\uFEFF\x1B é"sv;
    return randomText(rng, pieces, kinds, length);
}

void expectSameAsIcu(std::string_view bytes) {
    RopeFileResult direct = decodeRopeBytes(bytes);
    RopeFileResult icu = decodeRopeBytesWithIcu(bytes);
    ASSERT_EQ(describe(direct), describe(icu));
    if (auto *read = std::get_if<RopeFileRead>(&direct))
        read->text.checkInvariants();
}

TEST(RopeFileDecode, DirectRouteMatchesIcuOnChosenInputs) {
    const std::string cases[] = {
        "",
        "plain",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBFwith a byte-order mark\r\n",
        std::string("nul\0inside\0", 11),
        "crlf\r\nlines\r\n",
        "escape \x1B$B sequence",
        "hz ~{ tilde brace",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
        "\xC3\xA9",
        "latin \xE9t\xE9", // not UTF-8
        "\xE9",
        "truncated \xE6\x97",
        "surrogate \xED\xA0\x80", // not UTF-8
        "\xF0\x9F\x98\x80 emoji",
        "nbsp only \xA0",
        "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\n",
        std::string("\xF0\x9F\x98\x80\0\xF0\x9F\x98\x80\0", 10), // NUL: the detector decides
        "\xEF\xBB\xBF\xF0\x9F\x98\x80",
        "\xF0\x9F\x98\x80 \x1B$B",
        "\xF0\x9F\x98\x80 \xE9", // not UTF-8
        "\xF0\x9F\x98", // cut short
    };
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        expectSameAsIcu(bytes);
    }
}

TEST(RopeFileDecode, DirectRouteMatchesIcuOnRandomTexts) {
    std::mt19937 rng(20261221);
    for (int i = 0; i < 400; ++i) {
        std::string bytes = randomText(rng, i % 3 == 0 ? 8 : i % 3 == 1 ? 12 : 100);
        if (i % 7 == 0)
            bytes = "\xEF\xBB\xBF" + bytes;
        // Now and then one stray byte makes the text invalid UTF-8.
        if (i % 11 == 0 && !bytes.empty())
            bytes[bytes.size() / 2] = '\xFF';
        SCOPED_TRACE(testing::PrintToString(bytes));
        expectSameAsIcu(bytes);
    }
}

TEST(RopeFileDecode, DirectRouteMatchesIcuOnEmojiTexts) {
    std::mt19937 rng(20261230);
    for (int i = 0; i < 300; ++i) {
        std::string bytes = emojiText(rng, i % 2 == 0 ? 5 : 100);
        if (i % 13 == 0 && !bytes.empty())
            bytes[bytes.size() / 2] = '\xC0';
        SCOPED_TRACE(testing::PrintToString(bytes));
        expectSameAsIcu(bytes);
    }
    // Many pieces of emoji lines, once without and once with a NUL byte near the end.
    std::string lines;
    while (lines.size() < 3 * kRopeFilePieceBytes)
        lines += emojiText(rng, 5, 60) + "\n";
    expectSameAsIcu(lines);
    lines[lines.size() - 10] = '\0';
    expectSameAsIcu(lines);
}

TEST(RopeFileDecode, DirectRouteMatchesIcuAcrossThreadedScans) {
    // Large enough to be scanned in parts. The detector settles on UTF-8 in the first
    // megabyte; after it come four-byte characters, so the cuts between parts fall inside
    // characters.
    std::string big;
    while (big.size() < (std::size_t{1} << 20))
        big += "z\u65E5\u672C\u00E9 line\n";
    while (big.size() < (std::size_t{40} << 20))
        big += "\U0001F600";
    big += "end";
    expectSameAsIcu(big);
    std::string broken = big;
    broken[broken.size() / 2] = '\x80';
    EXPECT_FALSE(isValidUtf8(broken));
    expectSameAsIcu(broken);
    // "~{" across the cut between two parts.
    std::string ascii(std::size_t{17} << 20, 'a');
    ascii[ascii.size() / 2 - 1] = '~';
    ascii[ascii.size() / 2] = '{';
    expectSameAsIcu(ascii);
}

TEST(RopeFileDecode, DetectorNamesOnThisSystem) {
    EXPECT_EQ(detectCharset("plain text\n"), "ASCII");
    EXPECT_EQ(detectCharset(""), "");
    EXPECT_EQ(detectCharset("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n"), "UTF-8");
    EXPECT_EQ(detectCharset("\xEF\xBB\xBFhi"), "UTF-8");
    EXPECT_EQ(detectCharset("\xF0\x9F\x98\x80\xF0\x9F\x98\x81\n"), "");
}

} // namespace
} // namespace korvel
