// Finding the reader among the HID interfaces and opening it.
//
// Shared by both reader libraries; the LF library runs it without a trace.
#pragma once

#include <cstdint>

#include "hid_platform.h"
#include "trace.h"

namespace reader {

inline constexpr uint16_t kReaderVendorId = 0xFFFF;
inline constexpr uint16_t kReaderProductId = 0x0035;

// Results of a search, as the libraries return them from DevOpen.
inline constexpr int32_t kOpened = 0;
inline constexpr int32_t kNoReader = -1;  // also: no memory, or the reader could not be opened
inline constexpr int32_t kNoDeviceInfoSet = -2;

struct Connection {
    platform::Handle deviceHandle = platform::kInvalidHandle;
    platform::HiddAttributes attributes;  // of the interface probed last
    platform::HidpCaps capabilities;      // of the interface probed last; the reader's once open

    bool isOpen() const { return deviceHandle != platform::kInvalidHandle; }
    // Bytes moved by one feature transfer: the reader's feature report
    // length, but never more than the library's report buffer holds.
    uint32_t transferLength(uint32_t bufferSize) const;
};

// Closes any handle the connection holds, then searches the HID interfaces
// for the first reader and opens it for reading and writing.
int32_t openReader(platform::HidPlatform& hid, const Trace& trace, Connection& connection);

// Closes the handle if one is held.
void closeReader(platform::HidPlatform& hid, Connection& connection);

}  // namespace reader
