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

// The most bytes a file may have: three quarters of the memory the kernel could still give,
// since the text takes somewhat more than its bytes and editing it needs room besides.
[[nodiscard]] std::size_t readableBytes();

// Throws IoFailure (operation "openFile") and nothing else when the file cannot be opened or
// read: a directory is of the kind "inappropriate type", a FIFO that no process writes to
// "resource vanished", and a lack of memory "resource exhausted". Never waits for a writer
// to open a FIFO.
// A file of more than maxBytes fails as a lack of memory before it can use it all up: a device
// such as /dev/zero, or an endless pipe, would otherwise grow the process until the kernel
// kills it, and every unsaved buffer with it.
[[nodiscard]] RopeFileResult readRopeFile(const std::string &path,
                                          std::size_t maxBytes = readableBytes());

} // namespace korvel
