// The 240-colour palette: nearest entry for an RGB triple.
#include "platform/image/Color.hpp"

namespace korvel {
namespace {

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

struct Rgb {
    int r, g, b;
};

constexpr Rgb paletteRgb(int index) {
    if (index >= 232) {
        int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    int cube = index - 16;
    return {kCubeLevels[cube / 36], kCubeLevels[(cube / 6) % 6], kCubeLevels[cube % 6]};
}

} // namespace

CellColor paletteColor(int r, int g, int b) {
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index <= 255; ++index) {
        Rgb p = paletteRgb(index);
        long dr = r - p.r, dg = g - p.g, db = b - p.b;
        long distance = dr * dr + dg * dg + db * db;
        // Strictly smaller only: a tie goes to the lower index.
        if (bestDistance < 0 || distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return CellColor::palette(static_cast<std::uint8_t>(best));
}

} // namespace korvel
