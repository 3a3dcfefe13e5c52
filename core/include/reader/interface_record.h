// One HID interface as the host lists it: what a search looks at, and what
// an observer of the search sees (reader/observer.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reader/error.h"

namespace reader::platform {

// One HID interface as the host lists it. Looking at an interface takes
// stages, and on some hosts each of them can fail on its own: a failed
// stage holds its error, and the stages after it were not tried.
struct InterfaceRecord {
    uint32_t index = 0;            // place in the host's list, from 0
    std::string path;              // the host's device path (sysfs path on Linux)
    std::string node;              // "/dev/hidraw3"; the path where the host has no nodes
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0;          // the device's release number
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t inputReportLength = 0;    // each with its report id byte; 0: none
    uint16_t outputReportLength = 0;
    uint16_t featureReportLength = 0;
    std::optional<std::string> serial;  // the USB serial number, when the device has one
    std::string usbPath;                // USB bus and port path, "1-2.4"; empty when not on USB
    // Bytes the host took to describe the path, where it reports them;
    // otherwise the size of a record of the path's bytes behind a 32-bit
    // length, as the trace shows it.
    std::optional<uint32_t> pathRecordSize;

    Status listing;       // the interface at this index could not be listed
    Status pathRead;      // its path could not be read (OutOfMemory ends a search)
    Status probe;         // it could not be opened to be looked at
    Status attributes;    // vendor, product and release could not be read
    Status capabilities;  // the report lengths could not be read

    // Every stage was passed: ids and report lengths are known.
    bool complete() const { return !listing && !pathRead && !probe && !attributes && !capabilities; }
};

}  // namespace reader::platform
