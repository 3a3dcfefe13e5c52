// The sysfs devices the kernel makes for a USB HID interface, written as
// umockdev device records (P:, E:, A:, H:, L: lines): the USB device, its
// interface, the HID device with its report descriptor, and the hidraw
// node with its `device` link back to the HID device. Programs that read
// the tree as the kernel lays it out (udev's parent walk, hidapi's
// `device/uevent`) find the same things on the bench as on a machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One USB device with one HID interface. Its index decides where it sits:
// root hub port index+1, USB device number index+2 (the root hub is 1),
// HID device number index+1 and node /dev/hidraw<index>; one bus numbers
// at most 127 devices, so indexes up to 125 fit.
struct UsbHidDevice {
    int index = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t releaseNumber = 0;
    std::string serial;  // empty: the device has no serial number string
    std::vector<uint8_t> reportDescriptor;
    // A second interface, a boot keyboard the reader types through: its HID
    // device has an input device with event node /dev/input/event<index>
    // and no hidraw node, so every search for hidraw nodes sees what it saw
    // without it.
    bool keyboard = false;
};

// The sysfs paths (below /sys) of a USB HID device's four records.
struct UsbHidPaths {
    std::string usbDevice;
    std::string usbInterface;
    std::string hidDevice;
    std::string hidraw;
    // The keyboard interface's; empty without one.
    std::string keyboardInterface;
    std::string keyboardHid;
    std::string input;
    std::string event;
};
UsbHidPaths usbHidPaths(const UsbHidDevice& device);

// The host controller and its root hub, above every USB device.
std::string hostControllerRecords();

// The records of one USB HID device, parents first.
std::string usbHidRecords(const UsbHidDevice& device);

// The records of its keyboard interface, parents first; to follow
// usbHidRecords. Empty for a device without one.
std::string keyboardRecords(const UsbHidDevice& device);

// The keyboard interface's event node, "/dev/input/event<index>".
std::string eventNode(const UsbHidDevice& device);

}  // namespace sim
