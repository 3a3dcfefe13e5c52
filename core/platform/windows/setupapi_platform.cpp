#include "setupapi_platform.h"

// windows.h first: the SetupAPI and HID headers rely on its types.
#include <windows.h>

#include <setupapi.h>
// MinGW-w64's HID header declares C functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace reader::platform {
namespace {

GUID toNative(const Guid& guid)
{
    GUID native{};
    native.Data1 = guid.data1;
    native.Data2 = guid.data2;
    native.Data3 = guid.data3;
    std::memcpy(native.Data4, guid.data4, sizeof native.Data4);
    return native;
}

Guid fromNative(const GUID& native)
{
    Guid guid;
    guid.data1 = uint32_t(native.Data1);
    guid.data2 = native.Data2;
    guid.data3 = native.Data3;
    std::memcpy(guid.data4, native.Data4, sizeof guid.data4);
    return guid;
}

// The portable record carries the 32-bit build's size; the native call
// wants this build's. Any other size goes through, for SetupAPI to refuse.
SP_DEVICE_INTERFACE_DATA toNative(const DeviceInterfaceData& data)
{
    SP_DEVICE_INTERFACE_DATA native{};
    native.cbSize =
        data.cbSize == kDeviceInterfaceDataSize ? DWORD(sizeof native) : DWORD(data.cbSize);
    native.InterfaceClassGuid = toNative(data.interfaceClassGuid);
    native.Flags = data.flags;
    native.Reserved = ULONG_PTR(data.reserved);
    return native;
}

HANDLE nativeHandle(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

HDEVINFO nativeSet(DeviceInfoSet set)
{
    return reinterpret_cast<HDEVINFO>(set);
}

PHIDP_PREPARSED_DATA nativePreparsed(PreparsedData data)
{
    return reinterpret_cast<PHIDP_PREPARSED_DATA>(data);
}

}  // namespace

bool SetupApiPlatform::failed()
{
    lastError_ = uint32_t(GetLastError());
    return false;
}

Guid SetupApiPlatform::hidGuid()
{
    GUID guid{};
    HidD_GetHidGuid(&guid);
    return fromNative(guid);
}

DeviceInfoSet SetupApiPlatform::getClassDevs(const Guid& guid, uint32_t flags)
{
    const GUID native = toNative(guid);
    const HDEVINFO set = SetupDiGetClassDevsW(&native, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) {
        failed();
        return kInvalidDeviceInfoSet;
    }
    return reinterpret_cast<DeviceInfoSet>(set);
}

bool SetupApiPlatform::enumDeviceInterfaces(DeviceInfoSet set, const Guid& guid, uint32_t index,
                                            DeviceInterfaceData& data)
{
    const GUID nativeGuid = toNative(guid);
    SP_DEVICE_INTERFACE_DATA native = toNative(data);
    if (!SetupDiEnumDeviceInterfaces(nativeSet(set), nullptr, &nativeGuid, index, &native))
        return failed();
    data.interfaceClassGuid = fromNative(native.InterfaceClassGuid);
    data.flags = native.Flags;
    data.reserved = uintptr_t(native.Reserved);
    return true;
}

bool SetupApiPlatform::getDeviceInterfaceDetail(DeviceInfoSet set, const DeviceInterfaceData& data,
                                                void* record, uint32_t recordSize,
                                                uint32_t* requiredSize)
{
    SP_DEVICE_INTERFACE_DATA native = toNative(data);
    auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(record);
    if (detail) {
        // The record's fixed part as this build sizes it (8 in a 64-bit
        // build); the path stands behind the 32-bit cbSize in both.
        static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) ==
                      kDetailPathOffset);
        DWORD cbSize = 0;
        std::memcpy(&cbSize, record, sizeof cbSize);
        if (cbSize == kDetailRecordFixedSize) cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        std::memcpy(record, &cbSize, sizeof cbSize);
    }
    DWORD size = 0;
    const BOOL succeeded = SetupDiGetDeviceInterfaceDetailW(
        nativeSet(set), &native, detail, recordSize, requiredSize ? &size : nullptr, nullptr);
    if (requiredSize) *requiredSize = uint32_t(size);
    return succeeded ? true : failed();
}

void SetupApiPlatform::destroyDeviceInfoList(DeviceInfoSet set)
{
    SetupDiDestroyDeviceInfoList(nativeSet(set));
}

void* SetupApiPlatform::allocate(size_t size)
{
    return std::malloc(size);
}

void SetupApiPlatform::release(void* memory)
{
    std::free(memory);
}

Handle SetupApiPlatform::createFile(const char* path, uint32_t access, uint32_t share,
                                    uint32_t disposition, uint32_t flags)
{
    // path is the DevicePath of a detail record that SetupAPI filled.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path), access, share, nullptr,
                                    disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failed();
        return kInvalidHandle;
    }
    return reinterpret_cast<Handle>(file);
}

void SetupApiPlatform::closeHandle(Handle handle)
{
    CloseHandle(nativeHandle(handle));
}

bool SetupApiPlatform::getAttributes(Handle handle, HiddAttributes& attributes)
{
    HIDD_ATTRIBUTES native{};
    native.Size = sizeof native;
    if (!HidD_GetAttributes(nativeHandle(handle), &native)) return failed();
    attributes.size = native.Size;
    attributes.vendorId = native.VendorID;
    attributes.productId = native.ProductID;
    attributes.versionNumber = native.VersionNumber;
    return true;
}

bool SetupApiPlatform::getPreparsedData(Handle handle, PreparsedData& data)
{
    PHIDP_PREPARSED_DATA native = nullptr;
    if (!HidD_GetPreparsedData(nativeHandle(handle), &native)) return failed();
    data = reinterpret_cast<PreparsedData>(native);
    return true;
}

bool SetupApiPlatform::getCaps(PreparsedData data, HidpCaps& caps)
{
    HIDP_CAPS native{};
    const NTSTATUS status = HidP_GetCaps(nativePreparsed(data), &native);
    if (status != HIDP_STATUS_SUCCESS) {
        // HidP_ reports its status as its result, not as a last error.
        lastError_ = uint32_t(status);
        return false;
    }
    caps = HidpCaps{};
    caps.usage = native.Usage;
    caps.usagePage = native.UsagePage;
    caps.inputReportByteLength = native.InputReportByteLength;
    caps.outputReportByteLength = native.OutputReportByteLength;
    caps.featureReportByteLength = native.FeatureReportByteLength;
    return true;
}

void SetupApiPlatform::freePreparsedData(PreparsedData data)
{
    HidD_FreePreparsedData(nativePreparsed(data));
}

bool SetupApiPlatform::setFeature(Handle handle, const uint8_t* report, uint32_t length)
{
    // HidD_SetFeature only reads the report; its parameter is not const.
    if (!HidD_SetFeature(nativeHandle(handle), const_cast<uint8_t*>(report), length)) return failed();
    return true;
}

bool SetupApiPlatform::getFeature(Handle handle, uint8_t* report, uint32_t length)
{
    if (!HidD_GetFeature(nativeHandle(handle), report, length)) return failed();
    return true;
}

void SetupApiPlatform::sleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

}  // namespace reader::platform
