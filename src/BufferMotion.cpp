// Motions of the point: to computed places, by characters, lines, pages and words; and the
// scrolling that keeps the point's line in the window. Motions never scroll by themselves.
#include "src/Buffer.hpp"

#include "platform/text/TextUtil.hpp"

#include <algorithm>

namespace korvel {

namespace {

Buffer withPoint(std::int64_t offset, const Buffer &b) {
    Buffer r = b;
    r.point = offset;
    r.goalColumn = columnAt(offset, b.text);
    return r;
}

// Vertical motions aim at the goal column and keep it.
Buffer withPointKeepingGoal(std::int64_t offset, const Buffer &b) {
    Buffer r = b;
    r.point = offset;
    return r;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

Buffer updateColumn(const Buffer &b) {
    return withPoint(b.point, b);
}

Buffer moveStartOfLine(bool smart, const Buffer &b) {
    std::int64_t start = startOfLine(b);
    if (!smart)
        return withPoint(start, b);
    std::int64_t indented = start + lineIndent(b);
    return withPoint(b.point == indented ? start : indented, b);
}

Buffer moveStartOfText(const Buffer &b) {
    return withPoint(0, b);
}

Buffer moveEndOfText(const Buffer &b) {
    return withPoint(pointMax(b), b);
}

Buffer gotoPosition(std::int64_t offset, const Buffer &b) {
    return withPoint(std::max<std::int64_t>(0, std::min(offset, pointMax(b))), b);
}

Buffer gotoLine(std::int64_t line, const Buffer &b) {
    return gotoPosition(line <= 0 ? 0 : b.text.lineStart(line), b);
}

Buffer moveEndOfLine(const Buffer &b) {
    return withPoint(endOfLine(b), b);
}

Window scrollToLine(std::int64_t line, const Window &w) {
    Window r = w;
    if (line < w.top)
        r.top = line;
    else if (line >= w.top + w.height)
        r.top = line - w.height + 1;
    return r;
}

Buffer showPoint(const Buffer &b) {
    Buffer r = b;
    r.window = scrollToLine(pointLine(b), b.window);
    return r;
}

Buffer redisplay(const Buffer &b) {
    Buffer r = b;
    r.window.top = std::max<std::int64_t>(0, pointLine(b) - floorDiv(b.window.height, 2));
    return r;
}

Buffer moveLeft(const Buffer &b) {
    return withPoint(std::max<std::int64_t>(0, b.point - 1), b);
}

Buffer moveRight(const Buffer &b) {
    return withPoint(std::min(pointMax(b), b.point + 1), b);
}

Buffer moveUp(const Buffer &b) {
    // Before the first line, position -1 still lies on line 0: the first line is its own
    // previous line.
    std::int64_t above = startOfLine(b) - 1;
    std::int64_t start = startOfLineAt(above, b.text);
    std::int64_t length = endOfLineAt(above, b.text) - start;
    return withPointKeepingGoal(std::max<std::int64_t>(0, start + std::min(b.goalColumn, length)),
                                b);
}

Buffer moveDown(const Buffer &b) {
    // After the last line, position length + 1 lies on that same line, and the sum below
    // runs past the end of the text.
    std::int64_t below = endOfLine(b) + 1;
    std::int64_t length = endOfLineAt(below, b.text) - startOfLineAt(below, b.text);
    std::int64_t target = std::min(pointMax(b), below + std::min(b.goalColumn, length));
    return withPointKeepingGoal(std::max<std::int64_t>(0, target), b);
}

Buffer pageUp(const Buffer &b) {
    return repeat(b.window.height, moveUp, b);
}

Buffer pageDown(const Buffer &b) {
    return repeat(b.window.height, moveDown, b);
}

// The runs are counted from the point, which a hand-built buffer may hold outside the text.
Buffer moveWordRight(const Buffer &b) {
    RopeText::Iter it(b.text, b.point);
    auto word = [](char32_t c) { return !isUnicodeSpace(c); };
    std::int64_t moved = it.skipForward(word);
    if (moved == 0) {
        moved = it.skipForward([](char32_t c) { return isUnicodeSpace(c); });
        moved += it.skipForward(word);
    }
    return withPoint(std::clamp<std::int64_t>(b.point + moved, 0, pointMax(b)), b);
}

Buffer moveWordLeft(const Buffer &b) {
    RopeText::Iter it(b.text, b.point);
    auto word = [](char32_t c) { return !isUnicodeSpace(c); };
    std::int64_t moved = it.skipBackward(word);
    if (moved == 0) {
        moved = it.skipBackward([](char32_t c) { return isUnicodeSpace(c); });
        moved += it.skipBackward(word);
    }
    return withPoint(std::clamp<std::int64_t>(b.point - moved, 0, pointMax(b)), b);
}

} // namespace korvel
