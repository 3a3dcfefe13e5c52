// The system's platform where the core is built for Windows. HID on
// Windows shows no report descriptor: recordings made here hold none.
#include "reader/reader.h"
#include "recording_platform.h"
#include "setupapi_platform.h"

namespace reader {

PlatformHandle systemPlatform(const std::string& component)
{
    return PlatformHandle(platform::recordedIfRequested(std::make_unique<platform::SetupApiPlatform>(), component).release());
}

platform::DescriptorLookup platform::hostDescriptorLookup()
{
    return {};
}

}  // namespace reader
