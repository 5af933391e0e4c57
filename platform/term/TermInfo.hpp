// Loading a terminfo entry and reading the capabilities the layer uses.
#pragma once

#include "platform/term/KeyDecoder.hpp"

#include <string>

namespace korvel {

// Makes the entry for name the current terminal description. Throws TermError naming the
// cause when name is empty or has no entry; never exits the process.
void loadTerminfo(const std::string &name, int fd);

// Checks that name has a terminfo entry without replacing the current description.
void checkTerminfo(const std::string &name);

// A string capability of the current entry; empty when absent.
[[nodiscard]] std::string terminfoString(const char *capName);
// A numeric capability of the current entry; fallback when absent.
[[nodiscard]] int terminfoNumber(const char *capName, int fallback);
[[nodiscard]] bool terminfoFlag(const char *capName);

// The key sequences of the current entry.
[[nodiscard]] KeyTable terminfoKeyTable();

} // namespace korvel
