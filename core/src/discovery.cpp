/*
 * Walks the platform's HID interfaces once, lets a callback pick among those that pass the reader
 * test, and leaves the opened device in the caller's Connection. The feature report length is
 * stored along with the device, and later transfers are sized by it through transferLength. The
 * two feature functions work on that same Connection and turn a missing device into an error
 * instead of dereferencing it.
 */
#include "discovery.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace reader {

using namespace platform;

uint32_t Connection::transferLength(uint32_t bufferSize) const
{
    // The explicit type is needed because a uint16_t and a uint32_t meet here. With a 33-byte
    // buffer, a length of 9 gives 9 and a length of 65 gives 33.
    return std::min<uint32_t>(featureReportLength, bufferSize);
}

Status sendFeature(HidPlatform& hid, const Connection& connection, std::span<const uint8_t> report)
{
    if (!connection.isOpen()) return Error{Failure::TransferFailed, hid.closedDeviceError()};
    return connection.device->setFeature(report);
}

Status fetchFeature(HidPlatform& hid, const Connection& connection, std::span<uint8_t> report)
{
    if (!connection.isOpen()) return Error{Failure::TransferFailed, hid.closedDeviceError()};
    return connection.device->getFeature(report);
}

bool isReader(const InterfaceRecord& interface)
{
    return interface.complete() && interface.vendorId == kReaderVendorId &&
           interface.productId == kReaderProductId && interface.featureReportLength >= 1;
}

SearchResult searchReaders(HidPlatform& hid, Observer* observer, Connection& connection,
                           const Chooser& choose)
{
    const auto report = [observer](const SearchEvent& event) {
        if (observer) observer->search(event);
    };
    connection.close();
    // The status starts as kNoReader, so the code below sets it only for a missing list or an
    // opened reader.
    SearchResult result;
    report({.step = SearchStep::Started});

    // Without an observer nothing shows the other interfaces: the platform
    // may pass them over unread.
    InterfaceFilter filter;
    if (!observer) filter = {kReaderVendorId, kReaderProductId};
    auto list = hid.listInterfaces(filter);
    if (!list) {
        report({.step = SearchStep::NoInterfaceList, .error = list.error()});
        result.status = kNoInterfaceList;
        result.error = list.error();
        return result;
    }

    while (const std::optional<InterfaceRecord> interface = (*list)->next()) {
        // The event points at the loop's own record, which ends with this pass; an observer that
        // wants to keep it has to copy it.
        report({.step = SearchStep::Interface, .interface = &*interface});
        // Running out of memory ends the whole search with status kNoReader instead of moving on
        // to the next interface.
        if (interface->pathRead && interface->pathRead->failure == Failure::OutOfMemory) {
            result.error = *interface->pathRead;
            return result;
        }
        if (!isReader(*interface)) continue;

        const Choice choice = choose(*interface);
        if (choice == Choice::PassOver) continue;
        if (choice == Choice::Stop) return result;

        // Recorded before the open, so that a failed open still tells the caller which reader was
        // meant.
        result.chosen = *interface;
        auto device = hid.open(interface->path);
        if (device) {
            connection.device = std::move(*device);
            connection.featureReportLength = interface->featureReportLength;
            report({.step = SearchStep::Opened, .path = interface->path});
            result.status = kOpened;
        } else {
            result.error = device.error();
            report({.step = SearchStep::OpenFailed, .path = interface->path, .error = device.error()});
        }
        // A reader that cannot be opened for transfers is no usable reader:
        // reporting success here would only move the failure to the first
        // command.
        return result;
    }
    report({.step = SearchStep::ListEnd});
    return result;
}

int32_t openFirstReader(HidPlatform& hid, Observer* observer, Connection& connection)
{
    // Read at every search: the program sets it once, before any call.
    const char* chosen = std::getenv(kChosenReaderVariable);
    const std::string chosenPath = chosen ? chosen : "";
    // With a path chosen, only an exact match is opened; if none matches, the list runs out and
    // the status is kNoReader.
    return searchReaders(hid, observer, connection,
                         [&](const InterfaceRecord& interface) {
                             // Another reader is passed over, never opened in
                             // the chosen one's place.
                             return chosenPath.empty() || interface.path == chosenPath ? Choice::Open
                                                                                       : Choice::PassOver;
                         })
        .status;
}

}  // namespace reader
