#include "usb_tree.h"

#include <cstdlib>

#include "sysfs_files.h"

namespace corvanectl::doctor {
namespace {

constexpr char kHidClass[] = "03";  // bInterfaceClass of a HID interface

bool sameHex(const std::optional<std::string>& attribute, uint16_t value)
{
    return attribute && std::strtoul(attribute->c_str(), nullptr, 16) == value &&
           !attribute->empty();
}

// A HID device's folder is named "BUS:VENDOR:PRODUCT.NUMBER",
// "0003:FFFF:0035.0001".
bool isHidDeviceName(const std::string& name)
{
    return name.size() == 19 && name[4] == ':' && name[9] == ':' && name[14] == '.';
}

DeviceNode nodeOf(const std::string& classDevice, const std::string& name)
{
    return {"/dev/" + name, readAttribute(classDevice + "/dev").value_or("")};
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
        if (name.starts_with("hidraw")) interface.hidraw.push_back(nodeOf(hid + "/hidraw/" + name, name));
    for (const std::string& input : folderEntries(hid + "/input"))
        for (const std::string& name : folderEntries(hid + "/input/" + input))
            if (name.starts_with("event"))
                interface.events.push_back(
                    {"/dev/input/" + name, readAttribute(hid + "/input/" + input + "/" + name + "/dev").value_or("")});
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

}  // namespace

std::vector<UsbDevice> usbDevicesWithIds(const std::string& sysfs, uint16_t vendor, uint16_t product)
{
    std::vector<UsbDevice> devices;
    const std::string bus = sysfs + "/bus/usb/devices";
    for (const std::string& name : folderEntries(bus)) {
        const std::string path = bus + "/" + name;
        // Interfaces ("1-2:1.0") have no ids of their own.
        if (!sameHex(readAttribute(path + "/idVendor"), vendor) ||
            !sameHex(readAttribute(path + "/idProduct"), product))
            continue;
        UsbDevice device;
        device.name = name;
        device.sysPath = path;
        device.bus = std::atoi(readAttribute(path + "/busnum").value_or("0").c_str());
        device.address = std::atoi(readAttribute(path + "/devnum").value_or("0").c_str());
        for (const std::string& child : folderEntries(path)) {
            if (!child.starts_with(name + ":")) continue;
            const std::string interface = path + "/" + child;
            if (readAttribute(interface + "/bInterfaceClass") == kHidClass)
                device.hidInterfaces.push_back(readInterface(interface, child));
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace corvanectl::doctor
