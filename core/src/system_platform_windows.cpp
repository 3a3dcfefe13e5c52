// The system's platform where the core is built for Windows. HID on
// Windows shows no report descriptor: recordings made here hold none.
#include "reader/reader.h"
#include "recording_platform.h"
#include "setupapi_platform.h"

namespace reader {

std::unique_ptr<platform::HidPlatform> systemPlatform(const std::string& component)
{
    return platform::recordedIfRequested(std::make_unique<platform::SetupApiPlatform>(), component);
}

platform::DescriptorLookup platform::hostDescriptorLookup()
{
    return {};
}

}  // namespace reader
