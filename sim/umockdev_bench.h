// A machine with HID interfaces, made with umockdev: sysfs, udev and /dev
// nodes are mocked, and each hidraw node that has a virtual reader behind it
// answers the hidraw ioctls from that reader. The real Linux backend runs
// unchanged against it. The process must run under umockdev-wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report_descriptors.h"
#include "virtual_reader.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace sim {

struct BenchInterface {
    uint16_t vendorId = 0xFFFF;
    uint16_t productId = 0x0035;
    uint16_t releaseNumber = 0x0100;
    std::vector<uint8_t> reportDescriptor;  // empty: a reader's, with 33-byte feature reports
    VirtualReader* reader = nullptr;        // who answers the ioctls; none: they fail
};

class ReaderBench {
public:
    ReaderBench();
    ~ReaderBench();
    ReaderBench(const ReaderBench&) = delete;
    ReaderBench& operator=(const ReaderBench&) = delete;

    // Adds a USB HID interface with its hidraw node; returns the node's
    // number (its node is /dev/hidraw<n>).
    int add(const BenchInterface& interface);
    // Takes the interface off the machine, as when its cable is pulled:
    // its ioctls fail and the next search does not find it.
    void unplug(int number);

    bool usable() const { return testbed_ != nullptr; }
    // The backend waits for udev to finish a node when udevd runs; umockdev
    // has no udev database to say it did.
    static bool hostUdevRunning();

    struct Attached;  // one hidraw node and who answers it

private:
    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Attached>> attached_;
};

}  // namespace sim
