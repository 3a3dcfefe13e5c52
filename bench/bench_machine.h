// The machines the benchmarks search: HID interfaces on the umockdev bench.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "report_descriptors.h"
#include "umockdev_bench.h"
#include "virtual_reader.h"

namespace bench {

// What a machine holds: keyboards first, then readers, each reader with a
// serial number of its own ("SN1", "SN2", ...).
struct Layout {
    int keyboards = 0;
    int readers = 1;
};
// `count` HID interfaces, one reader, the last.
inline Layout readerLast(int count) { return {.keyboards = count - 1, .readers = 1}; }
// `count` readers and nothing else.
inline Layout readersOnly(int count) { return {.keyboards = 0, .readers = count}; }

// A benchmark's machine; ready() is false, and the benchmark skipped, when
// not run under umockdev-wrapper.
class Machine {
public:
    Machine(benchmark::State& state, Layout layout)
    {
        if (!bench_.usable()) {
            state.SkipWithError("needs umockdev-wrapper");
            return;
        }
        for (int i = 0; i < layout.keyboards; ++i)
            bench_.add({.vendorId = 0x046D, .productId = 0xC31C,
                        .reportDescriptor = sim::keyboardReportDescriptor()});
        for (int i = 0; i < layout.readers; ++i) {
            readers_.push_back(std::make_unique<sim::VirtualReader>());
            bench_.add({.serial = "SN" + std::to_string(i + 1), .reader = readers_.back().get()});
        }
        ready_ = true;
    }
    bool ready() const { return ready_; }

private:
    sim::ReaderBench bench_;
    std::vector<std::unique_ptr<sim::VirtualReader>> readers_;
    bool ready_ = false;
};

}  // namespace bench
