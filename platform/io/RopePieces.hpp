// The bytes of a file while it is read, each held once: a piece that is valid UTF-8 already
// cut into rope leaves, any other piece as raw bytes, until the character set that all the
// pieces together decide is known. Private to the rope's file reader.
#pragma once

#include "platform/io/RopeFile.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ropefile {

// What the decoder needs to know of a piece's bytes.
struct ByteScan {
    bool empty = true;
    bool validUtf8 = true;
    bool ascii = true; // every byte below 0x80
    // ASCII without ESC or "~{" (inside the piece; seams are the decoder's to check): the
    // detector has no escape sequence to look for and reports "ASCII", or nothing.
    bool plainAscii = true;
    bool nul = false; // holds a NUL byte
    char first = 0;
    char last = 0;
};

// Piece k of a stream covers the bytes from k * kRopeFilePieceBytes up to the next piece's
// start, each moved past the continuation bytes there (three at most) so that no character
// of valid UTF-8 is cut.
inline constexpr std::size_t kPieceLookahead = 3;

// What a piece is read into: memory mapped for it alone, so that a piece kept raw gives its
// memory back as soon as it is let go of, whichever thread read it (freed heap memory stays
// with the malloc arena of the thread that took it).
struct PieceBufferUnmap {
    void operator()(char *p) const;
};
using PieceBuffer = std::unique_ptr<char[], PieceBufferUnmap>;
inline constexpr std::size_t kPieceBufferBytes = kRopeFilePieceBytes + kPieceLookahead;
[[nodiscard]] PieceBuffer newPieceBuffer(); // throws std::bad_alloc

class BytePiece {
public:
    BytePiece() = default;
    // A piece that is not valid UTF-8 keeps its bytes: it takes over buffer, in which they
    // lie, or views them where they are when buffer is null.
    [[nodiscard]] static BytePiece of(std::string_view bytes, PieceBuffer &buffer);
    [[nodiscard]] const ByteScan &scan() const { return scan_; }
    // The bytes, chunk by chunk in order.
    void forEachChunk(const std::function<void(std::string_view)> &f) const;
    // The leaves of a piece that is valid UTF-8.
    [[nodiscard]] RopePiece takeText() { return std::move(text_); }

private:
    ByteScan scan_;
    RopePiece text_;
    PieceBuffer owned_;
    std::string_view raw_;
    bool isRaw_ = false;
};

// Given the got bytes read from a piece's nominal start, at most kPieceLookahead past its
// nominal size, the piece's [begin, end) within them.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};
[[nodiscard]] Span pieceSpan(const char *p, std::size_t got, std::size_t nominal, bool first);
// The length of s without a character at its end that needs bytes still to come.
[[nodiscard]] std::size_t completeLength(std::string_view s);

// Calls fn(first, last) for runs of consecutive pieces [first, last) that together cover
// every piece of a stream, on several threads when there are many.
void forEachRunOfPieces(std::size_t pieces,
                        const std::function<void(std::size_t, std::size_t)> &fn);

// The text of all the pieces in order, as readRopeFile gives it.
[[nodiscard]] RopeFileResult decodePieces(std::vector<BytePiece> pieces);

// The steps decodePieces takes when it has to ask the detector and ICU.
// Calls its argument with a run of bytes, part by part in order.
using ByteSource = std::function<void(const std::function<void(std::string_view)> &)>;
// The detector's name for the character set of the bytes; empty when it finds none.
[[nodiscard]] std::string detectIn(const ByteSource &source);
// Whether bytes of which the detector said charset are to be read as UTF-8.
[[nodiscard]] bool readAsUtf8(const std::string &charset, bool validUtf8, bool ascii);
// Decodes the bytes that source gives, in order, with the converter for charset; source may
// let go of each part of them once it has been passed on.
[[nodiscard]] RopeFileResult decodeWith(const std::string &charset, const ByteSource &source,
                                        bool validUtf8);

} // namespace korvel::ropefile
