// How much memory the process could still take before the kernel refuses or kills it.
#pragma once

#include <cstddef>

namespace korvel {

// The smaller of the kernel's estimate of available memory and what the process's memory
// control group still allows; SIZE_MAX when neither can be read.
[[nodiscard]] std::size_t availableMemoryBytes();

} // namespace korvel
