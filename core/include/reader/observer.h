// What the core reports while it searches and talks to a reader.
//
// Events carry values, not text: the reader library renders them as its
// exact trace lines, corvanectl -v as readable UTF-8; the LF library
// attaches no observer. Observers are called on the thread of the call
// that produced the event.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "reader/hid_platform.h"

namespace reader {

enum class SearchStep {
    HidClass,             // guid: the HID interface class asked for
    NoDeviceList,         // error: the interfaces could not be listed
    Member,               // index, enumerated, member; error when not enumerated
                          // (kErrorNoMoreItems: the list is over, no reader chosen)
    OutOfMemory,          // no memory for the detail record
    DetailSize,           // size: bytes asked for the detail record
    NoDetail,             // the detail record could not be read
    Attributes,           // attributes (of the interface at path)
    Capabilities,         // capabilities (of the interface at path)
    Opened,               // path: the reader was opened for transfers
    OpenFailed,           // path, error: the reader could not be opened for transfers
    Closed,               // the reader's handle was closed
};

struct SearchEvent {
    SearchStep step;
    uint32_t index = 0;
    bool enumerated = false;
    uint32_t error = 0;   // the platform's last error where the step failed
    uint32_t size = 0;
    std::string_view path;
    platform::DeviceInterfaceData member;
    platform::Guid guid;
    platform::HiddAttributes attributes;
    platform::HidpCaps capabilities;
};

enum class TransferKind { Sent, Fetched, SendFailed, FetchFailed, Wait };

struct TransferEvent {
    TransferKind kind;
    std::span<const uint8_t> report;  // Sent, Fetched: the report, id first
    uint32_t error = 0;               // SendFailed, FetchFailed: the platform's last error
    uint32_t milliseconds = 0;        // Wait
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void search(const SearchEvent&) {}
    virtual void transfer(const TransferEvent&) {}
};

}  // namespace reader
