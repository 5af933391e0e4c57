// The rope file reader's decoding of bytes already in memory: the route readRopeFile takes,
// and the one through the detector and ICU alone that its shortcuts must agree with.
#pragma once

#include "platform/io/RopePieces.hpp"
#include "platform/text/Utf8.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The bytes cut into pieces as readRopeFile reads a file of them.
inline RopeFileResult decodeRopeBytes(std::string_view bytes) {
    using namespace ropefile;
    std::size_t count = (bytes.size() + kRopeFilePieceBytes - 1) / kRopeFilePieceBytes;
    std::vector<BytePiece> pieces(count);
    forEachRunOfPieces(count, [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            std::size_t from = k * kRopeFilePieceBytes;
            std::size_t nominal = std::min(kRopeFilePieceBytes, bytes.size() - from);
            std::size_t got = std::min(nominal + kPieceLookahead, bytes.size() - from);
            Span s = pieceSpan(bytes.data() + from, got, nominal, k == 0);
            PieceBuffer none;
            pieces[k] = BytePiece::of(bytes.substr(from + s.begin, s.end - s.begin), none);
        }
    });
    return decodePieces(std::move(pieces));
}

inline std::string detectCharset(std::string_view bytes) {
    return ropefile::detectIn(
        [bytes](const std::function<void(std::string_view)> &f) { f(bytes); });
}

// Always through the detector and an ICU converter, without the shortcuts for ASCII and UTF-8.
inline RopeFileResult decodeRopeBytesWithIcu(std::string_view bytes) {
    std::string charset = detectCharset(bytes);
    bool valid = isValidUtf8(bytes);
    if (!charset.empty() && ropefile::readAsUtf8(charset, valid, isAscii(bytes)))
        charset = "UTF-8";
    return ropefile::decodeWith(
        charset, [bytes](const std::function<void(std::string_view)> &f) { f(bytes); }, valid);
}

} // namespace korvel
