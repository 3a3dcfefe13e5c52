// The HID platform operations the reader libraries need, as one interface.
//
// The portable code (device search, transport, commands) talks to the host
// only through HidPlatform, so the same code runs over the Linux hidraw
// backend and over the scripted fake used by unit tests. The operations
// mirror the device-setup and HID class calls the libraries were designed
// around: an enumerated set of HID interfaces, a detail record with a device
// path, a probe handle for attributes and capabilities, and feature reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reader::platform {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

// The HID interface class, reported the same on every platform so that the
// trace reads alike everywhere.
inline constexpr Guid kHidInterfaceClass{
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// One enumerated interface. cbSize is set by the caller before each query.
struct DeviceInterfaceData {
    uint32_t cbSize = 0;
    Guid interfaceClassGuid;
    uint32_t flags = 0;
    uintptr_t reserved = 0;  // the backend's own reference to the interface
};
inline constexpr uint32_t kDeviceInterfaceDataSize = 28;  // as a 32-bit build sizes it
inline constexpr uint32_t kInterfaceActive = 0x1;

// Detail record: a 32-bit cbSize followed by the NUL-terminated device path.
// The caller allocates RequiredSize bytes and sets cbSize to the fixed part.
inline constexpr uint32_t kDetailRecordFixedSize = 6;
inline constexpr size_t kDetailPathOffset = 4;

struct HiddAttributes {
    uint32_t size = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
};

struct HidpCaps {
    uint16_t usage = 0;
    uint16_t usagePage = 0;
    uint16_t inputReportByteLength = 0;
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
};

using Handle = intptr_t;
inline constexpr Handle kInvalidHandle = -1;

using DeviceInfoSet = intptr_t;
inline constexpr DeviceInfoSet kInvalidDeviceInfoSet = -1;

using PreparsedData = intptr_t;
inline constexpr PreparsedData kNoPreparsedData = 0;

// Access and sharing values passed to createFile.
inline constexpr uint32_t kAccessNone = 0;
inline constexpr uint32_t kGenericReadWrite = 0xC0000000;
inline constexpr uint32_t kShareReadWrite = 3;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kFlagsNone = 0;
inline constexpr uint32_t kFlagOverlappedNormal = 0x40000080;

// Enumeration flags: present devices that expose a device interface.
inline constexpr uint32_t kPresentInterfaces = 0x12;

// The error that ends an enumeration; other last-error values are the
// backend's own (errno on Linux).
inline constexpr uint32_t kErrorNoMoreItems = 259;

// What a listing shows of an interface beyond what the search reads.
struct InterfaceDetails {
    std::string node;     // the device node, "/dev/hidraw3"
    std::string serial;   // the USB serial number, when hasSerial
    bool hasSerial = false;
    std::string usbPath;  // the USB bus and port path, "1-2.4"; empty when not on USB
};

// What a last error means, as far as the portable code needs to know.
enum class ErrorMeaning { Other, AccessDenied, DeviceGone };

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    virtual Guid hidGuid() = 0;
    // A set of the present HID interfaces, or kInvalidDeviceInfoSet.
    virtual DeviceInfoSet getClassDevs(const Guid& guid, uint32_t flags) = 0;
    // Fills data for the interface at index; false with lastError() ==
    // kErrorNoMoreItems past the last one.
    virtual bool enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                                      DeviceInterfaceData& data) = 0;
    // Without a record: stores the record size it needs in requiredSize.
    // With one: writes the device path behind the record's cbSize.
    virtual bool getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data,
                                          void* record, uint32_t recordSize,
                                          uint32_t* requiredSize) = 0;
    virtual void destroyDeviceInfoList(DeviceInfoSet set) = 0;

    // Memory for detail records; null when there is none.
    virtual void* allocate(size_t size) = 0;
    virtual void release(void* memory) = 0;

    // access kAccessNone gives a probe handle, good for attributes and
    // capabilities only; kGenericReadWrite opens the device for transfers.
    virtual Handle createFile(const char* path, uint32_t access, uint32_t share,
                              uint32_t disposition, uint32_t flags) = 0;
    virtual void closeHandle(Handle handle) = 0;

    virtual bool getAttributes(Handle handle, HiddAttributes& attributes) = 0;
    virtual bool getPreparsedData(Handle handle, PreparsedData& data) = 0;
    virtual bool getCaps(PreparsedData data, HidpCaps& caps) = 0;
    virtual void freePreparsedData(PreparsedData data) = 0;

    // The report id is report[0]; length bytes are sent or read.
    virtual bool setFeature(Handle handle, const uint8_t* report, uint32_t length) = 0;
    virtual bool getFeature(Handle handle, uint8_t* report, uint32_t length) = 0;

    virtual void sleep(uint32_t milliseconds) = 0;
    virtual uint32_t lastError() = 0;

    // Added for listing readers; backends without them list less.
    // Node, serial and USB path of the interface at a device path.
    virtual bool getInterfaceDetails(const char* /*path*/, InterfaceDetails& /*details*/)
    {
        return false;
    }
    // What a last error of this backend means.
    virtual ErrorMeaning meaningOf(uint32_t /*error*/) { return ErrorMeaning::Other; }
};

}  // namespace reader::platform
