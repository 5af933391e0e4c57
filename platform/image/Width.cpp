// Display width of characters: one rule shared by layout and output.
#include "platform/image/ImageNode.hpp"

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
std::pair<char32_t, std::size_t> decodeUtf8At(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80)
        return {b, 1};
    std::size_t length;
    char32_t c, least;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, least = 0x10000;
    } else {
        return {0xFFFD, 1};
    }
    if (length > s.size() - i)
        return {0xFFFD, 1};
    for (std::size_t k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80)
            return {0xFFFD, 1};
        c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0xFFFD, 1};
    return {c, length};
}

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

std::u32string decodeUtf8Lenient(std::string_view utf8) {
    std::u32string out(utf8.size(), U'\0');
    std::size_t length = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out[length++] = b;
            ++i;
        } else {
            auto [c, bytes] = decodeUtf8At(utf8, i);
            out[length++] = c;
            i += bytes;
        }
    }
    out.resize(length);
    return out;
}

std::int64_t textColumns(std::string_view utf8) {
    std::int64_t columns = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++columns;
            ++i;
        } else {
            auto [c, length] = decodeUtf8At(utf8, i);
            columns += charColumns(c);
            i += length;
        }
    }
    return columns;
}

} // namespace korvel
