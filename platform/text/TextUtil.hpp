// Small text helpers: paths, white space, printf-style formatting, integers, dialog text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvel {

// Everything after the last "/" of the path, or the whole path when it holds none.
[[nodiscard]] std::string fileNameOf(std::string_view path);

// U+0020, U+0009..U+000D, U+00A0, and above U+0377 the space separators (Zs). Inline for
// ASCII, since word motions ask it of every character they pass.
[[nodiscard]] bool isNonAsciiSpace(char32_t c);
[[nodiscard]] inline bool isUnicodeSpace(char32_t c) {
    if (c < 0x80)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    return isNonAsciiSpace(c);
}

// printf-style formatting with the conversions %s (string) and %d (integer), and %%.
using FormatArg = std::variant<std::string, std::int64_t>;
[[nodiscard]] std::string formatPrintf(std::string_view format, const std::vector<FormatArg>& args);

// Reads exactly one optionally signed decimal integer, surrounded by blanks at most.
[[nodiscard]] std::optional<std::int64_t> parseIntValue(std::string_view text);

// nl_langinfo(CODESET) of the current locale, e.g. "UTF-8" or "ANSI_X3.4-1968".
[[nodiscard]] std::string localeCodeset();
// "UTF-8", "utf8", "UTF_8" and the like.
[[nodiscard]] bool isUtf8Codeset(std::string_view codeset);

// The text typed into a dialog line, and its prompt: a string of code points.
using LazyText = std::u32string;
[[nodiscard]] std::string lazyToString(const LazyText& t); // UTF-8
[[nodiscard]] LazyText lazyFromString(std::string_view utf8);
// Full Unicode lower-case mapping (one character may become several).
[[nodiscard]] LazyText lazyToLower(const LazyText& t);

} // namespace korvel
