// PackedText: an immutable, contiguous text of Unicode code points.
//
// A value is a view into a shared buffer, so copies, prefixes and suffixes are O(1)
// and never copy characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class PackedText {
public:
    PackedText() = default;
    explicit PackedText(std::u32string text);
    [[nodiscard]] static PackedText fromChar(char32_t c);

    [[nodiscard]] std::int64_t length() const { return static_cast<std::int64_t>(len_); }
    [[nodiscard]] bool empty() const { return len_ == 0; }
    [[nodiscard]] std::u32string_view view() const {
        return buf_ ? std::u32string_view(buf_->data() + off_, len_) : std::u32string_view();
    }
    [[nodiscard]] char32_t operator[](std::int64_t i) const { return view()[static_cast<std::size_t>(i)]; }
    [[nodiscard]] std::string toUtf8() const;
    [[nodiscard]] std::u32string toU32() const { return std::u32string(view()); }

    // First n characters: empty for n <= 0, all for n >= length.
    [[nodiscard]] PackedText take(std::int64_t n) const;
    // Without the first n characters: all for n <= 0, empty for n >= length.
    [[nodiscard]] PackedText drop(std::int64_t n) const;
    [[nodiscard]] PackedText append(const PackedText& other) const;
    [[nodiscard]] PackedText snoc(char32_t c) const; // followed by one character
    // Only on a non-empty text.
    [[nodiscard]] char32_t last() const { return view().back(); }
    // Split at every "\n" without the newlines; a final "\n" gives no empty last piece,
    // the empty text no pieces.
    [[nodiscard]] std::vector<PackedText> lines() const;

    friend bool operator==(const PackedText& a, const PackedText& b) { return a.view() == b.view(); }

private:
    PackedText(std::shared_ptr<const std::u32string> buf, std::size_t off, std::size_t len)
        : buf_(std::move(buf)), off_(off), len_(len) {}
    std::shared_ptr<const std::u32string> buf_;
    std::size_t off_ = 0;
    std::size_t len_ = 0;
};

[[nodiscard]] PackedText concatPacked(const std::vector<PackedText>& parts);

} // namespace korvel
