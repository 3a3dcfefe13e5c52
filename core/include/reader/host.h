// The host as an application sees it: a platform object it holds and
// passes by reference to the calls over readers (reader/reader.h), and what
// it asks of the host besides readers: the clock the core waits on,
// readers coming and going, a reader's keyboard interface and its key
// events. The platform's
// own interface, which the backends fill, is the core's (platform/
// hid_platform.h); here it is an opaque type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One event of a keyboard interface, as the host reports it: a key by its
// Linux input event code (KEY_1, KEY_ENTER; what the reader's HID usages
// become), or word that the host dropped events before this one because
// they were not read in time.
struct KeyEvent {
    enum class Kind { Key, Dropped };
    Kind kind = Kind::Key;
    uint16_t code = 0;
    int32_t value = 0;  // 1 pressed, 0 released, 2 repeated (a key held down)
    // When the host stamped it, in microseconds on its own clock: what the
    // time between two keys is measured by, however late they are read.
    int64_t timeUs = 0;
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

// Opens a keyboard interface for its key events, not yet exclusively:
// AccessDenied, Gone (it went away since it was found) or OpenFailed when it
// cannot be opened; an error where the host cannot.
Result<std::unique_ptr<platform::KeyboardInput>> openKeyboard(platform::HidPlatform& hid,
                                                              const platform::KeyboardInterface& keyboard);

// Whether the interface at a device path or node opens for reading and
// writing (it is closed again at once): Gone, AccessDenied or OpenFailed
// with the system's error when not. What doctor asks of each node.
Status tryOpening(platform::HidPlatform& hid, const std::string& path);

}  // namespace reader
