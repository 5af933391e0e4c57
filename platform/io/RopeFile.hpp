// Reading a text file into a rope: all of its bytes, the character set detected over the
// whole byte sequence, and the bytes decoded to Unicode.
#pragma once

#include "platform/rope/RopeText.hpp"

#include <cstddef>
#include <string>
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

} // namespace korvel
