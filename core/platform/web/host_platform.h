// The HID platform the core runs on in a WebAssembly build for the browser.
#pragma once

#include "webhid_platform.h"

namespace reader::platform {
using HostPlatform = WebHidPlatform;
}
