// UTF-8 text in a locale's character encoding, for writing files and matching patterns. The
// converters are ICU's, built into its data library: iconv would load a gconv module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// UTF-8 text in another encoding. charBytes holds the encoded length of each character, and
// stays empty while every character takes one byte (then byte and character offsets agree).
struct EncodedText {
    std::string bytes;
    std::vector<std::uint8_t> charBytes;
};

// Why a text could not be encoded: the first character the encoding lacks, or none when no
// converter is known by the codeset's name.
struct EncodingFailure {
    std::optional<char32_t> character;
};

// Appends the UTF-8 text, given in pieces that may split a character, to out in `codeset`,
// ending in the encoding's initial shift state. On failure out holds some prefix of it.
[[nodiscard]] std::optional<EncodingFailure>
encodeStrictInto(std::string_view codeset, const std::vector<std::string_view> &utf8,
                 std::string &out);
// The whole text in `codeset`, or none when it cannot be represented there.
[[nodiscard]] std::optional<std::string> encodeStrict(std::string_view codeset,
                                                      std::string_view utf8);
// Every character in `codeset`; one that cannot be represented becomes the SUB byte 0x1A, as
// does every character when no converter is known by that name. Of malformed UTF-8, each byte
// that begins no well-formed character is one character, as utf8Decode reads it.
[[nodiscard]] EncodedText encodeLenient(std::string_view codeset, std::string_view utf8);

} // namespace korvel
