// One description of a device for every bench: the umockdev bench
// (ReaderBench::add) and the fake platform of the unit tests
// (fakeInterfaceFor) make the same device from it, so one table of cases
// runs over both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "report_descriptors.h"
#include "virtual_reader.h"

namespace sim {

// Its identity, its reports, who answers its feature reports and how that
// reader misbehaves. The reader's fault decides what the transfers do: fail,
// move fewer bytes than asked, or carry a bad answer.
struct DeviceSpec {
    uint16_t vendorId = 0xFFFF;
    uint16_t productId = 0x0035;
    uint16_t releaseNumber = 0x0100;
    // With no descriptor of its own: a reader's, whose feature reports take
    // this many bytes with the report id (0: it has none).
    uint16_t featureLength = 33;
    std::vector<uint8_t> reportDescriptor;
    std::string serial;  // the USB device's serial number; empty: it has none
    VirtualReader* reader = nullptr;  // who answers the transfers; none: they fail
    // Answers the transfers in the reader's place when set: a recording
    // replayed (replay.h).
    reader::platform::FeatureEndpoint* endpoint = nullptr;
    ReaderFault fault = ReaderFault::None;  // set on the reader when it is attached
    // Pulled out when a request arrives after this many: that request fails
    // as every transfer after it, and the device leaves the machine. None:
    // it stays.
    std::optional<size_t> unplugAfterRequests;
    // Whether it has a keyboard interface to type cards through, as a
    // keyboard-wedge reader does (the umockdev bench only).
    bool keyboard = true;

    // The report descriptor the device has.
    std::vector<uint8_t> descriptor() const;
};

// The device as an interface of the fake platform, at this path; sets the
// reader's fault as the umockdev bench does.
reader::platform::FakeInterface fakeInterfaceFor(const DeviceSpec& device, std::string path);

}  // namespace sim
