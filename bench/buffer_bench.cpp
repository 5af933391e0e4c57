// Keystroke-sized buffer operations on a very large text with the point near its end:
// each must stay independent of the text's size.
#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>

namespace korvel {
namespace {

// 1 GB, or 100 MB with KORVEL_BENCH_SMALL set; lines of words of varying length.
const Buffer &bigBuffer() {
    // Built on the first call and kept for the rest of the process. Callers get a const reference,
    // so a benchmark that needs another window or point works on its own copy.
    static const Buffer b = [] {
        presetScreenSize(80, 24);
        // Only the variable's presence counts: setting it to 0 also picks the small size.
        std::size_t size =
            std::getenv("KORVEL_BENCH_SMALL") ? std::size_t{100} << 20 : std::size_t{1} << 30;
        std::string line;
        const char *words[] = {"alpha", "be", "gamma", "delta", "epsilon", "z", "eta", "theta"};
        for (int i = 0; line.size() < 70; ++i)
            line += std::string(words[(i * 5) % 8]) + " ";
        line += "\n";
        std::string text;
        // The fill loop ends less than one line past size, so this capacity spares the string any
        // reallocation.
        text.reserve(size + line.size());
        while (text.size() < size)
            text += line;
        Buffer r = newBuffer();
        r.text = RopeText::fromValidUtf8(std::move(text));
        // With 73-character lines, 5000 characters leave about 68 lines below the point, so moving
        // down has somewhere to go.
        return gotoPosition(r.text.length() - 5000, r);
    }();
    return b;
}

void BM_PointLineAt(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(pointLineAt(b.point, b.text));
}
BENCHMARK(BM_PointLineAt);

void BM_StartOfLineAt(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(startOfLineAt(b.point, b.text));
}
BENCHMARK(BM_StartOfLineAt);

void BM_MoveDown(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(moveDown(b));
}
BENCHMARK(BM_MoveDown);

void BM_MoveWordLeft(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(moveWordLeft(b));
}
BENCHMARK(BM_MoveWordLeft);

void BM_PageDown(benchmark::State &state) {
    Buffer b = bigBuffer();
    b.window.height = 60;
    // About 1369 lines remain below this point, far more than one 60-line page.
    b = gotoPosition(b.text.length() - 100000, b);
    for (auto _ : state)
        benchmark::DoNotOptimize(pageDown(b));
}
BENCHMARK(BM_PageDown);

void BM_InsertTextUndoable(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    const RopeText x = RopeText::fromChar(U'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(insertTextUndoable(x, b));
}
BENCHMARK(BM_InsertTextUndoable);

void BM_UndoInsertion(benchmark::State &state) {
    // The insertion happens once, outside the timed loop; every iteration undoes that same edit.
    const Buffer inserted = insertTextUndoable(RopeText::fromChar(U'x'), bigBuffer());
    for (auto _ : state)
        benchmark::DoNotOptimize(undo(inserted));
}
BENCHMARK(BM_UndoInsertion);

// The one key whose work grows with the text: a pair that is not there is looked for back
// to the start of the text, at the speed of reading memory.
void BM_NoPairAround(benchmark::State &state) {
    const Buffer &b = bigBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(findPair(U'(', U')', b));
    state.counters["textBytes"] = static_cast<double>(b.text.byteSize());
}
BENCHMARK(BM_NoPairAround)->Unit(benchmark::kMillisecond);

// A word motion goes as far as the word does: over one word of 10 MB (base64 in a file, a
// minified line without blanks) it reads every byte, in place.
void BM_WordMotionOverLongWord(benchmark::State &state) {
    static const Buffer word = [] {
        Buffer b = newBuffer();
        b.text = RopeText::fromValidUtf8(std::string(10'000'000, 'w') + "\n");
        return b;
    }();
    const Buffer atEnd = gotoPosition(word.text.length() - 1, word);
    const bool right = state.range(0) == 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(right ? moveWordRight(word) : moveWordLeft(atEnd));
    state.SetLabel(right ? "right" : "left");
    state.SetBytesProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_WordMotionOverLongWord)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

std::int64_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    // Chunks handed out from the heap plus blocks mapped directly with mmap, which malloc counts
    // separately.
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
}

// The heap a long run of typing keeps: the inserted characters and their undo records,
// never copies of the text.
void BM_HundredThousandInsertions(benchmark::State &state) {
    const RopeText x = RopeText::fromChar(U'x');
    constexpr int kEdits = 100000;
    double perEdit = 0;
    for (auto _ : state) {
        Buffer b = bigBuffer();
        // Read after the copy of the shared buffer, so only what the edits add is counted.
        std::int64_t before = heapInUse();
        for (int i = 0; i < kEdits; ++i)
            b = insertTextUndoable(x, b);
        // Measured while b still holds its history. Each iteration overwrites the value, so the
        // counter reports the last one.
        perEdit = static_cast<double>(heapInUse() - before) / kEdits;
        benchmark::DoNotOptimize(b);
    }
    state.counters["heapBytesPerEdit"] = perEdit;
    state.counters["textBytes"] = static_cast<double>(bigBuffer().text.byteSize());
}
BENCHMARK(BM_HundredThousandInsertions)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
