// The system's platform where the core is built for Linux.
#include "hidraw_platform.h"
#include "reader/reader.h"

namespace reader {

PlatformHandle systemPlatform()
{
    return PlatformHandle(new platform::HidrawPlatform());
}

}  // namespace reader
