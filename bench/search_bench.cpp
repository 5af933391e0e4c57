// One incremental search step as a key in the Find dialog makes it: compiling the pattern,
// scanning, moving and composing the frame. On a 100 MB text of words (with the window at
// the top going forward, and at the end going backward), on 100 MB of lines of 30 "a", on a
// 10 MB single line, and on 1 MB of lines of 16 "a". The counter "peak_mb" is how far a
// step raised the process's resident memory above where it was before it, "cold_peak_mb"
// the same for a first step, which finds no buffers kept from earlier ones.
#include "app/Commands.hpp"
#include "app/Screen.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <malloc.h>
#include <random>
#include <string>
#include <thread>

namespace korvel {

// Heap bytes in use, and the most since the last reset: every allocation of the program,
// the engine's included, goes through the functions at the end of this file.
std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

void noteHeap(std::int64_t change) {
    const std::int64_t now = heapInUse.fetch_add(change, std::memory_order_relaxed) + change;
    std::int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

namespace {

constexpr std::size_t kBig = 100'000'000;
const char *const kRare = "qxv31415jzw"; // only once, at 99 % of the words

// Words of 2 to 9 letters without j, q, x or z; most hold an "e".
const RopeText &words() {
    static const RopeText text = [] {
        std::mt19937 rng(1);
        const std::string letters = "abcdefghiklmnoprstuvwy";
        std::string s;
        s.reserve(kBig + 100);
        bool rare = false;
        while (s.size() < kBig) {
            for (int w = 0; w < 10; ++w) {
                const int length = 2 + static_cast<int>(rng() % 8);
                for (int i = 0; i < length; ++i)
                    s += letters[rng() % letters.size()];
                if (rng() % 4 != 0)
                    s[s.size() - 1 - rng() % static_cast<unsigned>(length)] = 'e';
                s += ' ';
            }
            s.back() = '\n';
            if (!rare && s.size() >= kBig / 100 * 99) {
                s += std::string("needle ") + kRare + "\n";
                rare = true;
            }
        }
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

const RopeText &aLines() {
    static const RopeText text = [] {
        std::string s;
        s.reserve(kBig + 100);
        while (s.size() < kBig)
            s += std::string(30, 'a') + "\n";
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

const RopeText &oneLine() {
    static const RopeText text = [] {
        std::string s;
        s.reserve(10'000'100);
        while (s.size() < 10'000'000)
            s += "hello world ";
        s += "!\n";
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

// Short runs of "a": a nested repeat costs each start in a run many steps, but fewer than the
// engine's own limit for one start, which a single long run would reach at once.
const RopeText &aRuns() {
    static const RopeText text = [] {
        std::string s;
        while (s.size() < 1'000'000)
            s += std::string(16, 'a') + "\n";
        return RopeText::fromValidUtf8(std::move(s));
    }();
    return text;
}

enum class Place { TopForward, EndBackward };

// The Find dialog open on `text` with `pattern` typed, the point at the top or at the end.
EditorState searchState(const RopeText &text, Place place, const char *pattern) {
    std::setlocale(LC_ALL, "C.UTF-8");
    presetScreenSize(80, 24);
    Buffer b = newBuffer();
    b.text = text;
    if (place == Place::EndBackward)
        b = showPoint(gotoPosition(text.length(), b));
    EditorState s;
    s._esBufferZipper = BufferZipper{{}, b, {}};
    s = place == Place::TopForward ? findForward(TermHandle{}, s) : findBackward(TermHandle{}, s);
    s.esDialog->dText = lazyFromString(pattern);
    return s;
}

// The most the heap grew during f, in MB.
template <class F> double heapGrowthMB(F &&f) {
    const std::int64_t before = heapInUse.load();
    heapPeak.store(before);
    f();
    return static_cast<double>(heapPeak.load() - before) / 1e6;
}

void runStep(benchmark::State &state, const RopeText &text, Place place, const char *pattern) {
    const EditorState s = searchState(text, place, pattern);
    // A first step, on a thread of its own, finds no buffers kept from earlier steps.
    const double cold = heapGrowthMB([&s] {
        std::thread([&s] {
            EditorState r = incrementalSearch(TermHandle{}, s);
            benchmark::DoNotOptimize(composeFrame(r));
        }).join();
    });
    std::size_t stored = 0;
    double where = 0;
    double growth = 0;
    for (auto _ : state) {
        growth = std::max(growth, heapGrowthMB([&] {
                              EditorState r = incrementalSearch(TermHandle{}, s);
                              TermPicture frame = composeFrame(r);
                              benchmark::DoNotOptimize(frame);
                              stored = currentBuffer(r).selectionRanges.size();
                              where = static_cast<double>(currentBuffer(r).point) /
                                      static_cast<double>(text.length());
                          }));
    }
    state.counters["stored"] = static_cast<double>(stored);
    state.counters["point_at"] = where; // the share of the text before the point
    state.counters["heap_mb"] = growth;
    state.counters["cold_heap_mb"] = cold;
}

void BM_Words(benchmark::State &state, Place place, const char *pattern) {
    runStep(state, words(), place, pattern);
}
void BM_ALines(benchmark::State &state, Place place, const char *pattern) {
    runStep(state, aLines(), place, pattern);
}
void BM_OneLine(benchmark::State &state, Place place, const char *pattern) {
    runStep(state, oneLine(), place, pattern);
}
void BM_ARuns(benchmark::State &state, Place place, const char *pattern) {
    runStep(state, aRuns(), place, pattern);
}

#define STEP(fn, name, place, pattern)                                                             \
    BENCHMARK_CAPTURE(fn, name, place, pattern)->Unit(benchmark::kMillisecond)->MinTime(0.5)

STEP(BM_Words, e_top, Place::TopForward, "e");
STEP(BM_Words, e_end, Place::EndBackward, "e");
STEP(BM_Words, empty_top, Place::TopForward, "");
STEP(BM_Words, empty_end, Place::EndBackward, "");
STEP(BM_Words, rare_top, Place::TopForward, kRare);
STEP(BM_Words, rare_end, Place::EndBackward, kRare);
STEP(BM_ALines, a_or_aa_top, Place::TopForward, "(a|aa)+$");
STEP(BM_ALines, a_or_aa_end, Place::EndBackward, "(a|aa)+$");
STEP(BM_OneLine, x_star_top, Place::TopForward, "x*");
STEP(BM_OneLine, x_star_end, Place::EndBackward, "x*");
STEP(BM_OneLine, words_to_end_top, Place::TopForward, "(\\w+\\s?)+$");
STEP(BM_OneLine, words_to_end_end, Place::EndBackward, "(\\w+\\s?)+$");
// \K has the whole stretch matched in one engine call, which the budget must still end.
STEP(BM_ARuns, keep_nested_top, Place::TopForward, "\\K(?:(a+)+b|x)");
STEP(BM_ARuns, keep_nested_end, Place::EndBackward, "\\K(?:(a+)+b|x)");

} // namespace
} // namespace korvel

// The C library's allocator under the names every library calls; sizes as it reports them.
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);
void __libc_free(void *);

void *malloc(std::size_t n) {
    void *p = __libc_malloc(n);
    if (p)
        korvel::noteHeap(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}
void *calloc(std::size_t n, std::size_t size) {
    void *p = __libc_calloc(n, size);
    if (p)
        korvel::noteHeap(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}
void *realloc(void *old, std::size_t n) {
    const auto before = static_cast<std::int64_t>(old ? malloc_usable_size(old) : 0);
    void *p = __libc_realloc(old, n);
    if (p || n == 0)
        korvel::noteHeap((p ? static_cast<std::int64_t>(malloc_usable_size(p)) : 0) - before);
    return p;
}
void *memalign(std::size_t alignment, std::size_t n) {
    void *p = __libc_memalign(alignment, n);
    if (p)
        korvel::noteHeap(static_cast<std::int64_t>(malloc_usable_size(p)));
    return p;
}
void *aligned_alloc(std::size_t alignment, std::size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t n) {
    *out = memalign(alignment, n);
    return *out ? 0 : ENOMEM;
}
void free(void *p) {
    if (p)
        korvel::noteHeap(-static_cast<std::int64_t>(malloc_usable_size(p)));
    __libc_free(p);
}
}

BENCHMARK_MAIN();
