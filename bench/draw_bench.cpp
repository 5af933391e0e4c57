// Drawing a full 200x60 frame: drawText of the visible lines, the widget on top, and
// rasterising the layers into a reused grid.
#include "platform/image/Image.hpp"
#include "src/TermDraw.hpp"
#include "src/Widget.hpp"

#include <benchmark/benchmark.h>

namespace korvel {
namespace {

// Times drawing from text to cells, with drawText and textColumns also measured alone.
// screenText() supplies the text and frame() stacks its image with the widget and a status row.
// BM_ComposeAndRasterise builds that stack anew in each iteration and rasterises it into one grid
// that lives across iterations.
constexpr std::int64_t kWidth = 200;
constexpr std::int64_t kHeight = 60;

RopeText screenText() {
    std::string text;
    for (std::int64_t line = 0; line < kHeight - 2; ++line) {
        for (std::int64_t column = 0; column < kWidth - 2; ++column)
            text += static_cast<char>('a' + (line + column) % 26);
        text += '\n';
    }
    return RopeText::fromUtf8(text);
}

TermPicture frame(const RopeText &text,
                  const std::vector<std::pair<std::int64_t, std::int64_t>> &ranges) {
    TermPicture picture;
    TermImage status = textImage(withBackground(defaultAttr(), paletteColor(200, 200, 200)),
                                 std::string(kWidth, ' '));
    // The text fills rows 0 to 57, so the status image is shifted down 58 rows to sit just below
    // it.
    picture.layers = {renderTestWidget(), voidImage(), drawText(text, 0, ranges, {}, kWidth - 2),
                      shiftImage(0, kHeight - 2, status)};
    return picture;
}

void BM_DrawText(benchmark::State &state) {
    RopeText text = screenText();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawText(text, 0, {{5, 900}}, {}, kWidth - 2));
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

void BM_ComposeAndRasterise(benchmark::State &state) {
    RopeText text = screenText();
    CellGrid grid;
    grid.width = kWidth;
    grid.height = kHeight;
    for (auto _ : state) {
        rasteriseInto(frame(text, {{5, 900}}), grid);
        benchmark::DoNotOptimize(grid.cells.data());
    }
}
BENCHMARK(BM_ComposeAndRasterise)->Unit(benchmark::kMicrosecond);

// A search that highlights every character of a large file: only the visible ones count.
void BM_DrawTextManyRanges(benchmark::State &state) {
    RopeText text = screenText();
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    // One million sorted one-character ranges on every second offset. The text has 11,542
    // characters, so all but 5,771 of them start past its end.
    for (std::int64_t offset = 0; offset < 2'000'000; offset += 2)
        ranges.emplace_back(offset, offset + 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(drawText(text, 0, ranges, {}, kWidth - 2));
}
BENCHMARK(BM_DrawTextManyRanges)->Unit(benchmark::kMicrosecond);

void BM_TextColumnsWide(benchmark::State &state) {
    std::string text;
    // Each repeat holds characters of three, two, four and one UTF-8 bytes. \U takes exactly eight
    // hex digits, so the final a is a character of its own.
    for (int i = 0; i < 200; ++i)
        text += "\u65E5\u00e9\U0001F600a";
    for (auto _ : state)
        benchmark::DoNotOptimize(textColumns(std::string_view(text)));
}
BENCHMARK(BM_TextColumnsWide);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
