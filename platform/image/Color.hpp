// Terminal colours: the named colours and the 240-colour palette. Apart from the images, so
// that a text's colour spans can name a colour without knowing anything of drawing.
#pragma once

#include <compare>
#include <cstdint>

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

} // namespace korvel
