// A machine with HID interfaces, made with umockdev: sysfs, udev and /dev
// nodes are mocked, and each hidraw node that has a virtual reader behind it
// answers the hidraw ioctls from that reader. Each interface is a USB device
// laid out in sysfs as the kernel lays it out (usb_hid_sysfs.h), so the
// real Linux backend and other programs that search for HID devices (hidapi)
// run unchanged against it. The process must run under umockdev-wrapper.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "card_uid.h"
#include "device_spec.h"
#include "key_strokes.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace sim {

// A card tapped on a reader: text it types as it stands, or a card by UID
// it types in the format it holds when the card is tapped.
struct TappedCard {
    std::string text;
    std::optional<CardUid> uid;
};

class ReaderBench {
public:
    ReaderBench();
    ~ReaderBench();
    ReaderBench(const ReaderBench&) = delete;
    ReaderBench& operator=(const ReaderBench&) = delete;

    // Adds a USB HID interface with its hidraw node; returns the node's
    // number (its node is /dev/hidraw<n>). umockdev announces each device
    // it adds to udev's listeners, parents first, as the kernel announces
    // a USB device plugged in.
    int add(const DeviceSpec& device);
    // Tells udev's listeners that the interface's hidraw node was added, as
    // udev does when a reader is plugged in.
    void announce(int number);
    // Announces the removal of the USB device and its children, children
    // first as the kernel does, then takes it off the machine (unplug).
    // Not for umockdev's ioctl thread: announcing reads the mocked sysfs.
    void pull(int number);
    // Where the mocked /sys and /dev live.
    std::string root() const;
    // Takes the interface off the machine, as when its cable is pulled:
    // its ioctls fail, its USB device leaves sysfs and the next search does
    // not find it.
    void unplug(int number);
    // Unplugs the interface when a request reaches it after this many more
    // (feature reports sent): that request fails, as when the cable is
    // pulled while the program talks to the reader, at the same point of
    // the conversation however busy the machine is.
    void unplugAfterRequests(int number, size_t requests);
    // Whether the interface is on the machine: added and not unplugged.
    bool present(int number) const;
    // The node's /dev path.
    std::string node(int number) const;
    // The largest feature report any ioctl on the node asked to move.
    size_t longestTransfer(int number) const;

    // The interface's keyboard interface: its event node, empty without one.
    std::string keyboardNode(int number) const;
    // Types a card on the keyboard interface as the reader does (key
    // presses and releases, Shift where needed, Enter at the end); false
    // when there is none, it was pulled out, or a character has no key.
    bool type(int number, const std::string& card);
    // Types the card once a program takes the keyboard interface
    // exclusively (EVIOCGRAB), as a card tapped while it waits; cards wait
    // their turn, one per grab.
    bool typeWhenGrabbed(int number, const std::string& card);
    // The same for a card by text or by UID, in the order of both.
    bool tapWhenGrabbed(int number, const TappedCard& card);
    // How fast the interface types cards from now on (steady at first).
    void setPace(int number, Pace pace);
    // Sends key events on the keyboard interface as they are, for what a
    // card's keys are not: the keypad's Enter, a held key's repeats, the
    // kernel's SYN_DROPPED; false when there is none or it was pulled out.
    bool sendKeys(int number, const std::vector<KeyEvent>& events);
    // Whether a program holds the keyboard interface exclusively.
    bool keyboardGrabbed(int number);

    bool usable() const { return testbed_ != nullptr; }
    struct Attached;  // one hidraw node and who answers it

private:
    Attached* find(int number) const;

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<pid_t> testbedThreads_;  // the threads umockdev_testbed_new() started
    // Grown by one thread at a time (whoever plugs readers in) while
    // umockdev's ioctl thread looks nodes up (a reader pulled out midway).
    mutable std::mutex attachedMutex_;
    std::vector<std::unique_ptr<Attached>> attached_;
};

}  // namespace sim
