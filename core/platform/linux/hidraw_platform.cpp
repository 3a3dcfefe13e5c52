#include "hidraw_platform.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <cerrno>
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
#include "udev_handles.h"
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

struct Ids {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// HID_ID=0003:0000FFFF:00000035 of a HID device's uevent text.
std::optional<Ids> idsFromUevent(std::string_view uevent)
{
    constexpr std::string_view kKey = "HID_ID=";
    size_t at = uevent.starts_with(kKey) ? 0 : uevent.find("\n" + std::string(kKey));
    if (at == std::string_view::npos) return std::nullopt;
    if (at != 0) ++at;
    unsigned bus = 0, vendor = 0, product = 0;
    const std::string line(uevent.substr(at + kKey.size(), uevent.find('\n', at) - at - kKey.size()));
    if (std::sscanf(line.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) return std::nullopt;
    return Ids{uint16_t(vendor), uint16_t(product)};
}

// The HID device above a hidraw node; owned by the child.
udev_device* hidParent(udev_device* hidraw)
{
    return udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
}

// The USB device a HID device belongs to, if it is on USB: the parent of
// its USB interface. Walking up by subsystem alone, without asking each
// parent its device type, spares reading the interface's uevent file.
udev_device* usbDeviceAbove(udev_device* hid)
{
    udev_device* interface = hid ? udev_device_get_parent(hid) : nullptr;
    const char* subsystem = interface ? udev_device_get_subsystem(interface) : nullptr;
    if (!subsystem || std::strcmp(subsystem, "usb") != 0) return nullptr;
    udev_device* usb = udev_device_get_parent(interface);
    subsystem = usb ? udev_device_get_subsystem(usb) : nullptr;
    return subsystem && std::strcmp(subsystem, "usb") == 0 ? usb : nullptr;
}

Error stageError(int error)
{
    return Error{Failure::OpenFailed, error};
}

class HidrawList final : public InterfaceList {
public:
    HidrawList(UdevContext context, std::vector<std::string> paths, const InterfaceFilter& filter)
        : context_(std::move(context)), paths_(std::move(paths)), filter_(filter)
    {
    }

    std::optional<InterfaceRecord> next() override
    {
        while (position_ < paths_.size()) {
            const uint32_t index = uint32_t(position_);
            const std::string& path = paths_[position_++];
            // The ids decide first, from the HID device's uevent: an
            // interface of another device costs one small read.
            const std::optional<std::string> uevent = readSmallFile(path + "/device/uevent");
            const std::optional<Ids> ids = uevent ? idsFromUevent(*uevent) : std::nullopt;
            const bool filtering = filter_.vendorId || filter_.productId;
            if (filtering && ids && !filter_.admits(ids->vendor, ids->product)) continue;

            std::optional<InterfaceRecord> record = read(index, path, ids ? &*ids : nullptr);
            if (!record) continue;  // gone since it was listed
            if (filtering && (record->attributes || !filter_.admits(record->vendorId, record->productId)))
                continue;
            return record;
        }
        return std::nullopt;
    }

private:
    // Everything the search and a listing ask of one hidraw node.
    // ids: as read from the HID device's uevent, if they could be.
    std::optional<InterfaceRecord> read(uint32_t index, const std::string& path, const Ids* ids)
    {
        UdevDevice device(udev_device_new_from_syspath(context_.get(), path.c_str()));
        if (!device) return std::nullopt;
        const char* name = udev_device_get_sysname(device.get());
        if (!name) return std::nullopt;

        InterfaceRecord record;
        record.index = index;
        record.path = path;
        // The kernel names a hidraw node after its device; asking udev for
        // it would read the node's uevent as well.
        record.node = std::string("/dev/") + name;
        udev_device* hid = hidParent(device.get());
        if (ids) {
            record.vendorId = ids->vendor;
            record.productId = ids->product;
        } else if (const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr) {
            // A node without the device link: udev finds the HID device.
            const auto fromUdev = idsFromUevent(std::string("HID_ID=") + hidId);
            if (fromUdev) {
                record.vendorId = fromUdev->vendor;
                record.productId = fromUdev->product;
            } else {
                record.attributes = stageError(EINVAL);
            }
        } else {
            record.attributes = stageError(ENODEV);
        }
        // The release number, serial and port path come from the USB device,
        // where there is one.
        if (udev_device* usb = usbDeviceAbove(hid)) {
            if (const char* bcd = udev_device_get_sysattr_value(usb, "bcdDevice"))
                record.release = uint16_t(std::strtoul(bcd, nullptr, 16));
            if (const char* serial = udev_device_get_sysattr_value(usb, "serial")) record.serial = serial;
            if (const char* usbName = udev_device_get_sysname(usb)) record.usbPath = usbName;
        }
        if (record.attributes) return record;

        // The descriptor is binary: read the attribute file, not udev's text value.
        const std::optional<std::string> descriptor =
            hid ? readSmallFile(std::string(udev_device_get_syspath(hid)) + "/report_descriptor")
                : std::nullopt;
        if (!descriptor) {
            record.capabilities = stageError(hid ? (errno ? errno : EIO) : ENODEV);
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

    UdevContext context_;
    std::vector<std::string> paths_;
    InterfaceFilter filter_;
    size_t position_ = 0;
};

}  // namespace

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
    UdevContext context(udev_new());
    if (!context) return Error{Failure::NoDeviceList, errno ? errno : ENOMEM};
    UdevEnumerate enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return Error{Failure::NoDeviceList, errno ? errno : EIO};

    // Whether udev has finished with a node is not asked: nodes made
    // without udev (umockdev's among them) are never marked finished, and
    // a node not yet accessible fails at its opening like any other.
    std::vector<std::string> paths;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
        paths.emplace_back(udev_list_entry_get_name(entry));
    return std::unique_ptr<InterfaceList>(
        std::make_unique<HidrawList>(std::move(context), std::move(paths), filter));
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
