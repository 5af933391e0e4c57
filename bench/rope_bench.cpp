// Rope costs on texts of 1 MB, 100 MB and 1 GB: building, one-character inserts, and the
// line queries the cursor arithmetic makes. Set KORVEL_BENCH_SMALL to skip the 1 GB text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rope/RopeText.hpp"

namespace korvel {
namespace {

// Measures how rope operations scale by running the same benchmarks on texts of growing size.
// registerAll() registers them at run time, passing the byte size as the first argument, and each
// benchmark hands it to corpus(), which builds that text on first use and caches it. The edits and
// queries work on the cached rope without changing it, so every iteration sees the same input.
constexpr std::int64_t kMB = 1 << 20;

// Mostly ASCII lines of 40 to 80 characters, with a multi-byte character now and then.
std::string makeText(std::int64_t bytes) {
    std::string block;
    // The fixed seed gives the same text in every run, which keeps results comparable.
    std::uint32_t x = 12345;
    auto rand = [&x] {
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, so they are dropped before
        // the callers take remainders.
        return x >> 8;
    };
    // At most about 1 MB is generated character by character; larger texts repeat this block,
    // which always ends with a complete line.
    while (block.size() < static_cast<std::size_t>(std::min(bytes, kMB))) {
        int width = 40 + static_cast<int>(rand() % 41);
        for (int i = 0; i < width; ++i) {
            std::uint32_t r = rand() % 200;
            if (r == 0) {
                block += "\xc3\xa9"; // é
            } else if (r == 1) {
                block += "\xe2\x82\xac"; // €
            } else {
                // r is 2 to 199 here. For example, 7 is a multiple of 7 and gives a space, while
                // 27 gives 27 % 26 = 1, the letter b.
                block += static_cast<char>(r % 7 == 0 ? ' ' : 'a' + static_cast<char>(r % 26));
            }
        }
        block += '\n';
    }
    std::string text;
    // Whole blocks are appended, so the result can pass the requested size by less than one block;
    // the extra capacity covers that.
    text.reserve(static_cast<std::size_t>(bytes) + block.size());
    while (static_cast<std::int64_t>(text.size()) < bytes)
        text += block;
    return text;
}

// The same text in both forms: utf8 is the input that build() converts again and again, rope the
// ready result for the other benchmarks.
struct Corpus {
    std::string utf8;
    RopeText rope;
};

// Each text is built once per process.
const Corpus &corpus(std::int64_t bytes) {
    static std::map<std::int64_t, std::unique_ptr<Corpus>> all;
    // A new size gets a null pointer here, which the branch below fills. The Corpus lives on the
    // heap, so references to it stay valid as the map grows.
    auto &c = all[bytes];
    if (!c) {
        c = std::make_unique<Corpus>();
        c->utf8 = makeText(bytes);
        c->rope = RopeText::fromValidUtf8(std::string_view(c->utf8));
    }
    return *c;
}

void build(benchmark::State &state) {
    const Corpus &c = corpus(state.range(0));
    for (auto _ : state) {
        RopeText t = RopeText::fromValidUtf8(std::string_view(c.utf8));
        benchmark::DoNotOptimize(t);
        // Freeing the rope is kept out of the measured time by dropping it while the timer is
        // paused.
        state.PauseTiming();
        t = RopeText();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.utf8.size()));
    // Taken from the cached rope, built from the same bytes, since t is already empty.
    state.counters["heapRatio"] =
        static_cast<double>(c.rope.heapBytes()) / static_cast<double>(c.rope.byteSize());
    state.counters["depth"] = c.rope.depth();
}

// range(1): 0 start, 1 middle, 2 end.
void insertChar(benchmark::State &state) {
    const RopeText &t = corpus(state.range(0)).rope;
    // Multiplying before dividing turns 0, 1 and 2 into offset 0, half the length and the full
    // length.
    std::int64_t at = state.range(1) * t.length() / 2;
    RopeText x = RopeText::fromChar(U'x');
    for (auto _ : state) {
        auto [before, after] = splitRopeAt(at, t);
        RopeText edited = ropeAppend(ropeAppend(before, x), after);
        benchmark::DoNotOptimize(edited);
    }
}

void newlinesBeforeNearEnd(benchmark::State &state) {
    const RopeText &t = corpus(state.range(0)).rope;
    std::int64_t at = t.length() - 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.newlinesBefore(at));
}

void newlineCountOfPrefix(benchmark::State &state) {
    const RopeText &t = corpus(state.range(0)).rope;
    std::int64_t at = t.length() - 100;
    // Uses the same offset as newlinesBeforeNearEnd, but cuts the prefix off as a rope first and
    // then counts its newlines.
    for (auto _ : state)
        benchmark::DoNotOptimize(newlineCount(ropeTake(at, t)));
}

void splitAfterLineNearEnd(benchmark::State &state) {
    const RopeText &t = corpus(state.range(0)).rope;
    std::int64_t line = t.newlines() - 3;
    for (auto _ : state)
        benchmark::DoNotOptimize(splitRopeAfterLine(line, t));
}

void atNearEnd(benchmark::State &state) {
    const RopeText &t = corpus(state.range(0)).rope;
    std::int64_t at = t.length() - 100;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.at(at));
}

void registerAll() {
    std::vector<std::int64_t> sizes = {kMB, 100 * kMB};
    if (!std::getenv("KORVEL_BENCH_SMALL"))
        sizes.push_back(1024 * kMB);
    for (std::int64_t s : sizes) {
        benchmark::RegisterBenchmark("build", build)->Arg(s)->Unit(benchmark::kMillisecond);
        for (int where = 0; where < 3; ++where)
            benchmark::RegisterBenchmark("insertChar", insertChar)->Args({s, where});
        benchmark::RegisterBenchmark("newlinesBeforeNearEnd", newlinesBeforeNearEnd)->Arg(s);
        benchmark::RegisterBenchmark("newlineCountOfPrefix", newlineCountOfPrefix)->Arg(s);
        benchmark::RegisterBenchmark("splitAfterLineNearEnd", splitAfterLineNearEnd)->Arg(s);
        benchmark::RegisterBenchmark("atNearEnd", atNearEnd)->Arg(s);
    }
}

} // namespace
} // namespace korvel

int main(int argc, char **argv) {
    korvel::registerAll();
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program here, before any text is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
