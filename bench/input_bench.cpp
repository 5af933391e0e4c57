// The terminal layer's input hand-off on a pseudo-terminal: how long after the reading
// thread's read() returns the thread waiting in nextInputEvent runs, with keys coming at a
// typist's pace, and what taking an event that is queued already costs.
#include "platform/term/TermLog.hpp"
#include "platform/term/Terminal.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvel {
namespace {

// The layer open on the slave side of a fresh pseudo-terminal, with its latency log, which
// gives each event's arrival: the moment the reading thread's read() returned its bytes.
class PtyTerminal {
public:
    PtyTerminal() {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
            std::abort();
        char path[] = "/tmp/korvel-input-bench-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            std::abort();
        close(fd);
        logPath_ = path;
        setenv("KORVEL_TERM_LOG", logPath_.c_str(), 1);
        term_ = openTerminal({"xterm-256color", slave_, slave_});
        unsetenv("KORVEL_TERM_LOG");
    }
    ~PtyTerminal() {
        closeTerminal(term_);
        close(master_);
        close(slave_);
        std::remove(logPath_.c_str());
    }
    PtyTerminal(const PtyTerminal &) = delete;
    PtyTerminal &operator=(const PtyTerminal &) = delete;

    [[nodiscard]] const TermHandle &term() const { return term_; }
    void type(const std::string &bytes) const {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }
    // Closes the layer, which writes its log, and gives each event's arrival.
    std::vector<std::int64_t> closeAndReadArrivals() {
        closeTerminal(term_);
        std::ifstream in(logPath_);
        std::string header;
        std::getline(in, header);
        std::vector<std::int64_t> arrivals;
        std::int64_t arrival, written, bytes;
        while (in >> arrival >> written >> bytes)
            arrivals.push_back(arrival);
        return arrivals;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string logPath_;
    TermHandle term_;
};

double percentileUs(std::vector<std::int64_t> ns, double p) {
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    return static_cast<double>(ns[std::min(ns.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ns.size())))]) / 1e3;
}

// One key every `gap` microseconds, so that the waiting thread sleeps between keys as it
// does while someone types. Reports the hand-off (read() returned → the waiting thread runs)
// per key as counters; the benchmark's own time is the pace and says nothing.
void BM_HandOffAtTypingPace(benchmark::State &state) {
    const auto gap = static_cast<long>(state.range(0));
    const auto keys = static_cast<std::size_t>(state.max_iterations);
    PtyTerminal pty;
    std::vector<std::int64_t> ran;
    ran.reserve(keys);
    std::thread typist([&] {
        for (std::size_t i = 0; i < keys; ++i) {
            timespec pause{0, gap * 1000};
            nanosleep(&pause, nullptr);
            pty.type("a");
        }
    });
    for (auto _ : state) {
        InputEvent e = nextInputEvent(pty.term());
        ran.push_back(monotonicNs());
        benchmark::DoNotOptimize(e);
    }
    typist.join();
    std::vector<std::int64_t> arrivals = pty.closeAndReadArrivals();
    if (arrivals.size() != ran.size()) {
        state.SkipWithError("the latency log does not list every key");
        return;
    }
    std::vector<std::int64_t> handOff(ran.size());
    std::int64_t total = 0;
    for (std::size_t i = 0; i < ran.size(); ++i) {
        handOff[i] = ran[i] - arrivals[i];
        total += handOff[i];
    }
    state.counters["handoff_p10_us"] = percentileUs(handOff, 0.1);
    state.counters["handoff_p50_us"] = percentileUs(handOff, 0.5);
    state.counters["handoff_p90_us"] = percentileUs(handOff, 0.9);
    state.counters["handoff_mean_us"] =
        static_cast<double>(total) / static_cast<double>(handOff.size()) / 1e3;
}
BENCHMARK(BM_HandOffAtTypingPace)->Arg(100)->Arg(300)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// A paste: 64 keys in one write. Times taking the 63 that are queued by the time the first
// one has been taken.
void BM_TakeQueuedEvents(benchmark::State &state) {
    PtyTerminal pty;
    const std::string burst(64, 'x');
    for (auto _ : state) {
        state.PauseTiming();
        pty.type(burst);
        benchmark::DoNotOptimize(nextInputEvent(pty.term()));
        state.ResumeTiming();
        for (std::size_t i = 1; i < burst.size(); ++i)
            benchmark::DoNotOptimize(nextInputEvent(pty.term()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(burst.size() - 1));
}
BENCHMARK(BM_TakeQueuedEvents)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
