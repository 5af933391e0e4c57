// Scans of a chunk of valid UTF-8 that only the rope needs: its summary of characters and
// newlines, and the bytes where lines begin and where a chunk may be cut.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel::rope {

struct ByteCounts {
    std::int64_t chars = 0;
    std::int64_t newlines = 0;
};

// Characters (bytes that do not continue a character) and "\n" bytes in s[0..n), in one pass.
[[nodiscard]] ByteCounts countText(const char *s, std::size_t n);
[[nodiscard]] std::int64_t countNewlines(const char *s, std::size_t n);
// Byte index just after the j-th "\n" (j >= 1); n when there are fewer.
[[nodiscard]] std::size_t byteAfterNewline(const char *s, std::size_t n, std::int64_t j);
// The largest character boundary at or below limit (limit <= n).
[[nodiscard]] std::size_t boundaryAtOrBelow(const char *s, std::size_t n, std::size_t limit);

} // namespace korvel::rope
