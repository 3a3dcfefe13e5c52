// A HID interface opened for feature reports through HID.DLL; the handle
// is closed with it.
#pragma once

#include <windows.h>

#include "hid_platform.h"

namespace reader::platform {

class HidDevice final : public Device {
public:
    explicit HidDevice(HANDLE handle) : handle_(handle) {}
    ~HidDevice() override;

    Status setFeature(std::span<const uint8_t> report) override;
    Status getFeature(std::span<uint8_t> report) override;

private:
    HANDLE handle_;
};

// What a GetLastError() value of an opening or a transfer means.
Error errorFromLastError(DWORD error, Failure otherwise);

}  // namespace reader::platform
