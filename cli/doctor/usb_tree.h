// The reader's USB devices as the kernel lays them out in sysfs: each
// device, its HID interfaces, the driver bound to each, and the hidraw and
// input event nodes below them. Read as plain files under a settable sysfs
// root, so a device the core cannot list (no hidraw node) is still seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvanectl::doctor {

// A node the kernel made for an interface: "/dev/hidraw0" with its sysfs
// device number "243:0".
struct DeviceNode {
    std::string node;
    std::string number;  // "major:minor"; udev's database is keyed by it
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
};

// Every USB device with these ids, in the order of their names.
std::vector<UsbDevice> usbDevicesWithIds(const std::string& sysfs, uint16_t vendor, uint16_t product);

}  // namespace corvanectl::doctor
