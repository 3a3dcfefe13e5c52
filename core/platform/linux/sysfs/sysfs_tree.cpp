#include "sysfs_tree.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "sysfs_files.h"

namespace reader::sysfs {
namespace {

constexpr char kHidClass[] = "03";  // bInterfaceClass of a HID interface

bool sameHex(const std::optional<std::string>& attribute, uint16_t value)
{
    return attribute && std::strtoul(attribute->c_str(), nullptr, 16) == value &&
           !attribute->empty();
}

// A link's target made absolute and without "..": sysfs class folders are
// plain folders, so ".." may be taken away by its text.
std::string resolvedLink(const std::string& folder, const std::string& target)
{
    std::vector<std::string> parts;
    const std::string joined = target.starts_with("/") ? target : folder + "/" + target;
    size_t start = 0;
    while (start <= joined.size()) {
        const size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    return path;
}

// The devices a class folder links to, in udev's order.
ClassDevices classDevices(const std::string& classFolder)
{
    ClassDevices devices;
    DIR* folder = ::opendir(classFolder.c_str());
    if (!folder) {
        devices.error = errno;
        return devices;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        char target[PATH_MAX];
        const std::string link = classFolder + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;  // gone since it was listed
        devices.paths.push_back(resolvedLink(classFolder, std::string(target, size_t(length))));
    }
    ::closedir(folder);
    std::sort(devices.paths.begin(), devices.paths.end(), beforeInSysfsOrder);
    return devices;
}

// A HID device's folder is named "BUS:VENDOR:PRODUCT.NUMBER",
// "0003:FFFF:0035.0001".
bool isHidDeviceName(const std::string& name)
{
    return name.size() == 19 && name[4] == ':' && name[9] == ':' && name[14] == '.';
}

DeviceNode nodeAt(const std::string& classDevice, const std::string& prefix)
{
    return {prefix + lastComponent(classDevice), attributeLine(classDevice + "/dev").value_or(""), classDevice};
}

// The driver bound to a device: its `driver` link, or DRIVER= of its uevent
// where the link is not there (a recorded tree).
std::string driverOf(const std::string& device)
{
    if (auto name = linkTargetName(device + "/driver")) return *name;
    if (auto uevent = readSmallFile(device + "/uevent"))
        if (auto driver = keyValue(*uevent, "DRIVER")) return *driver;
    return {};
}

// Below a HID device: hidraw/hidrawN, and input/inputN/eventM for each
// input device (a keyboard) the HID device made.
void addNodes(const std::string& hid, HidInterface& interface)
{
    for (const std::string& name : folderEntries(hid + "/hidraw"))
        if (name.starts_with("hidraw")) interface.hidraw.push_back(nodeAt(hid + "/hidraw/" + name, "/dev/"));
    for (const std::string& input : folderEntries(hid + "/input"))
        for (const std::string& name : folderEntries(hid + "/input/" + input))
            if (name.starts_with("event"))
                interface.events.push_back(nodeAt(hid + "/input/" + input + "/" + name, "/dev/input/"));
}

HidInterface readInterface(const std::string& path, const std::string& name)
{
    HidInterface interface;
    interface.name = name;
    interface.driver = driverOf(path);
    for (const std::string& child : folderEntries(path))
        if (isHidDeviceName(child)) addNodes(path + "/" + child, interface);
    return interface;
}

UsbDevice readUsbDevice(const std::string& path)
{
    UsbDevice device;
    device.name = lastComponent(path);
    device.sysPath = path;
    device.bus = std::atoi(attributeLine(path + "/busnum").value_or("0").c_str());
    device.address = std::atoi(attributeLine(path + "/devnum").value_or("0").c_str());
    for (const std::string& child : folderEntries(path)) {
        // Interfaces are named after their device: "1-2:1.0".
        if (!child.starts_with(device.name + ":")) continue;
        const std::string interface = path + "/" + child;
        if (attributeLine(interface + "/bInterfaceClass") == kHidClass)
            device.hidInterfaces.push_back(readInterface(interface, child));
    }
    return device;
}

}  // namespace

std::vector<DeviceNode> UsbDevice::eventNodes() const
{
    std::vector<DeviceNode> events;
    for (const HidInterface& interface : hidInterfaces)
        events.insert(events.end(), interface.events.begin(), interface.events.end());
    return events;
}

std::optional<HidId> hidIdFromUevent(std::string_view uevent)
{
    constexpr std::string_view kKey = "HID_ID=";
    size_t at = 0;
    while (at < uevent.size() && !uevent.substr(at).starts_with(kKey)) {
        at = uevent.find('\n', at);
        if (at == std::string_view::npos) return std::nullopt;
        ++at;
    }
    if (at >= uevent.size()) return std::nullopt;
    const std::string value(uevent.substr(at + kKey.size(), uevent.find('\n', at) - at - kKey.size()));
    unsigned bus = 0, vendor = 0, product = 0;
    if (std::sscanf(value.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) return std::nullopt;
    return HidId{uint16_t(bus), uint16_t(vendor), uint16_t(product)};
}

ClassDevices SysfsTree::hidrawDevices() const
{
    return classDevices(root_ + "/class/hidraw");
}

std::vector<UsbDevice> SysfsTree::usbDevicesWithIds(uint16_t vendor, uint16_t product) const
{
    std::vector<UsbDevice> devices;
    const std::string bus = root_ + "/bus/usb/devices";
    for (const std::string& name : folderEntries(bus)) {
        const std::string path = bus + "/" + name;
        // Interfaces ("1-2:1.0") have no ids of their own.
        if (!sameHex(attributeLine(path + "/idVendor"), vendor) ||
            !sameHex(attributeLine(path + "/idProduct"), product))
            continue;
        devices.push_back(readUsbDevice(path));
    }
    return devices;
}

std::string hidDeviceOf(const std::string& hidrawPath)
{
    return parentOf(parentOf(hidrawPath));
}

std::string usbDeviceOf(const std::string& hidDevicePath)
{
    return parentOf(parentOf(hidDevicePath));
}

std::optional<UsbDevice> usbDeviceAt(const std::string& sysPath)
{
    // Only a USB device has ids of its own; interfaces and HID devices do not.
    if (sysPath.empty() || ::access((sysPath + "/idVendor").c_str(), F_OK) != 0) return std::nullopt;
    return readUsbDevice(sysPath);
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// udev orders by path component, whatever the bytes after a shorter
// name: "1-1/..." (a port) before "1-1.2/..." (a port behind its hub).
bool beforeInSysfsOrder(std::string_view a, std::string_view b)
{
    while (!a.empty() && !b.empty()) {
        const std::string_view first = a.substr(0, a.find('/'));
        const std::string_view second = b.substr(0, b.find('/'));
        if (first != second) return first < second;
        a.remove_prefix(std::min(a.size(), first.size() + 1));
        b.remove_prefix(std::min(b.size(), second.size() + 1));
    }
    return a.empty() && !b.empty();
}

}  // namespace reader::sysfs
