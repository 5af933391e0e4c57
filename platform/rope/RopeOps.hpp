// The free operations on rope texts, each a function from old texts to new ones; private to
// platform/rope.
#pragma once

#include "platform/rope/RopeBuild.hpp"
#include "platform/rope/RopeNode.hpp"
#include "platform/rope/RopeText.hpp"
#include "platform/rope/RopeTree.hpp"
#include "platform/text/PackedText.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>

namespace korvel {

// Cuts, joins, scans and rearranges ropes without writing to the texts passed in. Most cutting
// goes through splitRopeAt, which wraps the two roots that the tree's split returns; take, drop
// and slice build on it. Joins go through the tree's concat. The two predicate scans walk an
// iterator to find an offset and then cut there, while reversing works on a flat copy of the
// bytes.
template <class C> BasicRopeText<C> emptyRope() {
    return BasicRopeText<C>();
}

template <class C> std::int64_t ropeLength(const BasicRopeText<C> &t) {
    return t.length();
}

template <class C> std::int64_t newlineCount(const BasicRopeText<C> &t) {
    return t.newlines();
}

template <class C> bool ropeIsEmpty(const BasicRopeText<C> &t) {
    return t.empty();
}

template <class C>
std::pair<BasicRopeText<C>, BasicRopeText<C>> splitRopeAt(std::int64_t n,
                                                          const BasicRopeText<C> &t) {
    auto [a, b] = rope::Tree<C>::split(t.root(), std::clamp<std::int64_t>(n, 0, t.length()));
    return {BasicRopeText<C>(std::move(a)), BasicRopeText<C>(std::move(b))};
}

template <class C>
std::pair<BasicRopeText<C>, BasicRopeText<C>> splitRopeAfterLine(std::int64_t k,
                                                                 const BasicRopeText<C> &t) {
    if (k < 0)
        return {BasicRopeText<C>(), t};
    if (t.newlines() <= k)
        return {t, BasicRopeText<C>()};
    // Here 0 <= k < newlines, so k + 1 cannot overflow and names a line that begins just past a
    // newline. For "a\nb\nc" and k = 0, lineStart(1) is 2 and the split gives "a\n" and "b\nc".
    return splitRopeAt(t.lineStart(k + 1), t);
}

template <class C> BasicRopeText<C> ropeTake(std::int64_t n, const BasicRopeText<C> &t) {
    return splitRopeAt(n, t).first;
}

template <class C> BasicRopeText<C> ropeDrop(std::int64_t n, const BasicRopeText<C> &t) {
    return splitRopeAt(n, t).second;
}

template <class C>
BasicRopeText<C> ropeSlice(std::int64_t from, std::int64_t to, const BasicRopeText<C> &t) {
    // Raised to 0 before to - from is taken, so that a negative start does not lengthen the slice:
    // -2..3 takes 3 characters, not 5. An end past the text needs no clamp, since ropeTake does
    // it.
    from = std::max<std::int64_t>(from, 0);
    if (to <= from || from >= t.length())
        return BasicRopeText<C>();
    return ropeTake(to - from, ropeDrop(from, t));
}

template <class C> std::optional<char32_t> ropeHead(const BasicRopeText<C> &t) {
    if (t.empty())
        return std::nullopt;
    return t.at(0);
}

template <class C>
BasicRopeText<C> ropeTakeWhile(const std::function<bool(char32_t)> &p, const BasicRopeText<C> &t) {
    typename BasicRopeText<C>::Iter it(t, 0);
    while (it.hasNext() && p(it.peek()))
        it.next();
    return ropeTake(it.offset(), t);
}

template <class C>
BasicRopeText<C> ropeTakeWhileEnd(const std::function<bool(char32_t)> &p,
                                  const BasicRopeText<C> &t) {
    typename BasicRopeText<C>::Iter it(t, t.length());
    while (it.hasPrev()) {
        if (!p(it.prev())) {
            // prev() has already stepped over the failing character, so step forward again to
            // leave it out. Taking digits from the end of "ab12", 'b' fails at offset 1, next()
            // returns to 2, and the drop leaves "12".
            it.next();
            break;
        }
    }
    return ropeDrop(it.offset(), t);
}

template <class C>
BasicRopeText<C> ropeAppend(const BasicRopeText<C> &a, const BasicRopeText<C> &b) {
    return BasicRopeText<C>(rope::Tree<C>::concat(a.root(), b.root()));
}

template <class C> BasicRopeText<C> ropeConcat(const std::vector<BasicRopeText<C>> &parts) {
    // Short parts are gathered into one run of bytes and built once, so many small pieces
    // (typed characters) cost no tree join each; a long part joins as the tree it is.
    NodePtr out;
    std::string bytes;
    auto flush = [&] {
        out = rope::Tree<C>::concat(out, rope::build<C>(bytes));
        bytes.clear();
    };
    for (const BasicRopeText<C> &p : parts) {
        if (static_cast<std::size_t>(p.byteSize()) > C::leafMax) {
            // The bytes gathered so far come before this part, so they must join the tree first or
            // the order would change.
            flush();
            out = rope::Tree<C>::concat(out, p.root());
        } else if (p.root() && p.root()->height == 0) {
            bytes.append(rope::asLeaf(*p.root()).text());
        } else {
            p.forEachChunk(0, p.length(), [&bytes](std::string_view c) { bytes.append(c); });
        }
    }
    flush();
    return BasicRopeText<C>(std::move(out));
}

template <class C> BasicRopeText<C> ropeReverse(const BasicRopeText<C> &t) {
    std::string fwd = t.toUtf8();
    std::string out(fwd.size(), '\0');
    // Copy each character's bytes, in their own order, to the mirrored place.
    std::size_t i = 0;
    while (i < fwd.size()) {
        std::size_t j = i + 1;
        while (j < fwd.size() && isContinuationByte(fwd[j]))
            ++j;
        // Bytes [i, j) land at [size - j, size - i). In "aé", three bytes long, 'a' moves from
        // byte 0 to byte 2 and the two bytes of 'é' move from 1 to 0.
        std::copy(fwd.begin() + static_cast<std::ptrdiff_t>(i),
                  fwd.begin() + static_cast<std::ptrdiff_t>(j),
                  out.end() - static_cast<std::ptrdiff_t>(j));
        i = j;
    }
    return BasicRopeText<C>::fromValidUtf8(std::move(out));
}

template <class C> std::vector<BasicRopeText<C>> ropeLines(const BasicRopeText<C> &t) {
    std::vector<BasicRopeText<C>> lines;
    std::int64_t count = t.newlines();
    lines.reserve(static_cast<std::size_t>(count) + 1);
    BasicRopeText<C> rest = t;
    // Stopping on an empty rest keeps a final newline from adding a line: "a\n" leaves nothing
    // after "a", whereas "a\n\nb" gives "a", an empty line and "b".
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

// Puts the newline before every line except the first. This does not always undo ropeLines: "a\n"
// becomes the single line "a", which joins back to "a" with no newline.
template <class C> BasicRopeText<C> ropeJoinLines(const std::vector<BasicRopeText<C>> &lines) {
    static const BasicRopeText<C> newline = BasicRopeText<C>::fromChar(U'\n');
    BasicRopeText<C> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out = ropeAppend(out, newline);
        out = ropeAppend(out, lines[i]);
    }
    return out;
}

template <class C> PackedText ropeToPackedText(const BasicRopeText<C> &t) {
    return PackedText(t.toU32());
}

} // namespace korvel
