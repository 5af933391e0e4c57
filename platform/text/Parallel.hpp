// Running the independent parts of one job on several threads.
#pragma once

#include <cstddef>
#include <functional>

namespace korvel {

// Threads that one parallel section uses at most, the calling thread among them; chosen once.
[[nodiscard]] std::size_t parallelThreads();

// Runs fn(0) .. fn(parts - 1) on up to parallelThreads() threads, the caller's included, and
// returns when every part has run. A thread that cannot be started leaves its share to the
// threads already working, so with none to spare every part runs on the caller. The first
// exception that a part throws is rethrown here once the running parts are done; parts not
// yet begun are then skipped.
void parallelFor(std::size_t parts, const std::function<void(std::size_t)> &fn);

} // namespace korvel
