// The bracket or quote pair around a position: one scan back, one scan forward.
#include "src/Buffer.hpp"

namespace korvel {

std::optional<Range> findPairAt(char32_t open, char32_t close, std::int64_t offset,
                                const RopeText &t) {
    if (offset < 0 || offset >= ropeLength(t))
        return std::nullopt;

    // Backward from the position itself: a closing character there counts as nested.
    std::optional<std::int64_t> start;
    std::int64_t depth = 0;
    for (RopeText::Iter it(t, offset + 1); it.hasPrev();) {
        char32_t c = it.prev();
        if (c == open && depth == 0) {
            start = it.offset();
            break;
        }
        if (c == open)
            --depth;
        else if (c == close)
            ++depth;
    }
    if (!start)
        return std::nullopt;

    depth = 0;
    for (RopeText::Iter it(t, offset + 1); it.hasNext();) {
        char32_t c = it.next();
        if (c == close && depth == 0)
            return Range{*start, it.offset()};
        if (c == close)
            --depth;
        else if (c == open)
            ++depth;
    }
    return std::nullopt;
}

std::optional<Range> findPair(char32_t open, char32_t close, const Buffer &b) {
    return findPairAt(open, close, b.point, b.text);
}

} // namespace korvel
