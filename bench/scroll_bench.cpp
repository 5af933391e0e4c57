// Scrolling and typing in the editor, one key at a time as the main loop handles it: the key
// dispatched, the frame composed from the state, rasterised, and written against the frame
// shown before. Reports the time and the bytes per scrolled line (each key scrolls the window
// by one line), per key of alternating down and right, and per typed character; and the steps
// of a scrolled frame on their own.
//
//     build/release/bench/scroll_bench [--size=COLSxROWS] [benchmark flags]
//
// The screen is 200 x 60 unless --size says otherwise (the size is measured once per process).
#include "app/Loop.hpp"
#include "app/Screen.hpp"
#include "platform/term/FrameWriter.hpp"
#include "platform/term/TermInfo.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace korvel {
namespace {

std::int64_t gWidth = 200;
std::int64_t gHeight = 60;

// Lines of words, 66 characters long on average, as in the peer benchmark's files.
RopeText wordText(int lines) {
    std::mt19937 rng(1);
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int length = 30 + static_cast<int>(rng() % 73);
        std::string line;
        while (static_cast<int>(line.size()) < length) {
            for (int k = 2 + static_cast<int>(rng() % 9); k > 0; --k)
                line += static_cast<char>('a' + rng() % 26);
            line += ' ';
        }
        line.resize(static_cast<std::size_t>(length));
        text += line + "\n";
    }
    return RopeText::fromValidUtf8(std::move(text));
}

EditorState press(EditorState s, const std::string &keys) {
    for (char k : keys)
        s = dispatchEvent(TermHandle{}, s,
                          k == '\r' ? namedEvent(KeyKind::Enter)
                                    : charEvent(static_cast<char32_t>(k)));
    return s;
}

// A large text with the point on the window's bottom row, in its middle.
const EditorState &middleState() {
    static const EditorState s = [] {
        Buffer b = newBuffer();
        b.text = wordText(400000);
        EditorState st;
        st._esBufferZipper.bzAt = b;
        st = press(st, "mm200000\r");
        while (cursorPosition(st).second < currentBuffer(st).window.height - 1)
            st = press(st, "t");
        return st;
    }();
    return s;
}

// The editor's frames written to an xterm: the screen it shows, and the bytes of each.
class Screen {
public:
    explicit Screen(const EditorState &s) : writer_(caps()) { show(s); }

    std::size_t show(const EditorState &s) {
        next_.width = gWidth;
        next_.height = gHeight;
        rasteriseInto(composeFrame(s), next_);
        const auto [column, row] = cursorPosition(s);
        out_.clear();
        writer_.render(shown_, next_, {true, column, row}, out_);
        std::swap(shown_, next_);
        benchmark::DoNotOptimize(out_.data());
        return out_.size();
    }

private:
    static TermCaps caps() {
        loadTerminfo("xterm-256color", 1);
        return loadTermCaps();
    }

    FrameWriter writer_;
    CellGrid shown_, next_;
    std::string out_;
};

// Runs keys (cycling through them) and reports the bytes per key as `counter`.
void runKeys(benchmark::State &state, EditorState s, const std::vector<std::string> &keys,
             const char *counter) {
    Screen screen(s);
    std::size_t bytes = 0, key = 0;
    for (auto _ : state) {
        s = press(std::move(s), keys[key++ % keys.size()]);
        bytes += screen.show(s);
    }
    state.counters[counter] = static_cast<double>(bytes) / static_cast<double>(key);
}

void BM_ScrollLine(benchmark::State &state) {
    runKeys(state, middleState(), {"t"}, "bytes_per_line");
}
BENCHMARK(BM_ScrollLine)->Unit(benchmark::kMicrosecond);

void BM_DownAndRight(benchmark::State &state) {
    runKeys(state, middleState(), {"t", "n"}, "bytes_per_key");
}
BENCHMARK(BM_DownAndRight)->Unit(benchmark::kMicrosecond);

// Lines of 70 characters typed at the end of the text, as the peer benchmark types them.
void BM_TypeCharacter(benchmark::State &state) {
    EditorState s = press(middleState(), "mtuu");
    std::vector<std::string> keys;
    for (int i = 0; i < 70; ++i)
        keys.emplace_back(1, i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26));
    keys.emplace_back("\r");
    runKeys(state, s, keys, "bytes_per_key");
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);

// Two steps of a scrolled frame on their own (term_bench rasterises one).
void BM_ScrollComposeOnly(benchmark::State &state) {
    EditorState s = middleState();
    for (auto _ : state) {
        s = press(std::move(s), "t");
        benchmark::DoNotOptimize(composeFrame(s));
    }
}
BENCHMARK(BM_ScrollComposeOnly)->Unit(benchmark::kMicrosecond);

void BM_ScrollWriteOnly(benchmark::State &state) {
    const EditorState &s = middleState();
    const EditorState below = press(s, "t");
    const CellGrid a = rasterise(composeFrame(s), gWidth, gHeight);
    const CellGrid b = rasterise(composeFrame(below), gWidth, gHeight);
    loadTerminfo("xterm-256color", 1);
    FrameWriter writer(loadTermCaps());
    std::string out;
    writer.render(CellGrid{}, a, {true, 0, 0}, out);
    bool down = true;
    for (auto _ : state) {
        out.clear();
        writer.render(down ? a : b, down ? b : a, {true, 0, 0}, out);
        down = !down;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScrollWriteOnly)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korvel

int main(int argc, char **argv) {
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        long columns = 0, rows = 0;
        if (std::sscanf(argv[i], "--size=%ldx%ld", &columns, &rows) == 2 && columns > 0 &&
            rows > 2) {
            korvel::gWidth = columns;
            korvel::gHeight = rows;
        } else {
            args.push_back(argv[i]);
        }
    }
    korvel::presetScreenSize(korvel::gWidth, korvel::gHeight);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
