// The system's platform where the core is built for Windows.
#include "reader/reader.h"
#include "setupapi_platform.h"

namespace reader {

PlatformHandle systemPlatform()
{
    return PlatformHandle(new platform::SetupApiPlatform());
}

}  // namespace reader
