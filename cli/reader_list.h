// The readers attached to this machine, from udev's hidraw devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct udev_device;

namespace corvanectl {

struct ReaderInfo {
    int position = 0;         // 1, 2, ... in the order of the nodes
    std::string node;         // /dev/hidraw3
    std::string syspath;      // of the hidraw device
    std::optional<std::string> serial;  // the USB device's serial number, when it has one
    std::string usbPath;      // bus and ports, e.g. 1-3
    uint16_t release = 0;     // bcdDevice
    bool accessible = false;  // could be opened for reading and writing
    int openError = 0;        // errno of that open when it failed
};

// Every hidraw node whose HID device is the reader (vendor ffff, product
// 0035), ordered by node number and numbered from 1.
std::vector<ReaderInfo> listReaders();

// The reader behind one hidraw udev device; nullopt for any other device.
std::optional<ReaderInfo> describeReader(udev_device* hidraw);

// Why a reader cannot be opened and how to grant access.
std::string accessAdvice(const ReaderInfo& reader);

// The reader a selector names: its position, node (/dev/hidraw3 or hidraw3),
// sysfs path or serial number.
std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers,
                                     const std::string& selector);

}  // namespace corvanectl
