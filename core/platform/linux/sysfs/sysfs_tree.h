// The HID devices as the kernel lays them out in sysfs, walked in one place
// for the hidraw backend and for doctor. A hidraw node sits below its HID
// device, a HID device on USB below its USB interface and device:
//   .../usb1/1-2/1-2:1.0/0003:FFFF:0035.0001/hidraw/hidraw0
// and the input devices a HID device makes (a keyboard) below it too:
//   .../usb1/1-2/1-2:1.1/0003:FFFF:0035.0002/input/input7/event4
// Everything is read as plain files under a root ("/sys" on a machine, a
// planted folder in tests): no udev device is made per interface, and a
// device the kernel made no hidraw node for is still seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader::sysfs {

// A node the kernel made for a HID device: "/dev/hidraw0" with its sysfs
// device number "243:0" and the class device's sysfs path.
struct DeviceNode {
    std::string node;
    std::string number;  // "major:minor"; udev's database is keyed by it; empty when unread
    std::string path;    // ".../0003:FFFF:0035.0001/hidraw/hidraw0"
};

struct HidInterface {
    std::string name;    // "1-2:1.0"
    std::string driver;  // "usbhid"; empty when none is bound
    std::vector<DeviceNode> hidraw;  // one per HID device below it
    std::vector<DeviceNode> events;  // input event nodes below it (keyboards)
};

struct UsbDevice {
    std::string name;  // "1-2", the port path
    std::string sysPath;
    int bus = 0;
    int address = 0;   // the device number on its bus
    std::vector<HidInterface> hidInterfaces;

    // The event nodes of every HID interface, in the order of the tree.
    std::vector<DeviceNode> eventNodes() const;
};

// The HID_ID of a HID device's uevent: "HID_ID=0003:0000FFFF:00000035".
struct HidId {
    uint16_t bus = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
};
inline constexpr uint16_t kBusUsb = 0x03;
std::optional<HidId> hidIdFromUevent(std::string_view uevent);

// The class devices of one class folder ("hidraw", "input"), by sysfs path.
struct ClassDevices {
    std::vector<std::string> paths;  // in udev's order
    int error = 0;  // errno when the class folder could not be read (ENOENT: none was ever made)
};

class SysfsTree {
public:
    explicit SysfsTree(std::string root = "/sys") : root_(std::move(root)) {}
    const std::string& root() const { return root_; }

    // Every hidraw device there is now: the class folder lists them all,
    // nodes made without udev (umockdev's among them) too.
    ClassDevices hidrawDevices() const;
    // Every USB device with these ids, in the order of their names, with
    // its HID interfaces and their nodes.
    std::vector<UsbDevice> usbDevicesWithIds(uint16_t vendor, uint16_t product) const;

private:
    std::string root_;
};

// Up from a hidraw device's sysfs path: its HID device, and the HID
// device's USB device (for a HID device on USB).
std::string hidDeviceOf(const std::string& hidrawPath);
std::string usbDeviceOf(const std::string& hidDevicePath);
// The USB device at a sysfs path, read as usbDevicesWithIds reads it;
// nullopt when none is there (gone, or the HID device is not on USB).
std::optional<UsbDevice> usbDeviceAt(const std::string& sysPath);

// The folder a sysfs path stands in; empty at the top.
std::string parentOf(const std::string& path);
// The last component: a device's kernel name ("hidraw0", "1-2").
std::string lastComponent(const std::string& path);

// Whether sysfs path a comes before b in udev's order of devices: component
// by component, so ".../1-1/..." comes before ".../1-1.2/..." and before
// ".../1-10/...".
bool beforeInSysfsOrder(std::string_view a, std::string_view b);

}  // namespace reader::sysfs
