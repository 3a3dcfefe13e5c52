// HID platform over Linux hidraw: interfaces come from udev's "hidraw"
// subsystem, attributes and report lengths from sysfs (so probing needs no
// access to the device node), feature reports from HIDIOCSFEATURE and
// HIDIOCGFEATURE on the opened node. Last errors are errno values.
//
// One instance serves several threads: its maps, counters and udev context
// are used under its lock, and the transfers and sleeps run outside it, so
// readers opened through one instance work in parallel. The last error is
// each thread's own.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hid_platform.h"
#include "report_descriptor.h"

struct udev;
struct udev_device;

namespace reader::platform {

class HidrawPlatform final : public HidPlatform {
public:
    HidrawPlatform() = default;
    ~HidrawPlatform() override;
    HidrawPlatform(const HidrawPlatform&) = delete;
    HidrawPlatform& operator=(const HidrawPlatform&) = delete;

    Guid hidGuid() override { return kHidInterfaceClass; }
    DeviceInfoSet getClassDevs(const Guid& guid, uint32_t flags) override;
    bool enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                              DeviceInterfaceData& data) override;
    bool getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data, void* record,
                                  uint32_t recordSize, uint32_t* requiredSize) override;
    void destroyDeviceInfoList(DeviceInfoSet set) override;
    void* allocate(size_t size) override;
    void release(void* memory) override;
    Handle createFile(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                      uint32_t flags) override;
    void closeHandle(Handle handle) override;
    bool getAttributes(Handle handle, HiddAttributes& attributes) override;
    bool getPreparsedData(Handle handle, PreparsedData& data) override;
    bool getCaps(PreparsedData data, HidpCaps& caps) override;
    void freePreparsedData(PreparsedData data) override;
    bool setFeature(Handle handle, const uint8_t* report, uint32_t length) override;
    bool getFeature(Handle handle, uint8_t* report, uint32_t length) override;
    void sleep(uint32_t milliseconds) override;
    uint32_t lastError() override;
    bool getInterfaceDetails(const char* path, InterfaceDetails& details) override;
    ErrorMeaning meaningOf(uint32_t error) override;

private:
    // Everything the search and a listing ask of one hidraw node, read
    // from one udev device when the interfaces are enumerated.
    struct Interface {
        std::string node;
        std::string hidSyspath;  // the HID device above the node: its report descriptor
        bool hasHidId = false;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        uint16_t bcdDevice = 0;
        InterfaceDetails details;
    };
    struct OpenDevice {
        std::string syspath;  // of the hidraw device
        int fd = -1;          // -1 for a probe handle
    };
    static bool readInterface(udev_device* device, Interface& record);
    // The record of an enumerated interface, else one read now.
    const Interface* interfaceAt(const std::string& syspath);

    bool fail(int error);
    struct udev* context();
    // The descriptor of an open handle, -1 with the error set when none.
    int descriptorOf(Handle handle);
    const OpenDevice* find(Handle handle);

    struct udev* udev_ = nullptr;
    // A device path is the sysfs path of the hidraw device.
    std::map<DeviceInfoSet, std::vector<std::string>> sets_;
    // Records of the interfaces of the last enumeration, by sysfs path.
    std::map<std::string, Interface> interfaces_;
    std::map<Handle, OpenDevice> handles_;
    std::map<PreparsedData, ReportLengths> preparsed_;
    intptr_t nextId_ = 1;
    std::mutex lock_;
};

}  // namespace reader::platform
