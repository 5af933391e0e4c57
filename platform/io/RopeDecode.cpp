// Character-set detection with uchardet and decoding with ICU, piece by piece, with a direct
// route for text that is already UTF-8: the same characters and encoding name, without the
// detector's or the converter's pass.
#include "platform/io/RopePieces.hpp"

#include "platform/text/Parallel.hpp"
#include "platform/text/Utf8.hpp"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace korvel {

namespace ropefile {

namespace {

// Runs of 2 MiB: few enough for little overhead, many enough to share out evenly.
constexpr std::size_t kPiecesPerRun = 8;

std::size_t continuationsAt(const char *p, std::size_t n) {
    std::size_t k = 0;
    while (k < std::min(n, kPieceLookahead) && isContinuationByte(p[k]))
        ++k;
    return k;
}

bool holdsTildeBrace(std::string_view s) {
    for (std::size_t at = s.find('{', 1); at != std::string_view::npos; at = s.find('{', at + 1))
        if (s[at - 1] == '~')
            return true;
    return false;
}

ByteScan scanOf(std::string_view s) {
    ByteScan r;
    if (s.empty())
        return r;
    r.empty = false;
    r.ascii = isAscii(s);
    r.validUtf8 = r.ascii || isValidUtf8(s);
    r.plainAscii = r.ascii && s.find('\x1B') == std::string_view::npos && !holdsTildeBrace(s);
    r.nul = std::memchr(s.data(), 0, s.size()) != nullptr;
    r.first = s.front();
    r.last = s.back();
    return r;
}

// The scans of consecutive pieces as one.
ByteScan scanOfAll(const std::vector<BytePiece> &pieces) {
    ByteScan all;
    for (const BytePiece &p : pieces) {
        const ByteScan &s = p.scan();
        if (s.empty)
            continue;
        bool tildeBrace = !all.empty && all.last == '~' && s.first == '{';
        all.validUtf8 = all.validUtf8 && s.validUtf8;
        all.ascii = all.ascii && s.ascii;
        all.plainAscii = all.plainAscii && s.plainAscii && !tildeBrace;
        all.nul = all.nul || s.nul;
        all.last = s.last;
        all.empty = false;
    }
    return all;
}

void throwIfOutOfMemory(UErrorCode status) {
    if (status == U_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
}

struct UchardetClose {
    void operator()(uchardet_t d) const { uchardet_delete(d); }
};
using Detector = std::unique_ptr<std::remove_pointer_t<uchardet_t>, UchardetClose>;

struct ConverterClose {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

Converter openConverter(const char *name, UErrorCode &status) {
    Converter c(ucnv_open(name, &status));
    throwIfOutOfMemory(status);
    return c;
}

// The detector is fed in blocks of this size at the same offsets whatever the pieces, since
// some of its probers look at each block on its own. Large blocks keep the per-call overhead
// negligible; once the detector is sure it returns at once for every later block.
constexpr std::size_t kDetectorBlock = std::size_t{1} << 20;

} // namespace

std::string detectIn(const ByteSource &source) {
    Detector d(uchardet_new());
    if (!d)
        throw std::bad_alloc();
    // Only a lack of memory makes the detector refuse data.
    auto feed = [&](const char *p, std::size_t n) {
        if (uchardet_handle_data(d.get(), p, n) != 0)
            throw std::bad_alloc();
    };
    std::string block;
    block.reserve(kDetectorBlock);
    source([&](std::string_view s) {
        while (!s.empty()) {
            if (block.empty() && s.size() >= kDetectorBlock) {
                feed(s.data(), kDetectorBlock);
                s.remove_prefix(kDetectorBlock);
                continue;
            }
            std::size_t take = std::min(s.size(), kDetectorBlock - block.size());
            block.append(s.data(), take);
            s.remove_prefix(take);
            if (block.size() == kDetectorBlock) {
                feed(block.data(), block.size());
                block.clear();
            }
        }
    });
    if (!block.empty())
        feed(block.data(), block.size());
    uchardet_data_end(d.get());
    const char *name = uchardet_get_charset(d.get());
    return name ? std::string(name) : std::string();
}

namespace {

bool isAsciiOrNothing(const std::string &charset) {
    return charset.empty() || charset == "ASCII";
}

bool isWideUnicode(const std::string &charset) {
    return charset.rfind("UTF-16", 0) == 0 || charset.rfind("UTF-32", 0) == 0 ||
           charset.rfind("X-ISO-10646", 0) == 0;
}

} // namespace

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

namespace {

// When the detector's answer cannot change the result, it is not asked. Plain ASCII is
// UTF-8 whatever it says. For valid UTF-8 with multi-byte characters only a wide Unicode
// answer would count: this uchardet gives one only for a byte-order mark, whose bytes FE and
// FF never occur in UTF-8; later releases also guess UTF-16 and UTF-32 from the pattern of
// zero bytes, so text that holds NUL bytes is still shown to the detector.
bool detectorCannotMatter(const ByteScan &all) {
    return all.plainAscii || (all.validUtf8 && !all.ascii && !all.nul);
}

// Converted UTF-8 collected into pieces of the rope.
class Utf8Pieces {
public:
    Utf8Pieces() : buffer_(std::make_unique_for_overwrite<char[]>(kRopeFilePieceBytes)) {}
    [[nodiscard]] char *target() const { return buffer_.get() + used_; }
    [[nodiscard]] char *targetEnd() const { return buffer_.get() + kRopeFilePieceBytes; }
    void wrote(const char *upTo) { used_ = static_cast<std::size_t>(upTo - buffer_.get()); }
    // Turns what is complete into a piece, keeping a character cut at the end for later.
    void cut(bool atEnd) {
        std::string_view s(buffer_.get(), used_);
        std::size_t n = atEnd ? s.size() : completeLength(s);
        valid_ = valid_ && isValidUtf8(s.substr(0, n));
        if (valid_ && n > 0)
            pieces_.push_back(RopePiece::fromValidUtf8(s.substr(0, n)));
        std::memmove(buffer_.get(), buffer_.get() + n, used_ - n);
        used_ -= n;
    }
    [[nodiscard]] bool valid() const { return valid_; }
    [[nodiscard]] RopeText text() { return ropeFromPieces(std::move(pieces_)); }

private:
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool valid_ = true;
    std::vector<RopePiece> pieces_;
};

} // namespace

RopeFileResult decodeWith(const std::string &charset, const ByteSource &source, bool validUtf8) {
    if (charset.empty() && !validUtf8)
        return std::string("no character set detected");
    UErrorCode status = U_ZERO_ERROR;
    Converter from = openConverter(charset.empty() ? "UTF-8" : charset.c_str(), status);
    if (U_FAILURE(status))
        return "no converter for the character set " + charset;
    ucnv_setFallback(from.get(), true);
    std::string encoding = isAsciiOrNothing(charset) && validUtf8
                               ? std::string("UTF-8")
                               : std::string(ucnv_getName(from.get(), &status));
    if (U_FAILURE(status))
        return "no converter for the character set " + charset;
    status = U_ZERO_ERROR;
    Converter to = openConverter("UTF-8", status);
    if (U_FAILURE(status))
        return "cannot decode the text as " + encoding;

    Utf8Pieces out;
    std::vector<UChar> pivot(std::size_t{1} << 15);
    UChar *pivotSource = pivot.data();
    UChar *pivotTarget = pivot.data();
    bool reset = true;
    auto convert = [&](std::string_view in, bool flush) {
        static const char nothing = 0;
        const char *next = in.empty() ? &nothing : in.data();
        const char *end = next + in.size();
        for (;;) {
            char *target = out.target();
            status = U_ZERO_ERROR;
            ucnv_convertEx(to.get(), from.get(), &target, out.targetEnd(), &next, end,
                           pivot.data(), &pivotSource, &pivotTarget,
                           pivot.data() + pivot.size(), reset, flush, &status);
            reset = false;
            out.wrote(target);
            throwIfOutOfMemory(status);
            if (status != U_BUFFER_OVERFLOW_ERROR)
                return;
            out.cut(false);
        }
    };
    bool failed = false;
    source([&](std::string_view chunk) {
        if (!failed) {
            convert(chunk, false);
            failed = U_FAILURE(status);
        }
    });
    if (!failed) {
        convert({}, true);
        failed = U_FAILURE(status);
    }
    if (!failed)
        out.cut(true);
    if (failed || !out.valid())
        return "cannot decode the text as " + encoding;
    return RopeFileRead{out.text(), std::move(encoding)};
}

namespace {

// The leaves of pieces read on other threads go back to those threads' malloc arenas when
// freed, where the converted text, made on this thread, cannot reuse them: unless their
// pages are given back as the conversion goes, the text comes on top of the file.
constexpr std::size_t kGiveBackBytes = std::size_t{4} << 20;

// The bytes of the pieces in order, each piece let go of once passed on.
ByteSource consuming(std::vector<BytePiece> &pieces) {
    return [&pieces](const std::function<void(std::string_view)> &f) {
        std::size_t freed = 0;
        for (BytePiece &p : pieces) {
            p.forEachChunk([&](std::string_view chunk) {
                f(chunk);
                freed += chunk.size();
            });
            p = BytePiece();
            if (freed >= kGiveBackBytes) {
                malloc_trim(0);
                freed = 0;
            }
        }
    };
}

ByteSource viewing(const std::vector<BytePiece> &pieces) {
    return [&pieces](const std::function<void(std::string_view)> &f) {
        for (const BytePiece &p : pieces)
            p.forEachChunk(f);
    };
}

RopeText textOf(std::vector<BytePiece> &pieces) {
    std::vector<RopePiece> texts;
    texts.reserve(pieces.size());
    for (BytePiece &p : pieces)
        texts.push_back(p.takeText());
    return ropeFromPieces(std::move(texts));
}

} // namespace

BytePiece BytePiece::of(std::string_view bytes, PieceBuffer &buffer) {
    BytePiece p;
    p.scan_ = scanOf(bytes);
    if (p.scan_.validUtf8) {
        p.text_ = RopePiece::fromValidUtf8(bytes);
    } else {
        p.isRaw_ = true;
        p.raw_ = bytes;
        p.owned_ = std::move(buffer);
    }
    return p;
}

void BytePiece::forEachChunk(const std::function<void(std::string_view)> &f) const {
    if (isRaw_)
        f(raw_);
    else
        text_.forEachChunk(f);
}

Span pieceSpan(const char *p, std::size_t got, std::size_t nominal, bool first) {
    Span s;
    s.begin = first ? 0 : continuationsAt(p, got);
    s.end = got <= nominal ? got : nominal + continuationsAt(p + nominal, got - nominal);
    s.end = std::max(s.end, s.begin);
    return s;
}

std::size_t completeLength(std::string_view s) {
    for (std::size_t i = s.size(); i > 0 && s.size() - i < 4;) {
        const char b = s[--i];
        if (isContinuationByte(b))
            continue;
        // A byte that begins no character waits for nothing.
        return i + utf8SequenceLength(static_cast<unsigned char>(b)) > s.size() ? i : s.size();
    }
    return s.size();
}

void forEachRunOfPieces(std::size_t pieces,
                        const std::function<void(std::size_t, std::size_t)> &fn) {
    std::size_t runs = (pieces + kPiecesPerRun - 1) / kPiecesPerRun;
    parallelFor(runs, [&](std::size_t run) {
        fn(run * kPiecesPerRun, std::min(pieces, (run + 1) * kPiecesPerRun));
    });
}

RopeFileResult decodePieces(std::vector<BytePiece> pieces) {
    ByteScan all = scanOfAll(pieces);
    if (detectorCannotMatter(all))
        return RopeFileRead{textOf(pieces), "UTF-8"};
    std::string charset = detectIn(viewing(pieces));
    if (readAsUtf8(charset, all.validUtf8, all.ascii))
        return RopeFileRead{textOf(pieces), "UTF-8"};
    return decodeWith(charset, consuming(pieces), all.validUtf8);
}

} // namespace ropefile
} // namespace korvel
