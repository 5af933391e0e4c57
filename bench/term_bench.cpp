// Frame output: composing, rasterising and diffing a full screen, and the bytes written for
// small changes.
#include "platform/term/FrameWriter.hpp"
#include "platform/term/TermInfo.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace korvel {

// Measures the cost of a terminal frame: textScreen composes a picture, rasterise or rasteriseInto
// turns it into a grid of cells, and FrameWriter::render puts into a string the bytes that lead
// from one grid to the next. Those strings are counted or dropped, not sent to a terminal. The
// benchmarks share this screen size and the cached fileLines, but each has its own writer. Where
// screens alternate, the new grid of one render has to be the old grid of the following one.
constexpr std::int64_t kWidth = 200;
constexpr std::int64_t kHeight = 60;

FrameWriter xtermWriter() {
    // Has to come before loadTermCaps, which is given no terminal name of its own. The fixed name
    // keeps the byte counts independent of TERM.
    loadTerminfo("xterm-256color", 1);
    return FrameWriter(loadTermCaps());
}

// The text of a file, as the editor holds it before drawing.
const std::vector<std::string> &fileLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        for (int y = 0; y < kHeight + 1; ++y) {
            std::string text = "    for (std::size_t i = 0; i < line " + std::to_string(y) +
                               ".size(); ++i) total += weigh(line[i], column, row); // sum";
            while (static_cast<std::int64_t>(text.size()) < kWidth - 6)
                text += " more text";
            // Cuts each line to 194 characters. With the five of "%4d " in front, a text row fills
            // 199 of the 200 columns.
            out.push_back(text.substr(0, kWidth - 6));
        }
        return out;
    }();
    return lines;
}

// A screen of text as the editor draws it: line numbers, text rows, a status line.
TermPicture textScreen(int firstLine) {
    TextAttr number = withForeground(defaultAttr(), CellColor::palette(244));
    TextAttr status = withStyle(withBackground(defaultAttr(), blue), kBold);
    char digits[16];
    TermImage rows;
    for (int y = 0; y < kHeight - 1; ++y) {
        std::snprintf(digits, sizeof digits, "%4d ", firstLine + y);
        rows = aboveImages(rows, besideImages(textImage(number, digits),
                                              textImage({}, fileLines()[static_cast<std::size_t>(firstLine + y)])));
    }
    rows = aboveImages(rows, textImage(status, " file.cpp  line 12  col 3 "));
    return TermPicture{{rows}, TermPicture::Cursor::Visible, 6, 10};
}

void BM_ComposeRasteriseDiff(benchmark::State &state) {
    FrameWriter writer = xtermWriter();
    CellGrid shown = rasterise(textScreen(0), kWidth, kHeight);
    CellGrid next;
    next.width = kWidth;
    next.height = kHeight;
    std::string out;
    std::int64_t bytes = 0, frames = 0;
    // Starts at 1 because `shown` holds screen 0: the loop then draws screens 1, 0, 1 and so on,
    // and no frame equals the one before it.
    int line = 1;
    for (auto _ : state) {
        // Every row changes (the text scrolled by a line): the most a frame can cost.
        TermPicture picture = textScreen(line++ % 2);
        rasteriseInto(picture, next);
        out.clear();
        writer.render(shown, next, {true, picture.cursorColumn, picture.cursorRow}, out);
        // The frame just written becomes the old side of the next render, and the older grid is
        // reused as the target for rasterising.
        std::swap(shown, next);
        bytes += static_cast<std::int64_t>(out.size());
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_ComposeRasteriseDiff)->Unit(benchmark::kMicrosecond);

void BM_SmallChanges(benchmark::State &state) {
    FrameWriter writer = xtermWriter();
    TermPicture a = textScreen(0);
    TermPicture b = a;
    b.layers.insert(b.layers.begin(), shiftImage(20, 30, textImage({}, "X")));
    b.cursorColumn = 21;
    CellGrid gridA = rasterise(a, kWidth, kHeight);
    CellGrid gridB = rasterise(b, kWidth, kHeight);
    CursorRequest cursorA{true, a.cursorColumn, a.cursorRow};
    CursorRequest cursorB{true, b.cursorColumn, b.cursorRow};
    std::string out;
    // Paints screen A in full before the timing starts; the first clear in the loop drops these
    // bytes from the counters.
    writer.render(CellGrid{}, gridA, cursorA, out);
    std::size_t oneChange = 0, unchanged = 0;
    for (auto _ : state) {
        out.clear();
        writer.render(gridA, gridB, cursorB, out);
        oneChange = std::max(oneChange, out.size());
        out.clear();
        writer.render(gridB, gridB, cursorB, out);
        unchanged = std::max(unchanged, out.size());
        out.clear();
        // Goes back to A so that every iteration starts from the same screen. The reported time
        // thus covers three renders, though this one's bytes are not counted.
        writer.render(gridB, gridA, cursorA, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["one_char_bytes"] = static_cast<double>(oneChange);
    state.counters["unchanged_bytes"] = static_cast<double>(unchanged);
}
BENCHMARK(BM_SmallChanges)->Unit(benchmark::kMicrosecond);

// Highlighted words scattered over the text (search matches, say) that move every frame:
// each changed stretch takes a jump and an attribute change, in and out of the highlight,
// so the writer weighs motions and attribute changes at nearly every cell it writes.
TermPicture highlightedScreen(unsigned seed) {
    const TextAttr marks[] = {
        withBackground(defaultAttr(), CellColor::palette(226)),
        withStyle(withForeground(withBackground(defaultAttr(), blue), CellColor::palette(231)),
                  kBold),
        withStyle(defaultAttr(), kReverseVideo),
    };
    TermPicture picture = textScreen(0);
    std::uint32_t r = seed;
    auto next = [&r](std::uint32_t n) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same screen on every run. The
        // shift drops the low bits, which repeat soonest in such a generator. Seed 1 gives r =
        // 1015568748, then 3967065 after the shift, and modulo 59 the first word lands on row 23.
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % n;
    };
    for (int i = 0; i < 300; ++i) {
        // Rows 0 to 58, which leaves the status line alone; the columns below start at 5, just
        // past the line number.
        const auto y = static_cast<std::int64_t>(next(kHeight - 1));
        const auto x = static_cast<std::int64_t>(5 + next(kWidth - 10));
        const std::string word = "match" + std::string(next(3), 'x');
        picture.layers.insert(picture.layers.begin(),
                              shiftImage(x, y, textImage(marks[next(3)], word)));
    }
    return picture;
}

void BM_ScatteredHighlights(benchmark::State &state) {
    FrameWriter writer = xtermWriter();
    const CellGrid a = rasterise(highlightedScreen(1), kWidth, kHeight);
    const CellGrid b = rasterise(highlightedScreen(2), kWidth, kHeight);
    std::string out;
    writer.render(CellGrid{}, a, {true, 6, 10}, out);
    std::int64_t bytes = 0, frames = 0;
    bool atA = true;
    for (auto _ : state) {
        out.clear();
        writer.render(atA ? a : b, atA ? b : a, {true, 6, 10}, out);
        // Swaps the direction so that the next render starts from the grid just written.
        atA = !atA;
        bytes += static_cast<std::int64_t>(out.size());
        ++frames;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_ScatteredHighlights)->Unit(benchmark::kMicrosecond);

// The three steps of a frame on their own, to see where its time goes.
void BM_ComposeOnly(benchmark::State &state) {
    // If no earlier benchmark has called fileLines, as when a filter selects this one alone, the
    // first iteration also builds its lines.
    for (auto _ : state) {
        TermPicture picture = textScreen(1);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMicrosecond);

void BM_RasteriseOnly(benchmark::State &state) {
    TermPicture picture = textScreen(1);
    CellGrid grid;
    // rasteriseInto takes no size argument, so the grid must carry it beforehand.
    grid.width = kWidth;
    grid.height = kHeight;
    for (auto _ : state) {
        rasteriseInto(picture, grid);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_RasteriseOnly)->Unit(benchmark::kMicrosecond);

void BM_DiffUnchanged(benchmark::State &state) {
    FrameWriter writer = xtermWriter();
    CellGrid grid = rasterise(textScreen(1), kWidth, kHeight);
    std::string out;
    for (auto _ : state) {
        out.clear();
        writer.render(grid, grid, {true, 1, 1}, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DiffUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace korvel

// Stays outside the namespace, since it defines the program's main.
BENCHMARK_MAIN();
