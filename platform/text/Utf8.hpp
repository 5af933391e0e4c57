// UTF-8 at the level of bytes: what a byte is, where characters begin and end, counts and
// validation, and encoding and decoding of code points. Every layer asks these questions of
// UTF-8 through this one header, so that all of them agree on malformed bytes too.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <emmintrin.h>

namespace korvel {

// A byte 10xxxxxx: it continues a character and never begins one.
[[nodiscard]] constexpr bool isContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

namespace utf8detail {
inline constexpr std::array<std::uint8_t, 256> kSequenceLengths = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        t[b] = b < 0x80 ? 1 : b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
    return t;
}();

// Whether b may follow lead as the second byte of a well-formed character: it alone rules out
// overlong forms, surrogates and values above U+10FFFF.
[[nodiscard]] constexpr bool acceptsSecond(unsigned char lead, char b) {
    auto second = static_cast<unsigned char>(b);
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}
} // namespace utf8detail

// The length of the character that `lead` begins in well-formed UTF-8: 1 for ASCII, 2 to 4
// for a lead byte, and 0 for a byte that begins none: a continuation byte (0x80-0xBF), the
// leads of overlong forms (0xC0, 0xC1) and of values above U+10FFFF (0xF5-0xFF).
[[nodiscard]] constexpr std::size_t utf8SequenceLength(unsigned char lead) {
    return utf8detail::kSequenceLengths[lead];
}

// How many bytes at the start of s agree with one well-formed character: its whole length
// when s begins with one; fewer when s ends first or a byte follows that cannot come next;
// 0 when s is empty or s[0] begins no character.
[[nodiscard]] constexpr std::size_t utf8ValidPrefix(std::string_view s) {
    if (s.empty())
        return 0;
    auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = utf8SequenceLength(lead);
    if (length <= 1 || s.size() < 2 || !utf8detail::acceptsSecond(lead, s[1]))
        return std::min<std::size_t>(length, 1);
    std::size_t k = 2;
    while (k < length && k < s.size() && isContinuationByte(s[k]))
        ++k;
    return k;
}

// The length of the well-formed character at the start of s, or 0 when none begins there.
[[nodiscard]] constexpr std::size_t utf8CharLength(std::string_view s) {
    if (s.empty())
        return 0;
    auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = utf8SequenceLength(lead);
    if (length <= 1)
        return length;
    if (s.size() < length || !utf8detail::acceptsSecond(lead, s[1]))
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!isContinuationByte(s[k]))
            return 0;
    return length;
}

// Decodes the code point starting at s[i] of a valid UTF-8 string and advances i.
[[nodiscard]] inline char32_t utf8DecodeValid(std::string_view s, std::size_t &i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t n = utf8SequenceLength(b) - 1;
    char32_t c = b & (0x3F >> n);
    for (std::size_t k = 1; k <= n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n + 1;
    return c;
}

// The character at s[i] (i < s.size()) and its length in bytes. A byte that begins no
// well-formed character stands for itself, as one U+FFFD.
[[nodiscard]] inline std::pair<char32_t, std::size_t> utf8DecodeAt(std::string_view s,
                                                                   std::size_t i) {
    std::size_t n = utf8CharLength(std::string_view(s.data() + i, s.size() - i));
    if (n == 0)
        return {U'\uFFFD', 1};
    std::size_t at = i;
    return {utf8DecodeValid(s, at), n};
}

// The number of bytes at the start of s that are ASCII (below 0x80), sixteen at a time.
[[nodiscard]] inline std::size_t asciiPrefixLength(std::string_view s) {
    const char *p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(v) != 0)
            break;
    }
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

[[nodiscard]] inline bool isAscii(std::string_view s) {
    return asciiPrefixLength(s) == s.size();
}

// The number of characters of valid UTF-8: the bytes that do not continue one. Sixteen bytes
// at a time; of malformed UTF-8 it counts the bytes that are no continuation byte.
[[nodiscard]] inline std::int64_t utf8Length(std::string_view s) {
    const char *p = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
    std::int64_t count = 0;
    // Continuation bytes are 0x80..0xBF, that is -128..-65 as signed bytes.
    const __m128i lastContinuation = _mm_set1_epi8(-65);
    while (n - i >= 16) {
        __m128i acc = _mm_setzero_si128();
        std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255); // each lane below 256
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            acc = _mm_sub_epi8(acc, _mm_cmpgt_epi8(v, lastContinuation));
        }
        __m128i sums = _mm_sad_epu8(acc, _mm_setzero_si128());
        count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
    for (; n - i >= 8; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // The top bit of each continuation byte, moved down; the multiplication adds them up.
        std::uint64_t continuations = (w & ~(w << 1) & 0x8080808080808080ull) >> 7;
        count += 8 - static_cast<std::int64_t>((continuations * 0x0101010101010101ull) >> 56);
    }
    for (; i < n; ++i)
        count += !isContinuationByte(p[i]);
    return count;
}

// The byte where character k of valid UTF-8 begins; s.size() when k is at or past the end,
// 0 when k <= 0.
[[nodiscard]] std::size_t utf8ByteOffset(std::string_view s, std::int64_t k);

// Appends the UTF-8 form of c (surrogates and values above U+10FFFF become U+FFFD).
void utf8Append(std::string &out, char32_t c);
[[nodiscard]] std::string utf8Encode(char32_t c);
[[nodiscard]] std::string utf8Encode(std::u32string_view s);

// Decodes UTF-8 into code points as utf8DecodeAt reads them: each byte that begins no
// well-formed character becomes U+FFFD.
[[nodiscard]] std::u32string utf8Decode(std::string_view s);

// True when s is well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
[[nodiscard]] bool isValidUtf8(std::string_view s);

} // namespace korvel
