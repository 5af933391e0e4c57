// One whole editor frame on a 200 x 60 screen, as the main loop makes it: composing the
// picture from the state, rasterising it and diffing it against the frame shown before.
// The window moves by a line every frame, so every row of text changes.
#include "app/Screen.hpp"
#include "platform/term/FrameWriter.hpp"
#include "platform/term/TermInfo.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace korvel {
namespace {

constexpr std::int64_t kWidth = 200;
constexpr std::int64_t kHeight = 60;

EditorState textState() {
    presetScreenSize(kWidth, kHeight);
    std::string text;
    for (int y = 0; y < 2000; ++y) {
        std::string line = "    for (std::size_t i = 0; i < line" + std::to_string(y) +
                           ".size(); ++i) total += weigh(line[i], column, row); // sum";
        while (line.size() < 190)
            line += " more text";
        text += line.substr(0, 190) + "\n";
    }
    Buffer b = newBuffer();
    b.text = RopeText::fromValidUtf8(std::move(text));
    EditorState s;
    s._esBufferZipper.bzAt = b;
    return s;
}

void BM_EditorFrameComposeRasteriseDiff(benchmark::State &state) {
    loadTerminfo("xterm-256color", 1);
    FrameWriter writer(loadTermCaps());
    EditorState s = textState();
    CellGrid shown = rasterise(composeFrame(s), kWidth, kHeight);
    CellGrid next;
    next.width = kWidth;
    next.height = kHeight;
    std::string out;
    std::int64_t bytes = 0, frames = 0;
    for (auto _ : state) {
        s._esBufferZipper.bzAt.window.top = 1 - s._esBufferZipper.bzAt.window.top;
        TermPicture picture = composeFrame(s);
        rasteriseInto(picture, next);
        auto [column, row] = cursorPosition(s);
        out.clear();
        writer.render(shown, next, {true, column, row}, out);
        std::swap(shown, next);
        bytes += static_cast<std::int64_t>(out.size());
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_EditorFrameComposeRasteriseDiff)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
