// Line and column arithmetic over a text; each answer costs a few O(log n) rope lookups.
#include "src/Buffer.hpp"

namespace korvel {

std::int64_t pointMax(const Buffer &b) {
    return ropeLength(b.text);
}

std::int64_t pointLineAt(std::int64_t offset, const RopeText &t) {
    return t.newlinesBefore(offset);
}

std::int64_t pointLine(const Buffer &b) {
    return pointLineAt(b.point, b.text);
}

std::int64_t startOfLineAt(std::int64_t offset, const RopeText &t) {
    std::int64_t line = pointLineAt(offset, t);
    return line == 0 ? 0 : t.lineStart(line);
}

std::int64_t startOfLine(const Buffer &b) {
    return startOfLineAt(b.point, b.text);
}

std::int64_t endOfLineAt(std::int64_t offset, const RopeText &t) {
    std::int64_t line = pointLineAt(offset, t);
    // The line's newline sits just before the start of the next line, when there is one.
    return t.newlines() > line ? t.lineStart(line + 1) - 1 : t.length();
}

std::int64_t endOfLine(const Buffer &b) {
    return endOfLineAt(b.point, b.text);
}

std::int64_t lineLengthAt(std::int64_t offset, const RopeText &t) {
    return endOfLineAt(offset, t) - startOfLineAt(offset, t);
}

std::int64_t columnAt(std::int64_t offset, const RopeText &t) {
    return offset - startOfLineAt(offset, t);
}

std::int64_t pointColumn(const Buffer &b) {
    return columnAt(b.point, b.text);
}

std::int64_t lineIndent(const Buffer &b) {
    return RopeText::Iter(b.text, startOfLine(b)).skipForward([](char32_t c) { return c == U' '; });
}

RopeText currentLine(const Buffer &b) {
    static const RopeText newline = RopeText::fromChar(U'\n');
    return ropeAppend(ropeSlice(startOfLine(b), endOfLine(b), b.text), newline);
}

char32_t charAt(std::int64_t offset, const RopeText &t) {
    // A position before the text splits off nothing, so the first character answers.
    return t.at(offset < 0 ? 0 : offset);
}

} // namespace korvel
