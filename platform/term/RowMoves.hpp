// Finding the rows of a screen that moved as a block between two frames, and the moves of
// screen rows after which the least is left to draw.
#pragma once

#include "platform/image/Image.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace korvel {

// Rows [top, bottom] of the screen moved by `shift` rows, the rest of the screen staying
// put: up when shift is positive (row r then shows what row r + shift showed), down when it
// is negative. The rows the move leaves behind (at the bottom, or at the top) are blank.
struct RowMove {
    std::int64_t top = 0;
    std::int64_t bottom = 0;
    std::int64_t shift = 0;
    bool operator==(const RowMove &) const = default;
};

// The bytes a terminal takes to make a move, or -1 when it cannot make it.
using RowMoveCost = std::function<std::int64_t(const RowMove &)>;

// The moves of rows, disjoint and top to bottom, after which drawing `next` over what the
// screen shows takes fewer bytes than drawing it over `shown` as it stands (none when no
// move saves anything; all share one shift), and for each row whether the screen shows
// there what `next` holds once they are made. The bytes of drawing a row are estimated from
// its changed cells, and the planning reads only as much of each row as that needs.
struct RowPlan {
    std::vector<RowMove> moves;
    std::vector<std::uint8_t> unchanged;
};
[[nodiscard]] RowPlan planRowMoves(const CellGrid &shown, const CellGrid &next,
                                   const RowMoveCost &cost);

// The estimated bytes of drawing the row `after` over `before` (`width` cells each),
// counted up to `limit` at most. Marks are not looked at.
[[nodiscard]] std::int64_t rowDrawCost(const PackedCell *before, const PackedCell *after,
                                       std::int64_t width, std::int64_t limit);

} // namespace korvel
