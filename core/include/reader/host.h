// The host as an application sees it: a platform object it holds and
// passes by reference to the calls over readers (reader/reader.h), and what
// it asks of the host besides readers: the clock the core waits on,
// readers coming and going, a reader's keyboard interface. The platform's
// own interface, which the backends fill, is the core's (platform/
// hid_platform.h); here it is an opaque type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "reader/error.h"

namespace reader::platform {

class HidPlatform;

// Time as the core sees it: its waits, and when they happened. The fake's
// is virtual.
class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(uint32_t milliseconds) = 0;
    virtual uint64_t nowMs() = 0;
};

// Readers coming and going, as the host reports hidraw devices added and
// removed.
struct HotplugEvent {
    enum class Kind { Added, Removed } kind;
    std::string path;  // the device path, as in InterfaceRecord
    std::string node;  // empty on removal where the host no longer knows it
};

class HotplugWatch {
public:
    virtual ~HotplugWatch() = default;
    // A descriptor that polls readable when an event may be waiting; -1
    // where the host has none.
    virtual int pollDescriptor() const = 0;
    // The next event, if one is waiting; an error when the watch ended.
    virtual Result<std::optional<HotplugEvent>> receive() = 0;
};

// The keyboard interface of a reader: the input device a keyboard-wedge
// reader types card numbers through, on another interface of the same USB
// device as its feature interface.
struct KeyboardInterface {
    std::string path;  // the host's device path (the event device's sysfs path on Linux)
    std::string node;  // "/dev/input/event5"
};

}  // namespace reader::platform

namespace reader {

// Owns a platform: the system's from systemPlatform(), a test's fake.
struct PlatformDeleter {
    void operator()(platform::HidPlatform* hid) const noexcept;
};
using PlatformHandle = std::unique_ptr<platform::HidPlatform, PlatformDeleter>;

// The platform of this system (hidraw on Linux); chosen when building.
PlatformHandle systemPlatform();

// The clock the platform's waits run on; the fake's is virtual.
platform::Clock& clockOf(platform::HidPlatform& hid);

// Starts watching for readers coming and going; an error where the host
// cannot.
Result<std::unique_ptr<platform::HotplugWatch>> watchReaders(platform::HidPlatform& hid);

// The keyboard interface of the USB device the interface at a device path
// belongs to; nullopt when that device has none, an error where the host
// cannot tell.
Result<std::optional<platform::KeyboardInterface>> keyboardInterfaceOf(platform::HidPlatform& hid,
                                                                       const std::string& path);

// Whether the interface at a device path or node opens for reading and
// writing (it is closed again at once): Gone, AccessDenied or OpenFailed
// with the system's error when not. What doctor asks of each node.
Status tryOpening(platform::HidPlatform& hid, const std::string& path);

}  // namespace reader
