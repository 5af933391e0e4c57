// Loading one file into a buffer. With --file=PATH --once it loads the file once and prints
// the time and the memory the loaded buffer holds (bench/load_bench.py runs it that way
// under /usr/bin/time); with --file=PATH alone it is a Google Benchmark of loadBuffer.
#include "app/Main.hpp"
#include "src/Buffer.hpp"
#include "src/TermDraw.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string gFile;

long residentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_LoadBuffer(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::loadBuffer(gFile));
}

int loadOnce() {
    long before = residentBytes();
    auto start = std::chrono::steady_clock::now();
    korvel::Buffer b = korvel::loadBuffer(gFile);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long after = residentBytes();
    std::printf("seconds=%.4f encoding=%s characters=%lld rope_heap_bytes=%lld "
                "resident_growth_bytes=%ld\n",
                seconds, b.encoding.c_str(), static_cast<long long>(b.text.length()),
                static_cast<long long>(b.text.heapBytes()), after - before);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    korvel::setAllocatorPolicy(); // as the editor runs
    korvel::presetScreenSize(80, 24);
    bool once = false;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--file=", 7) == 0)
            gFile = argv[i] + 7;
        else if (std::strcmp(argv[i], "--once") == 0)
            once = true;
        else
            rest.push_back(argv[i]);
    }
    if (gFile.empty()) {
        std::printf("load_bench: no --file=PATH given; bench/load_bench.py makes the inputs\n");
        return 0;
    }
    if (once)
        return loadOnce();
    int n = static_cast<int>(rest.size());
    benchmark::RegisterBenchmark("BM_LoadBuffer", BM_LoadBuffer)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
