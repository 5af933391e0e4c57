// Saving a 100 MB buffer: encoding, writing a new file beside the old one, fsync and rename.
// Also the conversion of the same text to a locale encoding that is not UTF-8: strictly, as a
// save does, and with the length of every character kept, as a search does for its subject.
#include "platform/io/TextFile.hpp"
#include "platform/text/LocaleEncoding.hpp"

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

// A file with a second link is rewritten in place: its new size is claimed, then written.
void BM_SaveHundredMegabytesInPlace(benchmark::State &state) {
    std::setlocale(LC_ALL, "C.UTF-8");
    std::filesystem::create_directories("/tmp/korvel-bench");
    const std::string path = "/tmp/korvel-bench/save_bench_linked.txt";
    const std::string link = path + ".link";
    const RopeText &text = bigText();
    writeTextFile(path, RopeText::fromUtf8("short at first\n"));
    std::filesystem::remove(link);
    std::filesystem::create_hard_link(path, link);
    for (auto _ : state)
        writeTextFile(path, text);
    state.SetBytesProcessed(state.iterations() * text.byteSize());
    std::filesystem::remove(link);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveHundredMegabytesInPlace)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EncodeHundredMegabytesInLatin1(benchmark::State &state, bool lenient) {
    static const std::string utf8 = bigText().toUtf8();
    for (auto _ : state) {
        if (lenient)
            benchmark::DoNotOptimize(encodeLenient("ISO-8859-1", utf8));
        else
            benchmark::DoNotOptimize(encodeStrict("ISO-8859-1", utf8));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(utf8.size()));
}
BENCHMARK_CAPTURE(BM_EncodeHundredMegabytesInLatin1, strict, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_EncodeHundredMegabytesInLatin1, lenient, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
