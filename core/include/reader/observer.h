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

#include "reader/error.h"
#include "reader/interface_record.h"

namespace reader {

enum class SearchStep {
    Started,              // the search began
    NoInterfaceList,      // error: the interfaces could not be listed
    Interface,            // interface: one interface as the host listed it, the
                          // stages it failed marked
    ListEnd,              // the list is over and no reader was chosen
    Opened,               // path: the reader was opened for transfers
    OpenFailed,           // path, error: the reader could not be opened for transfers
    Closed,               // the reader was closed
};

struct SearchEvent {
    SearchStep step;
    const platform::InterfaceRecord* interface = nullptr;
    std::string_view path;
    Error error{Failure::NoReader};  // NoInterfaceList, OpenFailed
};

enum class TransferKind { Sent, Fetched, SendFailed, FetchFailed, Wait };

struct TransferEvent {
    TransferKind kind;
    std::span<const uint8_t> report;  // Sent, Fetched: the report, id first
    int error = 0;                    // SendFailed, FetchFailed: the system's error number
    uint32_t milliseconds = 0;        // Wait
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void search(const SearchEvent&) {}
    virtual void transfer(const TransferEvent&) {}
};

}  // namespace reader
