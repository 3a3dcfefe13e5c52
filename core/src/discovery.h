// Finding readers among the HID interfaces and opening them.
//
// One pass over the platform's enumeration: each interface is probed for
// its attributes and capabilities, and each one that passes the reader test
// is handed to the caller's choice, which opens it, passes it over or ends
// the search. Every step is reported to the observer, if any.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hid_platform.h"
#include "observer.h"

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
    // length, but never more than the caller's report buffer holds.
    uint32_t transferLength(uint32_t bufferSize) const;
};

// An interface that passed the reader test, as the search found it.
struct Candidate {
    const char* path;  // the platform's device path
    const platform::HiddAttributes& attributes;
    const platform::HidpCaps& capabilities;
};

enum class Choice { PassOver, Open, Stop };

struct SearchResult {
    int32_t status = kNoReader;   // kOpened, kNoReader or kNoDeviceInfoSet
    bool outOfMemory = false;
    bool openFailed = false;      // the chosen reader could not be opened for transfers
    uint32_t openError = 0;       // the platform's last error then
    std::string path;             // of the reader opened or chosen
};

using Chooser = std::function<Choice(const Candidate&)>;

// Closes any handle the connection holds, then searches; the first reader
// the chooser marks Open is opened for reading and writing into connection.
SearchResult searchReaders(platform::HidPlatform& hid, Observer* observer, Connection& connection,
                           const Chooser& choose);

// Closes any handle the connection holds, then opens the first reader found.
int32_t openReader(platform::HidPlatform& hid, Observer* observer, Connection& connection);

// Closes the handle if one is held.
void closeReader(platform::HidPlatform& hid, Connection& connection);

}  // namespace reader
