// The locale's character encoding as the pattern matcher needs it: whether it is UTF-8, and
// otherwise text converted to it with the byte length of every character kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::regex_detail {

// UTF-8 text in another encoding. charBytes holds the encoded length of each character, and
// stays empty while every character takes one byte (then byte and character offsets agree).
struct EncodedText {
    std::string bytes;
    std::vector<std::uint8_t> charBytes;
};

// The whole text in `codeset`, or none when a character cannot be represented there.
[[nodiscard]] std::optional<std::string> encodeStrict(std::string_view codeset,
                                                      std::string_view utf8);
// Every character in `codeset`; one that cannot be represented becomes the SUB byte 0x1A.
[[nodiscard]] EncodedText encodeLenient(std::string_view codeset, std::string_view utf8);

} // namespace korvel::regex_detail
