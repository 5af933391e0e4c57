// Writing a text to a file in the locale's encoding, replacing the old file safely.
#pragma once

#include "platform/rope/RopeText.hpp"
#include "platform/text/PackedText.hpp"

#include <string>

namespace korvel {

// Writes the whole text to path in the encoding nl_langinfo(CODESET) names, without newline
// conversion. The text is encoded before the file is touched. An existing file is replaced by
// renaming a fully written and synced new file over it, keeping its permission bits and owner;
// where a rename would change what the path is, the file is rewritten in place instead (a file
// with several links, one whose owner or mode cannot be kept, a device), and a symbolic link is
// written through to its target. Throws IoFailure: a failed replacement leaves the old file as
// it was (only an in-place rewrite can fail half-way), and a character the encoding cannot
// represent fails with kind "invalid argument" and a message naming it.
void writeTextFile(const std::string &path, const RopeText &text);
void writeTextFile(const std::string &path, const PackedText &text);

} // namespace korvel
