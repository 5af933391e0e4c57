// One incremental search step over a 100 MB buffer: the window at the top (the whole text is
// scanned) and at the end (only the last screenful is).
#include "app/Commands.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <clocale>
#include <string>

namespace korvel {
namespace {

// About 1.7 million lines; "needle" on every 10000th line and on the last one.
const RopeText &bigText() {
    static const RopeText text = [] {
        std::string s;
        s.reserve(100'000'000 + 100);
        const std::string line =
            "The quick brown fox jumps over the lazy dog, caf\xC3\xA9 n\xC2\xB0 ";
        for (int i = 0; s.size() < 100'000'000; ++i) {
            s += line;
            if (i % 10000 == 5000)
                s += "needle ";
            s += std::to_string(i) + "\n";
        }
        s += "the needle at the end\n";
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

// The Find dialog open with `pattern` typed, the window's first line at `top`, the point at
// its start.
EditorState searchState(std::int64_t top, const char *pattern) {
    std::setlocale(LC_ALL, "C.UTF-8");
    presetScreenSize(80, 24);
    Buffer b = newBuffer();
    b.text = bigText();
    b.window.top = top;
    b.point = b.text.lineStart(top);
    EditorState s;
    s._esBufferZipper = BufferZipper{{}, b, {}};
    s = findForward(TermHandle{}, s);
    s.esDialog->dText = lazyFromString(pattern);
    return s;
}

void runStep(benchmark::State &state, const EditorState &s) {
    std::size_t highlighted = 0;
    for (auto _ : state) {
        EditorState r = incrementalSearch(TermHandle{}, s);
        highlighted = currentBuffer(r).selectionRanges.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["matches"] = static_cast<double>(highlighted);
}

void BM_SearchStepWindowAtTop(benchmark::State &state) {
    runStep(state, searchState(0, "needle"));
}
BENCHMARK(BM_SearchStepWindowAtTop)->Unit(benchmark::kMillisecond);

// A word on every line: the cost of collecting and highlighting 1.7 million matches.
void BM_SearchStepWindowAtTopCommonWord(benchmark::State &state) {
    runStep(state, searchState(0, "fox"));
}
BENCHMARK(BM_SearchStepWindowAtTopCommonWord)->Unit(benchmark::kMillisecond);

void BM_SearchStepWindowAtEnd(benchmark::State &state) {
    const std::int64_t lines = bigText().newlines();
    const std::int64_t height = newBuffer().window.height;
    runStep(state, searchState(lines - height + 1, "needle"));
}
BENCHMARK(BM_SearchStepWindowAtEnd)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
