// Reading a text file into a rope: all of its bytes, the character set detected over the
// whole byte sequence, and the bytes decoded to Unicode.
#pragma once

#include "platform/rope/RopeText.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace korvel {

struct RopeFileRead {
    RopeText text;
    std::string encoding; // "UTF-8" for ASCII or undetected UTF-8, else the converter's name
};

// The decoded text, or why no character set could be found or used.
using RopeFileResult = std::variant<RopeFileRead, std::string>;

// Files are read, checked and decoded this many bytes at a time, each piece kept only once
// (as rope leaves when it is valid UTF-8): the memory a read takes beyond the text it gives
// stays within a few pieces per thread.
inline constexpr std::size_t kRopeFilePieceBytes = std::size_t{256} << 10;

// Throws IoFailure (operation "openFile") and nothing else when the file cannot be opened or
// read: a directory is of the kind "inappropriate type", a FIFO that no process writes to
// "resource vanished", and a lack of memory "resource exhausted". Never waits for a writer
// to open a FIFO.
[[nodiscard]] RopeFileResult readRopeFile(const std::string &path);

// Detection and decoding of bytes already in memory, as readRopeFile does them.
[[nodiscard]] RopeFileResult decodeRopeBytes(std::string_view bytes);
// The same result always computed through the detector and an ICU converter, without the
// shortcuts for ASCII and UTF-8; for checking those shortcuts.
[[nodiscard]] RopeFileResult decodeRopeBytesWithIcu(std::string_view bytes);
// The detector's name for the character set of the bytes; empty when it finds none.
[[nodiscard]] std::string detectCharset(std::string_view bytes);

} // namespace korvel
