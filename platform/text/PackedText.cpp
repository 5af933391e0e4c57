// PackedText's construction from code points and UTF-8, and its slices.
#include "platform/text/PackedText.hpp"

#include "platform/text/Utf8.hpp"

#include <algorithm>

namespace korvel {

// Builds texts as windows of offset and length onto one shared, immutable buffer. take, drop and
// lines only move the window, so even a short slice keeps the whole buffer alive, while append and
// concatPacked copy into a new one. An empty text built here leaves buf_ null, which view() allows
// for. The length is read before the string is moved away.
PackedText::PackedText(std::u32string text) {
    len_ = text.size();
    if (len_ > 0) buf_ = std::make_shared<const std::u32string>(std::move(text));
}


PackedText PackedText::fromChar(char32_t c) { return PackedText(std::u32string(1, c)); }

std::string PackedText::toUtf8() const { return utf8Encode(view()); }

PackedText PackedText::take(std::int64_t n) const {
    if (n <= 0) return PackedText();
    if (n >= length()) return *this;
    return PackedText(buf_, off_, static_cast<std::size_t>(n));
}

PackedText PackedText::drop(std::int64_t n) const {
    if (n <= 0) return *this;
    if (n >= length()) return PackedText();
    auto k = static_cast<std::size_t>(n);
    return PackedText(buf_, off_ + k, len_ - k);
}

// With one side empty the other is returned, sharing its buffer. Otherwise both are copied, so a
// loop of snoc calls recopies the text at each step.
PackedText PackedText::append(const PackedText& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    std::u32string s;
    s.reserve(len_ + other.len_);
    s.append(view());
    s.append(other.view());
    return PackedText(std::move(s));
}

PackedText PackedText::snoc(char32_t c) const { return append(fromChar(c)); }

std::vector<PackedText> PackedText::lines() const {
    std::vector<PackedText> out;
    std::u32string_view v = view();
    std::size_t start = 0;
    while (start < v.size()) {
        std::size_t nl = v.find(U'\n', start);
        if (nl == std::u32string_view::npos) {
            out.push_back(PackedText(buf_, off_ + start, v.size() - start));
            break;
        }
        // Offsets found in the view are relative to it, hence off_ is added. "a\n\nb" gives "a",
        // an empty piece and "b".
        out.push_back(nl == start ? PackedText() : PackedText(buf_, off_ + start, nl - start));
        start = nl + 1;
    }
    return out;
}

PackedText concatPacked(const std::vector<PackedText>& parts) {
    std::size_t n = 0;
    for (const auto& p : parts) n += static_cast<std::size_t>(p.length());
    std::u32string s;
    s.reserve(n);
    for (const auto& p : parts) s.append(p.view());
    return PackedText(std::move(s));
}

} // namespace korvel
