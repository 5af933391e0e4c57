/*
 * Checks that parallelFor runs each index below the part count once, passes a part's exception to
 * the caller after the started parts have ended, and falls back to the calling thread when no
 * thread can start. Parts that may overlap count through atomics; the fallback test uses plain
 * containers, since one thread does all its work. That test reports through a returned string,
 * which is compared outside the lambda.
 */
#include "platform/text/Parallel.hpp"

#include "tests/io/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel {
namespace {

TEST(Parallel, RunsEveryPartOnce) {
    for (std::size_t parts : {0u, 1u, 2u, 7u, 1000u}) {
        SCOPED_TRACE(parts);
        // Atomics cannot be copied or moved, so the vector is built at its final size. With 0
        // parts it is empty, and any call would index outside it.
        std::vector<std::atomic<int>> runs(parts);
        parallelFor(parts, [&](std::size_t k) { ++runs[k]; });
        for (std::size_t k = 0; k < parts; ++k)
            EXPECT_EQ(runs[k], 1) << "part " << k;
    }
}

TEST(Parallel, RethrowsAFailureOnceTheRunningPartsAreDone) {
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    try {
        parallelFor(200, [&](std::size_t k) {
            ++running;
            std::this_thread::yield();
            if (k == 3)
                throw std::runtime_error("part 3 failed");
            --running;
        });
        FAIL() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "part 3 failed");
        // Part 3 throws before its decrement, so exactly 1 stays counted; a higher value means
        // another part was still running when the exception arrived.
        overlapped = running != 1; // only the failed part has not finished
    }
    EXPECT_FALSE(overlapped);
}

TEST(Parallel, RunsOnTheCallerWhenNoThreadCanStart) {
    std::string outcome = testing::runUnprivileged([] {
        if (!testing::refuseNewThreads())
            return std::string("threads still start");
        std::set<std::thread::id> threads;
        std::vector<int> runs(100, 0);
        parallelFor(runs.size(), [&](std::size_t k) {
            threads.insert(std::this_thread::get_id()); // one thread only, so no race
            ++runs[k];
        });
        bool once = std::all_of(runs.begin(), runs.end(), [](int n) { return n == 1; });
        bool caller = threads == std::set<std::thread::id>{std::this_thread::get_id()};
        return std::string(once && caller ? "every part once, on the caller" : "wrong");
    });
    EXPECT_EQ(outcome, "every part once, on the caller");
}

} // namespace
} // namespace korvel
