// Reading a terminal description's output capabilities once into plain strings.
#include "platform/term/TermCaps.hpp"

#include "platform/term/TermInfo.hpp"

#include <curses.h>
#include <term.h>

#include <charconv>
#include <climits>

namespace korvel {
namespace {

// Turns the terminal description into strings that can be written out without consulting it again.
// loadTermCaps reads the capabilities and expands the two colour ones for every colour index, with
// colourNumber first reducing each colour to what the terminal can show. ParamCap does a similar
// job for capabilities with numeric parameters: its constructor tries to cut the string into
// literal parts around the numbers, and size and append then work from those parts, falling back
// to tiparm when the cut does not hold.
struct Rgb {
    int r, g, b;
};

// The usual xterm values of the sixteen named colours and of the 240-colour palette.
constexpr Rgb kNamedRgb[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Takes 0 to 255: the named colours, then a 6x6x6 cube from 16, then greys from 232, which run
// from 8 to 238. Index 208 is 192 into the cube, giving levels 5, 2 and 0, so {255, 135, 0}.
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

// Compares squared distances, so no root is needed. Index 208 lands on 3, {205, 205, 0}, at 50 *
// 50 + 70 * 70 = 7400. The count must not exceed the 16 entries of kNamedRgb.
int nearestNamed(int index, int count) {
    Rgb c = paletteRgb(index);
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int n = 0; n < count; ++n) {
        Rgb p = kNamedRgb[n];
        long d = long(c.r - p.r) * (c.r - p.r) + long(c.g - p.g) * (c.g - p.g) +
                 long(c.b - p.b) * (c.b - p.b);
        // The strict comparison lets the lowest number win a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

// A negative number, as colourNumber gives for terminals with too few colours, yields an empty
// string. The result is copied because tiparm reuses its buffer on the next call.
std::string colourString(const std::string &cap, int number) {
    if (cap.empty() || number < 0)
        return {};
    const char *s = tiparm(cap.c_str(), number);
    return s ? std::string(s) : std::string();
}

// Has to agree with the length of what appendDecimal writes, minus sign included, as size relies
// on it.
std::size_t decimalSize(std::int64_t v) {
    std::size_t n = v < 0 ? 2 : 1;
    for (v = v < 0 ? -v : v; v >= 10; v /= 10)
        ++n;
    return n;
}

void appendDecimal(std::string &out, std::int64_t v) {
    // A 64-bit value takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}

} // namespace

ParamCap::ParamCap(std::string cap, int params) : cap_(std::move(cap)), params_(params) {
    if (cap_.empty())
        return;
    // Expanded with values whose digits cannot be mistaken for the literal text, the
    // numbers are found, and the shape is then checked against ordinary values.
    const std::int64_t probe[2] = {4321, 8765};
    const std::string s = expand(probe[0], probe[1]);
    std::size_t at[2] = {0, 0}, length[2] = {0, 0};
    for (int i = 0; i < params_; ++i) {
        bool found = false;
        // A capability with %i counts from one, so 4321 may show up as 4322; add_ remembers the
        // difference. A number that appears twice is refused, since it would be unclear where to
        // cut.
        for (int add = 0; add <= 1 && !found; ++add) {
            const std::string digits = std::to_string(probe[i] + add);
            const std::size_t pos = s.find(digits);
            if (pos != std::string::npos && s.find(digits, pos + 1) == std::string::npos) {
                at[i] = pos;
                length[i] = digits.size();
                add_[i] = add;
                found = true;
            }
        }
        // Leaving before literal_ is set keeps this capability on the tiparm path.
        if (!found)
            return;
    }
    if (params_ == 2) {
        // order_ holds the parameter printed at each place, while add_ is indexed by the parameter
        // itself.
        if (at[1] < at[0])
            order_[0] = 1, order_[1] = 0;
        const int first = order_[0], second = order_[1];
        if (at[first] + length[first] > at[second])
            return;
        // For a cursor address such as ESC [ 4322 ; 8766 H the three parts are ESC [, the
        // semicolon and H.
        parts_[0] = s.substr(0, at[first]);
        parts_[1] = s.substr(at[first] + length[first], at[second] - at[first] - length[first]);
        parts_[2] = s.substr(at[second] + length[second]);
    } else {
        parts_[0] = s.substr(0, at[0]);
        parts_[1] = s.substr(at[0] + length[0]);
    }
    // Must be set before the checks: without it append and size would go through expand, and the
    // comparison would only test expand against itself.
    literal_ = true;
    // The values cross the changes in digit count, which shows up padding and conditions that
    // four-digit probes hide: a %2d writes 9 with a leading space, which the literal parts do not.
    const std::int64_t checks[][2] = {{0, 0},   {0, 9},    {9, 0},   {10, 99}, {99, 100},
                                      {23, 79}, {59, 199}, {300, 5}, {1, 1000}};
    for (const auto &c : checks) {
        std::string mine;
        append(mine, c[0], c[1]);
        if (mine != expand(c[0], c[1]) || mine.size() != size(c[0], c[1])) {
            literal_ = false;
            return;
        }
    }
}

std::string ParamCap::expand(std::int64_t a, std::int64_t b) const {
    const char *s = tiparm(cap_.c_str(), static_cast<int>(a), static_cast<int>(b));
    return s ? std::string(s) : std::string();
}

// Gives the length append would add, without building the string when the parts are usable.
std::size_t ParamCap::size(std::int64_t a, std::int64_t b) const {
    if (cap_.empty())
        return 0;
    if (!literal_)
        return expand(a, b).size();
    const std::int64_t values[2] = {a, b};
    std::size_t n = parts_[0].size() + parts_[1].size() + parts_[2].size();
    for (int i = 0; i < params_; ++i)
        n += decimalSize(values[order_[i]] + add_[order_[i]]);
    return n;
}

void ParamCap::append(std::string &out, std::int64_t a, std::int64_t b) const {
    if (cap_.empty())
        return;
    if (!literal_) {
        out += expand(a, b);
        return;
    }
    const std::int64_t values[2] = {a, b};
    out += parts_[0];
    // The place in the text selects the parameter, and the parameter selects its offset, so a
    // capability that prints the second one first still comes out right.
    appendDecimal(out, values[order_[0]] + add_[order_[0]]);
    out += parts_[1];
    if (params_ == 2) {
        appendDecimal(out, values[order_[1]] + add_[order_[1]]);
        out += parts_[2];
    }
}

int TermCaps::colourNumber(CellColor c) const {
    int index = c.value;
    if (colors >= 256)
        return index;
    if (colors >= 16)
        return c.kind == CellColor::Kind::Named ? index : nearestNamed(index, 16);
    // Matching against all 16 and then folding keeps the hue of bright colours: 9, bright red,
    // becomes 1, where 208 becomes 3.
    if (colors >= 8)
        return (c.kind == CellColor::Kind::Named ? index : nearestNamed(index, 16)) % 8;
    // Fewer than eight colours counts as none, and colourString turns this into an empty string.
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
    caps.csr = terminfoString("csr");
    caps.ind = terminfoString("ind");
    caps.ri = terminfoString("ri");
    caps.indn = terminfoString("indn");
    caps.rin = terminfoString("rin");
    caps.il1 = terminfoString("il1");
    caps.dl1 = terminfoString("dl1");
    caps.il = terminfoString("il");
    caps.dl = terminfoString("dl");
    // Has to be read before the colour loop below, since colourNumber depends on it.
    caps.colors = terminfoNumber("colors", 0);
    caps.autoMargins = terminfoFlag("am");
    caps.eatsNewline = terminfoFlag("xenl");
    caps.retainsAbove = terminfoFlag("da");
    caps.retainsBelow = terminfoFlag("db");
    std::string setaf = terminfoString("setaf");
    std::string setab = terminfoString("setab");
    for (std::size_t i = 0; i < caps.foreground.size(); ++i) {
        // The first 16 are made as named colours so that colourNumber keeps their number instead
        // of searching for the nearest one.
        CellColor c = i < 16 ? CellColor::named(static_cast<NamedColor>(i))
                             : CellColor::palette(static_cast<std::uint8_t>(i));
        caps.foreground[i] = colourString(setaf, caps.colourNumber(c));
        caps.background[i] = colourString(setab, caps.colourNumber(c));
    }
    return caps;
}

} // namespace korvel
