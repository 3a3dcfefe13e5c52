// Finding readers among the HID interfaces and opening them.
//
// One pass over the platform's list: each interface that passes the reader
// test is handed to the caller's choice, which opens it, passes it over or
// ends the search. Every interface and step is reported to the observer,
// if any; a search without one lets the platform pass over the interfaces
// of other devices unread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "hid_platform.h"
#include "reader/chosen_reader.h"
#include "observer.h"
#include "reader/vocabulary.h"

namespace reader {

// Results of a search, as the libraries return them from DevOpen.
inline constexpr int32_t kOpened = 0;
inline constexpr int32_t kNoReader = -1;  // also: no memory, or the reader could not be opened
inline constexpr int32_t kNoInterfaceList = -2;

// A reader opened for transfers, or none.
struct Connection {
    std::unique_ptr<platform::Device> device;
    uint16_t featureReportLength = 0;  // the reader's, once open

    bool isOpen() const { return device != nullptr; }
    void close() { device.reset(); }
    // Bytes moved by one feature transfer: the reader's feature report
    // length, but never more than the caller's report buffer holds.
    uint32_t transferLength(uint32_t bufferSize) const;
};

// One feature transfer over the connection; a connection without a reader
// fails as the system fails a transfer on a closed device.
Status sendFeature(platform::HidPlatform& hid, const Connection& connection,
                   std::span<const uint8_t> report);
Status fetchFeature(platform::HidPlatform& hid, const Connection& connection, std::span<uint8_t> report);

// The reader test: the reader's ids and a feature report to talk through.
bool isReader(const platform::InterfaceRecord& interface);

enum class Choice { PassOver, Open, Stop };
using Chooser = std::function<Choice(const platform::InterfaceRecord&)>;

struct SearchResult {
    int32_t status = kNoReader;   // kOpened, kNoReader or kNoInterfaceList
    std::optional<Error> error;   // why not opened: no list, no memory, the opening's error
    std::optional<platform::InterfaceRecord> chosen;  // the reader opened, or chosen and not opened
};

// Closes the connection, then searches; the first reader the chooser marks
// Open is opened into the connection.
SearchResult searchReaders(platform::HidPlatform& hid, Observer* observer, Connection& connection,
                           const Chooser& choose);

// Closes the connection, then opens the first reader found (the chosen
// one, when kChosenReaderVariable names one).
int32_t openFirstReader(platform::HidPlatform& hid, Observer* observer, Connection& connection);

}  // namespace reader
