// The node kinds behind TermImage; private to the image module and its rasteriser.
#pragma once

#include "platform/image/Image.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// One immutable node. Only the fields of its kind are used; width and height are
// cached in cells so that joins and layout never walk the tree.
struct ImageNode {
    enum class Kind : std::uint8_t { Text, Char, Fill, CellRow, Utf8Row, Beside, Above, Shift };
    Kind kind = Kind::Text;
    std::int64_t width = 0;
    std::int64_t height = 0;
    TextAttr attr;          // Text, Char, Fill
    char32_t ch = U' ';     // Char, Fill
    std::int64_t count = 0; // Fill: characters per row
    std::u32string text;    // Text
    std::string utf8;       // Utf8Row: the rows' bytes
    struct Row {
        std::size_t begin, end;  // bytes in utf8
        std::int64_t chars, pad; // characters of text, blanks after them
    };
    std::vector<Row> rows;                            // Utf8Row
    std::vector<std::pair<char32_t, TextAttr>> cells; // CellRow
    // Children are mutable only so that the destructor can take them apart.
    mutable std::shared_ptr<const ImageNode> first;  // Beside: left, Above: top, Shift: moved
    mutable std::shared_ptr<const ImageNode> second; // Beside: right, Above: bottom
    std::int64_t dx = 0;                             // Shift
    std::int64_t dy = 0;

    ImageNode() = default;
    ImageNode(ImageNode &&) = default;
    ImageNode &operator=(ImageNode &&) = default;
    // Frees a long chain of joins iteratively instead of recursing down it.
    ~ImageNode();
};

} // namespace korvel
