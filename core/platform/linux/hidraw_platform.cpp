#include "hidraw_platform.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace reader::platform {
namespace {

// Windows' "insufficient buffer" answer to a size query: a size query is
// expected to fail, so the portable code never tests it.
constexpr int kInsufficientBuffer = ENOBUFS;

struct UdevDeviceDeleter {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using UdevDevice = std::unique_ptr<udev_device, UdevDeviceDeleter>;

struct UdevEnumerateDeleter {
    void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};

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

}  // namespace

// Reads what the search needs of a hidraw node from its udev device and
// the parents udev hands out with it (no further udev devices are made).
bool HidrawPlatform::readInterface(udev_device* device, Interface& record)
{
    const char* node = udev_device_get_devnode(device);
    if (!node) return false;
    record.node = node;
    record.details.node = node;
    udev_device* hid = hidParent(device);
    if (hid) {
        record.hidSyspath = udev_device_get_syspath(hid);
        unsigned bus = 0, vendor = 0, product = 0;
        const char* hidId = udev_device_get_property_value(hid, "HID_ID");
        if (hidId && std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3) {
            record.hasHidId = true;
            record.vendorId = uint16_t(vendor);
            record.productId = uint16_t(product);
        }
    }
    // The release number, serial and port path come from the USB device,
    // where there is one.
    if (udev_device* usb = usbDeviceAbove(hid)) {
        if (const char* bcd = udev_device_get_sysattr_value(usb, "bcdDevice"))
            record.bcdDevice = uint16_t(std::strtoul(bcd, nullptr, 16));
        if (const char* serial = udev_device_get_sysattr_value(usb, "serial")) {
            record.details.serial = serial;
            record.details.hasSerial = true;
        }
        if (const char* name = udev_device_get_sysname(usb)) record.details.usbPath = name;
    }
    return true;
}

HidrawPlatform::~HidrawPlatform()
{
    for (auto& [handle, device] : handles_)
        if (device.fd >= 0) ::close(device.fd);
    if (udev_) udev_unref(udev_);
}

// Each thread reads the error of its own last call. Kept in a map, not in
// thread-local storage: the libraries are loaded with dlopen, and the leak
// checker of the sanitized build cannot walk a loaded library's dynamic
// thread-local blocks.
bool HidrawPlatform::fail(int error)
{
    const std::lock_guard hold(errorLock_);
    lastErrors_[std::this_thread::get_id()] = uint32_t(error);
    return false;
}

uint32_t HidrawPlatform::lastError()
{
    const std::lock_guard hold(errorLock_);
    const auto it = lastErrors_.find(std::this_thread::get_id());
    return it == lastErrors_.end() ? 0 : it->second;
}

ErrorMeaning HidrawPlatform::meaningOf(uint32_t error)
{
    if (error == EACCES || error == EPERM) return ErrorMeaning::AccessDenied;
    if (error == ENODEV || error == ENOENT || error == ENXIO) return ErrorMeaning::DeviceGone;
    return ErrorMeaning::Other;
}

int HidrawPlatform::descriptorOf(Handle handle)
{
    const std::lock_guard hold(lock_);
    const OpenDevice* open = find(handle);
    if (!open || open->fd < 0) {
        fail(EBADF);
        return -1;
    }
    return open->fd;
}

udev* HidrawPlatform::context()
{
    if (!udev_) udev_ = udev_new();
    return udev_;
}

const HidrawPlatform::Interface* HidrawPlatform::interfaceAt(const std::string& syspath)
{
    const auto known = interfaces_.find(syspath);
    if (known != interfaces_.end()) return &known->second;
    // A path that was not enumerated (or enumerated before the last
    // search) is read afresh.
    udev* ctx = context();
    UdevDevice device(ctx ? udev_device_new_from_syspath(ctx, syspath.c_str()) : nullptr);
    Interface record;
    if (!device || !readInterface(device.get(), record)) return nullptr;
    return &interfaces_.insert_or_assign(syspath, std::move(record)).first->second;
}

const HidrawPlatform::OpenDevice* HidrawPlatform::find(Handle handle)
{
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : &it->second;
}

DeviceInfoSet HidrawPlatform::getClassDevs(const Guid&, uint32_t)
{
    const std::lock_guard hold(lock_);
    udev* ctx = context();
    if (!ctx) {
        fail(errno ? errno : ENOMEM);
        return kInvalidDeviceInfoSet;
    }
    std::unique_ptr<udev_enumerate, UdevEnumerateDeleter> enumerate(udev_enumerate_new(ctx));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        fail(errno ? errno : EIO);
        return kInvalidDeviceInfoSet;
    }

    // One pass: each node's udev device is made once, and everything the
    // search asks of it later is read from it now.
    std::vector<std::string> paths;
    interfaces_.clear();
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        const char* syspath = udev_list_entry_get_name(entry);
        UdevDevice device(udev_device_new_from_syspath(ctx, syspath));
        if (!device) continue;
        // Whether udev has finished with a node is not asked: nodes made
        // without udev (umockdev's among them) are never marked finished,
        // and a node not yet accessible fails at its opening like any other.
        Interface record;
        if (!readInterface(device.get(), record)) continue;
        paths.emplace_back(syspath);
        interfaces_.insert_or_assign(syspath, std::move(record));
    }
    const DeviceInfoSet set = nextId_++;
    sets_.emplace(set, std::move(paths));
    return set;
}

bool HidrawPlatform::enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                                          DeviceInterfaceData& data)
{
    const std::lock_guard hold(lock_);
    const auto it = sets_.find(set);
    if (it == sets_.end()) return fail(EBADF);
    if (data.cbSize != kDeviceInterfaceDataSize) return fail(EINVAL);
    if (index >= it->second.size()) return fail(int(kErrorNoMoreItems));
    data.interfaceClassGuid = guid;
    data.flags = kInterfaceActive;
    data.reserved = uintptr_t(index) + 1;
    return true;
}

bool HidrawPlatform::getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data,
                                              void* record, uint32_t recordSize,
                                              uint32_t* requiredSize)
{
    const std::lock_guard hold(lock_);
    const auto it = sets_.find(set);
    if (it == sets_.end()) return fail(EBADF);
    if (data.reserved == 0 || data.reserved > it->second.size()) return fail(EINVAL);
    const std::string& path = it->second[data.reserved - 1];
    const size_t needed = kDetailPathOffset + path.size() + 1;
    if (requiredSize) *requiredSize = uint32_t(needed);
    if (!record) return fail(kInsufficientBuffer);
    uint32_t cbSize = 0;
    std::memcpy(&cbSize, record, sizeof cbSize);
    if (cbSize != kDetailRecordFixedSize) return fail(EINVAL);
    if (recordSize < needed) return fail(kInsufficientBuffer);
    std::memcpy(static_cast<char*>(record) + kDetailPathOffset, path.c_str(), path.size() + 1);
    return true;
}

void HidrawPlatform::destroyDeviceInfoList(DeviceInfoSet set)
{
    const std::lock_guard hold(lock_);
    sets_.erase(set);
}

void* HidrawPlatform::allocate(size_t size)
{
    return std::malloc(size);
}

void HidrawPlatform::release(void* memory)
{
    std::free(memory);
}

Handle HidrawPlatform::createFile(const char* path, uint32_t access, uint32_t, uint32_t, uint32_t)
{
    const std::lock_guard hold(lock_);
    const Interface* record = path ? interfaceAt(path) : nullptr;
    if (!record) {
        fail(ENODEV);
        return kInvalidHandle;
    }
    OpenDevice open{path, -1};
    if (access != kAccessNone) {
        // Feature transfers are synchronous ioctls; the node is opened
        // blocking whatever flags the caller passed.
        open.fd = ::open(record->node.c_str(), O_RDWR | O_CLOEXEC);
        if (open.fd < 0) {
            fail(errno);
            return kInvalidHandle;
        }
    }
    const Handle handle = nextId_++;
    handles_.emplace(handle, std::move(open));
    return handle;
}

void HidrawPlatform::closeHandle(Handle handle)
{
    const std::lock_guard hold(lock_);
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return;
    if (it->second.fd >= 0) ::close(it->second.fd);
    handles_.erase(it);
}

bool HidrawPlatform::getAttributes(Handle handle, HiddAttributes& attributes)
{
    const std::lock_guard hold(lock_);
    const OpenDevice* open = find(handle);
    if (!open) return fail(EBADF);
    const Interface* record = interfaceAt(open->syspath);
    if (!record || !record->hasHidId) return fail(ENODEV);
    attributes.size = sizeof(HiddAttributes);
    attributes.vendorId = record->vendorId;
    attributes.productId = record->productId;
    attributes.versionNumber = record->bcdDevice;
    return true;
}

bool HidrawPlatform::getPreparsedData(Handle handle, PreparsedData& data)
{
    const std::lock_guard hold(lock_);
    const OpenDevice* open = find(handle);
    if (!open) return fail(EBADF);
    const Interface* record = interfaceAt(open->syspath);
    if (!record || record->hidSyspath.empty()) return fail(ENODEV);

    // The descriptor is binary: read the attribute file, not udev's text value.
    const std::string path = record->hidSyspath + "/report_descriptor";
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail(errno ? errno : EIO);
    const std::vector<uint8_t> descriptor((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    const auto lengths = parseReportLengths(descriptor);
    if (!lengths) return fail(EINVAL);
    data = nextId_++;
    preparsed_.emplace(data, *lengths);
    return true;
}

bool HidrawPlatform::getCaps(PreparsedData data, HidpCaps& caps)
{
    const std::lock_guard hold(lock_);
    const auto it = preparsed_.find(data);
    if (it == preparsed_.end()) return fail(EINVAL);
    caps = HidpCaps{};
    caps.usage = it->second.usage;
    caps.usagePage = it->second.usagePage;
    caps.inputReportByteLength = it->second.input;
    caps.outputReportByteLength = it->second.output;
    caps.featureReportByteLength = it->second.feature;
    return true;
}

void HidrawPlatform::freePreparsedData(PreparsedData data)
{
    const std::lock_guard hold(lock_);
    preparsed_.erase(data);
}

bool HidrawPlatform::setFeature(Handle handle, const uint8_t* report, uint32_t length)
{
    const int fd = descriptorOf(handle);
    if (fd < 0) return false;
    const int count = ::ioctl(fd, HIDIOCSFEATURE(length), report);
    if (count < 0) return fail(errno);
    // A report that did not go out whole is a failed transfer: the reader
    // may have taken a cut-off request.
    if (uint32_t(count) < length) return fail(EIO);
    return true;
}

bool HidrawPlatform::getFeature(Handle handle, uint8_t* report, uint32_t length)
{
    const int fd = descriptorOf(handle);
    if (fd < 0) return false;
    const int count = ::ioctl(fd, HIDIOCGFEATURE(length), report);
    if (count < 0) return fail(errno);
    // A short report is padded with zeros, as a full-length read would be:
    // what stood in the buffer before must not pass for part of the answer.
    if (uint32_t(count) < length) std::memset(report + count, 0, length - uint32_t(count));
    return true;
}

void HidrawPlatform::sleep(uint32_t milliseconds)
{
    timespec remaining{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&remaining, &remaining) < 0 && errno == EINTR) {
    }
}

bool HidrawPlatform::getInterfaceDetails(const char* path, InterfaceDetails& details)
{
    const std::lock_guard hold(lock_);
    const Interface* record = path ? interfaceAt(path) : nullptr;
    if (!record) return fail(ENODEV);
    details = record->details;
    return true;
}

}  // namespace reader::platform
