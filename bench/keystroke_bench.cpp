// One keystroke in the editor's own code, on a large buffer with the point at its end:
// the dispatch of a motion key, the composition of the frame, and both with rasterising.
#include "app/Loop.hpp"
#include "app/Screen.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace korvel {
namespace {

// About 64 MB of 91-character lines, the point at the end of the text. Lines of plain ASCII
// take the rope's fastest paths; lines with two- and three-byte characters make every offset
// into a leaf a scan.
const EditorState &bigState(bool multiByte) {
    auto build = [](bool wide) {
        presetScreenSize(100, 40);
        std::string line;
        while (line.size() < 90)
            line += wide ? "x\xC3\xA9\xE6\x97\xA5" : "x";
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
    };
    static const EditorState ascii = build(false);
    static const EditorState wide = build(true);
    return multiByte ? wide : ascii;
}

void BM_DispatchMotion(benchmark::State &state) {
    EditorState s = bigState(state.range(0) != 0);
    bool left = true;
    for (auto _ : state) {
        s = dispatchEvent(TermHandle{}, s, charEvent(left ? U'h' : U'n'));
        left = !left;
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_DispatchMotion)->ArgName("multibyte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ComposeFrame(benchmark::State &state) {
    const EditorState &s = bigState(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(composeFrame(s));
}
BENCHMARK(BM_ComposeFrame)->ArgName("multibyte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeToCells(benchmark::State &state) {
    EditorState s = bigState(state.range(0) != 0);
    CellGrid grid = rasterise(composeFrame(s), 100, 40);
    bool left = true;
    for (auto _ : state) {
        s = dispatchEvent(TermHandle{}, s, charEvent(left ? U'h' : U'n'));
        left = !left;
        rasteriseInto(composeFrame(s), grid);
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BM_KeystrokeToCells)->ArgName("multibyte")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
