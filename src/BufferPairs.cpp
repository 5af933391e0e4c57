// The bracket or quote pair around a position: one scan back, one scan forward.
#include "src/Buffer.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

// Either scan may cross the whole text (no pair in a 1 GB file), so it goes block by block,
// small blocks first since most pairs are near, and never so large that a block's brackets
// take much memory; for ASCII pairs the bytes are searched with memchr.
constexpr std::int64_t kFirstBlock = std::int64_t{1} << 12;
constexpr std::int64_t kLargestBlock = std::int64_t{1} << 18;

struct PairChar {
    std::int64_t offset;
    char32_t c;
};

// Where the next a or b lies in s from byte i, or s.size().
class TwoBytes {
public:
    TwoBytes(std::string_view s, char a, char b) : s_(s), a_(a), b_(b) {
        nextA_ = find(a_, 0);
        nextB_ = a_ == b_ ? s_.size() : find(b_, 0);
    }
    std::size_t next(std::size_t from) {
        if (nextA_ < from)
            nextA_ = find(a_, from);
        if (a_ != b_ && nextB_ < from)
            nextB_ = find(b_, from);
        return std::min(nextA_, nextB_);
    }

private:
    std::size_t find(char c, std::size_t from) const {
        const void *p = std::memchr(s_.data() + from, c, s_.size() - from);
        return p ? static_cast<std::size_t>(static_cast<const char *>(p) - s_.data()) : s_.size();
    }
    std::string_view s_;
    char a_, b_;
    std::size_t nextA_ = 0, nextB_ = 0;
};

// The open and close characters in [from, to), in order.
void pairChars(const RopeText &t, std::int64_t from, std::int64_t to, char32_t open, char32_t close,
               std::vector<PairChar> &out) {
    out.clear();
    if (open >= 0x80 || close >= 0x80) {
        for (RopeText::Iter it(t, from); it.offset() < to;) {
            const std::int64_t at = it.offset();
            const char32_t c = it.next();
            if (c == open || c == close)
                out.push_back({at, c});
        }
        return;
    }
    std::int64_t at = from;
    t.forEachCountedChunk(from, to, [&](std::string_view chunk, std::int64_t chars) {
        const bool ascii = static_cast<std::int64_t>(chunk.size()) == chars;
        TwoBytes finder(chunk, static_cast<char>(open), static_cast<char>(close));
        std::size_t byte = 0;
        std::int64_t offset = at;
        // Neither byte is ever part of a multi-byte character, so every hit is a character.
        for (std::size_t hit; (hit = finder.next(byte)) < chunk.size(); byte = hit + 1) {
            offset += ascii ? static_cast<std::int64_t>(hit - byte)
                            : utf8Length(chunk.substr(byte, hit - byte));
            out.push_back({offset, static_cast<unsigned char>(chunk[hit])});
            ++offset;
        }
        at += chars;
    });
}

} // namespace

std::optional<Range> findPairAt(char32_t open, char32_t close, std::int64_t offset,
                                const RopeText &t) {
    if (offset < 0 || offset >= ropeLength(t))
        return std::nullopt;
    std::vector<PairChar> found;
    // Backward from the position itself: a closing character there counts as nested.
    std::optional<std::int64_t> start;
    std::int64_t depth = 0;
    std::int64_t block = kFirstBlock;
    for (std::int64_t hi = offset + 1; hi > 0 && !start;
         block = std::min(2 * block, kLargestBlock)) {
        const std::int64_t lo = std::max<std::int64_t>(0, hi - block);
        pairChars(t, lo, hi, open, close, found);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            if (it->c == open && depth == 0) {
                start = it->offset;
                break;
            }
            if (it->c == open)
                --depth;
            else
                ++depth;
        }
        hi = lo;
    }
    if (!start)
        return std::nullopt;

    depth = 0;
    block = kFirstBlock;
    const std::int64_t length = ropeLength(t);
    for (std::int64_t lo = offset + 1; lo < length; block = std::min(2 * block, kLargestBlock)) {
        const std::int64_t hi = std::min(length, lo + block);
        pairChars(t, lo, hi, open, close, found);
        for (const PairChar &p : found) {
            if (p.c == close && depth == 0)
                return Range{*start, p.offset + 1};
            if (p.c == close)
                --depth;
            else
                ++depth;
        }
        lo = hi;
    }
    return std::nullopt;
}

std::optional<Range> findPair(char32_t open, char32_t close, const Buffer &b) {
    return findPairAt(open, close, b.point, b.text);
}

} // namespace korvel
