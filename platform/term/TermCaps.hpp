// The output capabilities of a terminal description, read once and kept as plain strings.
#pragma once

#include "platform/image/Image.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace korvel {

// A capability with one or two numeric parameters, read once. Most entries give such a
// capability as literal text around the decimal form of each parameter (plus a constant,
// as %i adds); in that shape its length and bytes come from arithmetic, with no expansion
// per use. Any other shape is expanded by the terminfo library each time.
class ParamCap {
public:
    ParamCap() = default;
    // `params`: how many parameters the capability takes (1 or 2).
    ParamCap(std::string cap, int params);

    [[nodiscard]] bool present() const { return !cap_.empty(); }
    [[nodiscard]] const std::string &text() const { return cap_; }
    // The length of the capability expanded with (a, b); 0 when absent.
    [[nodiscard]] std::size_t size(std::int64_t a, std::int64_t b = 0) const;
    // Appends the capability expanded with (a, b).
    void append(std::string &out, std::int64_t a, std::int64_t b = 0) const;

private:
    [[nodiscard]] std::string expand(std::int64_t a, std::int64_t b) const;

    std::string cap_;
    int params_ = 0;
    bool literal_ = false; // in the shape above
    std::string parts_[3]; // the text before, between and after the numbers
    int order_[2] = {0, 1}; // the parameter each number shows
    int add_[2] = {0, 0};   // added to that parameter
};

struct TermCaps {
    std::string cup, sgr0, bold, underline, reverse, blink, dim, italic, standout;
    std::string civis, cnorm, smcup, rmcup, smkx, rmkx, clear;
    // Shorter motions than cup, each left empty when the entry lacks it: one step, a count
    // of steps (parameterised), a column or row of its own, carriage return and home; saving
    // and restoring the cursor; and resetting both colours only.
    std::string cub1, cuf1, cuu1, cud1, cub, cuf, cuu, cud, hpa, vpa, cr, home, sc, rc, op;
    // Moving rows: the scroll region, scrolling it forward and back by one line or by a
    // count, and inserting and deleting lines, one or a count.
    std::string csr, ind, ri, indn, rin, il1, dl1, il, dl;
    int colors = 0;
    bool autoMargins = false;                // am: writing the last column wraps
    bool eatsNewline = false;                // xenl: ... but only on the next character
    bool retainsAbove = false;               // da: scrolling back may bring back old rows
    bool retainsBelow = false;               // db: scrolling forward may bring back old rows
    std::array<std::string, 256> foreground; // setaf for each colour of a cell
    std::array<std::string, 256> background;

    // The colour number the terminal shows a cell colour as, or -1 when it has no colours.
    [[nodiscard]] int colourNumber(CellColor c) const;
};

// The capabilities of the current terminfo entry.
[[nodiscard]] TermCaps loadTermCaps();

} // namespace korvel
