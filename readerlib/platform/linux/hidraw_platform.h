// HID platform over Linux hidraw: interfaces come from udev's "hidraw"
// subsystem, attributes and report lengths from sysfs (so probing needs no
// access to the device node), feature reports from HIDIOCSFEATURE and
// HIDIOCGFEATURE on the opened node. Last errors are errno values.
//
// One instance serves one thread at a time (its maps, counters and udev
// context are unguarded): each library reaches its instance only under the
// lock its exports hold.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hid_platform.h"
#include "report_descriptor.h"

struct udev;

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
    uint32_t lastError() override { return lastError_; }

private:
    struct OpenDevice {
        std::string syspath;  // of the hidraw device
        int fd = -1;          // -1 for a probe handle
    };

    bool fail(int error);
    struct udev* context();
    const OpenDevice* find(Handle handle);

    struct udev* udev_ = nullptr;
    // A device path is the sysfs path of the hidraw device.
    std::map<DeviceInfoSet, std::vector<std::string>> sets_;
    std::map<Handle, OpenDevice> handles_;
    std::map<PreparsedData, ReportLengths> preparsed_;
    intptr_t nextId_ = 1;
    uint32_t lastError_ = 0;
};

}  // namespace reader::platform
