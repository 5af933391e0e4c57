// Helpers shared by the rope tests: a plain u32string model, and tiny node capacities.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

// The rope's templates, so that the tests can build texts of capacities of their own.
#include "platform/rope/RopeTextImpl.hpp"
#include "platform/text/Utf8.hpp"

namespace korvel::testing {

// Tiny leaves and fan-outs make deep trees from texts of a few hundred characters.
template <class... Caps> struct CapacityList {};
using TinyCapacities = CapacityList<RopeCapacities<7, 1, 3, 2>, RopeCapacities<15, 5, 4, 2>,
                                    RopeCapacities<40, 12, 5, 3>>;

// Calls f.template operator()<Caps>() for each of the capacities, in order.
template <class... Caps, class F> void forEachCapacity(CapacityList<Caps...>, F &&f) {
    (f.template operator()<Caps>(), ...);
}

template <class Caps = DefaultCapacities> BasicRopeText<Caps> ropeOf(std::u32string_view s) {
    return BasicRopeText<Caps>::fromValidUtf8(utf8Encode(s));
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
