// The reader library's DevOpen and DevClose beside hidapi's search, and
// configuring many readers in parallel, on a umockdev machine. Run under
// umockdev-wrapper:
//   umockdev-wrapper build/bench/discovery_benchmarks
#include <benchmark/benchmark.h>
#include <hidapi/hidapi.h>

#include <string>
#include <thread>
#include <vector>

#include "bench_machine.h"
#include "in_turns.h"
#include "output_discarded.h"
#include "pellix.h"
#include "reader/reader.h"

namespace {

// hidapi's way to the reader, as a program calls it: the search filtered by
// vendor and product, then the first interface found opened and closed.
std::string openAndCloseWithHidapi()
{
    hid_device_info* found = hid_enumerate(0xFFFF, 0x0035);
    hid_device* device = found ? hid_open_path(found->path) : nullptr;
    if (device) hid_close(device);
    hid_free_enumeration(found);
    return device ? "" : "hidapi found no reader";
}

// DevOpen + DevClose of the reader library, through its exports, beside
// hidapi's way to the same reader on a machine of 1, 16 and 64 interfaces
// (the reader the last). The library's trace lines go to /dev/null.
void DevOpenCloseBesideHidapi(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    hid_init();
    {
        const bench::OutputDiscarded trace;
        bench::timeInTurns(
            state, "hidapi",
            [] {
                const int32_t opened = DevOpen();
                DevClose();
                return opened == 0 ? std::string() : "DevOpen returned " + std::to_string(opened);
            },
            openAndCloseWithHidapi);
    }
    hid_exit();
}
BENCHMARK(DevOpenCloseBesideHidapi)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Lists the readers once (the search is shared), then opens and configures
// each from its own thread: its ID formats and mode written and the ID
// formats read back.
void ConfigureReadersInParallel(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bench::Machine machine(state, bench::readersOnly(count));
    if (!machine.ready()) return;
    const auto hid = reader::systemPlatform();
    const uint8_t ids[] = {2, 3};

    for (auto _ : state) {
        const auto listed = reader::listReaders(*hid);
        if (!listed || listed->size() != size_t(count)) {
            state.SkipWithError("readers not listed");
            break;
        }
        std::vector<std::thread> threads;
        std::vector<char> done(size_t(count), 0);
        for (size_t i = 0; i < listed->size(); ++i) {
            threads.emplace_back([&, i] {
                auto opened = reader::openListed(*hid, (*listed)[i]);
                if (!opened) return;
                done[i] = !opened->setIdFormats(ids) && !opened->setMode(3) &&
                          opened->idFormats().ok();
            });
        }
        for (auto& thread : threads) thread.join();
        for (const char d : done)
            if (!d) state.SkipWithError("a reader was not configured");
    }
}
BENCHMARK(ConfigureReadersInParallel)->Arg(1)->Arg(16)->Iterations(3)->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
