// Writing a text to a file in the locale's encoding, replacing the old file safely.
#pragma once

#include "platform/rope/RopeText.hpp"
#include "platform/text/PackedText.hpp"

#include <string>

namespace korvel {

// Writes the whole text to path in the encoding nl_langinfo(CODESET) names, without newline
// conversion. The text is encoded before the file is touched. An existing file is replaced by
// renaming a fully written and synced new file (".korvel-" and 8 letters, beside it) over it,
// keeping its permission bits and owner; where a rename would change what the path is, or the
// directory takes no new file, the file is rewritten in place instead (a file with several
// links, one whose owner or mode cannot be kept, a device or FIFO), and a symbolic link is
// written through to its target. Throws IoFailure, and then the old file is as it was and no
// new file is left behind: an in-place rewrite first claims the new size (the file-size limit,
// the disk space past the old end), so that only a failing device, or a copy-on-write file
// system where overwriting takes space too, can stop it half-way. A FIFO without a reader
// fails at once with the message "no reader"; a character the encoding cannot represent fails
// with kind "invalid argument" and a message naming it. A failure to sync the directory after
// the rename is reported too, though the new file is then in place. A process
// killed while replacing a file leaves the old file or the new one under its name, and may
// leave the new file under its temporary name; one killed during an in-place rewrite may leave
// the file half rewritten.
void writeTextFile(const std::string &path, const RopeText &text);
void writeTextFile(const std::string &path, const PackedText &text);

} // namespace korvel
