// Terminal images: attributes and colours, immutable images of styled cells, full-screen
// pictures made of image layers, and their rasterisation into a grid of screen cells.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// The eight ANSI colours and their bright forms, numbered as the terminal numbers them.
enum class NamedColor : std::uint8_t {
    Black, Red, Green, Yellow, Blue, Magenta, Cyan, White,
    BrightBlack, BrightRed, BrightGreen, BrightYellow, BrightBlue, BrightMagenta, BrightCyan,
    BrightWhite,
};

// A named colour (value 0..15) or an entry of the 240-colour palette (xterm index 16..255).
struct CellColor {
    enum class Kind : std::uint8_t { Named, Palette };
    Kind kind = Kind::Named;
    std::uint8_t value = 0;

    [[nodiscard]] static constexpr CellColor named(NamedColor c) {
        return CellColor{Kind::Named, static_cast<std::uint8_t>(c)};
    }
    [[nodiscard]] static constexpr CellColor palette(std::uint8_t xtermIndex) {
        return CellColor{Kind::Palette, xtermIndex};
    }
    auto operator<=>(const CellColor&) const = default;
    bool operator==(const CellColor&) const = default;
};

inline constexpr CellColor black = CellColor::named(NamedColor::Black);
inline constexpr CellColor red = CellColor::named(NamedColor::Red);
inline constexpr CellColor green = CellColor::named(NamedColor::Green);
inline constexpr CellColor yellow = CellColor::named(NamedColor::Yellow);
inline constexpr CellColor blue = CellColor::named(NamedColor::Blue);
inline constexpr CellColor magenta = CellColor::named(NamedColor::Magenta);
inline constexpr CellColor cyan = CellColor::named(NamedColor::Cyan);
inline constexpr CellColor white = CellColor::named(NamedColor::White);

// The nearest entry of the 240-colour palette (the 6x6x6 cube and the grey ramp).
[[nodiscard]] CellColor paletteColor(int r, int g, int b);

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

// The same attribute with every byte of its object defined (an empty colour's storage
// zeroed): cells made from such attributes let equal rows compare equal with memcmp.
[[nodiscard]] TextAttr canonicalAttr(const TextAttr& attr);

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

struct CellGrid {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<ScreenCell> cells; // row-major, width * height
    [[nodiscard]] const ScreenCell& at(std::int64_t column, std::int64_t row) const {
        return cells[static_cast<std::size_t>(row * width + column)];
    }
    bool operator==(const CellGrid&) const = default;
};

// Rasterises a picture onto a display of the given size. Cells outside the display are
// dropped; a wide character that does not fit becomes a blank; C0 and C1 controls and
// DEL become one visible substitute cell each, so no content can drive the terminal:
// a C0 control its control picture (U+2400 + code: a tab shows as U+2409), DEL U+2421,
// a C1 control, a surrogate or a value above U+10FFFF U+FFFD. The explicit bidirectional
// controls (zero width) are dropped. A combining mark joins the cell before it in its
// own row image (at most two marks a cell) and is dropped when there is none.
[[nodiscard]] CellGrid rasterise(const TermPicture& picture, std::int64_t width, std::int64_t height);
// Rasterises into an existing grid of the right size, reusing its storage.
void rasteriseInto(const TermPicture& picture, CellGrid& grid);

} // namespace korvel
