// Image sizes, display width and the palette.
#include "platform/image/Image.hpp"
#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Palette indices 16 to 231 are a cube, 16 + 36r + 6g + b over the levels 0, 95, 135, 175, 215 and
// 255; 232 to 255 are greys from 8 to 238 in steps of 10. So (88, 151, 184) lands on levels 1, 2
// and 3, which gives 16 + 36 + 12 + 3 = 67.
TEST(PaletteColor, NearestEntryTiesToLowerIndex) {
    struct Case {
        int r, g, b;
        int index;
    };
    const Case cases[] = {
        {200, 200, 200, 251}, // grey 198 beats the cube's 215
        {88, 151, 184, 67},   // cube (95, 135, 175)
        {0, 0, 0, 16},        {255, 255, 255, 231},
        {8, 8, 8, 232},       {4, 4, 4, 16}, // equally far from cube black and grey 8
        {255, 0, 0, 196},     {238, 238, 238, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
        EXPECT_EQ(paletteColor(c.r, c.g, c.b),
                  CellColor::palette(static_cast<std::uint8_t>(c.index)));
    }
}

TEST(TextColumns, ZeroNarrowAndWide) {
    struct Case {
        const char *name;
        std::u32string text;
        std::int64_t columns;
    };
    const Case cases[] = {
        {"ascii", U"abc", 3},
        {"empty", U"", 0},
        {"precomposed", U"\u00e9", 1},
        {"combining acute", U"e\u0301", 1},
        {"enclosing mark", U"1\u20DD", 1},
        {"zero width space", U"\u200B", 0},
        {"soft hyphen", U"\u00AD", 1},
        {"variation selector", U"\u2764\uFE0F", 1},
        {"controls", U"\t\r\u007F\u0085", 4},
        {"cjk", U"\u65E5\u672C", 4},
        {"fullwidth", U"\uFF21", 2},
        {"emoji", U"\U0001F600", 2},
        {"hangul", U"\uD55C", 2},
        {"not a character", std::u32string(1, char32_t{0x110000}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textColumns(std::u32string_view(c.text)), c.columns);
        // 0x110000 lies past the last code point, 0x10FFFF, so it has no UTF-8 form and only the
        // UTF-32 overload is asked about it. The other texts must measure the same through both
        // overloads.
        if (c.text.find(char32_t{0x110000}) == std::u32string::npos) {
            EXPECT_EQ(textColumns(std::string_view(utf8Encode(c.text))), c.columns);
        }
    }
}

TEST(TextColumns, MalformedUtf8CountsOneSubstitutePerByte) {
    // One column for the letter, one for the stray 0xFF, and one each for 0xE6 and 0x97, which
    // begin a three-byte character that never ends.
    EXPECT_EQ(textColumns(std::string_view("a\xFF\xE6\x97")), 4);
    EXPECT_EQ(textColumns(std::string_view("\xED\xA0\x80")), 3); // an encoded surrogate
    EXPECT_EQ(textColumns(std::string_view("\xC0\xAF")), 2);     // overlong
    // The complete character takes 2 columns and the lone lead byte after it takes 1.
    EXPECT_EQ(widthOf(textImage(defaultAttr(), std::string_view("\xE6\x97\xA5\xE6"))), 3);
}

TEST(TermImage, SizesOfLeavesJoinsAndShifts) {
    TextAttr a = defaultAttr();
    TermImage text = textImage(a, "h\u00e9llo \u65E5"); // 6 narrow + 1 wide
    EXPECT_EQ(widthOf(text), 8);
    EXPECT_EQ(heightOf(text), 1);
    EXPECT_EQ(widthOf(textImage(a, "")), 0);
    EXPECT_EQ(heightOf(textImage(a, "")), 0);
    EXPECT_EQ(widthOf(charImage(a, U'\uFF21')), 2);
    TermImage fill = fillImage(a, U'x', 3, 2);
    EXPECT_EQ(std::make_pair(widthOf(fill), heightOf(fill)), std::make_pair(3L, 2L));
    // A fill with one empty side is empty both ways: width 0 also makes the height 0, and height
    // -1 makes the width 0.
    EXPECT_EQ(heightOf(fillImage(a, U'x', 0, 2)), 0);
    EXPECT_EQ(widthOf(fillImage(a, U'x', 3, -1)), 0);

    TermImage beside = besideImages(text, fill);
    // Widths add up, 8 + 3, while the height is the larger of 1 and 2.
    EXPECT_EQ(std::make_pair(widthOf(beside), heightOf(beside)), std::make_pair(11L, 2L));
    TermImage above = aboveImages(text, fill);
    EXPECT_EQ(std::make_pair(widthOf(above), heightOf(above)), std::make_pair(8L, 3L));
    TermImage shifted = shiftImage(10, 20, fill);
    // The offset counts as part of the size: 10 + 3 columns and 20 + 2 rows.
    EXPECT_EQ(std::make_pair(widthOf(shifted), heightOf(shifted)), std::make_pair(13L, 22L));
    EXPECT_EQ(widthOf(besideImages(voidImage(), text)), 8);
    EXPECT_EQ(heightOf(aboveImages(text, voidImage())), 1);
    EXPECT_EQ(widthOf(voidImage()), 0);
    // 1 column for the letter, 2 for the wide character and 0 for the combining mark.
    EXPECT_EQ(widthOf(cellRowImage({{U'a', a}, {U'\u65E5', a}, {U'\u0301', a}})), 3);
}

} // namespace
} // namespace korvel
