// The free operations on RopeText, each a function from old texts to new ones.
#include <algorithm>

#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/text/PackedText.hpp"
#include "platform/text/Utf8.hpp"

namespace korvel {

// Cuts, joins, scans and converts ropes, returning new values and leaving the arguments unchanged.
// Taking, dropping and slicing all come down to splitRopeAt, which clamps its character position
// to the text, so positions out of range give an empty or whole side. Joins go through
// rope::concat on the roots, and the predicate scans walk an iterator to find the position at
// which to cut.
RopeText emptyRope() {
    return RopeText();
}

std::int64_t ropeLength(const RopeText &t) {
    return t.length();
}

std::int64_t newlineCount(const RopeText &t) {
    return t.newlines();
}

bool ropeIsEmpty(const RopeText &t) {
    return t.empty();
}

std::pair<RopeText, RopeText> splitRopeAt(std::int64_t n, const RopeText &t) {
    auto [a, b] = rope::split(t.root(), std::clamp<std::int64_t>(n, 0, t.length()));
    return {RopeText(std::move(a)), RopeText(std::move(b))};
}

// Lines count from 0 and the newline stays in the first half: "ab\ncd" with k = 0 splits at 3 into
// "ab\n" and "cd". With k = 1 no such newline exists, so the whole text comes first.
std::pair<RopeText, RopeText> splitRopeAfterLine(std::int64_t k, const RopeText &t) {
    if (k < 0)
        return {RopeText(), t};
    if (t.newlines() <= k)
        return {t, RopeText()};
    return splitRopeAt(t.lineStart(k + 1), t);
}

RopeText ropeTake(std::int64_t n, const RopeText &t) {
    return splitRopeAt(n, t).first;
}

RopeText ropeDrop(std::int64_t n, const RopeText &t) {
    return splitRopeAt(n, t).second;
}

RopeText ropeSlice(std::int64_t from, std::int64_t to, const RopeText &t) {
    // Clamped before the length is computed, so [-2, 3) takes 3 characters and not 5.
    from = std::max<std::int64_t>(from, 0);
    if (to <= from || from >= t.length())
        return RopeText();
    return ropeTake(to - from, ropeDrop(from, t));
}

std::optional<char32_t> ropeHead(const RopeText &t) {
    if (t.empty())
        return std::nullopt;
    return t.at(0);
}

RopeText ropeTakeWhile(const std::function<bool(char32_t)> &p, const RopeText &t) {
    RopeText::Iter it(t, 0);
    while (it.hasNext() && p(it.peek()))
        it.next();
    return ropeTake(it.offset(), t);
}

RopeText ropeTakeWhileEnd(const std::function<bool(char32_t)> &p, const RopeText &t) {
    RopeText::Iter it(t, t.length());
    while (it.hasPrev()) {
        if (!p(it.prev())) {
            // prev has already moved before the rejected character; stepping over it again keeps
            // it out of the result.
            it.next();
            break;
        }
    }
    return ropeDrop(it.offset(), t);
}

RopeText ropeAppend(const RopeText &a, const RopeText &b) {
    return RopeText(rope::concat(a.root(), b.root()));
}

RopeText ropeConcat(const std::vector<RopeText> &parts) {
    // Short parts are gathered into one run of bytes and built once, so many small pieces
    // (typed characters) cost no tree join each; a long part joins as the tree it is.
    NodePtr out;
    std::string bytes;
    auto flush = [&] {
        out = rope::concat(out, rope::build(bytes));
        bytes.clear();
    };
    for (const RopeText &p : parts) {
        if (static_cast<std::size_t>(p.byteSize()) > rope::limits().leafMax) {
            // The gathered bytes precede p, so they must join out first to keep the parts in
            // order.
            flush();
            out = rope::concat(out, p.root());
        } else if (p.root() && p.root()->height == 0) {
            bytes.append(rope::asLeaf(*p.root()).text());
        } else {
            p.forEachChunk(0, p.length(), [&bytes](std::string_view c) { bytes.append(c); });
        }
    }
    flush();
    return RopeText(std::move(out));
}

RopeText ropeReverse(const RopeText &t) {
    std::string fwd = t.toUtf8();
    std::string out(fwd.size(), '\0');
    // Copy each character's bytes, in their own order, to the mirrored place.
    std::size_t i = 0;
    while (i < fwd.size()) {
        std::size_t j = i + 1;
        while (j < fwd.size() && isContinuationByte(fwd[j]))
            ++j;
        // In "aé" the two bytes of é at [1, 3) land at 0 and the a lands at 2, so every character
        // stays valid UTF-8.
        std::copy(fwd.begin() + static_cast<std::ptrdiff_t>(i),
                  fwd.begin() + static_cast<std::ptrdiff_t>(j),
                  out.end() - static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    return RopeText::fromValidUtf8(std::move(out));
}

// Lines come without their newlines, and a final newline opens no further line: "a\n" gives just
// "a", "a\n\n" gives "a" and an empty line, and an empty text gives no lines.
std::vector<RopeText> ropeLines(const RopeText &t) {
    std::vector<RopeText> lines;
    std::int64_t count = t.newlines();
    lines.reserve(static_cast<std::size_t>(count) + 1);
    RopeText rest = t;
    while (!rest.empty()) {
        if (rest.newlines() == 0) {
            lines.push_back(rest);
            break;
        }
        std::int64_t end = rest.lineStart(1); // just after the first newline
        lines.push_back(ropeTake(end - 1, rest));
        rest = ropeDrop(end, rest);
    }
    return lines;
}

// Newlines go only between lines, so joining the result of ropeLines does not bring back a final
// newline.
RopeText ropeJoinLines(const std::vector<RopeText> &lines) {
    static const RopeText newline = RopeText::fromChar(U'\n');
    RopeText out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out = ropeAppend(out, newline);
        out = ropeAppend(out, lines[i]);
    }
    return out;
}

PackedText ropeToPackedText(const RopeText &t) {
    return PackedText(t.toU32());
}

} // namespace korvel
