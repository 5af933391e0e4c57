// Terminal images: attributes and colours, immutable images of styled cells, full-screen
// pictures made of image layers, and their rasterisation into a grid of screen cells.
#pragma once

#include "platform/image/Color.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// Style bits; 0 is the terminal's default style.
using TextStyle = std::uint16_t;
inline constexpr TextStyle kStandout = 0x01;
inline constexpr TextStyle kUnderline = 0x02;
inline constexpr TextStyle kReverseVideo = 0x04;
inline constexpr TextStyle kBlink = 0x08;
inline constexpr TextStyle kDim = 0x10;
inline constexpr TextStyle kBold = 0x20;
inline constexpr TextStyle kItalic = 0x40;

// The style of a cell; a colour left empty is the terminal's default.
struct TextAttr {
    TextStyle style = 0;
    std::optional<CellColor> fg;
    std::optional<CellColor> bg;
    bool operator==(const TextAttr&) const = default;
};

[[nodiscard]] inline TextAttr defaultAttr() { return TextAttr{}; }
[[nodiscard]] inline TextAttr withForeground(TextAttr a, CellColor c) {
    a.fg = c;
    return a;
}
[[nodiscard]] inline TextAttr withBackground(TextAttr a, CellColor c) {
    a.bg = c;
    return a;
}
[[nodiscard]] inline TextAttr withStyle(TextAttr a, TextStyle s) {
    a.style = static_cast<TextStyle>(a.style | s);
    return a;
}

// Display width in terminal cells: 0 for combining marks and other zero-width
// characters, 2 for wide (East Asian wide/fullwidth, most emoji), 1 otherwise.
// Control characters count 1: the terminal layer shows each as a visible substitute.
// The same function serves layout and output.
[[nodiscard]] int charColumns(char32_t c);
[[nodiscard]] std::int64_t textColumns(std::string_view utf8);
[[nodiscard]] std::int64_t textColumns(std::u32string_view text);

struct ImageNode; // private to the image module

// An immutable rectangle of styled cells; cheap to copy and to join.
class TermImage {
public:
    TermImage(); // the empty image
    [[nodiscard]] std::int64_t width() const;
    [[nodiscard]] std::int64_t height() const;
    explicit TermImage(std::shared_ptr<const ImageNode> node);
    [[nodiscard]] const std::shared_ptr<const ImageNode>& node() const { return node_; }

private:
    std::shared_ptr<const ImageNode> node_;
};

// One row of text in one attribute, as wide as its display width. Each byte of a
// malformed UTF-8 sequence stands for itself as one U+FFFD.
[[nodiscard]] TermImage textImage(TextAttr attr, std::string_view utf8);
[[nodiscard]] TermImage textImage(TextAttr attr, std::u32string_view text);
[[nodiscard]] TermImage charImage(TextAttr attr, char32_t c);
// width x height copies of one character; empty when either is 0 or less.
[[nodiscard]] TermImage fillImage(TextAttr attr, char32_t c, std::int64_t width, std::int64_t height);
// One row of cells, each with its own attribute; the fast path for drawing text.
[[nodiscard]] TermImage cellRowImage(std::vector<std::pair<char32_t, TextAttr>> cells);
// Rows of UTF-8 text in one attribute stacked from the top, one for each line of `lines` (a
// final "\n" adds no row; an empty line is a row too), each followed by blanks in that
// attribute up to `count` characters when it has fewer: many rows of text as one leaf.
[[nodiscard]] TermImage paddedTextRows(TextAttr attr, std::string lines, std::int64_t count);
// Left to right / top to bottom; the smaller side leaves the rest uncovered.
[[nodiscard]] TermImage besideImages(const TermImage& left, const TermImage& right);
[[nodiscard]] TermImage aboveImages(const TermImage& top, const TermImage& bottom);
// Moved right by dx columns and down by dy rows (uncovered cells before it).
[[nodiscard]] TermImage shiftImage(std::int64_t dx, std::int64_t dy, const TermImage& image);
[[nodiscard]] TermImage voidImage();
[[nodiscard]] std::int64_t widthOf(const TermImage& image);
[[nodiscard]] std::int64_t heightOf(const TermImage& image);

// One frame: layers, the first on top; a cursor setting; the background "clear"
// (cells no layer covers show the terminal's background).
struct TermPicture {
    enum class Cursor { NoCursor, Visible };
    std::vector<TermImage> layers;
    Cursor cursor = Cursor::NoCursor;
    std::int64_t cursorColumn = 0; // when Visible
    std::int64_t cursorRow = 0;
};

// One cell of the screen as the terminal shows it.
struct ScreenCell {
    char32_t ch = U' ';              // base character; never a control character
    char32_t marks[2] = {0, 0};      // combining marks joined to it, if any
    TextAttr attr;                   // defaultAttr() where no layer covers the cell
    std::uint8_t width = 1;          // 2: first cell of a wide character; 0: its second cell
    bool operator==(const ScreenCell&) const = default;
};

// A cell as a grid holds it: eight bytes, so that a screen of them is filled, painted and
// compared at the speed of memory. The character, its width, the style and both colours are
// packed in one word with the number of the cell's combining marks in its grid (0: none).
// Equal words show the same, unless they number marks: the marks are compared too.
class PackedCell {
public:
    constexpr PackedCell() = default; // a blank in the default attribute
    [[nodiscard]] static PackedCell make(char32_t ch, int width, const TextAttr& attr) {
        return make(ch, width, packedAttr(attr));
    }
    // ... with the attribute's bits (packedAttr) at hand.
    [[nodiscard]] static PackedCell make(char32_t ch, int width, std::uint64_t attrBits) {
        return PackedCell((ch & kCharMask) | std::uint64_t(width & 3) << kWidthShift | attrBits);
    }
    [[nodiscard]] char32_t ch() const { return static_cast<char32_t>(bits_ & kCharMask); }
    [[nodiscard]] int width() const { return static_cast<int>(bits_ >> kWidthShift & 3); }
    [[nodiscard]] TextAttr attr() const;
    // Equal exactly when the attributes are.
    [[nodiscard]] std::uint64_t attrBits() const { return bits_ & kAttrMask; }
    [[nodiscard]] std::uint32_t marks() const { return static_cast<std::uint32_t>(bits_ >> kMarksShift); }
    // Another character in the same attribute, without marks.
    [[nodiscard]] PackedCell withChar(char32_t ch, int width) const {
        return PackedCell((bits_ & kAttrMask) | (ch & kCharMask) |
                          std::uint64_t(width & 3) << kWidthShift);
    }
    [[nodiscard]] PackedCell withMarks(std::uint32_t number) const {
        return PackedCell((bits_ & ~kMarksMask) | std::uint64_t(number) << kMarksShift);
    }
    [[nodiscard]] std::uint64_t bits() const { return bits_; }
    bool operator==(const PackedCell&) const = default;

    // Marks for at most this many cells of a grid: the number has 14 bits.
    static constexpr std::uint32_t kMaxMarked = (1u << 14) - 1;
    // The attribute's bits in a cell.
    [[nodiscard]] static std::uint64_t packedAttr(const TextAttr& attr) {
        auto colour = [](const std::optional<CellColor>& c) -> std::uint64_t {
            return c ? 1u + (static_cast<unsigned>(c->kind) << 8) + c->value : 0u;
        };
        return std::uint64_t(attr.style & 0x7F) << kStyleShift | colour(attr.fg) << kFgShift |
               colour(attr.bg) << kBgShift;
    }

private:
    explicit constexpr PackedCell(std::uint64_t bits) : bits_(bits) {}
    // Bits 0-20 the character, 21-22 the width, 23-29 the style, 30-39 the foreground and
    // 40-49 the background (0 the default, else 1 + 256 * kind + value), 50-63 the marks.
    static constexpr std::uint64_t kCharMask = 0x1FFFFF;
    static constexpr int kWidthShift = 21, kStyleShift = 23, kFgShift = 30, kBgShift = 40,
                         kMarksShift = 50;
    static constexpr std::uint64_t kAttrMask = ((std::uint64_t{1} << kMarksShift) - 1) &
                                               ~((std::uint64_t{1} << kStyleShift) - 1);
    static constexpr std::uint64_t kMarksMask = ~((std::uint64_t{1} << kMarksShift) - 1);
    std::uint64_t bits_ = U' ' | std::uint64_t{1} << kWidthShift;
};

struct CellGrid {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<PackedCell> cells; // row-major, width * height
    // The combining marks of the cells that have any; a cell numbers its own, from 1.
    std::vector<std::array<char32_t, 2>> marks;

    [[nodiscard]] const PackedCell* row(std::int64_t r) const {
        return cells.data() + r * width;
    }
    [[nodiscard]] std::array<char32_t, 2> marksOf(const PackedCell& c) const {
        return c.marks() == 0 ? std::array<char32_t, 2>{0, 0} : marks[c.marks() - 1];
    }
    // The cell unpacked.
    [[nodiscard]] ScreenCell at(std::int64_t column, std::int64_t row) const;
    // Whether grids show the same, marks included.
    bool operator==(const CellGrid& other) const;
};

// Whether a cell of grid a shows what one of grid b shows, marks included.
[[nodiscard]] inline bool sameShown(const PackedCell& x, const CellGrid& a, const PackedCell& y,
                                    const CellGrid& b) {
    return x == y && (x.marks() == 0 || a.marksOf(x) == b.marksOf(y));
}
// Whether row ra of grid a shows what row rb of grid b shows: one memcmp unless marks are
// numbered.
[[nodiscard]] bool sameRowShown(const CellGrid& a, std::int64_t ra, const CellGrid& b,
                                std::int64_t rb);

// Rasterises a picture onto a display of the given size. Cells outside the display are
// dropped; a wide character that does not fit becomes a blank; C0 and C1 controls and
// DEL become one visible substitute cell each, so no content can drive the terminal:
// a C0 control its control picture (U+2400 + code: a tab shows as U+2409), DEL U+2421,
// a C1 control, a surrogate or a value above U+10FFFF U+FFFD. The explicit bidirectional
// controls (zero width) are dropped. A combining mark joins the cell before it in its
// own row image (at most two marks a cell, on at most PackedCell::kMaxMarked cells of a
// grid) and is dropped when there is none.
[[nodiscard]] CellGrid rasterise(const TermPicture& picture, std::int64_t width, std::int64_t height);
// Rasterises into an existing grid of the right size, reusing its storage.
void rasteriseInto(const TermPicture& picture, CellGrid& grid);

} // namespace korvel
