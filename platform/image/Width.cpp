// Display width of characters: one rule shared by layout and output.
#include "platform/image/ImageNode.hpp"
#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>

namespace korvel {
namespace {

int widthFromIcu(char32_t c) {
    auto cp = static_cast<UChar32>(c);
    if (c == 0xAD)
        return 1; // the soft hyphen is Cf but terminals show it
    int8_t category = u_charType(cp);
    if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR)
        return 0;
    int eaw = u_getIntPropertyValue(cp, UCHAR_EAST_ASIAN_WIDTH);
    if (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH)
        return 2;
    if (u_hasBinaryProperty(cp, UCHAR_EMOJI_PRESENTATION))
        return 2;
    return 1;
}

// The Basic Multilingual Plane is tabulated once: text is mostly there, and three ICU
// property look-ups per character would dominate drawing.
struct BmpWidths {
    std::array<std::uint8_t, 0x10000> width{};
    BmpWidths() {
        for (char32_t c = 0; c < 0x10000; ++c)
            width[c] = static_cast<std::uint8_t>(c < 0x300 ? 1 : widthFromIcu(c));
    }
};

const BmpWidths &bmpWidths() {
    static const BmpWidths table;
    return table;
}

} // namespace

// Text for display may come from anywhere (file names, system messages): a byte that
// does not start a well-formed sequence stands for itself as one U+FFFD.
int charColumns(char32_t c) {
    if (c < 0x300)
        return 1;
    if (c < 0x10000)
        return bmpWidths().width[c];
    if (c > 0x10FFFF)
        return 1; // not a character: shown as a substitute
    // Beyond the BMP the few characters a screen shows (emoji, a mark on the status line)
    // recur from frame to frame: the last ones looked up are remembered.
    struct Known {
        char32_t c = 0;
        std::int8_t width = 0;
    };
    thread_local std::array<Known, 16> known{};
    Known &k = known[c % known.size()];
    if (k.c != c)
        k = Known{c, static_cast<std::int8_t>(widthFromIcu(c))};
    return k.width;
}

std::int64_t textColumns(std::u32string_view text) {
    std::int64_t columns = 0;
    for (char32_t c : text)
        columns += c < 0x300 ? 1 : charColumns(c);
    return columns;
}

std::int64_t textColumns(std::string_view utf8) {
    std::int64_t columns = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++columns;
            ++i;
        } else {
            auto [c, length] = utf8DecodeAt(utf8, i);
            columns += charColumns(c);
            i += length;
        }
    }
    return columns;
}

} // namespace korvel
