// Speed of the device search and of one command over the real Linux
// backend on a umockdev machine. Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/reader_benchmarks
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_machine.h"
#include "hidraw_platform.h"
#include "pellix_library.h"
#include "umockdev_bench.h"

namespace {

void DevOpen(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    reader::platform::HidrawPlatform hid;
    reader::PellixLibrary library(hid, nullptr);  // trace off: the search alone
    for (auto _ : state) {
        if (library.open() != 0) state.SkipWithError("reader not found");
    }
    library.close();
}
BENCHMARK(DevOpen)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// Time of one command beyond its fixed 200 ms wait.
void CommandAboveItsWait(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(1));
    if (!machine.ready()) return;
    reader::platform::HidrawPlatform hid;
    reader::PellixLibrary library(hid, nullptr);
    if (library.open() != 0) {
        state.SkipWithError("reader not found");
        return;
    }
    const uint8_t codes[] = {1, 7};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (library.setICFormat(codes, 2) != 0) state.SkipWithError("command failed");
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() - reader::PellixLibrary::kAnswerWaitMs / 1000.0);
    }
    library.close();
}
BENCHMARK(CommandAboveItsWait)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
