// The HID platform over the Windows device-setup API (SetupAPI), the HID
// class library (HID.DLL) and kernel calls.
//
// A listing walks SetupAPI's set of present HID interfaces; each record
// carries, stage by stage, what the calls gave: the interface data, the
// detail record with the device path (its size as SetupAPI asked for it),
// the probe handle opened without access rights, the attributes and the
// capabilities. Errors are GetLastError() values taken right after the call
// that failed; device paths are the wide DevicePath as UTF-8.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

class SetupApiPlatform final : public HidPlatform, private Clock {
public:
    Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) override;
    Result<std::unique_ptr<Device>> open(const std::string& path) override;
    Clock& clock() override { return *this; }
    int closedDeviceError() const override;
    // keyboardInterface() and openKeyboard() stay the base's "not on this
    // host": a reader's key events are read from evdev, which Windows does
    // not have.

private:
    void sleep(uint32_t milliseconds) override;
    uint64_t nowMs() override;
};

}  // namespace reader::platform
