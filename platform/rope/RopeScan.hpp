// Fast scans over one chunk of valid UTF-8: counting characters and newlines, and
// finding the byte where a given character or line begins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::rope {

struct ByteCounts {
    std::int64_t chars = 0;
    std::int64_t newlines = 0;
};

// Characters (bytes that do not continue a character) and "\n" bytes in s[0..n).
[[nodiscard]] ByteCounts countText(const char *s, std::size_t n);
[[nodiscard]] std::int64_t countChars(const char *s, std::size_t n);
[[nodiscard]] std::int64_t countNewlines(const char *s, std::size_t n);
// Byte index where character k begins; n when k is at or past the end.
[[nodiscard]] std::size_t byteOfChar(const char *s, std::size_t n, std::int64_t k);
// Byte index just after the j-th "\n" (j >= 1); n when there are fewer.
[[nodiscard]] std::size_t byteAfterNewline(const char *s, std::size_t n, std::int64_t j);
// A character boundary near the middle of s[0..n) (n >= 2), strictly inside it when
// s holds at least two characters.
[[nodiscard]] std::size_t middleBoundary(const char *s, std::size_t n);
// The largest character boundary at or below limit (limit <= n).
[[nodiscard]] std::size_t boundaryAtOrBelow(const char *s, std::size_t n, std::size_t limit);

} // namespace korvel::rope
