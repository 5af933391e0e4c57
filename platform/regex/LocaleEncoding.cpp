#include "platform/regex/LocaleEncoding.hpp"

#include "platform/text/TextUtil.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace korvel::regex_detail {

namespace {

constexpr char kSubstitute = '\x1A';

class Converter {
public:
    explicit Converter(std::string_view codeset)
        : cd_(iconv_open(std::string(codeset).c_str(), "UTF-8")) {}
    ~Converter() {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Appends the conversion of `in` to out; false when some character has no encoding.
    bool convert(std::string_view in, std::string &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        auto *src = const_cast<char *>(in.data());
        std::size_t srcLeft = in.size();
        std::array<char, 4096> buf{};
        while (srcLeft > 0) {
            char *dst = buf.data();
            std::size_t dstLeft = buf.size();
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf.data(), buf.size() - dstLeft);
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        char *dst = buf.data();
        std::size_t dstLeft = buf.size();
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft); // the shift back to the initial state
        out.append(buf.data(), buf.size() - dstLeft);
        return true;
    }

private:
    iconv_t cd_;
};

// Byte length of the UTF-8 character that starts with lead, 1 for a stray byte.
std::size_t utf8Width(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

} // namespace

std::optional<std::string> encodeStrict(std::string_view codeset, std::string_view utf8) {
    Converter conv(codeset);
    if (!conv.ok())
        return std::nullopt;
    std::string out;
    if (!conv.convert(utf8, out))
        return std::nullopt;
    return out;
}

EncodedText encodeLenient(std::string_view codeset, std::string_view utf8) {
    EncodedText r;
    r.bytes.reserve(utf8.size());
    Converter conv(codeset);
    // Characters are converted one at a time so that each one's length is known; the few
    // distinct ones a text holds are converted once.
    std::unordered_map<std::string_view, std::string> cache;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t w = std::min(utf8Width(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        std::string_view ch = utf8.substr(i, w);
        i += w;
        auto it = cache.find(ch);
        if (it == cache.end()) {
            std::string enc;
            if (!conv.ok() || !conv.convert(ch, enc) || enc.empty())
                enc = std::string(1, kSubstitute);
            it = cache.emplace(ch, std::move(enc)).first;
        }
        const std::string &enc = it->second;
        r.bytes += enc;
        if (enc.size() != 1 && r.charBytes.empty())
            r.charBytes.assign(chars, 1);
        if (!r.charBytes.empty())
            r.charBytes.push_back(static_cast<std::uint8_t>(enc.size()));
        ++chars;
    }
    return r;
}

} // namespace korvel::regex_detail
