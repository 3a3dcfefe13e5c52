// The HID platform over the browser's WebHID, for the core compiled to
// WebAssembly. The page keeps the HIDDevice objects it was granted in a
// registry (web/src/hid_registry.mjs, Module.readerHid); a device path is
// the registry's name for one of them ("webhid:3"). Feature reports go
// through sendFeatureReport / receiveFeatureReport and the waits through
// the event loop: each of these suspends the module (ASYNCIFY) until the
// browser's promise settles, so the core's commands keep their order and
// their waits. Connect and disconnect events reach the core as hotplug.
#pragma once

#include "hid_platform.h"

namespace reader::platform {

class WebHidPlatform final : public HidPlatform, private Clock {
public:
    Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) override;
    Result<std::unique_ptr<Device>> open(const std::string& path) override;
    Clock& clock() override { return *this; }
    int closedDeviceError() const override;
    Result<std::unique_ptr<HotplugWatch>> watch() override;

private:
    void sleep(uint32_t milliseconds) override;
    uint64_t nowMs() override;
};

}  // namespace reader::platform
