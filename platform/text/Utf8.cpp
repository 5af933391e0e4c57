// UTF-8 encoding, whole-string validation and lenient decoding.
#include "platform/text/Utf8.hpp"

namespace korvel {

void utf8Append(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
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
    for (char32_t c : s) utf8Append(out, c);
    return out;
}

std::u32string utf8Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    if (isValidUtf8(s)) {
        for (std::size_t i = 0; i < s.size();) out.push_back(utf8DecodeValid(s, i));
        return out;
    }
    // Malformed input: every byte that does not start a well-formed character is U+FFFD.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0xC2 && b <= 0xF4) n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (n > 1 && i + n <= s.size() && isValidUtf8(s.substr(i, n))) {
            out.push_back(utf8DecodeValid(s, i));
        } else {
            out.push_back(b < 0x80 ? b : 0xFFFD);
            ++i;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            __builtin_memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        std::size_t left = static_cast<std::size_t>(end - p);
        if (b >= 0xC2 && b <= 0xDF) {
            if (left < 2 || (p[1] & 0xC0) != 0x80) return false;
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
            if (b == 0xE0 && p[1] < 0xA0) return false;  // overlong
            if (b == 0xED && p[1] >= 0xA0) return false; // surrogate
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 ||
                (p[3] & 0xC0) != 0x80)
                return false;
            if (b == 0xF0 && p[1] < 0x90) return false; // overlong
            if (b == 0xF4 && p[1] >= 0x90) return false; // above U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::int64_t utf8Length(std::string_view s) {
    std::int64_t n = 0;
    for (unsigned char b : s) n += (b & 0xC0) != 0x80;
    return n;
}

} // namespace korvel
