// Undo and redo of one editing stretch of typed characters at the end of texts of 1 MB to 1 GB
// (10,000 characters, and the 2,029 keys of the whole-program undo run), the time per undone
// character, and the heap that the stretch keeps per typed character.
#include "app/Commands.hpp"
#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Live heap bytes of the whole program, so a counter can show what a stretch keeps.
std::atomic<std::int64_t> liveBytes{0};

void *allocate(std::size_t size) {
    void *p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                        std::memory_order_relaxed);
    return p;
}

void release(void *p) noexcept {
    if (!p)
        return;
    liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)),
                        std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void *operator new(std::size_t size) {
    return allocate(size);
}
void *operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void *p) noexcept {
    release(p);
}
void operator delete[](void *p) noexcept {
    release(p);
}
void operator delete(void *p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    release(p);
}

namespace korvel {
namespace {

// Lines of 79 letters and a newline; built once per size and shared by the benchmarks.
const RopeText &textOfSize(std::int64_t bytes) {
    static std::map<std::int64_t, RopeText> texts;
    auto it = texts.find(bytes);
    if (it != texts.end())
        return it->second;
    std::string line;
    for (int i = 0; i < 79; ++i)
        line += static_cast<char>('a' + i % 26);
    line += '\n';
    std::string all;
    all.reserve(static_cast<std::size_t>(bytes));
    while (static_cast<std::int64_t>(all.size() + line.size()) <= bytes)
        all += line;
    return texts.emplace(bytes, RopeText::fromValidUtf8(std::move(all))).first->second;
}

// The buffer at the end of the text with one closed group of `count` typed characters,
// a newline after every 64, each typed as the main loop types it.
Buffer typedStretch(const RopeText &text, std::int64_t count) {
    presetScreenSize(80, 24);
    Buffer b = newBuffer();
    b.text = text;
    b = beginUndoGroup(moveEndOfText(b));
    for (std::int64_t i = 0; i < count; ++i) {
        char32_t c = i % 65 == 64 ? U'\n' : static_cast<char32_t>(U'a' + i % 26);
        b = showPoint(insertTextUndoable(RopeText::fromChar(c), flagModified(b)));
    }
    return endUndoGroup(b);
}

// Time per replayed character, shown in seconds.
benchmark::Counter perEdit(std::int64_t count) {
    return benchmark::Counter(static_cast<double>(count),
                              benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

// Arguments: the text's size in bytes, the characters typed.
void BM_UndoTypingStretch(benchmark::State &state) {
    const RopeText &text = textOfSize(state.range(0));
    std::int64_t before = liveBytes.load();
    Buffer typed = typedStretch(text, state.range(1));
    std::int64_t kept = liveBytes.load() - before;
    for (auto _ : state) {
        Buffer undone = undo(typed);
        benchmark::DoNotOptimize(undone.point);
    }
    state.counters["heap_bytes_per_typed_char"] =
        static_cast<double>(kept) / static_cast<double>(state.range(1));
    state.counters["per_edit"] = perEdit(state.range(1));
}
BENCHMARK(BM_UndoTypingStretch)
    ->Args({1 << 20, 10'000})
    ->Args({1 << 26, 10'000})
    ->Args({1 << 30, 10'000})
    ->Args({1 << 30, 2'029})
    ->Unit(benchmark::kMicrosecond);

// The same with the caches emptied before each undo, as after a stretch of typing and
// drawing: each edit's record and text is then a fetch from memory.
void BM_UndoTypingStretchCold(benchmark::State &state) {
    Buffer typed = typedStretch(textOfSize(state.range(0)), state.range(1));
    std::vector<char> evict(std::size_t{64} << 20, 1);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<char>(evict[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        Buffer undone = undo(typed);
        benchmark::DoNotOptimize(undone.point);
    }
    state.counters["per_edit"] = perEdit(state.range(1));
}
BENCHMARK(BM_UndoTypingStretchCold)->Args({1 << 30, 2'029})->Unit(benchmark::kMicrosecond);

void BM_RedoTypingStretch(benchmark::State &state) {
    Buffer undone = undo(typedStretch(textOfSize(state.range(0)), state.range(1)));
    for (auto _ : state) {
        Buffer redone = redo(undone);
        benchmark::DoNotOptimize(redone.point);
    }
    state.counters["per_edit"] = perEdit(state.range(1));
}
BENCHMARK(BM_RedoTypingStretch)
    ->Args({1 << 20, 10'000})
    ->Args({1 << 30, 10'000})
    ->Args({1 << 30, 2'029})
    ->Unit(benchmark::kMicrosecond);

// One typed character at the end of the text in an open group, the main loop's typing step
// without the frame; the history grows with the iterations.
void BM_TypeCharacterAtEnd(benchmark::State &state) {
    presetScreenSize(80, 24);
    Buffer b = newBuffer();
    b.text = textOfSize(state.range(0));
    b = beginUndoGroup(moveEndOfText(b));
    RopeText letter = RopeText::fromChar(U'x');
    for (auto _ : state)
        b = showPoint(insertTextUndoable(letter, flagModified(b)));
    benchmark::DoNotOptimize(b.point);
}
BENCHMARK(BM_TypeCharacterAtEnd)->Arg(1 << 20)->Arg(1 << 30)->Unit(benchmark::kMicrosecond);

// The same through the command, as "z" runs it.
void BM_UndoChangeCommand(benchmark::State &state) {
    EditorState s;
    s._esBufferZipper.bzAt = typedStretch(textOfSize(state.range(0)), state.range(1));
    for (auto _ : state) {
        EditorState r = undoChange(TermHandle{}, s);
        benchmark::DoNotOptimize(r._esBufferZipper.bzAt.point);
    }
}
BENCHMARK(BM_UndoChangeCommand)->Args({1 << 30, 2'029})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

BENCHMARK_MAIN();
