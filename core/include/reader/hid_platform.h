// What the core needs of the host: the HID interfaces it has, opened
// devices that move feature reports, a clock, and word of readers coming
// and going.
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
#include <vector>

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

// One event of a keyboard interface, as the host reports it: a key by its
// Linux input event code (KEY_1, KEY_ENTER; what the reader's HID usages
// become), or word that the host dropped events before this one because
// they were not read in time.
struct KeyEvent {
    enum class Kind { Key, Dropped };
    Kind kind = Kind::Key;
    uint16_t code = 0;
    int32_t value = 0;  // 1 pressed, 0 released, 2 repeated (a key held down)
};

// The key events waiting on a keyboard, and its end after them.
struct KeyEvents {
    std::vector<KeyEvent> events;  // in the order typed
    Status end;                    // Gone once the keyboard went away; nothing comes after
};

// What ended a wait for key events.
enum class KeyWait {
    Keys,     // key events may be waiting (or the keyboard went away): receive them
    Stopped,  // the stop descriptor polled readable
    TimeUp,   // the time given passed
    Woken,    // a signal woke the wait before anything came: wait again
};

// A keyboard interface opened for its key events; let go (when taken
// exclusively) and closed when destroyed, however its user ends.
class KeyboardInput {
public:
    virtual ~KeyboardInput() = default;
    KeyboardInput() = default;
    KeyboardInput(const KeyboardInput&) = delete;
    KeyboardInput& operator=(const KeyboardInput&) = delete;

    // Takes the keyboard exclusively, so that its keys reach no other
    // program (not the window that has the focus): AccessDenied while
    // another program holds it, Gone, or OpenFailed when it cannot be taken.
    virtual Status takeExclusively() = 0;
    // Waits until key events may be waiting, stopDescriptor (-1: none)
    // polls readable or hung up, or timeoutMs (-1: no bound) passed on the
    // platform's clock; an error when the host cannot wait.
    virtual Result<KeyWait> wait(int stopDescriptor, int timeoutMs) = 0;
    // The events waiting now, without waiting for more.
    virtual KeyEvents receive() = 0;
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
