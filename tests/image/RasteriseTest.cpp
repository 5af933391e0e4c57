// Rasterising pictures: layers, placement, clipping, wide and combining characters,
// and the substitution of control characters.
#include "platform/image/Image.hpp"
#include "tests/image/GridText.hpp"

#include <gtest/gtest.h>

namespace korvel {
namespace {

using gridtext::rasteriseImage;
using gridtext::rowText;

// Two attributes that differ from each other and from the default, so a test can tell which layer
// painted a cell even where the characters agree.
const TextAttr kRed = withForeground(defaultAttr(), red);
const TextAttr kOnBlue = withBackground(defaultAttr(), blue);

// Expected strings must spell out trailing blanks, since each row covers the full grid width. A
// wide character fills two columns but adds one character.
std::vector<std::string> rows(const CellGrid &grid) {
    std::vector<std::string> out;
    for (std::int64_t row = 0; row < grid.height; ++row)
        out.push_back(rowText(grid, row));
    return out;
}

TEST(Rasterise, FirstLayerIsOnTopAndUncoveredCellsAreBlank) {
    TermPicture picture;
    // The fill covers columns 0 to 5 of rows 0 and 1, and "top" lands on columns 1 to 3 above it.
    // Columns 6 and 7 and row 2 stay uncovered.
    picture.layers = {shiftImage(1, 0, textImage(kRed, "top")), fillImage(kOnBlue, U'.', 6, 2)};
    CellGrid grid = rasterise(picture, 8, 3);
    EXPECT_EQ(rows(grid), (std::vector<std::string>{".top..  ", "......  ", "        "}));
    // Row text shows neither attributes nor whether a space was painted, so the cells themselves
    // are compared here.
    EXPECT_EQ(grid.at(0, 0).attr, kOnBlue);
    EXPECT_EQ(grid.at(1, 0).attr, kRed);
    EXPECT_EQ(grid.at(4, 0).attr, kOnBlue);
    EXPECT_EQ(grid.at(6, 0), ScreenCell{});
    EXPECT_EQ(grid.at(0, 2), ScreenCell{});
}

TEST(Rasterise, JoinsLeaveTheSmallerSideUncovered) {
    // The left block is two columns wide because of "ab", so "xyz" starts at column 2. Beside "c",
    // column 1 of the second row is left uncovered.
    TermImage left = aboveImages(textImage(kRed, "ab"), textImage(kRed, "c"));
    TermImage image = besideImages(left, textImage(kOnBlue, "xyz"));
    EXPECT_EQ(rows(rasteriseImage(image, 6, 2)), (std::vector<std::string>{"abxyz ", "c     "}));
    // Shifted by two, "abxyz" would need columns 2 to 6. The grid ends at column 5, so "z" is cut
    // off.
    TermImage shifted = shiftImage(2, 1, image);
    EXPECT_EQ(rows(rasteriseImage(shifted, 6, 3)),
              (std::vector<std::string>{"      ", "  abxy", "  c   "}));
}

TEST(Rasterise, DropsWhatLiesOutsideTheDisplay) {
    TermImage image = shiftImage(3, 1, fillImage(kRed, U'#', 10, 10));
    EXPECT_EQ(rows(rasteriseImage(image, 5, 3)),
              (std::vector<std::string>{"     ", "   ##", "   ##"}));
    // A negative shift puts "a" and "b" at columns -2 and -1, where they are dropped, and "c"
    // lands on column 0.
    EXPECT_EQ(rows(rasteriseImage(shiftImage(-2, 0, textImage(kRed, "abcd")), 4, 1)),
              (std::vector<std::string>{"cd  "}));
    EXPECT_EQ(rasterise(TermPicture{}, 0, 0).cells.size(), 0u);
}

TEST(Rasterise, WideCharactersTakeTwoCells) {
    CellGrid grid = rasteriseImage(textImage(kRed, "a\u65E5b"), 5, 1);
    EXPECT_EQ(rowText(grid, 0), "a\u65E5b ");
    EXPECT_EQ(grid.at(1, 0), (ScreenCell{U'\u65E5', {0, 0}, kRed, 2}));
    // The second cell has width 0 and still occupies a column, which is why "b" is found at column
    // 3.
    EXPECT_EQ(grid.at(2, 0).width, 0);
    EXPECT_EQ(grid.at(3, 0).ch, U'b');

    // No room for the second half in the last column: a blank.
    CellGrid edge = rasteriseImage(textImage(kRed, "abc\u65E5"), 4, 1);
    EXPECT_EQ(rowText(edge, 0), "abc ");
    // This blank is painted: it keeps the text's attribute, unlike an uncovered cell.
    EXPECT_EQ(edge.at(3, 0), (ScreenCell{U' ', {0, 0}, kRed, 1}));
}

TEST(Rasterise, OverwritingHalfOfAWideCharacterBlanksTheOtherHalf) {
    struct Case {
        const char *name;
        std::int64_t column; // where a narrow "x" is painted over "\u65E5\u672C" at 0
        const char *expected;
    };
    // The wide characters occupy columns 0-1 and 2-3. An "x" at column 1 blanks column 0, and one
    // at column 3 blanks column 2.
    const Case cases[] = {
        {"first half", 0, "x \u672C  "},
        {"second half", 1, " x\u672C  "},
        {"wide over both halves", 3, "\u65E5 x  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TermPicture picture;
        picture.layers = {shiftImage(c.column, 0, textImage(kOnBlue, "x")),
                          textImage(kRed, "\u65E5\u672C")};
        CellGrid grid = rasterise(picture, 6, 1);
        EXPECT_EQ(rowText(grid, 0), c.expected);
        // rowText skips cells of width 0, so a stray second half would not show in the string
        // compared above.
        for (std::int64_t column = 0; column < 6; ++column) {
            // Every cell of width 0 follows the first cell of a wide character.
            if (grid.at(column, 0).width == 0) {
                // Must stop the test here, as the next check reads the column before this one.
                ASSERT_GT(column, 0);
                EXPECT_EQ(grid.at(column - 1, 0).width, 2);
            }
        }
    }
    // A wide character over the second half of one and the first half of the next.
    TermPicture picture;
    // The new character takes columns 1 and 2, so the halves left at columns 0 and 3 both turn
    // blank.
    picture.layers = {shiftImage(1, 0, textImage(kOnBlue, "\uFF21")),
                      textImage(kRed, "\u65E5\u672C")};
    EXPECT_EQ(rowText(rasterise(picture, 5, 1), 0), " \uFF21  ");
}

TEST(Rasterise, CombiningMarksJoinThePreviousCell) {
    CellGrid grid = rasteriseImage(textImage(kRed, "e\u0301\u0302\u0303x\u0301"), 3, 1);
    // A cell holds two marks. Marks take no column, so "x" follows directly at column 1.
    EXPECT_EQ(grid.at(0, 0), (ScreenCell{U'e', {U'\u0301', U'\u0302'}, kRed, 1})); // third dropped
    EXPECT_EQ(grid.at(1, 0), (ScreenCell{U'x', {U'\u0301', 0}, kRed, 1}));
    EXPECT_EQ(grid.at(2, 0), ScreenCell{});
    // A mark with no character before it in its row is dropped.
    EXPECT_EQ(rowText(rasteriseImage(textImage(kRed, "\u0301a"), 2, 1), 0), "a ");
    // Marks on a wide character stay on its first cell.
    CellGrid wide = rasteriseImage(textImage(kRed, "\u65E5\u20DD"), 2, 1);
    EXPECT_EQ(wide.at(0, 0).marks[0], U'\u20DD');
}

TEST(Rasterise, ControlsBecomeOneVisibleCell) {
    std::u32string text = U"a\tb\r\u001B[2J\u007F\u0085\u009B\u202Ez";
    text.push_back(char32_t{0xD800});
    CellGrid grid = rasteriseImage(textImage(kRed, std::u32string_view(text)), 13, 1);
    // Tab, CR, ESC and DEL become their control pictures, such as U+2409 for 0x09, so "[2J" stays
    // plain text. The three code points between DEL and "z" leave two substitutes, which makes 13
    // cells from 14 code points.
    EXPECT_EQ(rowText(grid, 0), "a\u2409b\u240D\u241B[2J\u2421\uFFFD\uFFFDz\uFFFD");
    for (const PackedCell &cell : grid.cells) {
        EXPECT_FALSE(cell.ch() < 0x20 || (cell.ch() >= 0x7F && cell.ch() <= 0x9F));
        EXPECT_NE(cell.width(), 0);
    }
}

TEST(Rasterise, MalformedUtf8ShowsSubstitutes) {
    CellGrid grid = rasteriseImage(textImage(kRed, std::string_view("a\xFF\xE6\x97")), 4, 1);
    // Each bad byte gives its own substitute: one for 0xFF and two for the truncated sequence 0xE6
    // 0x97.
    EXPECT_EQ(rowText(grid, 0), "a\uFFFD\uFFFD\uFFFD");
}

TEST(Rasterise, IntoAReusedGridEqualsAFreshOne) {
    TermPicture first;
    first.layers = {fillImage(kRed, U'x', 4, 4)};
    TermPicture second;
    second.layers = {textImage(kOnBlue, "\u65E5z")};
    // The second picture covers only columns 0 to 2 of row 0, so any "x" not cleared from the
    // reused grid would break the equality.
    CellGrid grid = rasterise(first, 4, 2);
    rasteriseInto(second, grid);
    EXPECT_EQ(grid, rasterise(second, 4, 2));
}

TEST(Rasterise, DeepJoinChainsDoNotExhaustTheStack) {
    TermImage image;
    // Each pass nests the whole previous image one level deeper, so a walk that recursed per level
    // would go 100000 calls deep. The empty starting image adds no row, and only the first two
    // rows fit the grid.
    for (int i = 0; i < 100000; ++i)
        image = aboveImages(image, textImage(kRed, "r"));
    CellGrid grid = rasteriseImage(image, 2, 2);
    EXPECT_EQ(rows(grid), (std::vector<std::string>{"r ", "r "}));
}

} // namespace
} // namespace korvel
