#include "platform/term/RowMoves.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

// A grid of one text row per string, 24 columns wide.
CellGrid gridOf(const std::vector<std::string> &rows) {
    TermPicture picture;
    for (std::size_t r = 0; r < rows.size(); ++r)
        picture.layers.push_back(shiftImage(0, static_cast<std::int64_t>(r),
                                            textImage(defaultAttr(), rows[r])));
    return rasterise(picture, 24, static_cast<std::int64_t>(rows.size()));
}

std::vector<std::string> textLines(int first, int count) {
    std::vector<std::string> rows;
    for (int i = first; i < first + count; ++i)
        rows.push_back("line " + std::to_string(i) + " with words " + std::to_string(i * 7));
    return rows;
}

// Eight rows of text above a status row and a bottom row.
std::vector<std::string> screen(std::vector<std::string> text) {
    text.push_back("status");
    text.push_back("bottom");
    return text;
}

TEST(RowMoves, FindsTheRowsThatMovedAndLeavesTheRestInPlace) {
    const RowMoveCost anyMove = [](const RowMove &) { return 20; };
    const CellGrid shown = gridOf(screen(textLines(0, 8)));
    // Scrolled by one and by three: the text rows move, the status rows stay; once moved,
    // only the row left blank differs from the frame.
    const RowPlan byOne = planRowMoves(shown, gridOf(screen(textLines(1, 8))), anyMove);
    EXPECT_EQ(byOne.moves, (std::vector<RowMove>{{0, 7, 1}}));
    EXPECT_EQ(byOne.unchanged, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(planRowMoves(shown, gridOf(screen(textLines(3, 8))), anyMove).moves,
              (std::vector<RowMove>{{0, 7, 3}}));
    EXPECT_EQ(planRowMoves(gridOf(screen(textLines(1, 8))), shown, anyMove).moves,
              (std::vector<RowMove>{{0, 7, -1}}));
    // A line inserted and one deleted in the middle: only the rows below it move.
    std::vector<std::string> inserted = textLines(0, 8);
    inserted.insert(inserted.begin() + 4, "a new line");
    inserted.pop_back();
    EXPECT_EQ(planRowMoves(shown, gridOf(screen(inserted)), anyMove).moves,
              (std::vector<RowMove>{{4, 7, -1}}));
    std::vector<std::string> deleted = textLines(0, 9);
    deleted.erase(deleted.begin() + 2);
    EXPECT_EQ(planRowMoves(shown, gridOf(screen(deleted)), anyMove).moves,
              (std::vector<RowMove>{{2, 7, 1}}));
}

TEST(RowMoves, MovesNothingWhereMovingSavesNothing) {
    const CellGrid shown = gridOf(screen(textLines(0, 8)));
    const CellGrid scrolled = gridOf(screen(textLines(1, 8)));
    std::vector<std::string> oneChanged = textLines(0, 8);
    oneChanged[3] = "changed";
    const RowMoveCost anyMove = [](const RowMove &) { return 20; };
    EXPECT_TRUE(planRowMoves(shown, gridOf(screen(oneChanged)), anyMove).moves.empty());
    EXPECT_TRUE(planRowMoves(shown, gridOf(screen(textLines(50, 8))), anyMove).moves.empty());
    EXPECT_TRUE(planRowMoves(shown, shown, anyMove).moves.empty());
    // A terminal that cannot move rows, and one that takes more bytes than drawing them.
    EXPECT_TRUE(planRowMoves(shown, scrolled, [](const RowMove &) { return -1; }).moves.empty());
    EXPECT_TRUE(planRowMoves(shown, scrolled, [](const RowMove &) { return 5000; }).moves.empty());
    // Grids of other sizes are drawn whole.
    EXPECT_TRUE(planRowMoves(shown, gridOf(textLines(1, 8)), anyMove).moves.empty());
}

} // namespace
} // namespace korvel
