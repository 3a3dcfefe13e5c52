// The HID platform over Linux hidraw: interfaces come from sysfs's "hidraw"
// class, ids from the HID device's uevent, report lengths from its
// report descriptor in sysfs (so looking at an interface needs no access
// to its node), feature reports from HIDIOCSFEATURE and HIDIOCGFEATURE on
// the node, readers coming and going from a udev monitor, a reader's
// keyboard interface from the event devices below its USB device, and its
// key events from its evdev node. sysfs is read under a root, "/sys" but
// for tests.
//
// It keeps no state between calls (each listing and each opening reads
// afresh, the watch makes its own udev context), so any number of threads
// may use one instance.
#pragma once

#include <string>

#include "hid_platform.h"
#include "sysfs_tree.h"

namespace reader::platform {

class HidrawPlatform final : public HidPlatform, private Clock {
public:
    explicit HidrawPlatform(std::string sysfsRoot = "/sys") : sysfs_(std::move(sysfsRoot)) {}

    Result<std::unique_ptr<InterfaceList>> listInterfaces(const InterfaceFilter& filter) override;
    Result<std::unique_ptr<Device>> open(const std::string& path) override;
    Clock& clock() override { return *this; }
    int closedDeviceError() const override;
    Result<std::unique_ptr<HotplugWatch>> watch() override;
    Result<std::optional<KeyboardInterface>> keyboardInterface(const std::string& path) override;
    Result<std::unique_ptr<KeyboardInput>> openKeyboard(const KeyboardInterface& keyboard) override;

private:
    void sleep(uint32_t milliseconds) override;
    uint64_t nowMs() override;

    sysfs::SysfsTree sysfs_;
};

// What an errno of an opening or a transfer means.
Error errorFromErrno(int error, Failure otherwise, std::string subject = {});

}  // namespace reader::platform
