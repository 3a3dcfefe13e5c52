#include "hidraw_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "hidraw_device.h"
#include "report_descriptor.h"
#include "udev_hotplug.h"

namespace reader::platform {
namespace {

// A report descriptor is at most 4096 bytes (HID_MAX_DESCRIPTOR_SIZE); a
// uevent file is a few hundred.
constexpr size_t kMostBytesRead = 4096;

// A small sysfs file, whole; nullopt when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content(kMostBytesRead, '\0');
    size_t filled = 0;
    for (;;) {
        const ssize_t count = ::read(fd, content.data() + filled, content.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        filled += size_t(count);
        if (filled == content.size()) break;
    }
    ::close(fd);
    content.resize(filled);
    return content;
}

// The HID_ID of a HID device's uevent: "HID_ID=0003:0000FFFF:00000035".
struct HidId {
    uint16_t bus = 0;
    uint16_t vendor = 0;
    uint16_t product = 0;
};
constexpr uint16_t kBusUsb = 0x03;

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

// The folder a sysfs path stands in.
std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A sysfs attribute's text without its line end.
std::optional<std::string> attributeText(const std::string& path)
{
    auto text = readSmallFile(path);
    if (text) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\0')) text->pop_back();
    }
    return text;
}

Error stageError(int error)
{
    return Error{Failure::OpenFailed, error};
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

// The sysfs paths of the hidraw devices there are now, in udev's order.
// The class folder lists them all: no udev database is asked, so nodes
// made without udev (umockdev's among them) are listed too, and a node not
// yet accessible fails at its opening like any other.
Result<std::vector<std::string>> hidrawDevicePaths()
{
    constexpr const char* kClass = "/sys/class/hidraw";
    std::vector<std::string> paths;
    DIR* folder = ::opendir(kClass);
    if (!folder) {
        // Without the class folder no hidraw device was ever made.
        if (errno == ENOENT) return paths;
        return Error{Failure::NoDeviceList, errno};
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        char target[PATH_MAX];
        const std::string link = std::string(kClass) + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;  // gone since it was listed
        paths.push_back(resolvedLink(kClass, std::string(target, size_t(length))));
    }
    ::closedir(folder);
    std::sort(paths.begin(), paths.end(), beforeInSysfsOrder);
    return paths;
}

// The kernel lays a hidraw node out below its HID device, and a HID
// device on USB below its USB interface and device:
//   .../usb1/1-2/1-2:1.0/0003:FFFF:0035.0001/hidraw/hidraw0
// so each of them is found from the node's sysfs path, and read as plain
// files: no udev device is made per interface.
class HidrawList final : public InterfaceList {
public:
    HidrawList(std::vector<std::string> paths, const InterfaceFilter& filter)
        : paths_(std::move(paths)), filter_(filter)
    {
    }

    std::optional<InterfaceRecord> next() override
    {
        const bool filtering = filter_.vendorId || filter_.productId;
        while (position_ < paths_.size()) {
            const uint32_t index = uint32_t(position_);
            const std::string& path = paths_[position_++];
            // The ids decide first: an interface of another device costs
            // one small read.
            const std::string hid = parentOf(parentOf(path));
            const std::optional<std::string> uevent = readSmallFile(hid + "/uevent");
            const std::optional<HidId> id = uevent ? hidIdFromUevent(*uevent) : std::nullopt;
            if (filtering && (!id || !filter_.admits(id->vendor, id->product))) continue;
            // A node that went away since it was listed is no longer there.
            if (!uevent && ::access(path.c_str(), F_OK) != 0) continue;
            return read(index, path, hid, id);
        }
        return std::nullopt;
    }

private:
    static InterfaceRecord read(uint32_t index, const std::string& path, const std::string& hid,
                                const std::optional<HidId>& id)
    {
        InterfaceRecord record;
        record.index = index;
        record.path = path;
        // The kernel names a hidraw node after its device.
        record.node = "/dev/" + lastComponent(path);
        if (!id) {
            record.attributes = stageError(ENODEV);
            return record;
        }
        const HidId ids = *id;
        record.vendorId = ids.vendor;
        record.productId = ids.product;
        // The release number, serial and port path come from the USB device,
        // where there is one.
        if (ids.bus == kBusUsb) {
            const std::string usb = parentOf(parentOf(hid));
            if (const auto bcd = attributeText(usb + "/bcdDevice"))
                record.release = uint16_t(std::strtoul(bcd->c_str(), nullptr, 16));
            record.serial = attributeText(usb + "/serial");
            record.usbPath = lastComponent(usb);
        }

        const std::optional<std::string> descriptor = readSmallFile(hid + "/report_descriptor");
        if (!descriptor) {
            record.capabilities = stageError(errno ? errno : EIO);
            return record;
        }
        const auto lengths = parseReportLengths(
            {reinterpret_cast<const uint8_t*>(descriptor->data()), descriptor->size()});
        if (!lengths) {
            record.capabilities = stageError(EINVAL);
            return record;
        }
        record.usagePage = lengths->usagePage;
        record.usage = lengths->usage;
        record.inputReportLength = lengths->input;
        record.outputReportLength = lengths->output;
        record.featureReportLength = lengths->feature;
        return record;
    }

    std::vector<std::string> paths_;
    InterfaceFilter filter_;
    size_t position_ = 0;
};

// The event devices there are now, by sysfs path, in udev's order; an
// empty list where no input device was ever made.
std::vector<std::string> eventDevicePaths()
{
    constexpr const char* kClass = "/sys/class/input";
    std::vector<std::string> paths;
    DIR* folder = ::opendir(kClass);
    if (!folder) return paths;
    while (const dirent* entry = ::readdir(folder)) {
        // The class also holds the input devices (input5) above the
        // event devices (event5), and mouse and joystick nodes.
        if (!std::string_view(entry->d_name).starts_with("event")) continue;
        char target[PATH_MAX];
        const std::string link = std::string(kClass) + "/" + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        paths.push_back(resolvedLink(kClass, std::string(target, size_t(length))));
    }
    ::closedir(folder);
    std::sort(paths.begin(), paths.end(), beforeInSysfsOrder);
    return paths;
}

// Whether the input device above an event device can type a card number:
// the digit keys and Enter are among its keys. A reader's other input
// devices type none of them, though a consumer control sends key events
// too (its volume keys).
bool typesCardNumbers(const std::string& eventPath)
{
    // capabilities/key: words of hexadecimal, the lowest keys in the last;
    // KEY_1 (2) to KEY_0 (11) and KEY_ENTER (28) are in it on any kernel.
    constexpr unsigned long kDigitKeys = ((1UL << 10) - 1) << 2;
    constexpr unsigned long kEnterKey = 1UL << 28;
    constexpr unsigned long kCardKeys = kDigitKeys | kEnterKey;
    const auto keys = attributeText(parentOf(eventPath) + "/capabilities/key");
    if (!keys) return false;
    const size_t lastWord = keys->find_last_of(' ');
    const char* lowest = keys->c_str() + (lastWord == std::string::npos ? 0 : lastWord + 1);
    return (std::strtoul(lowest, nullptr, 16) & kCardKeys) == kCardKeys;
}

}  // namespace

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

Error errorFromErrno(int error, Failure otherwise, std::string subject)
{
    Failure failure = otherwise;
    if (error == EACCES || error == EPERM) failure = Failure::AccessDenied;
    else if (error == ENODEV || error == ENOENT || error == ENXIO) failure = Failure::Gone;
    else if (error == ENOMEM) failure = Failure::OutOfMemory;
    return Error{failure, error, std::move(subject)};
}

Result<std::unique_ptr<InterfaceList>> HidrawPlatform::listInterfaces(const InterfaceFilter& filter)
{
    auto paths = hidrawDevicePaths();
    if (!paths) return paths.error();
    return std::unique_ptr<InterfaceList>(std::make_unique<HidrawList>(std::move(*paths), filter));
}

Result<std::unique_ptr<Device>> HidrawPlatform::open(const std::string& path)
{
    // A device path is the hidraw device's sysfs path; its node is named
    // after it. A node is taken as it is.
    std::string node = path;
    if (!path.starts_with("/dev/")) {
        // The device must still be there: a node of the same name may
        // belong to a reader plugged in since.
        if (::access(path.c_str(), F_OK) != 0) return errorFromErrno(ENODEV, Failure::Gone);
        node = "/dev/" + path.substr(path.rfind('/') + 1);
    }
    // Feature transfers are synchronous ioctls: the node is opened blocking.
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errorFromErrno(errno, Failure::OpenFailed);
    return std::unique_ptr<Device>(std::make_unique<HidrawDevice>(fd));
}

int HidrawPlatform::closedDeviceError() const
{
    return EBADF;
}

Result<std::unique_ptr<HotplugWatch>> HidrawPlatform::watch()
{
    return watchHidraw();
}

// A hidraw node sits four levels below its USB device
// (.../1-2/1-2:1.0/0003:FFFF:0035.0001/hidraw/hidraw0), an event device
// below another interface of the same device
// (.../1-2/1-2:1.1/0003:FFFF:0035.0002/input/input7/event4).
Result<std::optional<KeyboardInterface>> HidrawPlatform::keyboardInterface(const std::string& path)
{
    const std::string usb = parentOf(parentOf(parentOf(parentOf(path))));
    if (usb.empty() || ::access((usb + "/idVendor").c_str(), F_OK) != 0) {
        // Gone, or not on USB: a reader without a USB device has no
        // keyboard interface of its own.
        if (::access(path.c_str(), F_OK) != 0) return errorFromErrno(ENODEV, Failure::Gone, path);
        return std::optional<KeyboardInterface>();
    }
    for (const std::string& event : eventDevicePaths()) {
        if (!event.starts_with(usb + "/") || !typesCardNumbers(event)) continue;
        return std::optional<KeyboardInterface>(KeyboardInterface{event, "/dev/input/" + lastComponent(event)});
    }
    return std::optional<KeyboardInterface>();
}

void HidrawPlatform::sleep(uint32_t milliseconds)
{
    timespec remaining{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&remaining, &remaining) < 0 && errno == EINTR) {
    }
}

uint64_t HidrawPlatform::nowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

}  // namespace reader::platform
