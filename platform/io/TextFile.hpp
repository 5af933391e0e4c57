// Writing a text to a file in the locale's encoding, replacing the old file safely.
#pragma once

#include "platform/rope/RopeText.hpp"
#include "platform/text/PackedText.hpp"

#include <string>

namespace korvel {

// Writes the whole text to path in the encoding nl_langinfo(CODESET) names, without newline
// conversion. The text is encoded before the file is touched; an existing file is replaced by
// renaming a fully written and synced new file over it, keeping its permission bits, except
// where a rename would change what the path is (a symbolic link is written through, a file
// with several links or one whose owner we cannot keep is rewritten in place). Throws
// IoFailure; a failed write leaves an existing file as it was, and a character the encoding
// cannot represent fails with kind "invalid argument" and a message naming it.
void writeTextFile(const std::string &path, const RopeText &text);
void writeTextFile(const std::string &path, const PackedText &text);

} // namespace korvel
