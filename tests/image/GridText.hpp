// Test helper: a rasterised grid read back as rows of text.
#pragma once

#include "platform/image/Image.hpp"
#include "platform/text/Utf8.hpp"

#include <string>

namespace korvel::gridtext {

// The characters of one row in UTF-8, with each cell's marks after it; the second cell
// of a wide character adds nothing.
inline std::string rowText(const CellGrid &grid, std::int64_t row) {
    std::string out;
    for (std::int64_t column = 0; column < grid.width; ++column) {
        const ScreenCell &cell = grid.at(column, row);
        if (cell.width == 0)
            continue;
        utf8Append(out, cell.ch);
        for (char32_t mark : cell.marks)
            if (mark != 0)
                utf8Append(out, mark);
    }
    return out;
}

inline CellGrid rasteriseImage(const TermImage &image, std::int64_t width, std::int64_t height) {
    TermPicture picture;
    picture.layers.push_back(image);
    return rasterise(picture, width, height);
}

} // namespace korvel::gridtext
