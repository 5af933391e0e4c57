// Saving a 100 MB buffer: encoding, writing a new file beside the old one, fsync and rename.
#include "platform/io/TextFile.hpp"

#include <benchmark/benchmark.h>

#include <clocale>
#include <filesystem>
#include <string>

namespace korvel {
namespace {

// Times writeTextFile on about 100 MB of numbered lines with two non-ASCII characters each. The
// text is built once, before the timed loop, and every iteration writes it to the same path, so
// later iterations replace the file left by the one before.
const RopeText &bigText() {
    static const RopeText text = [] {
        std::string s;
        s.reserve(100'000'000 + 100);
        const std::string line =
            "The quick brown fox jumps over the lazy dog, caf\xC3\xA9 n\xC2\xB0 ";
        for (int i = 0; s.size() < 100'000'000; ++i)
            s += line + std::to_string(i) + "\n";
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

void BM_SaveHundredMegabytes(benchmark::State &state) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::filesystem::create_directories("/tmp/korvel-bench");
    const std::string path = "/tmp/korvel-bench/save_bench.txt";
    const RopeText &text = bigText();
    for (auto _ : state)
        writeTextFile(path, text);
    state.SetBytesProcessed(state.iterations() * text.byteSize());
    // Removes the file but leaves the directory, which create_directories accepts on the next run.
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveHundredMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
