/*
 * Sends and fetches feature reports through HID.DLL on a handle it owns, and sorts Windows error
 * codes into the core's kinds of failure, keeping the raw code beside them.
 */
#include "hid_device.h"

// MinGW-w64's HID header declares C functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

namespace reader::platform {

// A code outside the groups below takes the caller's otherwise, so the same code can mean a failed
// opening or a failed transfer.
Error errorFromLastError(DWORD error, Failure otherwise)
{
    Failure failure = otherwise;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        failure = Failure::AccessDenied;
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
             error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_DEV_NOT_EXIST)
        failure = Failure::Gone;
    else if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        failure = Failure::OutOfMemory;
    return Error{failure, int(error)};
}

HidDevice::~HidDevice()
{
    CloseHandle(handle_);
}

Status HidDevice::setFeature(std::span<const uint8_t> report)
{
    // HidD_SetFeature only reads the report; its parameter is not const.
    if (!HidD_SetFeature(handle_, const_cast<uint8_t*>(report.data()), ULONG(report.size())))
        return errorFromLastError(GetLastError(), Failure::TransferFailed);
    return std::nullopt;
}

Status HidDevice::getFeature(std::span<uint8_t> report)
{
    // The first byte of the buffer names the wanted report id, so it must be set before the call.
    if (!HidD_GetFeature(handle_, report.data(), ULONG(report.size())))
        return errorFromLastError(GetLastError(), Failure::TransferFailed);
    return std::nullopt;
}

}  // namespace reader::platform
