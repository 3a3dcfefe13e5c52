// The machines the benchmarks search: HID interfaces on the umockdev bench.
#pragma once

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

}  // namespace bench
