// Small text helpers: paths, white space, printf-style formatting, integers, dialog text.
#include "platform/text/TextUtil.hpp"

#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <langinfo.h>
#include <limits>

namespace korvel {

// Free functions that keep no state between calls; only localeCodeset depends on more than its
// arguments, namely the process's current locale. Input that does not fit is answered in the
// result: parseIntValue returns nullopt, and formatPrintf copies a conversion it cannot fill.
// Dialog text passes to and from UTF-8 through Utf8.hpp, so malformed bytes arrive as U+FFFD. A
// path ending in "/" has an empty file name.
std::string fileNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Expects ASCII to be settled by isUnicodeSpace, since U+0020 itself gives false here. Between
// there and U+0377 only U+00A0 is a space separator, so ICU is asked only above that.
bool isNonAsciiSpace(char32_t c) {
    if (c == 0xA0) return true;
    if (c <= 0x377) return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string formatPrintf(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out.push_back(c);
            continue;
        }
        char conv = format[++i];
        if (conv == '%') {
            out.push_back('%');
            continue;
        }
        // Every conversion but %% uses up an argument, even an unknown one: "%x %d" with 1 and 2
        // gives "%x 2". Once the arguments run out, conversions stay in the text as written.
        const FormatArg* a = next < args.size() ? &args[next++] : nullptr;
        if (conv == 's' && a) {
            if (auto* s = std::get_if<std::string>(a)) out += *s;
            else out += std::to_string(std::get<std::int64_t>(*a));
        } else if (conv == 'd' && a) {
            if (auto* n = std::get_if<std::int64_t>(a)) out += std::to_string(*n);
            else out += std::get<std::string>(*a);
        } else {
            out.push_back('%');
            out.push_back(conv);
        }
    }
    return out;
}

std::optional<std::int64_t> parseIntValue(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Parsed unsigned so that 2^63, the magnitude of the smallest int64, fits. from_chars accepts
    // no sign for an unsigned type, so "+-5" fails, and the check of end refuses "12a".
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        // 2^63 has no positive int64 to negate, so the minimum is returned directly.
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::string localeCodeset() {
    const char* cs = nl_langinfo(CODESET);
    return cs ? cs : "";
}

bool isUtf8Codeset(std::string_view codeset) {
    std::string folded;
    for (char c : codeset) {
        // Setting bit 0x20 lowers ASCII letters and leaves digits unchanged: "UTF_8" becomes
        // "utf8".
        if (c != '-' && c != '_') folded.push_back(static_cast<char>(c | 0x20));
    }
    return folded == "utf8";
}

std::string lazyToString(const LazyText& t) { return utf8Encode(t); }

LazyText lazyFromString(std::string_view utf8) { return utf8Decode(utf8); }

LazyText lazyToLower(const LazyText& t) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(t.data()), static_cast<int32_t>(t.size()));
    // The root locale keeps the result independent of the user's language, such as Turkish rules
    // for I.
    u.toLower(icu::Locale::getRoot());
    LazyText out;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        // Characters above U+FFFF take two UTF-16 units, so the step is 1 or 2.
        i += U16_LENGTH(c);
    }
    return out;
}

} // namespace korvel
