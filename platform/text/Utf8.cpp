// UTF-8 encoding, whole-string validation and lenient decoding.
#include "platform/text/Utf8.hpp"

namespace korvel {

// Converts between code points and UTF-8, and finds characters in it by byte offset. Both
// utf8Encode forms go through utf8Append, which swaps unencodable values for U+FFFD first, so its
// branches see only what one to four bytes can hold. utf8Decode runs isValidUtf8 once to choose
// between the unchecked decoder and the one that tests each character.
void utf8Append(std::string &out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8Encode(char32_t c) {
    std::string s;
    utf8Append(s, c);
    return s;
}

std::string utf8Encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        utf8Append(out, c);
    return out;
}

std::u32string utf8Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    bool valid = isValidUtf8(s);
    for (std::size_t i = 0; i < s.size();) {
        if (valid) {
            // utf8DecodeValid trusts the lead byte for how far to read, so it needs the validated
            // string. It advances i itself; utf8DecodeAt leaves that to the loop.
            out.push_back(utf8DecodeValid(s, i));
        } else {
            auto [c, length] = utf8DecodeAt(s, i);
            out.push_back(c);
            i += length;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    const char *p = s.data();
    const char *end = p + s.size();
    while (p < end) {
        p += asciiPrefixLength(std::string_view(p, static_cast<std::size_t>(end - p)));
        // The characters of a run of other ones are checked one by one, ASCII among them.
        while (p < end && static_cast<unsigned char>(*p) >= 0x80) {
            std::size_t n = utf8CharLength(std::string_view(p, static_cast<std::size_t>(end - p)));
            // Zero also covers a character cut off by the end of s.
            if (n == 0)
                return false;
            p += n;
        }
    }
    return true;
}

std::size_t utf8ByteOffset(std::string_view s, std::int64_t k) {
    if (k <= 0)
        return 0;
    std::size_t i = 0;
    // Skip 64 bytes at a time while character k lies beyond them.
    while (s.size() - i >= 64) {
        std::int64_t c = utf8Length(s.substr(i, 64));
        // On c == k the block is still skipped: character k then begins after it, past any
        // continuation bytes that spill over. For k = 70 in ASCII text, one block leaves k = 6 and
        // the result is 64 + 6.
        if (c > k)
            break;
        k -= c;
        i += 64;
    }
    for (; i < s.size(); ++i) {
        if (!isContinuationByte(s[i])) {
            if (k == 0)
                return i;
            --k;
        }
    }
    return s.size();
}

} // namespace korvel
