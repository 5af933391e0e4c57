// Helpers shared by the rope tests: a plain u32string model and small node capacities.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/text/Utf8.hpp"

namespace korvel::testing {

// Runs a test body under the given node capacities and restores the defaults after.
class ScopedLimits {
public:
    explicit ScopedLimits(const rope::Limits &l) { EXPECT_TRUE(rope::setLimits(l)); }
    ~ScopedLimits() { rope::setLimits(rope::defaultLimits()); }
    ScopedLimits(const ScopedLimits &) = delete;
    ScopedLimits &operator=(const ScopedLimits &) = delete;
};

// Tiny leaves and fan-outs make deep trees from texts of a few hundred characters.
inline const rope::Limits kTinyLimits[] = {
    {7, 1, 3, 2},
    {15, 5, 4, 2},
    {40, 12, 5, 3},
};

inline RopeText ropeOf(std::u32string_view s) {
    return RopeText::fromValidUtf8(utf8Encode(s));
}

// Random characters of 1 to 4 UTF-8 bytes, with many newlines.
inline std::u32string randomText(std::mt19937 &rng, std::size_t maxLength) {
    static constexpr char32_t pool[] = {U'a',      U'b',      U' ',          U'\n',         U'\n',
                                        U'\u00e9', U'\u20ac', U'\U0001F600', U'\U0010FFFF', U'z'};
    std::uniform_int_distribution<std::size_t> len(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1);
    std::u32string s(len(rng), U'a');
    for (char32_t &c : s)
        c = pool[pick(rng)];
    return s;
}

inline std::u32string sliceOf(const std::u32string &s, std::int64_t from, std::int64_t to) {
    auto len = static_cast<std::int64_t>(s.size());
    from = std::clamp<std::int64_t>(from, 0, len);
    to = std::clamp<std::int64_t>(to, from, len);
    return s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

inline std::int64_t modelNewlinesBefore(const std::u32string &s, std::int64_t offset) {
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < offset && i < static_cast<std::int64_t>(s.size()); ++i)
        n += s[static_cast<std::size_t>(i)] == U'\n';
    return n;
}

inline std::int64_t modelLineStart(const std::u32string &s, std::int64_t line) {
    if (line <= 0)
        return 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == U'\n' && --line == 0)
            return static_cast<std::int64_t>(i) + 1;
    return static_cast<std::int64_t>(s.size());
}

} // namespace korvel::testing
