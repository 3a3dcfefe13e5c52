// The system's platform where the core is built for the browser.
#include "reader/reader.h"
#include "webhid_platform.h"

namespace reader {

std::unique_ptr<platform::HidPlatform> systemPlatform()
{
    return std::make_unique<platform::WebHidPlatform>();
}

}  // namespace reader
