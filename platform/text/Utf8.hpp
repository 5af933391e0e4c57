// UTF-8 encoding and decoding of single code points, and whole-string validation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// Appends the UTF-8 form of c (surrogates and values above U+10FFFF become U+FFFD).
void utf8Append(std::string& out, char32_t c);
[[nodiscard]] std::string utf8Encode(char32_t c);
[[nodiscard]] std::string utf8Encode(std::u32string_view s);

// Decodes the code point starting at s[i] of a valid UTF-8 string and advances i.
[[nodiscard]] inline char32_t utf8DecodeValid(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n + 1;
    return c;
}

// Decodes UTF-8 into code points; each byte of a malformed sequence becomes U+FFFD.
[[nodiscard]] std::u32string utf8Decode(std::string_view s);

// True when s is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view s);

// Number of code points of a valid UTF-8 string: the bytes that do not continue a character.
[[nodiscard]] std::int64_t utf8Length(std::string_view s);

} // namespace korvel
