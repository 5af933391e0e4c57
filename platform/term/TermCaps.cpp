/*
 * Builds a TermCaps from the current terminfo entry and expands its parameterised strings with
 * tiparm. loadTermCaps copies the plain capabilities first, then fills 256 foreground and 256
 * background strings by passing each cell colour through colourNumber and the result through
 * colourString. An entry has to be made current beforehand; with none, the strings come back empty
 * and the colour count is 0.
 */
#include "platform/term/TermCaps.hpp"

#include "platform/term/TermInfo.hpp"

#include <curses.h>
#include <term.h>

#include <climits>

namespace korvel {
namespace {

struct Rgb {
    int r, g, b;
};

// The usual xterm values of the sixteen named colours and of the 240-colour palette.
constexpr Rgb kNamedRgb[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Takes an index from 0 to 255. From 16 to 231 it splits index - 16 into base-6 digits for red,
// green and blue: 208 gives 192, digits 5, 2, 0, so {255, 135, 0}. From 232 on it is a grey ramp
// from 8 to 238.
Rgb paletteRgb(int index) {
    if (index < 16)
        return kNamedRgb[index];
    if (index >= 232) {
        int v = 8 + 10 * (index - 232);
        return {v, v, v};
    }
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return {levels[i / 36], levels[(i / 6) % 6], levels[i % 6]};
}

// Compares squared RGB distances; the strict comparison leaves a tie with the lower number.
// Palette 208, {255, 135, 0}, lands on 3, {205, 205, 0}, at 2500 + 4900 = 7400. count must not
// exceed 16, the size of kNamedRgb.
int nearestNamed(int index, int count) {
    Rgb c = paletteRgb(index);
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int n = 0; n < count; ++n) {
        Rgb p = kNamedRgb[n];
        long d = long(c.r - p.r) * (c.r - p.r) + long(c.g - p.g) * (c.g - p.g) +
                 long(c.b - p.b) * (c.b - p.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

// An absent capability or a number of -1 yields an empty string, so no colour sequence exists to
// send. The result is copied at once because tiparm reuses its buffer.
std::string colourString(const std::string &cap, int number) {
    if (cap.empty() || number < 0)
        return {};
    const char *s = tiparm(cap.c_str(), number);
    return s ? std::string(s) : std::string();
}

} // namespace

std::string TermCaps::moveTo(std::int64_t column, std::int64_t row) const {
    // cup takes the row first. The 0-based values go in unchanged, as an entry for a 1-based
    // terminal adds the one itself through %i.
    const char *s = tiparm(cup.c_str(), static_cast<int>(row), static_cast<int>(column));
    return s ? std::string(s) : std::string();
}

std::string TermCaps::expand(const std::string &cap, std::int64_t value) {
    if (cap.empty())
        return {};
    const char *s = tiparm(cap.c_str(), static_cast<int>(value));
    return s ? std::string(s) : std::string();
}

int TermCaps::colourNumber(CellColor c) const {
    int index = c.value;
    if (colors >= 256)
        return index;
    if (colors >= 16)
        return c.kind == CellColor::Kind::Named ? index : nearestNamed(index, 16);
    // Eight-colour terminals fold the bright half onto the normal one: palette 196 is nearest to
    // 9, and 9 % 8 is 1.
    if (colors >= 8)
        return (c.kind == CellColor::Kind::Named ? index : nearestNamed(index, 16)) % 8;
    return -1;
}

TermCaps loadTermCaps() {
    TermCaps caps;
    caps.cup = terminfoString("cup");
    caps.sgr0 = terminfoString("sgr0");
    caps.bold = terminfoString("bold");
    caps.underline = terminfoString("smul");
    caps.reverse = terminfoString("rev");
    caps.blink = terminfoString("blink");
    caps.dim = terminfoString("dim");
    caps.italic = terminfoString("sitm");
    caps.standout = terminfoString("smso");
    caps.civis = terminfoString("civis");
    caps.cnorm = terminfoString("cnorm");
    caps.smcup = terminfoString("smcup");
    caps.rmcup = terminfoString("rmcup");
    caps.smkx = terminfoString("smkx");
    caps.rmkx = terminfoString("rmkx");
    caps.clear = terminfoString("clear");
    caps.cub1 = terminfoString("cub1");
    caps.cuf1 = terminfoString("cuf1");
    caps.cuu1 = terminfoString("cuu1");
    caps.cud1 = terminfoString("cud1");
    caps.cub = terminfoString("cub");
    caps.cuf = terminfoString("cuf");
    caps.cuu = terminfoString("cuu");
    caps.cud = terminfoString("cud");
    caps.hpa = terminfoString("hpa");
    caps.vpa = terminfoString("vpa");
    caps.cr = terminfoString("cr");
    caps.home = terminfoString("home");
    caps.sc = terminfoString("sc");
    caps.rc = terminfoString("rc");
    caps.op = terminfoString("op");
    caps.colors = terminfoNumber("colors", 0);
    caps.autoMargins = terminfoFlag("am");
    caps.eatsNewline = terminfoFlag("xenl");
    std::string setaf = terminfoString("setaf");
    std::string setab = terminfoString("setab");
    // This loop needs caps.colors set already, since colourNumber reads it.
    for (int i = 0; i < 256; ++i) {
        CellColor c = i < 16 ? CellColor::named(static_cast<NamedColor>(i))
                             : CellColor::palette(static_cast<std::uint8_t>(i));
        caps.foreground[i] = colourString(setaf, caps.colourNumber(c));
        caps.background[i] = colourString(setab, caps.colourNumber(c));
    }
    return caps;
}

} // namespace korvel
