#include "hidraw_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "hidraw_device.h"
#include "report_descriptor.h"
#include "sysfs_files.h"
#include "sysfs_tree.h"
#include "udev_hotplug.h"

namespace reader::platform {
namespace {

using sysfs::attributeText;
using sysfs::HidId;
using sysfs::lastComponent;
using sysfs::parentOf;
using sysfs::readSmallFile;

// A report descriptor is at most 4096 bytes (HID_MAX_DESCRIPTOR_SIZE); a
// uevent file is a few hundred.
constexpr size_t kMostBytesRead = 4096;

Error stageError(int error)
{
    return Error{Failure::OpenFailed, error};
}

// Each interface's HID device and USB device are found from its hidraw
// node's sysfs path (sysfs_tree.h), and read as plain files: no udev
// device is made per interface.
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
            const std::string hid = sysfs::hidDeviceOf(path);
            const std::optional<std::string> uevent = readSmallFile(hid + "/uevent", kMostBytesRead);
            const std::optional<HidId> id = uevent ? sysfs::hidIdFromUevent(*uevent) : std::nullopt;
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
        if (ids.bus == sysfs::kBusUsb) {
            const std::string usb = sysfs::usbDeviceOf(hid);
            if (const auto bcd = attributeText(usb + "/bcdDevice"))
                record.release = uint16_t(std::strtoul(bcd->c_str(), nullptr, 16));
            record.serial = attributeText(usb + "/serial");
            record.usbPath = lastComponent(usb);
        }

        const std::optional<std::string> descriptor = readSmallFile(hid + "/report_descriptor", kMostBytesRead);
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
    // The class folder lists every hidraw device: no udev database is
    // asked, so nodes made without udev (umockdev's among them) are listed
    // too, and a node not yet accessible fails at its opening like any other.
    sysfs::ClassDevices hidraw = sysfs_.hidrawDevices();
    // Without the class folder no hidraw device was ever made.
    if (hidraw.error && hidraw.error != ENOENT) return Error{Failure::NoDeviceList, hidraw.error};
    return std::unique_ptr<InterfaceList>(std::make_unique<HidrawList>(std::move(hidraw.paths), filter));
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

// The keyboard interface is another interface of the reader's USB device,
// whose HID device made an input device.
Result<std::optional<KeyboardInterface>> HidrawPlatform::keyboardInterface(const std::string& path)
{
    const std::optional<sysfs::UsbDevice> usb = sysfs::usbDeviceAt(sysfs::usbDeviceOf(sysfs::hidDeviceOf(path)));
    if (!usb) {
        // Gone, or not on USB: a reader without a USB device has no
        // keyboard interface of its own.
        if (::access(path.c_str(), F_OK) != 0) return errorFromErrno(ENODEV, Failure::Gone, path);
        return std::optional<KeyboardInterface>();
    }
    for (const sysfs::DeviceNode& event : usb->eventNodes()) {
        if (!typesCardNumbers(event.path)) continue;
        return std::optional<KeyboardInterface>(KeyboardInterface{event.path, event.node});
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
