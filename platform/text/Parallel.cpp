// parallelFor: parts of a job taken by a few threads in turn, the caller among them.
#include "platform/text/Parallel.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel {

std::size_t parallelThreads() {
    static const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

void parallelFor(std::size_t parts, const std::function<void(std::size_t)> &fn) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
    auto work = [&] {
        for (std::size_t k; !failed.load(std::memory_order_relaxed) && (k = next++) < parts;) {
            try {
                fn(k);
            } catch (...) {
                std::lock_guard<std::mutex> hold(errorLock);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    std::size_t wanted = std::min(parts, parallelThreads()) - (parts > 0);
    try {
        helpers.reserve(wanted);
        for (std::size_t i = 0; i < wanted; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error &) {
        // No thread to spare (a process or memory limit): the threads running share the rest.
    } catch (const std::bad_alloc &) {
    }
    work();
    for (std::thread &t : helpers)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace korvel
