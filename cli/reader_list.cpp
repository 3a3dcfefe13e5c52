#include "reader_list.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvanectl {

namespace {

constexpr unsigned kReaderVendorId = 0xFFFF;
constexpr unsigned kReaderProductId = 0x0035;

int nodeNumber(const std::string& node)
{
    const auto digits = node.find_last_not_of("0123456789");
    return digits + 1 < node.size() ? std::atoi(node.c_str() + digits + 1) : -1;
}

std::optional<std::string> attribute(udev_device* device, const char* name)
{
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    if (!value) return std::nullopt;
    std::string text = value;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<ReaderInfo> describeReader(udev_device* hidraw)
{
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0, vendor = 0, product = 0;
    if (!hidId || std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) != 3) return std::nullopt;
    if (vendor != kReaderVendorId || product != kReaderProductId) return std::nullopt;
    const char* devnode = udev_device_get_devnode(hidraw);
    if (!devnode) return std::nullopt;

    ReaderInfo reader;
    reader.node = devnode;
    reader.syspath = udev_device_get_syspath(hidraw);
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
    if (usb) {
        reader.serial = attribute(usb, "serial");
        if (reader.serial && reader.serial->empty()) reader.serial.reset();
        reader.usbPath = udev_device_get_sysname(usb);
        if (const auto release = attribute(usb, "bcdDevice"))
            reader.release = uint16_t(std::strtoul(release->c_str(), nullptr, 16));
    }
    const int fd = ::open(devnode, O_RDWR | O_CLOEXEC);
    reader.accessible = fd >= 0;
    reader.openError = fd >= 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    return reader;
}

std::vector<ReaderInfo> listReaders()
{
    std::vector<ReaderInfo> readers;
    udev* context = udev_new();
    if (!context) return readers;
    udev_enumerate* enumeration = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumeration, "hidraw");
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration))
    {
        udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device) continue;
        if (auto reader = describeReader(device)) readers.push_back(std::move(*reader));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
    udev_unref(context);
    std::sort(readers.begin(), readers.end(), [](const ReaderInfo& a, const ReaderInfo& b) {
        return nodeNumber(a.node) < nodeNumber(b.node);
    });
    for (size_t i = 0; i < readers.size(); ++i) readers[i].position = int(i + 1);
    return readers;
}

std::string accessAdvice(const ReaderInfo& reader)
{
    return reader.node + " cannot be opened for reading and writing (" +
           std::strerror(reader.openError) +
           "). Install the udev rule that grants the user at the seat access to the reader:\n"
           "  sudo cp 70-rfid-reader.rules /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload && sudo udevadm trigger\n"
           "(the rule ships in the library package and in packaging/ of the sources)";
}

std::optional<ReaderInfo> findReader(const std::vector<ReaderInfo>& readers,
                                     const std::string& selector)
{
    for (const ReaderInfo& reader : readers) {
        if (selector == std::to_string(reader.position) || selector == reader.node ||
            "/dev/" + selector == reader.node || selector == reader.syspath ||
            (reader.serial && selector == *reader.serial))
            return reader;
    }
    // A sysfs path given without /sys.
    for (const ReaderInfo& reader : readers)
        if ("/sys" + selector == reader.syspath) return reader;
    return std::nullopt;
}

}  // namespace corvanectl
