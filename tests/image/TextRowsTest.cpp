// Rows of text as one leaf paint exactly what the same rows as cell rows would, wherever
// they land: over wide characters, under clips, with marks, controls and padding.
#include "platform/image/Image.hpp"
#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace korvel {
namespace {

// The rows as the general path builds them: one cell row per line, padded to count.
TermImage asCellRows(const TextAttr &attr, const std::u32string &lines, std::int64_t count) {
    TermImage image;
    std::vector<std::pair<char32_t, TextAttr>> cells;
    auto endRow = [&] {
        for (auto n = static_cast<std::int64_t>(cells.size()); n < count; ++n)
            cells.emplace_back(U' ', attr);
        image = aboveImages(image, cells.empty() ? fillImage(attr, U' ', count, 1)
                                                 : cellRowImage(std::move(cells)));
        cells.clear();
    };
    for (char32_t c : lines) {
        if (c == U'\n')
            endRow();
        else
            cells.emplace_back(c, attr);
    }
    if (!cells.empty())
        endRow();
    return image;
}

TEST(TextRows, PaintLikeCellRowsAnywhere) {
    struct Case {
        std::u32string alphabet;
        unsigned maxLength;
        std::int64_t gridWidth;
    };
    // The second alphabet is mostly printable ASCII, with long rows on a wide grid, so that
    // long runs meet a control, DEL, a non-ASCII or a wide character at any byte of a word.
    const Case cases[] = {
        {U"abc  \n\n\u00e9\u4e2d\u0301\U0001F600\t\x7f\u200e", 40, 10},
        {U"abcdefghijklmnopqrstuvwxyz ~!ABCDEFGHIJ0123456789\n\x1f\x7f\u00e9\u4e2d", 120, 40},
    };
    std::mt19937 rng(11);
    const TextAttr attr = withForeground(defaultAttr(), red);
    for (const Case &c : cases) {
        for (int round = 0; round < 400; ++round) {
            std::u32string lines;
            for (int k = static_cast<int>(rng() % c.maxLength); k > 0; --k)
                lines += c.alphabet[rng() % c.alphabet.size()];
            std::string utf8;
            for (char32_t ch : lines)
                utf8Append(utf8, ch);
            const auto count =
                static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(c.gridWidth + 2)) + 1;
            const auto dx = static_cast<std::int64_t>(rng() % 9) - 3;
            const auto dy = static_cast<std::int64_t>(rng() % 3) - 1;
            // Something underneath, with wide characters for the rows to split.
            TermImage below = fillImage(defaultAttr(), U'\u65e5', 6, 6);
            TermPicture mine{{shiftImage(dx, dy, paddedTextRows(attr, utf8, count)), below}};
            TermPicture theirs{{shiftImage(dx, dy, asCellRows(attr, lines, count)), below}};
            const TermImage a = paddedTextRows(attr, utf8, count);
            const TermImage b = asCellRows(attr, lines, count);
            ASSERT_EQ(a.width(), b.width()) << round;
            ASSERT_EQ(a.height(), b.height()) << round;
            ASSERT_EQ(rasterise(mine, c.gridWidth, 5), rasterise(theirs, c.gridWidth, 5)) << round;
        }
    }
}

TEST(TextRows, EqualGridsAreEqualByteForByte) {
    // The frame writer skips unchanged rows by memcmp; that only works when grids built
    // from equal pictures hold the same bytes.
    const TextAttr status = withBackground(defaultAttr(), CellColor::palette(251));
    auto frame = [&] {
        return TermPicture{{paddedTextRows(defaultAttr(), "one\n\ntwo \u00e9", 8),
                            shiftImage(0, 3, textImage(status, "status")),
                            shiftImage(2, 4, charImage(withStyle(status, kBold), U'x'))}};
    };
    CellGrid a = rasterise(frame(), 9, 5);
    CellGrid reused = rasterise(TermPicture{{fillImage(status, U'#', 9, 5)}}, 9, 5);
    rasteriseInto(frame(), reused);
    ASSERT_EQ(a, reused);
    EXPECT_EQ(std::memcmp(static_cast<const void *>(a.cells.data()),
                          static_cast<const void *>(reused.cells.data()),
                          a.cells.size() * sizeof(PackedCell)),
              0);
}

} // namespace
} // namespace korvel
