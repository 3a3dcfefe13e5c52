// A machine with HID interfaces, made with umockdev: sysfs, udev and /dev
// nodes are mocked, and each hidraw node that has a virtual reader behind it
// answers the hidraw ioctls from that reader. Each interface is a USB device
// laid out in sysfs as the kernel lays it out (usb_hid_sysfs.h), so the
// real Linux backend and other programs that search for HID devices (hidapi)
// run unchanged against it. The process must run under umockdev-wrapper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report_descriptors.h"
#include "virtual_reader.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace sim {

// One device on the machine: its identity, its reports, who answers its
// ioctls and how that reader misbehaves. The reader's fault decides what the
// feature ioctls do: fail, move fewer bytes than asked, or carry a bad answer.
struct BenchInterface {
    uint16_t vendorId = 0xFFFF;
    uint16_t productId = 0x0035;
    uint16_t releaseNumber = 0x0100;
    // With no descriptor of its own: a reader's, whose feature reports take
    // this many bytes with the report id (0: it has none).
    uint16_t featureLength = 33;
    std::vector<uint8_t> reportDescriptor;
    std::string serial;  // the USB device's serial number; empty: it has none
    VirtualReader* reader = nullptr;  // who answers the ioctls; none: they fail
    ReaderFault fault = ReaderFault::None;  // set on the reader when it is added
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
    // Tells udev's listeners that the interface's hidraw node was added, as
    // udev does when a reader is plugged in.
    void announce(int number);
    // Where the mocked /sys and /dev live.
    std::string root() const;
    // Takes the interface off the machine, as when its cable is pulled:
    // its ioctls fail, its USB device leaves sysfs and the next search does
    // not find it.
    void unplug(int number);
    // The largest feature report any ioctl on the node asked to move.
    size_t longestTransfer(int number) const;

    bool usable() const { return testbed_ != nullptr; }
    struct Attached;  // one hidraw node and who answers it

private:
    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Attached>> attached_;
};

}  // namespace sim
