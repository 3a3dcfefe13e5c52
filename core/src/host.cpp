#include "reader/host.h"

#include "hid_platform.h"

namespace reader {

void PlatformDeleter::operator()(platform::HidPlatform* hid) const noexcept
{
    delete hid;
}

platform::Clock& clockOf(platform::HidPlatform& hid)
{
    return hid.clock();
}

Result<std::unique_ptr<platform::HotplugWatch>> watchReaders(platform::HidPlatform& hid)
{
    return hid.watch();
}

Result<std::optional<platform::KeyboardInterface>> keyboardInterfaceOf(platform::HidPlatform& hid,
                                                                       const std::string& path)
{
    return hid.keyboardInterface(path);
}

Result<std::unique_ptr<platform::KeyboardInput>> openKeyboard(platform::HidPlatform& hid,
                                                              const platform::KeyboardInterface& keyboard)
{
    return hid.openKeyboard(keyboard);
}

Status tryOpening(platform::HidPlatform& hid, const std::string& path)
{
    auto device = hid.open(path);
    if (!device) return device.error();
    return std::nullopt;
}

}  // namespace reader
