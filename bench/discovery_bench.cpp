// The search beside hidapi's, and configuring many readers in parallel,
// on a umockdev machine. Run under umockdev-wrapper:
//   umockdev-wrapper build/bench/discovery_benchmarks
#include <benchmark/benchmark.h>
#include <hidapi/hidapi.h>

#include <chrono>
#include <thread>
#include <vector>

#include "bench_machine.h"
#include "hidraw_platform.h"
#include "pellix_library.h"
#include "reader/reader.h"
#include "umockdev_bench.h"

namespace {

// DevOpen + DevClose of the reader library (its trace written nowhere).
void SearchDevOpenClose(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    reader::platform::HidrawPlatform hid;
    reader::PellixLibrary library(hid, nullptr);
    for (auto _ : state) {
        if (library.open() != 0) state.SkipWithError("reader not found");
        library.close();
    }
}

// hidapi's way to the same reader on the same machine; false when it finds
// none. hidapi 0.13 finds nothing on this bench when asked for a vendor and
// product (the bench's uevent files do not carry what its filter reads), so
// every interface is enumerated and the reader picked from the list:
// somewhat more work than the filtered call.
bool openAndCloseWithHidapi()
{
    hid_device_info* all = hid_enumerate(0, 0);
    const hid_device_info* found = all;
    while (found && !(found->vendor_id == 0xFFFF && found->product_id == 0x0035))
        found = found->next;
    hid_device* device = found ? hid_open_path(found->path) : nullptr;
    if (device) hid_close(device);
    hid_free_enumeration(all);
    return device != nullptr;
}

void SearchHidapi(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    hid_init();
    for (auto _ : state) {
        if (!openAndCloseWithHidapi()) state.SkipWithError("reader not found");
    }
    hid_exit();
}

BENCHMARK(SearchDevOpenClose)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(SearchHidapi)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// Both ways in turns on one machine, so that a slower moment of the host
// weighs on both alike: the time is ours, the counter `vs_hidapi` is our
// time over hidapi's.
void SearchBesideHidapi(benchmark::State& state)
{
    const bench::Machine machine(state, bench::readerLast(int(state.range(0))));
    if (!machine.ready()) return;
    reader::platform::HidrawPlatform hid;
    reader::PellixLibrary library(hid, nullptr);
    hid_init();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (library.open() != 0) state.SkipWithError("reader not found");
        library.close();
        const auto between = Clock::now();
        if (!openAndCloseWithHidapi()) state.SkipWithError("hidapi found no reader");
        const auto end = Clock::now();
        ours += between - start;
        theirs += end - between;
        state.SetIterationTime(std::chrono::duration<double>(between - start).count());
    }
    hid_exit();
    if (theirs.count() > 0) state.counters["vs_hidapi"] = double(ours.count()) / double(theirs.count());
}
BENCHMARK(SearchBesideHidapi)->Arg(1)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
