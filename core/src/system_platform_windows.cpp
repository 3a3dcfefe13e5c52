// The system's platform where the core is built for Windows.
#include "reader/reader.h"
#include "setupapi_platform.h"

namespace reader {

std::unique_ptr<platform::HidPlatform> systemPlatform()
{
    return std::make_unique<platform::SetupApiPlatform>();
}

}  // namespace reader
