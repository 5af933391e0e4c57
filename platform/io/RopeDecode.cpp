// Character-set detection with uchardet and decoding with ICU, with a direct route for text
// that is already UTF-8: the same characters and encoding name, without the converter pass.
#include "platform/io/RopeFile.hpp"

#include "platform/text/Utf8.hpp"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace korvel {

namespace {

struct UchardetClose {
    void operator()(uchardet_t d) const { uchardet_delete(d); }
};
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetClose>;

struct ConverterClose {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// Large blocks keep the per-call overhead negligible; once the detector is sure it returns
// at once for every later block.
constexpr std::size_t kDetectorBlock = std::size_t{1} << 20;
constexpr std::size_t kScanBytesPerThread = std::size_t{8} << 20;

struct ByteScan {
    bool validUtf8 = true;
    bool ascii = true; // every byte below 0x80
    // ASCII without ESC or "~{": the detector has no escape sequence to look for and
    // reports "ASCII" (or nothing for no bytes), so its pass can be skipped.
    bool plainAscii = true;
};

bool allBelow0x80(const char *p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// [from, to) of bytes; the byte before from is looked at for "~{" across the boundary.
ByteScan scanPart(std::string_view bytes, std::size_t from, std::size_t to) {
    ByteScan s;
    const char *p = bytes.data();
    s.ascii = allBelow0x80(p + from, to - from);
    s.validUtf8 = s.ascii || isValidUtf8(bytes.substr(from, to - from));
    s.plainAscii = s.ascii && std::memchr(p + from, 0x1B, to - from) == nullptr;
    for (std::size_t i = from; s.plainAscii && i < to;) {
        const void *hit = std::memchr(p + i, '{', to - i);
        if (!hit)
            break;
        std::size_t at = static_cast<const char *>(hit) - p;
        if (at > 0 && p[at - 1] == '~')
            s.plainAscii = false;
        i = at + 1;
    }
    return s;
}

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

ByteScan scanBytes(std::string_view bytes) {
    std::size_t hw = std::max(1u, std::thread::hardware_concurrency());
    std::size_t parts = std::clamp<std::size_t>(bytes.size() / kScanBytesPerThread, 1, hw);
    // Parts begin at a character's first byte so each is validated on its own; more than
    // three continuation bytes in a row are malformed wherever the cut falls.
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t at = bytes.size() / parts * k;
        for (int n = 0; n < 3 && at < bytes.size() && isContinuation(bytes[at]); ++n)
            ++at;
        cuts.push_back(std::max(at, cuts.back()));
    }
    cuts.push_back(bytes.size());
    std::vector<ByteScan> results(parts);
    std::vector<std::jthread> threads;
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back([&, k] { results[k] = scanPart(bytes, cuts[k], cuts[k + 1]); });
    results[0] = scanPart(bytes, cuts[0], cuts[1]);
    for (auto &t : threads)
        t.join();
    ByteScan all;
    for (const ByteScan &r : results) {
        all.validUtf8 = all.validUtf8 && r.validUtf8;
        all.ascii = all.ascii && r.ascii;
        all.plainAscii = all.plainAscii && r.plainAscii;
    }
    return all;
}

std::optional<std::string> convertToUtf8(UConverter *from, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    Converter to(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status))
        return std::nullopt;
    std::string out(bytes.size() + bytes.size() / 2 + 64, '\0');
    char *target = out.data();
    const char *source = bytes.data();
    const char *sourceEnd = source + bytes.size();
    std::vector<UChar> pivot(std::size_t{1} << 15);
    UChar *pivotSource = pivot.data();
    UChar *pivotTarget = pivot.data();
    for (bool reset = true;; reset = false) {
        status = U_ZERO_ERROR;
        ucnv_convertEx(to.get(), from, &target, out.data() + out.size(), &source, sourceEnd,
                       pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset,
                       true, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        std::size_t used = static_cast<std::size_t>(target - out.data());
        out.resize(out.size() * 2);
        target = out.data() + used;
    }
    if (U_FAILURE(status))
        return std::nullopt;
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

bool isAsciiOrNothing(const std::string &charset) {
    return charset.empty() || charset == "ASCII";
}

bool isWideUnicode(const std::string &charset) {
    return charset.rfind("UTF-16", 0) == 0 || charset.rfind("UTF-32", 0) == 0 ||
           charset.rfind("X-ISO-10646", 0) == 0;
}

// The detector guesses, and on short texts it often takes valid UTF-8 for a single-byte
// character set ("café" read as ISO-8859-2 shows "cafĂ©", and saving would write that).
// Multi-byte sequences that all validate are UTF-8 in practice; only the wide Unicode forms,
// which can happen to validate, keep the detector's word. Pure 7-bit text keeps it too, so
// escape-based encodings such as ISO-2022-JP still decode.
bool readAsUtf8(const std::string &charset, bool validUtf8, bool ascii) {
    if (!validUtf8)
        return false;
    if (isAsciiOrNothing(charset) || charset == "UTF-8")
        return true;
    return !ascii && !isWideUnicode(charset);
}

RopeFileResult decodeWith(const std::string &charset, std::string_view bytes, bool validUtf8) {
    if (charset.empty() && !validUtf8)
        return std::string("no character set detected");
    UErrorCode status = U_ZERO_ERROR;
    Converter from(ucnv_open(charset.empty() ? "UTF-8" : charset.c_str(), &status));
    if (U_FAILURE(status))
        return "no converter for the character set " + charset;
    ucnv_setFallback(from.get(), true);
    std::string encoding = isAsciiOrNothing(charset) && validUtf8
                               ? std::string("UTF-8")
                               : std::string(ucnv_getName(from.get(), &status));
    if (U_FAILURE(status))
        return "no converter for the character set " + charset;
    std::optional<std::string> utf8 = convertToUtf8(from.get(), bytes);
    if (!utf8 || !isValidUtf8(*utf8))
        return "cannot decode the text as " + encoding;
    return RopeFileRead{RopeText::fromValidUtf8(std::move(*utf8)), std::move(encoding)};
}

} // namespace

std::string detectCharset(std::string_view bytes) {
    Detector d(uchardet_new());
    if (!d)
        return {};
    for (std::size_t at = 0; at < bytes.size(); at += kDetectorBlock) {
        std::size_t n = std::min(kDetectorBlock, bytes.size() - at);
        if (uchardet_handle_data(d.get(), bytes.data() + at, n) != 0)
            return {};
    }
    uchardet_data_end(d.get());
    const char *name = uchardet_get_charset(d.get());
    return name ? std::string(name) : std::string();
}

RopeFileResult decodeRopeBytesWithIcu(std::string_view bytes) {
    std::string charset = detectCharset(bytes);
    bool valid = isValidUtf8(bytes);
    if (!charset.empty() && readAsUtf8(charset, valid, allBelow0x80(bytes.data(), bytes.size())))
        charset = "UTF-8";
    return decodeWith(charset, bytes, valid);
}

RopeFileResult decodeRopeBytes(std::string_view bytes) {
    ByteScan scan = scanBytes(bytes);
    if (scan.plainAscii)
        return RopeFileRead{RopeText::fromValidUtf8(bytes), "UTF-8"};
    // Detection runs beside the rope's build; the rope is dropped if the detector names a
    // character set other than UTF-8 or ASCII.
    std::string charset;
    std::jthread detector([&] { charset = detectCharset(bytes); });
    std::optional<RopeText> direct;
    if (scan.validUtf8)
        direct = RopeText::fromValidUtf8(bytes);
    detector.join();
    if (direct && readAsUtf8(charset, scan.validUtf8, scan.ascii))
        return RopeFileRead{std::move(*direct), "UTF-8"};
    return decodeWith(charset, bytes, scan.validUtf8);
}

} // namespace korvel
