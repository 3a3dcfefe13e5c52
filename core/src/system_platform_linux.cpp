// The system's platform where the core is built for Linux.
#include "hidraw_platform.h"
#include "reader/reader.h"

namespace reader {

std::unique_ptr<platform::HidPlatform> systemPlatform()
{
    return std::make_unique<platform::HidrawPlatform>();
}

}  // namespace reader
