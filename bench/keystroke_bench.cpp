// One keystroke in the editor's own code, on a large buffer with the point at its end:
// the dispatch of a motion key, the composition of the frame, and both with rasterising.
#include "app/Loop.hpp"
#include "app/Screen.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace korvel {
namespace {

// About 64 MB of 91-character lines, the point at the end of the text.
const EditorState &bigState() {
    static const EditorState s = [] {
        presetScreenSize(100, 40);
        const std::string line(90, 'x');
        std::string text;
        text.reserve(64 << 20);
        while (text.size() < (64u << 20))
            text += line + "\n";
        Buffer b = newBuffer();
        b.text = RopeText::fromValidUtf8(std::move(text));
        EditorState st;
        st._esBufferZipper.bzAt = b;
        return dispatchEvent(TermHandle{}, dispatchEvent(TermHandle{}, st, charEvent(U'm')),
                             charEvent(U't'));
    }();
    return s;
}

void BM_DispatchMotion(benchmark::State &state) {
    EditorState s = bigState();
    bool left = true;
    for (auto _ : state) {
        s = dispatchEvent(TermHandle{}, s, charEvent(left ? U'h' : U'n'));
        left = !left;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DispatchMotion)->Unit(benchmark::kMicrosecond);

void BM_ComposeFrame(benchmark::State &state) {
    const EditorState &s = bigState();
    for (auto _ : state)
        benchmark::DoNotOptimize(composeFrame(s));
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeToCells(benchmark::State &state) {
    EditorState s = bigState();
    CellGrid grid = rasterise(composeFrame(s), 100, 40);
    bool left = true;
    for (auto _ : state) {
        s = dispatchEvent(TermHandle{}, s, charEvent(left ? U'h' : U'n'));
        left = !left;
        rasteriseInto(composeFrame(s), grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_KeystrokeToCells)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
