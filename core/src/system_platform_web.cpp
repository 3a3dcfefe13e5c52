// The system's platform where the core is built for the browser.
#include "reader/reader.h"
#include "webhid_platform.h"

namespace reader {

PlatformHandle systemPlatform()
{
    return PlatformHandle(new platform::WebHidPlatform());
}

}  // namespace reader
