// HID platform over the Windows device-setup API (SetupAPI), the HID class
// library (HID.DLL) and kernel calls: each operation is the one call of the
// same name, with the values the portable code passes.
//
// Records differ from their native forms only in size: the portable code
// sizes SP_DEVICE_INTERFACE_DATA (28) and the detail record (6) as a 32-bit
// build does, and this backend gives the native calls the sizes of the build
// it is compiled in. A detail record is passed to SetupAPI as it is, so a
// device path is the record's wide (UTF-16) DevicePath: createFile takes the
// address behind the record's cbSize and hands it to CreateFileW.
//
// Last errors are GetLastError() values, taken right after the call that
// failed. One instance serves one thread at a time: each library reaches its
// instance only under the lock its exports hold.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

class SetupApiPlatform final : public HidPlatform {
public:
    Guid hidGuid() override;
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
    // Keeps the failed call's GetLastError() for lastError().
    bool failed();

    uint32_t lastError_ = 0;
};

}  // namespace reader::platform
