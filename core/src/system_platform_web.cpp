// The system's platform where the core is built for the browser. A page
// has no environment and no files: nothing asks it to record.
#include "reader/reader.h"
#include "webhid_platform.h"

namespace reader {

PlatformHandle systemPlatform(const std::string& component)
{
    (void)component;
    return PlatformHandle(new platform::WebHidPlatform());
}

}  // namespace reader
