// Packed cells and the grids that hold them.
#include "platform/image/Image.hpp"

#include <cstring>

namespace korvel {
namespace {

// Turns packed eight-byte cells back into attributes and screen cells, and decides whether rows or
// whole grids look alike. Combining marks sit in a table of the grid, and a cell holds only a
// number into it, so comparisons check the cell bits and then look the marks up through the grid
// each cell belongs to.
std::optional<CellColor> unpackColour(std::uint64_t code) {
    if (code == 0)
        return std::nullopt;
    --code;
    // Palette codes sit 256 above named ones: packed 453 becomes 452 and gives entry 196, while
    // packed 2 becomes 1, named red.
    return code >= 256 ? CellColor::palette(static_cast<std::uint8_t>(code - 256))
                       : CellColor::named(static_cast<NamedColor>(code));
}

} // namespace

TextAttr PackedCell::attr() const {
    TextAttr a;
    a.style = static_cast<TextStyle>(bits_ >> kStyleShift & 0x7F);
    a.fg = unpackColour(bits_ >> kFgShift & 0x3FF);
    a.bg = unpackColour(bits_ >> kBgShift & 0x3FF);
    return a;
}

ScreenCell CellGrid::at(std::int64_t column, std::int64_t r) const {
    const PackedCell &c = cells[static_cast<std::size_t>(r * width + column)];
    const std::array<char32_t, 2> m = marksOf(c);
    return ScreenCell{c.ch(), {m[0], m[1]}, c.attr(), static_cast<std::uint8_t>(c.width())};
}

bool sameRowShown(const CellGrid &a, std::int64_t ra, const CellGrid &b, std::int64_t rb) {
    const PackedCell *x = a.row(ra), *y = b.row(rb);
    const auto n = static_cast<std::size_t>(a.width);
    // The widths must be compared first, because n is the width of a alone.
    if (a.width != b.width ||
        std::memcmp(static_cast<const void *>(x), static_cast<const void *>(y),
                    n * sizeof(PackedCell)) != 0)
        return false;
    if (a.marks.empty() || b.marks.empty())
        return true; // equal cells number no marks in either
    // Equal bits mean equal mark numbers, yet the same number can lead to different marks in the
    // two tables.
    for (std::size_t i = 0; i < n; ++i)
        if (x[i].marks() != 0 && a.marksOf(x[i]) != b.marksOf(y[i]))
            return false;
    return true;
}

bool CellGrid::operator==(const CellGrid &other) const {
    if (width != other.width || height != other.height || cells.size() != other.cells.size())
        return false;
    // Grids that look the same may number their marks differently, so the number is zeroed before
    // the bits are compared.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!(cells[i].withMarks(0) == other.cells[i].withMarks(0)) ||
            marksOf(cells[i]) != other.marksOf(other.cells[i]))
            return false;
    return true;
}

} // namespace korvel
