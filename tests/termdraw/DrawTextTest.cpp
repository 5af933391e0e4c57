// drawText: rows, fill, colour spans and selection, read back from a rasterised grid.
#include "src/TermDraw.hpp"
#include "tests/image/GridText.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvel {
namespace {

using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
using Spans = std::vector<std::tuple<std::int64_t, std::int64_t, CellColor>>;

// One letter per cell: '.' default, 'r'/'b' red/blue text; upper case (or 'S' for
// default text) on the selection background.
char attrCode(const TextAttr &attr) {
    // Later checks override earlier ones and the '?' check comes last, so a style, or a background
    // other than the selection's, shows up as a mismatch whatever the text colour is.
    char code = '.';
    if (attr.fg == red)
        code = 'r';
    if (attr.fg == blue)
        code = 'b';
    if (attr.bg == selectionBackground())
        code = code == '.' ? 'S' : char(code - 'a' + 'A');
    if (attr.style != 0 || (attr.bg && attr.bg != selectionBackground()))
        code = '?';
    return code;
}

// One rasterised result: text and attrs hold one string per row, in step. An attrs string has one
// code per character, so it is shorter than width when a row holds double-width characters.
struct Drawn {
    std::int64_t width, height;
    std::vector<std::string> text, attrs;
    bool operator==(const Drawn &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Drawn's namespace; a
// failure then prints as, say, 2x1 [ab|..] instead of raw bytes.
void PrintTo(const Drawn &d, std::ostream *os) {
    *os << d.width << "x" << d.height;
    for (std::size_t i = 0; i < d.text.size(); ++i)
        *os << " [" << d.text[i] << "|" << d.attrs[i] << "]";
}

// start is the offset of the first character, and ranges and spans count in the same offsets: with
// start 100, the range 102 to 104 selects the third and fourth characters.
Drawn draw(const std::string &text, std::int64_t start, const Ranges &ranges, const Spans &spans,
           std::int64_t width) {
    TermImage image = drawText(RopeText::fromUtf8(text), start, ranges, spans, width);
    Drawn d{widthOf(image), heightOf(image), {}, {}};
    CellGrid grid = gridtext::rasteriseImage(image, d.width, d.height);
    for (std::int64_t row = 0; row < d.height; ++row) {
        d.text.push_back(gridtext::rowText(grid, row));
        std::string codes;
        // Cells of width 0 are skipped: two double-width characters and one fill blank span 5
        // columns but give 3 codes.
        for (std::int64_t column = 0; column < d.width; ++column)
            if (grid.at(column, row).width != 0)
                codes += attrCode(grid.at(column, row).attr);
        d.attrs.push_back(codes);
    }
    return d;
}

TEST(DrawText, RowsFillAndHighlights) {
    struct Case {
        const char *name;
        std::string text;
        std::int64_t start;
        Ranges ranges;
        Spans spans;
        std::int64_t width;
        Drawn expected;
    };
    // Newlines take an offset. With a, b, newline, c, d at 0 to 4, the range 1 to 4 covers b, the
    // newline and c, giving .S and S. as attributes. With start 10, the text abcd has offsets 10
    // to 13: red up to 12 colours a and b, the selection from 12 takes c and d, and blue from 13
    // reaches only d, hence rrSB.
    const Case cases[] = {
        {"empty text", "", 0, {}, {}, 5, {0, 0, {}, {}}},
        {"one newline", "\n", 0, {}, {}, 3, {3, 1, {"   "}, {"..."}}},
        {"two newlines", "\n\n", 0, {}, {}, 2, {2, 2, {"  ", "  "}, {"..", ".."}}},
        {"final newline adds no row",
         "ab\ncd\n",
         0,
         {},
         {},
         3,
         {3, 2, {"ab ", "cd "}, {"...", "..."}}},
        {"no final newline", "ab\ncd", 0, {}, {}, 3, {3, 2, {"ab ", "cd "}, {"...", "..."}}},
        {"empty line between",
         "ab\n\ncd",
         0,
         {},
         {},
         2,
         {2, 3, {"ab", "  ", "cd"}, {"..", "..", ".."}}},
        {"selection is half-open",
         "abcdef",
         100,
         {{102, 104}},
         {},
         6,
         {6, 1, {"abcdef"}, {"..SS.."}}},
        {"empty selection range", "abcdef", 0, {{5, 5}}, {}, 6, {6, 1, {"abcdef"}, {"......"}}},
        {"last covering span wins",
         "0123456789",
         0,
         {},
         {{0, 10, red}, {5, 6, blue}},
         10,
         {10, 1, {"0123456789"}, {"rrrrrbrrrr"}}},
        {"spans reversed",
         "0123456789",
         0,
         {},
         {{5, 6, blue}, {0, 10, red}},
         10,
         {10, 1, {"0123456789"}, {"rrrrrrrrrr"}}},
        {"selection keeps the span colour",
         "abc",
         0,
         {{1, 2}},
         {{0, 3, red}},
         3,
         {3, 1, {"abc"}, {"rRr"}}},
        {"newline takes an offset inside a selection",
         "ab\ncd",
         0,
         {{1, 4}},
         {},
         2,
         {2, 2, {"ab", "cd"}, {".S", "S."}}},
        {"fill is never highlighted",
         "a\nb",
         0,
         {{0, 3}},
         {},
         3,
         {3, 2, {"a  ", "b  "}, {"S..", "S.."}}},
        {"unsorted overlapping ranges",
         "abcdefg",
         0,
         {{4, 6}, {0, 2}, {1, 3}},
         {},
         7,
         {7, 1, {"abcdefg"}, {"SSS.SS."}}},
        {"ranges and spans reaching outside the text",
         "abcd",
         10,
         {{12, 99}},
         {{5, 12, red}, {13, 50, blue}},
         4,
         {4, 1, {"abcd"}, {"rrSB"}}},
        {"exactly width", "abc", 0, {}, {}, 3, {3, 1, {"abc"}, {"..."}}},
        {"longer than width is not cut", "abcd", 0, {}, {}, 2, {4, 1, {"abcd"}, {"...."}}},
        {"fill counts characters, not cells",
         "\u65E5\u672C",
         0,
         {},
         {},
         3,
         {5, 1, {"\u65E5\u672C "}, {"..."}}},
        {"width 0: no fill, empty lines vanish",
         "ab\n\ncd",
         0,
         {},
         {},
         0,
         {2, 2, {"ab", "cd"}, {"..", ".."}}},
        {"negative width", "\n", 0, {}, {}, -4, {0, 0, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.text, c.start, c.ranges, c.spans, c.width), c.expected);
    }
}

TEST(DrawText, ManyRowsAndManyRanges) {
    std::string text;
    Ranges ranges;
    for (int line = 0; line < 1000; ++line) {
        text += "xy\n";
        ranges.emplace_back(3 * line + 1, 3 * line + 2); // every "y"
    }
    Drawn d = draw(text, 0, ranges, {}, 3);
    ASSERT_EQ(d.height, 1000);
    EXPECT_EQ(d.text[999], "xy ");
    EXPECT_EQ(d.attrs[0], ".S.");
    EXPECT_EQ(d.attrs[999], ".S.");
}

// The attribute rule character by character, as written: every covering span in order,
// then any covering range.
TEST(DrawText, AgreesWithTheRuleOnRandomSpansAndRanges) {
    std::mt19937 random(7);
    const CellColor colors[] = {red, blue};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        for (auto k = random() % 25; k > 0; --k)
            text += random() % 5 == 0 ? '\n' : static_cast<char>('a' + random() % 26);
        // At most 24 characters starting at 0 to 19 end by offset 43, while bounds run to 49, so
        // ranges can miss the text, cross either edge or lie inside it.
        const auto start = static_cast<std::int64_t>(random() % 20);
        auto offset = [&] { return static_cast<std::int64_t>(random() % 50); };
        Ranges ranges;
        Spans spans;
        // The two bounds are drawn independently, so a pair may be empty or reversed; such a pair
        // covers nothing in the model, and drawText has to agree.
        for (auto k = random() % 6; k > 0; --k)
            ranges.emplace_back(offset(), offset());
        for (auto k = random() % 6; k > 0; --k)
            spans.emplace_back(offset(), offset(), colors[random() % 2]);

        // The model starts with one open row and each newline opens another, so there is one row
        // more than newlines until the corrections below.
        std::vector<std::string> textRows(1), attrRows(1);
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\n') {
                textRows.emplace_back();
                attrRows.emplace_back();
                continue;
            }
            // k also counts the newlines skipped above, so characters after one keep their true
            // offset. The text is ASCII, so bytes and characters coincide.
            const auto at = start + static_cast<std::int64_t>(k);
            TextAttr attr;
            // No break here: a later covering span must overwrite an earlier one.
            for (const auto &[from, to, color] : spans)
                if (from <= at && at < to)
                    attr.fg = color;
            for (const auto &[from, to] : ranges)
                if (from <= at && at < to)
                    attr.bg = selectionBackground();
            textRows.back() += text[k];
            attrRows.back() += attrCode(attr);
        }
        // A final newline ends its row without starting a new one: "ab\n" leaves the rows "ab" and
        // "" here, and the empty one goes.
        if (!text.empty() && text.back() == '\n') {
            textRows.pop_back();
            attrRows.pop_back();
        }
        if (text.empty())
            textRows.clear(), attrRows.clear();
        const std::size_t width = 30; // longer than any line
        for (std::size_t row = 0; row < textRows.size(); ++row) {
            while (textRows[row].size() < width) {
                textRows[row] += ' ';
                attrRows[row] += '.';
            }
        }
        const Drawn d = draw(text, start, ranges, spans, static_cast<std::int64_t>(width));
        EXPECT_EQ(d.text, textRows) << text;
        EXPECT_EQ(d.attrs, attrRows) << text;
    }
}

TEST(ScreenSize, PresetFixesBothValuesOnce) {
    // The first preset in the process holds, so a test presetting another size earlier in the same
    // process would make these checks fail.
    presetScreenSize(80, 24);
    EXPECT_EQ(rawScreenWidth(), 80);
    EXPECT_EQ(rawScreenHeight(), 24);
    presetScreenSize(100, 50);
    EXPECT_EQ(rawScreenWidth(), 80);
    EXPECT_EQ(rawScreenHeight(), 24);
}

TEST(ScreenSize, SelectionBackgroundIsAPaletteEntry) {
    EXPECT_EQ(selectionBackground(), paletteColor(88, 151, 184));
    EXPECT_EQ(selectionBackground(), CellColor::palette(67));
}

} // namespace
} // namespace korvel
