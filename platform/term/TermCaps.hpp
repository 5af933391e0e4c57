// The output capabilities of a terminal description, read once and kept as plain strings.
#pragma once

#include "platform/image/Image.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

struct TermCaps {
    std::string cup, sgr0, bold, underline, reverse, blink, dim, italic, standout;
    std::string civis, cnorm, smcup, rmcup, smkx, rmkx, clear;
    // Shorter motions than cup, each left empty when the entry lacks it: one step, a count
    // of steps (parameterised), a column or row of its own, carriage return and home; saving
    // and restoring the cursor; and resetting both colours only.
    std::string cub1, cuf1, cuu1, cud1, cub, cuf, cuu, cud, hpa, vpa, cr, home, sc, rc, op;
    int colors = 0;
    bool autoMargins = false;                // am: writing the last column wraps
    bool eatsNewline = false;                // xenl: ... but only on the next character
    std::array<std::string, 256> foreground; // setaf for each colour of a cell
    std::array<std::string, 256> background;

    // The cursor motion to a 0-based column and row.
    [[nodiscard]] std::string moveTo(std::int64_t column, std::int64_t row) const;
    // A capability with one numeric parameter expanded, or "" when the entry lacks it.
    [[nodiscard]] static std::string expand(const std::string &cap, std::int64_t value);
    // The colour number the terminal shows a cell colour as, or -1 when it has no colours.
    [[nodiscard]] int colourNumber(CellColor c) const;
};

// The capabilities of the current terminfo entry.
[[nodiscard]] TermCaps loadTermCaps();

} // namespace korvel
