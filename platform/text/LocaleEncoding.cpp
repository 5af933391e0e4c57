// Converting UTF-8 to a locale's encoding with ICU: strictly for saving, leniently for
// searching.
#include "platform/text/LocaleEncoding.hpp"

#include "platform/text/Utf8.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>

namespace korvel {

namespace {

constexpr char kSubstitute = '\x1A';

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// None when ICU knows no such encoding. An empty name would give ICU's default converter.
Converter openConverter(std::string_view codeset) {
    if (codeset.empty())
        return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open(std::string(codeset).c_str(), &err));
    return U_SUCCESS(err) ? std::move(c) : nullptr;
}

// The character the converter stopped at.
char32_t invalidCharacter(UConverter *c) {
    std::array<UChar, 8> units{};
    auto length = static_cast<std::int8_t>(units.size());
    UErrorCode err = U_ZERO_ERROR;
    ucnv_getInvalidUChars(c, units.data(), &length, &err);
    if (U_FAILURE(err) || length <= 0)
        return U'\uFFFD';
    if (length > 1 && U16_IS_LEAD(units[0]) && U16_IS_TRAIL(units[1]))
        return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(units[0], units[1]));
    return units[0];
}

// ICU's own callbacks skip default-ignorable characters such as U+200B that the encoding
// lacks. A save must not drop them silently, so the converter stops at them too, with the
// error it reported.
void stopAtEveryCharacter(const void *, UConverterFromUnicodeArgs *, const UChar *, std::int32_t,
                          UChar32, UConverterCallbackReason, UErrorCode *) {}

// And a search needs every character to leave a byte, so that each one can be matched and
// counted.
void substituteEveryCharacter(const void *, UConverterFromUnicodeArgs *args, const UChar *,
                              std::int32_t, UChar32, UConverterCallbackReason reason,
                              UErrorCode *err) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, err);
}

// Characters converted per call of encodeLenient's loop, bounding its buffers.
constexpr std::size_t kLenientChunk = 16 * 1024;

} // namespace

std::optional<EncodingFailure> encodeStrictInto(std::string_view codeset,
                                                const std::vector<std::string_view> &utf8,
                                                std::string &out) {
    Converter target = openConverter(codeset);
    Converter source = openConverter("UTF-8");
    if (!target || !source)
        return EncodingFailure{};
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(target.get(), stopAtEveryCharacter, nullptr, nullptr, nullptr, &err);
    std::array<UChar, 1024> pivot{};
    UChar *pivotSource = pivot.data();
    UChar *pivotTarget = pivot.data();
    std::array<char, 1 << 16> buf{};
    bool reset = true;
    // One empty piece still flushes, so that even an empty text is a whole conversion.
    static const std::vector<std::string_view> kNothing{std::string_view()};
    const auto &pieces = utf8.empty() ? kNothing : utf8;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // ICU takes no null source, which an empty view may hold.
        const char *src = pieces[i].empty() ? "" : pieces[i].data();
        const char *srcEnd = src + pieces[i].size();
        bool flush = i + 1 == pieces.size();
        do {
            err = U_ZERO_ERROR;
            char *dst = buf.data();
            // With flush, the target converter also returns to its initial shift state.
            ucnv_convertEx(target.get(), source.get(), &dst, buf.data() + buf.size(), &src, srcEnd,
                           pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(),
                           reset, flush, &err);
            reset = false;
            out.append(buf.data(), static_cast<std::size_t>(dst - buf.data()));
        } while (err == U_BUFFER_OVERFLOW_ERROR);
        if (U_FAILURE(err))
            return EncodingFailure{invalidCharacter(target.get())};
    }
    return std::nullopt;
}

std::optional<std::string> encodeStrict(std::string_view codeset, std::string_view utf8) {
    std::string out;
    if (encodeStrictInto(codeset, {utf8}, out))
        return std::nullopt;
    return out;
}

EncodedText encodeLenient(std::string_view codeset, std::string_view utf8) {
    EncodedText r;
    r.bytes.reserve(utf8.size());
    Converter conv = openConverter(codeset);
    if (conv) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setSubstChars(conv.get(), &kSubstitute, 1, &err);
        ucnv_setFromUCallBack(conv.get(), substituteEveryCharacter, nullptr, nullptr, nullptr,
                              &err);
        if (U_FAILURE(err))
            conv.reset();
    }
    std::vector<UChar> units;
    std::vector<std::uint32_t> unitChar; // the chunk's character that each UTF-16 unit is of
    std::vector<std::uint8_t> lengths;
    std::vector<char> out;
    std::vector<std::int32_t> offsets;
    std::size_t chars = 0;       // characters of the chunks before this one
    bool allSingleBefore = true; // and whether each of them took one byte
    // The text goes through in chunks of whole characters: the converter's offsets tell which
    // character each output byte is of, shift sequences of stateful encodings included.
    for (std::size_t i = 0; i < utf8.size();) {
        units.clear();
        unitChar.clear();
        std::uint32_t n = 0;
        for (; n < kLenientChunk && i < utf8.size(); ++n) {
            auto lead = static_cast<unsigned char>(utf8[i]);
            if (lead < 0x80) {
                units.push_back(lead);
                unitChar.push_back(n);
                ++i;
                continue;
            }
            auto [c, length] = utf8DecodeAt(utf8, i);
            i += length;
            if (c > 0xFFFF) {
                units.push_back(U16_LEAD(c));
                unitChar.push_back(n);
                units.push_back(U16_TRAIL(c));
            } else {
                units.push_back(static_cast<UChar>(c));
            }
            unitChar.push_back(n);
        }
        lengths.assign(n, 1);
        std::size_t before = r.bytes.size();
        bool converted = false;
        if (conv) {
            // Large enough that the converter never has to hold output back for a next call.
            std::size_t room = static_cast<std::size_t>(
                UCNV_GET_MAX_BYTES_FOR_STRING(units.size(), ucnv_getMaxCharSize(conv.get())));
            out.resize(room);
            offsets.resize(room);
            const UChar *src = units.data();
            char *dst = out.data();
            UErrorCode err = U_ZERO_ERROR;
            ucnv_fromUnicode(conv.get(), &dst, out.data() + out.size(), &src,
                             units.data() + units.size(), offsets.data(), i >= utf8.size(), &err);
            if (U_SUCCESS(err)) {
                converted = true;
                auto produced = static_cast<std::size_t>(dst - out.data());
                r.bytes.append(out.data(), produced);
                std::fill(lengths.begin(), lengths.end(), 0);
                std::uint32_t last = 0; // a byte of no source unit goes with the one before it
                for (std::size_t b = 0; b < produced; ++b) {
                    std::int32_t o = offsets[b];
                    if (o >= 0 && static_cast<std::size_t>(o) < unitChar.size())
                        last = unitChar[static_cast<std::size_t>(o)];
                    if (lengths[last] < UINT8_MAX)
                        ++lengths[last];
                }
            } else {
                ucnv_reset(conv.get());
            }
        }
        if (!converted) {
            r.bytes.resize(before);
            r.bytes.append(n, kSubstitute);
        }
        bool allSingle =
            std::all_of(lengths.begin(), lengths.end(), [](std::uint8_t l) { return l == 1; });
        if (!allSingle && allSingleBefore) {
            r.charBytes.assign(chars, 1);
            allSingleBefore = false;
        }
        if (!allSingleBefore)
            r.charBytes.insert(r.charBytes.end(), lengths.begin(), lengths.end());
        chars += n;
    }
    return r;
}

} // namespace korvel
