// What the core needs of the host, the table every backend fills: the HID
// interfaces it has, opened devices that move feature reports, a clock,
// word of readers coming and going, a reader's keyboard interface.
// Private to the core, its backends, the fake platform, the virtual reader
// and the tests: an application holds a platform as an opaque object
// (reader/host.h) and passes it to the calls over readers.
//
// The portable code (search, exchange, commands) talks to the host only
// through HidPlatform, so the same code runs over the Linux hidraw backend,
// the Windows backend and the scripted fake of the tests. Backends decide
// what a system error means (Error::failure) and pass its number along
// (Error::systemError) for messages and traces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "reader/error.h"
#include "reader/host.h"
#include "reader/interface_record.h"

namespace reader::platform {

// Which interfaces a caller wants. A backend may pass over the others
// without reading more of them than it needs to tell, and then does not
// hand out their records at all; a search that shows every interface
// (the reader library's trace) asks for all.
struct InterfaceFilter {
    std::optional<uint16_t> vendorId;
    std::optional<uint16_t> productId;

    bool admits(uint16_t vendor, uint16_t product) const
    {
        return (!vendorId || *vendorId == vendor) && (!productId || *productId == product);
    }
};

// The host's interfaces, one record at a time: a search that stops at the
// first reader looks at nothing after it.
class InterfaceList {
public:
    virtual ~InterfaceList() = default;
    // The next interface; nullopt when the list is over.
    virtual std::optional<InterfaceRecord> next() = 0;
};

// An interface opened for feature reports; closed when destroyed.
class Device {
public:
    virtual ~Device() = default;
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The report id is report[0]; the whole span is sent, or read into.
    // A transfer that moves fewer bytes than asked is a failed one on the
    // way out (TransferFailed); a short read is padded with zeros.
    virtual Status setFeature(std::span<const uint8_t> report) = 0;
    virtual Status getFeature(std::span<uint8_t> report) = 0;
};

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // The interfaces present now, or NoDeviceList.
    virtual Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) = 0;
    // Opens the interface at a device path for reading and writing: Gone,
    // AccessDenied or OpenFailed when it cannot be opened.
    virtual Result<std::unique_ptr<Device>> open(const std::string& path) = 0;
    virtual Clock& clock() = 0;
    // The system's error number for a transfer on a device that is not
    // open, as traces show it.
    virtual int closedDeviceError() const = 0;
    // Starts watching for readers; an error where the host cannot.
    virtual Result<std::unique_ptr<HotplugWatch>> watch()
    {
        return Error{Failure::OpenFailed, 0, "no hotplug on this host"};
    }
    // The keyboard interface of the USB device the interface at a device
    // path belongs to; nullopt when that device has none. An error where
    // the host cannot tell.
    virtual Result<std::optional<KeyboardInterface>> keyboardInterface(const std::string& path)
    {
        (void)path;
        return Error{Failure::OpenFailed, 0, "no keyboard interface lookup on this host"};
    }
    // Opens a keyboard interface for its key events, not yet exclusively:
    // AccessDenied, Gone (it went away since it was found) or OpenFailed
    // when it cannot be opened. An error where the host cannot.
    virtual Result<std::unique_ptr<KeyboardInput>> openKeyboard(const KeyboardInterface& keyboard)
    {
        (void)keyboard;
        return Error{Failure::OpenFailed, 0, "no key events from a keyboard interface on this host"};
    }
};

}  // namespace reader::platform
