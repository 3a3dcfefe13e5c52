// One command of the LF reader library, through its exports, as a program
// calls it: each command searches for the reader, opens it, makes its
// exchange with the 250 ms wait the reader needs and closes it again. The
// counter `vs_wait` is the command's time over that wait. Run under
// umockdev-wrapper, in real time:
//   umockdev-wrapper build/bench/tarrow_benchmarks
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench_machine.h"
#include "tarrow.h"

namespace {

// The wait the older command set makes between request and answer.
constexpr std::chrono::milliseconds kAnswerWait{250};

// Argument: the machine's interfaces, the reader the last.
void TarrowGetModeOverItsWait(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        uint8_t mode = 0;
        const auto start = Clock::now();
        const int32_t status = DevGetMode(&mode);
        const Clock::duration spent = Clock::now() - start;
        if (status != 0) {
            state.SkipWithError(("DevGetMode returned " + std::to_string(status)).c_str());
            break;
        }
        total += spent;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    if (state.iterations() > 0)
        state.counters["vs_wait"] = std::chrono::duration<double>(total).count() /
                                    double(state.iterations()) /
                                    std::chrono::duration<double>(kAnswerWait).count();
}
BENCHMARK(TarrowGetModeOverItsWait)->Arg(1)->Arg(64)->Iterations(20)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
