#include "setupapi_platform.h"

// windows.h first: the SetupAPI and HID headers rely on its types.
#include <windows.h>

#include <setupapi.h>
// MinGW-w64's HID header declares C functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <cstdlib>

#include "hid_device.h"
#include "windows_text.h"

namespace reader::platform {
namespace {

// Present devices that expose a device interface.
constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
// A probe handle: no access rights, enough for attributes and capabilities.
constexpr DWORD kAccessNone = 0;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
// The reader is opened for overlapped use, though every transfer is
// synchronous: the way it has always been opened.
constexpr DWORD kReaderFlags = FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL;

Error stageError(DWORD error)
{
    return Error{Failure::OpenFailed, int(error)};
}

// An open handle, closed when it goes.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class SetupApiList final : public InterfaceList {
public:
    SetupApiList(HDEVINFO set, const GUID& hidGuid, const InterfaceFilter& filter)
        : set_(set), hidGuid_(hidGuid), filter_(filter)
    {
    }
    ~SetupApiList() override { SetupDiDestroyDeviceInfoList(set_); }

    std::optional<InterfaceRecord> next() override
    {
        const bool filtering = filter_.vendorId || filter_.productId;
        while (!over_) {
            std::optional<InterfaceRecord> record = read(index_++);
            if (!record) return std::nullopt;
            // Ids are known only once the interface has been looked at.
            if (filtering && (!record->complete() ||
                              !filter_.admits(record->vendorId, record->productId)))
                continue;
            return record;
        }
        return std::nullopt;
    }

private:
    std::optional<InterfaceRecord> read(DWORD index)
    {
        InterfaceRecord record;
        record.index = uint32_t(index);
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set_, nullptr, &hidGuid_, index, &data)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_ITEMS) {
                over_ = true;
                return std::nullopt;
            }
            record.listing = stageError(error);
            return record;
        }

        // The size query is expected to fail (the buffer is too small); it
        // only says how much the detail record needs.
        DWORD requiredSize = 0;
        SetupDiGetDeviceInterfaceDetailW(set_, &data, nullptr, 0, &requiredSize, nullptr);
        record.pathRecordSize = uint32_t(requiredSize);
        const DWORD allocated =
            requiredSize > sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) ? requiredSize
                                                                     : DWORD(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W));
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(std::calloc(1, allocated));
        if (!detail) {
            record.pathRead = Error{Failure::OutOfMemory, ERROR_NOT_ENOUGH_MEMORY};
            return record;
        }
        // The record's fixed size as this build sizes it (6 in a 32-bit
        // build, 8 in a 64-bit one).
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        const BOOL detailRead =
            SetupDiGetDeviceInterfaceDetailW(set_, &data, detail, requiredSize, nullptr, nullptr);
        const DWORD detailError = detailRead ? 0 : GetLastError();
        if (detailRead) record.path = toUtf8(detail->DevicePath);
        std::free(detail);
        if (!detailRead) {
            record.pathRead = stageError(detailError);
            return record;
        }
        record.node = record.path;

        const OwnedHandle probe(CreateFileW(toWide(record.path).c_str(), kAccessNone, kShareReadWrite,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        if (probe.get() == INVALID_HANDLE_VALUE) {
            record.probe = stageError(GetLastError());
            return record;
        }
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(probe.get(), &attributes)) {
            record.attributes = stageError(GetLastError());
            return record;
        }
        record.vendorId = attributes.VendorID;
        record.productId = attributes.ProductID;
        record.release = attributes.VersionNumber;

        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (!HidD_GetPreparsedData(probe.get(), &preparsed)) {
            record.capabilities = stageError(GetLastError());
            return record;
        }
        HIDP_CAPS caps{};
        const NTSTATUS status = HidP_GetCaps(preparsed, &caps);
        HidD_FreePreparsedData(preparsed);
        if (status != HIDP_STATUS_SUCCESS) {
            // HidP_ reports its status as its result, not as a last error.
            record.capabilities = stageError(DWORD(status));
            return record;
        }
        record.usagePage = caps.UsagePage;
        record.usage = caps.Usage;
        record.inputReportLength = caps.InputReportByteLength;
        record.outputReportLength = caps.OutputReportByteLength;
        record.featureReportLength = caps.FeatureReportByteLength;
        return record;
    }

    HDEVINFO set_;
    GUID hidGuid_;
    InterfaceFilter filter_;
    DWORD index_ = 0;
    bool over_ = false;
};

}  // namespace

Result<std::unique_ptr<InterfaceList>> SetupApiPlatform::listInterfaces(const InterfaceFilter& filter)
{
    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    const HDEVINFO set = SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, kPresentInterfaces);
    if (set == INVALID_HANDLE_VALUE) return Error{Failure::NoDeviceList, int(GetLastError())};
    return std::unique_ptr<InterfaceList>(std::make_unique<SetupApiList>(set, hidGuid, filter));
}

Result<std::unique_ptr<Device>> SetupApiPlatform::open(const std::string& path)
{
    const HANDLE handle = CreateFileW(toWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      kShareReadWrite, nullptr, OPEN_EXISTING, kReaderFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return errorFromLastError(GetLastError(), Failure::OpenFailed);
    return std::unique_ptr<Device>(std::make_unique<HidDevice>(handle));
}

int SetupApiPlatform::closedDeviceError() const
{
    return ERROR_INVALID_HANDLE;
}

void SetupApiPlatform::sleep(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

uint64_t SetupApiPlatform::nowMs()
{
    return uint64_t(GetTickCount64());
}

}  // namespace reader::platform
