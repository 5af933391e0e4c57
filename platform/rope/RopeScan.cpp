// Scans over one chunk of UTF-8, sixteen bytes at a time where they are long.
#include "platform/rope/RopeScan.hpp"

#include "platform/text/Utf8.hpp"

#include <cstring>
#include <emmintrin.h>

namespace korvel::rope {

namespace {

// Sums the byte lanes of acc (each lane a count of at most 255).
inline std::int64_t laneSum(__m128i acc) {
    // Summing differences from zero adds each group of eight lanes into one 64-bit half, and the
    // halves are then added.
    __m128i s = _mm_sad_epu8(acc, _mm_setzero_si128());
    return _mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s));
}

} // namespace

// Both counts in one pass: a leaf's summary is taken of every chunk built, and a second pass
// over the bytes would cost building a large text a good part of its time again.
ByteCounts countText(const char *s, std::size_t n) {
    ByteCounts r;
    std::size_t i = 0;
    const __m128i nl = _mm_set1_epi8('\n');
    // Continuation bytes are 0x80..0xBF, that is -128..-65 as signed bytes.
    const __m128i lastCont = _mm_set1_epi8(-65);
    while (n - i >= 16) {
        __m128i accNl = _mm_setzero_si128();
        __m128i accCh = _mm_setzero_si128();
        std::size_t blocks = (n - i) / 16;
        if (blocks > 255)
            blocks = 255; // keeps each lane below overflow
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            accNl = _mm_sub_epi8(accNl, _mm_cmpeq_epi8(v, nl));
            accCh = _mm_sub_epi8(accCh, _mm_cmpgt_epi8(v, lastCont));
        }
        r.newlines += laneSum(accNl);
        r.chars += laneSum(accCh);
    }
    for (; i < n; ++i) {
        r.newlines += s[i] == '\n';
        r.chars += !isContinuationByte(s[i]);
    }
    return r;
}

std::int64_t countNewlines(const char *s, std::size_t n) {
    return countText(s, n).newlines;
}

std::size_t byteAfterNewline(const char *s, std::size_t n, std::int64_t j) {
    std::size_t i = 0;
    while (i < n) {
        const void *p = std::memchr(s + i, '\n', n - i);
        if (!p)
            return n;
        i = static_cast<std::size_t>(static_cast<const char *>(p) - s) + 1;
        if (--j == 0)
            return i;
    }
    return n;
}

std::size_t boundaryAtOrBelow(const char *s, std::size_t n, std::size_t limit) {
    std::size_t b = limit;
    while (b > 0 && b < n && isContinuationByte(s[b]))
        --b;
    return b;
}

} // namespace korvel::rope
