// The machines the benchmarks search: HID interfaces on the umockdev bench.
#pragma once

#include <benchmark/benchmark.h>

#include "report_descriptors.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace bench {

// A machine with `count` HID interfaces, the reader last.
inline void addMachine(sim::ReaderBench& bench, sim::VirtualReader& reader, int count)
{
    for (int i = 0; i + 1 < count; ++i)
        bench.add({.vendorId = 0x046D, .productId = 0xC31C,
                   .reportDescriptor = sim::keyboardReportDescriptor()});
    bench.add({.reader = &reader});
}

// A benchmark's machine of `count` HID interfaces, the reader last; ready()
// is false, and the benchmark skipped, when not run under umockdev-wrapper.
class Machine {
public:
    Machine(benchmark::State& state, int count)
    {
        if (!bench_.usable()) {
            state.SkipWithError("needs umockdev-wrapper");
            return;
        }
        addMachine(bench_, reader_, count);
        ready_ = true;
    }
    bool ready() const { return ready_; }

private:
    sim::ReaderBench bench_;
    sim::VirtualReader reader_;
    bool ready_ = false;
};

}  // namespace bench
